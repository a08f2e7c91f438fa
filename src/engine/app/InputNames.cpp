/*
 * Translates both ways between input numbers and their spellings: three lookups turn a number into
 * a name, and BuildTable() turns the same tables round into one map from name to number. Key and
 * mouse names are constant arrays, while joystick names are formatted once, on first use, into a
 * shared static object. In each table the position is the number, so the order of entries carries
 * the meaning, and inserting or moving one renumbers what follows. Reading names through the map
 * and writing them through the lookups agree because both draw on these tables.
 */
#include "engine/app/InputNames.h"

namespace
{
// Indexed by key number, with slot 0 null for no key. A label is no guide to its number: "1" sits
// at slot 2, "0" at slot 11 and "A" at slot 29. The size is fixed by num_keys, so an extra name
// fails to compile, but a missing one would leave a null at the end that BuildTable() passes on to
// AddName().
const char* const key_names[KcInputNames::num_keys] = {nullptr,
                                                       "Escape",
                                                       "1",
                                                       "2",
                                                       "3",
                                                       "4",
                                                       "5",
                                                       "6",
                                                       "7",
                                                       "8",
                                                       "9",
                                                       "0",
                                                       "Minus",
                                                       "Equals",
                                                       "Backspace",
                                                       "Tab",
                                                       "Q",
                                                       "W",
                                                       "E",
                                                       "R",
                                                       "T",
                                                       "Y",
                                                       "U",
                                                       "I",
                                                       "O",
                                                       "P",
                                                       "LeftBracket",
                                                       "RightBracket",
                                                       "Return",
                                                       "A",
                                                       "S",
                                                       "D",
                                                       "F",
                                                       "G",
                                                       "H",
                                                       "J",
                                                       "K",
                                                       "L",
                                                       "Semicolon",
                                                       "Apostrophe",
                                                       "Backquote",
                                                       "LeftShift",
                                                       "Backslash",
                                                       "Z",
                                                       "X",
                                                       "C",
                                                       "V",
                                                       "B",
                                                       "N",
                                                       "M",
                                                       "Comma",
                                                       "Dot",
                                                       "Slash",
                                                       "RightShift",
                                                       "LeftControl",
                                                       "LeftAlt",
                                                       "Space",
                                                       "RightAlt",
                                                       "RightControl",
                                                       "Capslock",
                                                       "F1",
                                                       "F2",
                                                       "F3",
                                                       "F4",
                                                       "F5",
                                                       "F6",
                                                       "F7",
                                                       "F8",
                                                       "F9",
                                                       "F10",
                                                       "F11",
                                                       "F12",
                                                       "PrintScreen",
                                                       "NumLock",
                                                       "ScrollLock",
                                                       "Pause",
                                                       "NumPadStar",
                                                       "NumPad1",
                                                       "NumPad2",
                                                       "NumPad3",
                                                       "NumPad4",
                                                       "NumPad5",
                                                       "NumPad6",
                                                       "NumPad7",
                                                       "NumPad8",
                                                       "NumPad9",
                                                       "NumPad0",
                                                       "NumPadPlus",
                                                       "NumPadMinus",
                                                       "NumPadSlash",
                                                       "NumPadDot",
                                                       "NumPadReturn",
                                                       "Up",
                                                       "Down",
                                                       "Left",
                                                       "Right",
                                                       "Home",
                                                       "End",
                                                       "PageUp",
                                                       "PageDown",
                                                       "Insert",
                                                       "Delete",
                                                       "LeftWin",
                                                       "RightWin",
                                                       "AppMenu",
                                                       "F13",
                                                       "F14",
                                                       "F15",
                                                       "NumPadComma",
                                                       "Kana",
                                                       "Convert",
                                                       "NoConvert",
                                                       "Yen",
                                                       "NumPadEquals",
                                                       "Circumflex",
                                                       "At",
                                                       "Colon",
                                                       "Underline",
                                                       "Kanji",
                                                       "Stop",
                                                       "Ax",
                                                       "Unlabelled"};

// Slots 0 to 4 are axes and slots 5 to 8 buttons, so MouseButton1 is object 5. The input mapper's
// IsButton() takes mouse objects above 4 as buttons, so a change to the number of axes here has to
// move that limit too.
const char* const mouse_names[KcInputNames::num_mouse_objects] = {"MouseXAxis",    "MouseYAxis",    "MouseZAxis",
                                                                  "MouseAbsXAxis", "MouseAbsYAxis", "MouseButton1",
                                                                  "MouseButton2",  "MouseButton3",  "MouseButton4"};

// Axes, then four hats of four directions, then 32 buttons.
struct sJoystickNames
{
    // Fills m_names in one pass with a running index: 10 axes at 0 to 9, 4 * 4 hat directions at
    // 10 to 25 and 32 buttons at 26 to 57. The total of 58 has to equal num_joystick_objects,
    // since n is not checked against the size of the array.
    sJoystickNames()
    {
        static const char* const axes[10] = {"JoyXAxis",  "JoyYAxis",  "JoyZAxis",  "JoyUAxis",  "JoyVAxis",
                                             "JoyRXAxis", "JoyRYAxis", "JoyRZAxis", "JoyRUAxis", "JoyRVAxis"};
        // This order fixes the offset within a hat: Up 0, Down 1, Left 2, Right 3.
        static const char* const directions[4] = {"Up", "Down", "Left", "Right"};
        unsigned n = 0;
        for (const char* axis : axes) {
            m_names[n++] = axis;
        }
        // Hats count from 1 in the names but from 0 in the numbers: JoyPOV2Left is 10 + 1 * 4 + 2
        // = 16.
        for (unsigned hat = 1; hat <= 4; ++hat) {
            for (const char* direction : directions) {
                m_names[n++].Format("JoyPOV%u%s", hat, direction);
            }
        }
        // A button lands at 25 plus its number, so JoyButton1 is 26 and JoyButton32 is 57, the
        // last slot.
        for (unsigned button = 1; button <= 32; ++button) {
            m_names[n++].Format("JoyButton%u", button);
        }
    }

