/*
 * One counter in static fields, which the time layer reads through Read() and which grows at each
 * reading.
 */
#include "support/SteppingClock.h"

#include "engine/utils/NativeTime.h"

std::uint64_t KcSteppingClock::m_nanoseconds = 0;
std::uint64_t KcSteppingClock::m_step = 0;

KcSteppingClock::KcSteppingClock(std::uint64_t cost_per_reading, std::uint64_t step)
{
    m_nanoseconds = 1000000000;
    m_step = cost_per_reading;
    // The calibration takes its readings during this call, so the cost has to be in m_step before
    // it and the test's own step after it.
    KnTimeWin32::SetCounterSource(Read);
    m_step = step;
}

KcSteppingClock::~KcSteppingClock()
{
    KnTimeWin32::SetCounterSource(nullptr);
}

void KcSteppingClock::AdvanceNanoseconds(std::uint64_t nanoseconds)
{
    m_nanoseconds += nanoseconds;
}

std::uint64_t KcSteppingClock::Read()
{
    // Advances before returning: with a step of 5, a counter at 1000 reads 1005, then 1010.
    m_nanoseconds += m_step;
    return m_nanoseconds;
}
