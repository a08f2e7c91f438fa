#include "engine/utils/CycleClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace
{
// A simulated machine: true time in nanoseconds, a counter running at its own
// rate (and possibly drifting against the reference), and a reference that
// reads late by a jitter, as a system call does.
struct sMachine
{
    std::uint64_t m_true_time = 5000000000;  // the reference does not start at 0
    double m_ticks_per_nanosecond = 2.994;
    std::uint64_t m_tick_offset = 123456789;
    std::uint64_t m_reference_jitter = 0;
    std::int64_t m_tick_step_back = 0;
};
sMachine g_machine;

std::uint64_t SimulatedTicks()
{
    return g_machine.m_tick_offset +
           static_cast<std::uint64_t>(static_cast<double>(g_machine.m_true_time) * g_machine.m_ticks_per_nanosecond) -
           g_machine.m_tick_step_back;
}

std::uint64_t SimulatedReference()
{
    return g_machine.m_true_time + g_machine.m_reference_jitter;
}

std::int64_t Difference(std::uint64_t a, std::uint64_t b)
{
    return static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b);
}
}  // namespace

// An hour of readings at random gaps, with a reference that reads up to 50 µs
// late and a counter whose rate wanders by up to 200 parts per million.
TEST(CycleClockTest, AnHourOfReadingsNeverStepsBackAndStaysWithinAMillisecond)
{
    g_machine = sMachine();
    KnCycleClock clock(SimulatedTicks, SimulatedReference);
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint64_t> gap(1000, 3000000);
    std::uniform_int_distribution<std::uint64_t> jitter(0, 50000);
    std::uniform_real_distribution<double> wander(-2e-4, 2e-4);
    const std::uint64_t end = g_machine.m_true_time + 3600ull * 1000000000ull;
    std::uint64_t last = 0;
    std::int64_t worst = 0;
    unsigned readings = 0;
    while (g_machine.m_true_time < end) {
        g_machine.m_true_time += gap(random);
        g_machine.m_reference_jitter = jitter(random);
        if (readings % 100000 == 0) {
            // Keep the counter continuous across the change of rate.
            const std::uint64_t ticks = SimulatedTicks();
            g_machine.m_ticks_per_nanosecond = 2.994 * (1.0 + wander(random));
            g_machine.m_tick_offset += ticks - SimulatedTicks();
        }
        const std::uint64_t reading = clock.Read();
        ASSERT_GE(reading, last) << "reading " << readings;
        last = reading;
        worst = std::max(worst, std::abs(Difference(reading, g_machine.m_true_time)));
        ++readings;
    }
    EXPECT_LT(worst, 1000000);
}

TEST(CycleClockTest, TheFirstMillisecondIsReadFromTheReference)
{
    g_machine = sMachine();
    KnCycleClock clock(SimulatedTicks, SimulatedReference);
    for (unsigned i = 0; i < 10; ++i) {
        g_machine.m_true_time += 50000;
        EXPECT_EQ(clock.Read(), g_machine.m_true_time);
    }
}

TEST(CycleClockTest, ACounterThatRunsBackwardsNeverTakesTheReadingsBack)
{
    g_machine = sMachine();
    KnCycleClock clock(SimulatedTicks, SimulatedReference);
    for (unsigned i = 0; i < 100; ++i) {
        g_machine.m_true_time += 100000;
        clock.Read();
    }
    const std::uint64_t before = clock.Read();
    g_machine.m_tick_step_back = 1000000000;
    g_machine.m_true_time += 1000;
    EXPECT_GE(clock.Read(), before);
    // Readings go on from there, following the reference.
    g_machine.m_true_time += 2000000000;
    EXPECT_GT(clock.Read(), before + 1000000000);
}

// A lead over the reference (here from a reference that suddenly reads early)
// is slewed away within intervals, without a step back.
TEST(CycleClockTest, ALeadOverTheReferenceIsSlewedAwayWithoutSteppingBack)
{
    g_machine = sMachine();
    g_machine.m_reference_jitter = 400000;
    KnCycleClock clock(SimulatedTicks, SimulatedReference);
    for (unsigned i = 0; i < 1000; ++i) {
        g_machine.m_true_time += 100000;
        clock.Read();
    }
    g_machine.m_reference_jitter = 0;
    std::uint64_t last = clock.Read();
    for (unsigned i = 0; i < 1000; ++i) {
        g_machine.m_true_time += 100000;
        const std::uint64_t reading = clock.Read();
        ASSERT_GE(reading, last);
        last = reading;
    }
    EXPECT_LT(std::abs(Difference(last, g_machine.m_true_time)), 150000);
}

// A rate learnt while the reference read late (a thread preempted between
// its two reads) must not be extrapolated over a long quiet gap: after ten
// idle seconds the reading meets the reference, not a multiple of the gap.
TEST(CycleClockTest, AMislearntRateIsNotExtrapolatedOverAQuietGap)
{
    g_machine = sMachine();
    KnCycleClock clock(SimulatedTicks, SimulatedReference);
    for (unsigned i = 0; i < 40; ++i) {
        g_machine.m_true_time += 50000;
        clock.Read();
    }
    // A full interval on: this reading resynchronises, against a late reference.
    g_machine.m_true_time += 1000000;
    g_machine.m_reference_jitter = 500000;
    clock.Read();
    g_machine.m_reference_jitter = 0;
    g_machine.m_true_time += 10ull * 1000000000ull;
    EXPECT_LT(std::abs(Difference(clock.Read(), g_machine.m_true_time)), 1000000);
}

TEST(CycleClockTest, TheRealClockFollowsTheMonotonicClock)
{
    KnCycleClock clock(KnCycleClock::CounterTicks, KnCycleClock::MonotonicNanoseconds);
    std::uint64_t last = 0;
    for (unsigned i = 0; i < 200000; ++i) {
        const std::uint64_t before = KnCycleClock::MonotonicNanoseconds();
        const std::uint64_t reading = clock.Read();
        const std::uint64_t after = KnCycleClock::MonotonicNanoseconds();
        ASSERT_GE(reading, last);
        last = reading;
        // Generous bounds: a loaded machine may preempt between the reads.
        EXPECT_GT(Difference(reading, before), -2000000);
        EXPECT_LT(Difference(reading, after), 2000000);
    }
}
