#pragma once

#include <string>
#include <vector>

// The calls recording devices and screens receive, in order, across devices,
// and the steps a test makes fail. Tests clear both first.
class KcCallLog
{
public:
    static std::vector<std::string>& Calls();
    static void Add(const std::string& call) { Calls().push_back(call); }
    // Steps named here ("sound.Initialise") answer false.
    static std::vector<std::string>& Failing();
    static bool Fails(const std::string& step);
    static void Clear();
};
