#pragma once

#include <fstream>
#include <string>

// True while the process has the library file mapped.
inline bool IsMapped(const std::string& file)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.size() > file.size() &&
            line.compare(line.size() - file.size() - 1, std::string::npos, "/" + file) == 0) {
            return true;
        }
    }
    return false;
}
