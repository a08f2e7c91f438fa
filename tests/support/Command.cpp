/*
 * Runs a command through the shell and returns its standard output, or a message when the pipe
 * cannot be opened.
 */
#include "Command.h"

#include <cstdio>

std::string RunCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return "cannot run: " + command;
    }
    char chunk[4096];
    size_t n = 0;
    while ((n = fread(chunk, 1, sizeof(chunk), pipe)) > 0) {
        output.append(chunk, n);
    }
    pclose(pipe);
    return output;
}
