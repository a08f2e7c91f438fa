#pragma once

#include "engine/utils/Map.h"
#include "engine/utils/String.h"
#include "engine/utils/Value.h"

// Turns a command written in a name, an angle-bracketed word followed by
// key=value parameters, into a lower-case command and typed values.
class KcSceneCommandParser
{
public:
    typedef KcMap<KcString, KcValue> tProperties;

    KcSceneCommandParser();

    // After a failure the members hold what was read before it.
    bool Parse(const KcString& text);
    const KcString& Command() const { return m_command; }
    const tProperties& Properties() const { return m_properties; }

private:
    bool ParseParameter(const char*& p);

    KcString m_command;
    tProperties m_properties;
};
