#pragma once

#include "engine/utils/Map.h"
#include "engine/utils/String.h"

// The names of every key, mouse object and joystick object as scheme files
// spell them, by the numbers the input device reports. Keys run from 1 to
// 121 (0 is no key).
class KcInputNames
{
public:
    static const unsigned num_keys = 122;
    static const unsigned num_mouse_objects = 9;
    static const unsigned num_joystick_objects = 58;

    // Null for a number without a name.
    static const char* KeyName(unsigned key);
    static const char* MouseName(unsigned object);
    static const char* JoystickName(unsigned object);

    // Every name with its number, the device aside; names in lower case when
    // asked, for reading without case.
    static void BuildTable(KcMap<KcString, unsigned>& names, bool lower_case);
};
