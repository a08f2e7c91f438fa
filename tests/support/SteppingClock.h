#pragma once

#include <cstdint>

// Stands in for the engine's counter while it lives, like the test clock, but
// moves by itself: every reading advances it by a step. Time then passes
// inside code under test that reads the clock, and the calibration finds a
// reading to cost what the test says. Destroying it gives the time layer back
// to the real clock. One at a time.
class KcSteppingClock
{
public:
    // The calibration sees each reading cost cost_per_reading nanoseconds;
    // afterwards each reading advances the counter by step nanoseconds.
    KcSteppingClock(std::uint64_t cost_per_reading, std::uint64_t step);
    ~KcSteppingClock();
    KcSteppingClock(const KcSteppingClock&) = delete;
    KcSteppingClock& operator=(const KcSteppingClock&) = delete;

    void AdvanceNanoseconds(std::uint64_t nanoseconds);

private:
    static std::uint64_t Read();
    static std::uint64_t m_nanoseconds;
    static std::uint64_t m_step;
};
