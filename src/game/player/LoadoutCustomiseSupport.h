#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/String.h"

// What the customisation screen's files share: the window cues it plays,
// the warnings of its explanations and the removal its subsim-indexed
// arrays need.

// The customisation screen's window cues.
enum eCustomiseSound : int
{
    CS_Refused = 3,
    CS_Changed = 5,
    CS_ProgramLoaded = 6,
    CS_ProgramUnloaded = 7,
    CS_UpgradeFitted = 8,
    CS_UpgradeRemoved = 9
};

// The line in red, as an explanation warns.
inline void AddRedLine(KcString& text, const KcString& line)
{
    text += "<FONT color=#FF0000>";
    text += line;
    text += "</FONT>\n";
}

// Later entries move down one place (the array's own removal would move the
// last one into the hole, and the loadout's arrays go by subsim index).
template<class T>
void RemoveInOrder(KcArray<T>& array, unsigned index)
{
    if (index >= array.Count()) {
        return;
    }
    const unsigned last = array.Count() - 1;
    for (unsigned i = index; i < last; ++i) {
        array[i] = array[i + 1];
    }
    // The slot beyond the new count would otherwise keep what it holds.
    array[last] = T();
    array.SetSize(last);
}
