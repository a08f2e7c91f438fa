#pragma once

#include "engine/utils/String.h"

// One database line taken apart from the left: a field ends at the first TAB
// of what is left or, when no TAB is left, at the first comma; its double
// quotes are dropped. A field with no delimiter after it reads as empty,
// with a message, and leaves the line as it was.
class cMapFields
{
public:
    explicit cMapFields(const KcString& line) : m_rest(line) {}

    KcString Text();
    int Int() { return Text().ToInt(); }
    float Float() { return Text().ToFloat(); }
    void Skip(unsigned count);

private:
    KcString m_rest;
};
