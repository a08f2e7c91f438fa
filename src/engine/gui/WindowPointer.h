#pragma once

#include "engine/utils/Rect.h"

// Where the window toolkit reads the mouse: the pointer position in screen
// pixels and the left button. The game's mouse installs itself as the source;
// with none installed the toolkit sees no pointer at all.
class KiWindowPointer
{
public:
    virtual ~KiWindowPointer() = default;

    virtual KcPoint<int> Position() const = 0;
    // Bit 0: held; bit 1: changed since the last read, which this read
    // clears. So 3 once after a press, 1 while held, 2 once after a release.
    virtual int Button1() = 0;

    // Null when there is no pointer. Not owned.
    static KiWindowPointer* Instance() { return m_p_instance; }
    static void SetInstance(KiWindowPointer* pointer) { m_p_instance = pointer; }

private:
    static KiWindowPointer* m_p_instance;
};
