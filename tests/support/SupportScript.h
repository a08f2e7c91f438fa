#pragma once

#include <string>

// Runs python3 on a script of tests/support with the given (already quoted)
// arguments and returns what it printed, standard error included.
std::string RunSupportScript(const std::string& script, const std::string& arguments);