    // Owns the formatted text. JoystickName() hands out pointers to it, so the strings must not
    // change once built.
    KcString m_names[KcInputNames::num_joystick_objects];
};

const sJoystickNames& JoystickNames()
{
    // Constructed on the first call, not at program start, and the language makes that happen once
    // even if several threads arrive together. It lives until the program ends, so callers may
    // hold on to the names.
    static const sJoystickNames names;
    return names;
}

// Enters one name in the table. Only the copy in key is lowered, so the tables above keep the
// mixed-case spelling that is written back to scheme files.
void AddName(KcMap<KcString, unsigned>& names, const char* name, unsigned number, bool lower_case)
{
    KcString key(name);
    if (lower_case) {
        key.MakeLowerCase();
    }
    // Assignment gives a name that is already present the new number. The names of the three
    // tables all differ, even in lower case, so none of them replaces another.
    names[key] = number;
}
}  // namespace

// The range test comes first because key_names ends at 121. As the parameter is unsigned, a
// negative number passed in turns into a huge one and gives null as well. Key 0 passes the test
// and gets its null from the table.
const char* KcInputNames::KeyName(unsigned key)
{
    return key < num_keys ? key_names[key] : nullptr;
}

const char* KcInputNames::MouseName(unsigned object)
{
    return object < num_mouse_objects ? mouse_names[object] : nullptr;
}

// An object out of range returns null before JoystickNames() is reached, so it does not cause the
// table to be built. A returned name belongs to that table and is not the caller's to free.
const char* KcInputNames::JoystickName(unsigned object)
{
    return object < num_joystick_objects ? JoystickNames().m_names[object].CString() : nullptr;
}

// Adds to whatever the map already holds, as nothing is cleared here. Since the device is not
// stored, a number alone is ambiguous: "4" and "MouseButton1" both map to 5, and the reader has to
// know the device from elsewhere.
void KcInputNames::BuildTable(KcMap<KcString, unsigned>& names, bool lower_case)
{
    // Starts at 1 because slot 0 is null and has no text to make a map key from.
    for (unsigned key = 1; key < num_keys; ++key) {
        AddName(names, key_names[key], key, lower_case);
    }
    for (unsigned object = 0; object < num_mouse_objects; ++object) {
        AddName(names, mouse_names[object], object, lower_case);
    }
    // Goes through JoystickName(), so the first table built also formats the joystick names if
    // nothing has asked for them before.
    for (unsigned object = 0; object < num_joystick_objects; ++object) {
        AddName(names, JoystickName(object), object, lower_case);
    }
}
