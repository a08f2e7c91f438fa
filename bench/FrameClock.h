#pragma once

#include "engine/utils/NativeTime.h"
#include "support/TestClock.h"

// A running game clock whose frame time stays at 33 ms: the game reads the
// time of the frame, which only the clock's tick changes.
class FrameClock
{
public:
    FrameClock()
    {
        KnTimeWin32::GameTimerStart();
        for (unsigned i = 0; i < 10; ++i) {
            m_clock.Advance(33);
            KnTimeWin32::Tick();
        }
    }
    ~FrameClock() { KnTimeWin32::GameTimerStop(); }
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

private:
    KcTestClock m_clock;
};
