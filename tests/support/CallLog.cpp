/*
 * Two static lists, made on first use, last for the whole process, so recorded calls and failing
 * steps carry over between tests until Clear empties both.
 */
#include "support/CallLog.h"

#include <algorithm>

std::vector<std::string>& KcCallLog::Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

std::vector<std::string>& KcCallLog::Failing()
{
    static std::vector<std::string> failing;
    return failing;
}

bool KcCallLog::Fails(const std::string& step)
{
    const std::vector<std::string>& failing = Failing();
    return std::find(failing.begin(), failing.end(), step) != failing.end();
}

void KcCallLog::Clear()
{
    Calls().clear();
    Failing().clear();
}
