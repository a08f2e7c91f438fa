/*
 * A counter in a static field that the time layer reads through Read(); reading leaves it
 * unchanged.
 */
#include "support/TestClock.h"

#include "engine/utils/NativeTime.h"

std::uint64_t KcTestClock::m_nanoseconds = 0;

KcTestClock::KcTestClock(std::uint64_t nanoseconds)
{
    // Set before the source is installed, because the time layer starts from this moment.
    m_nanoseconds = nanoseconds;
    KnTimeWin32::SetCounterSource(Read);
}

KcTestClock::~KcTestClock()
{
    KnTimeWin32::SetCounterSource(nullptr);
}

void KcTestClock::Advance(unsigned milliseconds)
{
    // Widened before multiplying: 5000 ms is 5,000,000,000 ns, more than 32 bits hold.
    AdvanceNanoseconds(std::uint64_t{milliseconds} * 1000000);
}

void KcTestClock::AdvanceNanoseconds(std::uint64_t nanoseconds)
{
    m_nanoseconds += nanoseconds;
}

std::uint64_t KcTestClock::Read()
{
    return m_nanoseconds;
}
