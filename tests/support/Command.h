#pragma once

#include <string>

// Runs a shell command and returns what it wrote to standard output.
std::string RunCommand(const std::string& command);
