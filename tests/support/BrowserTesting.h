#pragma once

#include <string>
#include <vector>

// The recording script package "browsertest" for the server browser's
// functions: "browsertest.Update" records "Update HOST PLAYERS PING FULL",
// "browsertest.Completed" records "Completed ARGUMENTS".

// The calls recorded since the last KUseBrowserTestPackage.
std::vector<std::string>& KBrowserCalls();
// Registers the package once and forgets the calls recorded so far.
void KUseBrowserTestPackage();
