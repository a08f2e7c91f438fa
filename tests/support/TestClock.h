#pragma once

#include <cstdint>

// Stands in for the engine's counter while it lives: time moves only when the
// test moves it, so no test waits on the real clock. Creating one starts the
// engine's time layer afresh at the given moment; destroying it gives the
// layer back to the real clock. One at a time.
class KcTestClock
{
public:
    explicit KcTestClock(std::uint64_t nanoseconds = 1000000000);
    ~KcTestClock();
    KcTestClock(const KcTestClock&) = delete;
    KcTestClock& operator=(const KcTestClock&) = delete;

    void Advance(unsigned milliseconds);
    void AdvanceNanoseconds(std::uint64_t nanoseconds);

private:
    static std::uint64_t Read();
    static std::uint64_t m_nanoseconds;
};
