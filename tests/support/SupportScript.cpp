/*
 * Runs a support script through the shell and collects what it prints; the exit status is not
 * passed on, so callers judge a run by its text.
 */
#include "SupportScript.h"

#include <cstdio>
#include <filesystem>

std::string RunSupportScript(const std::string& script, const std::string& arguments)
{
    const std::filesystem::path path = std::filesystem::path(TARN_TEST_SUPPORT_DIR) / script;
    // Only the path is quoted here; the arguments reach the shell as given.
    const std::string command = "python3 '" + path.string() + "' " + arguments + " 2>&1";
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
