/*
 * These tests check the counter, the frame timers and the calendar reading of KnTimeWin32. A
 * KcTestClock puts a settable value in place of the real counter; the frame tests move it on and
 * call Tick, which averages the last eight frame lengths and adds the result to each running
 * timer. The timers are reached through static calls rather than an object, so each test counts on
 * starting with them stopped at zero and the history at its initial 100 ms entries.
 */
#include "engine/utils/NativeTime.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "support/TestClock.h"

namespace
{
const std::uint64_t nanoseconds_per_millisecond = 1000000;

// ---- the counter -----------------------------------------------------------

struct sCounterCase
{
    // The raw counter value, from which both expected results follow.
    std::uint64_t nanoseconds;
    unsigned cycles;
    unsigned milliseconds;
};

TEST(NativeTimeCounterTest, CyclesAreTheLowBitsAndMillisecondsTheWholeCountModulo2To32)
{
    // The nanosecond count at which 32 bits of milliseconds are used up, about 49.7 days. The
    // product is near 4.3e15 and fits easily in 64 bits.
    const std::uint64_t wrap = (std::uint64_t{1} << 32) * nanoseconds_per_millisecond;
    // The row 0x123456789 tells the two results apart. It is 4886718345 ns, so the milliseconds
    // are 4886, while the cycles keep only the low 32 bits, 591751049. Milliseconds worked out
    // from those low bits would be 591.
    const sCounterCase cases[] = {
        {0, 0, 0},
        {999999, 999999, 0},
        {1000000, 1000000, 1},
        {500000000, 500000000, 500},
        {0x123456789ull, 0x23456789u, 4886},
        // Milliseconds that no longer fit start again from 0.
        {wrap + 7 * nanoseconds_per_millisecond, static_cast<unsigned>(wrap + 7000000), 7},
    };
    for (const sCounterCase& c : cases) {
        KcTestClock clock(c.nanoseconds);
        EXPECT_EQ(KnTimeWin32::SystemCycles(), c.cycles) << c.nanoseconds;
        EXPECT_EQ(KnTimeWin32::SystemMilliseconds(), c.milliseconds) << c.nanoseconds;
    }
}

TEST(NativeTimeCounterTest, RealClockIsTheMonotonicClockInNanoseconds)
{
    // A null source selects the real clock, which the rest of this test measures.
    KnTimeWin32::SetCounterSource(nullptr);
    EXPECT_EQ(KnTimeWin32::CyclesPerSecond(), 1e9);
    EXPECT_EQ(KnTimeWin32::SecondsPerCycle(), 1e-9);
    // A counter read costs well under ten microseconds even under sanitizers.
    EXPECT_LT(KnTimeWin32::SystemCyclesCost(), 10000u);

    timespec before;
    timespec after;
    // The value under test is read between two direct readings of the same clock, so it has to lie
    // between them however long the calls take.
    clock_gettime(CLOCK_MONOTONIC, &before);
    unsigned milliseconds = KnTimeWin32::SystemMilliseconds();
    clock_gettime(CLOCK_MONOTONIC, &after);
    auto ToMilliseconds = [](const timespec& t) {
        // The division drops the part below a millisecond and the cast keeps 32 bits, which puts
        // the bounds in the same form as SystemMilliseconds.
        return static_cast<unsigned>(
            (static_cast<std::uint64_t>(t.tv_sec) * 1000000000 + static_cast<std::uint64_t>(t.tv_nsec)) /
            nanoseconds_per_millisecond);
    };
    EXPECT_GE(milliseconds, ToMilliseconds(before));
    EXPECT_LE(milliseconds, ToMilliseconds(after));
}

TEST(NativeTimeCounterTest, TestClockCostsNothingToRead)
{
    KcTestClock clock;
    // The test clock stands still until it is advanced, so reading it takes no measurable time.
    EXPECT_EQ(KnTimeWin32::SystemCyclesCost(), 0u);
}

// ---- frame timing ----------------------------------------------------------

class FrameTimingTest : public ::testing::Test
{
protected:
    void Frame(unsigned milliseconds)
    {
        // The clock has to move first: Tick measures the time since the tick before it.
        m_clock.Advance(milliseconds);
        KnTimeWin32::Tick();
    }

    // Eight frames of the same length leave the history full of it.
    void Settle(unsigned milliseconds)
    {
        for (int i = 0; i < 8; ++i)
            Frame(milliseconds);
    }

    // Ends with the tick that both timers skip.
    void StartBothTimers(unsigned frame)
    {
        KnTimeWin32::AppTimerStart();
        KnTimeWin32::GameTimerStart();
        Frame(frame);
    }

    KcTestClock m_clock;
};

TEST_F(FrameTimingTest, TimersStartStoppedAtZero)
{
    Frame(30);
    EXPECT_EQ(KnTimeWin32::AppTime(), 0u);
    EXPECT_EQ(KnTimeWin32::GameTime(), 0u);
    EXPECT_EQ(KnTimeWin32::AppDeltaTime(), 0u);
    EXPECT_EQ(KnTimeWin32::GameDeltaTime(), 0u);
    EXPECT_FALSE(KnTimeWin32::IsGameTimerRunning());
}

TEST_F(FrameTimingTest, DeltaMovesFromOneHundredTowardTheFrameTimeOverEightFrames)
{
    KnTimeWin32::AppTimerStart();
    // The first tick after the start records its frame but does not advance.
    Frame(20);
    EXPECT_EQ(KnTimeWin32::AppTime(), 0u);
    EXPECT_EQ(KnTimeWin32::AppDeltaTime(), 0u);

    // Each frame replaces one of the initial 100 ms entries with 20 ms.
    const unsigned expected[] = {80, 70, 60, 50, 40, 30, 20, 20};
    unsigned time = 0;
    for (unsigned delta : expected) {
        Frame(20);
        // The timer adds the smoothed delta, not the real frame length, so after two of these
        // frames it stands at 150 although 40 ms went by.
        time += delta;
        EXPECT_EQ(KnTimeWin32::AppDeltaTime(), delta);
        EXPECT_FLOAT_EQ(KnTimeWin32::AppDeltaTimeSeconds(), delta * 0.001f);
        EXPECT_EQ(KnTimeWin32::AppTime(), time);
    }
}

struct sFrameCase
{
    const char* what;
    unsigned frame;
    unsigned smoothed;  // after seven frames of 20 ms
};

TEST_F(FrameTimingTest, OneFrameCountsAtMostOneHundredAndTheAverageIsTruncated)
{
    // Seven entries of 20 make 140, and the new frame is added to that: 36 gives 176 / 8 = 22, and
    // 100 gives 240 / 8 = 30. Longer frames count as 100 and give 30 as well. The stall of
    // 4000000000 ms would be negative as a signed 32-bit number, so it also shows that the cap
    // works on the unsigned length.
    const sFrameCase cases[] = {
        {"same millisecond", 0, 17},  // 140 / 8
        {"ordinary frame", 36, 22},  {"exactly the cap", 100, 30},
        {"a 500 ms frame", 500, 30}, {"a long stall", 4000000000u, 30},
    };
    StartBothTimers(20);
    for (const sFrameCase& c : cases) {
        // Flushes the frame of the case before, so the cases do not depend on their order.
        Settle(20);
        unsigned app_before = KnTimeWin32::AppTime();
        unsigned game_before = KnTimeWin32::GameTime();
        Frame(c.frame);
        EXPECT_EQ(KnTimeWin32::AppDeltaTime(), c.smoothed) << c.what;
        EXPECT_EQ(KnTimeWin32::AppTime() - app_before, c.smoothed) << c.what;
        EXPECT_EQ(KnTimeWin32::GameTime() - game_before, c.smoothed) << c.what;
    }
}

TEST(NativeTimeWrapTest, FrameTimeIsMeasuredAcrossTheWrapOfTheMillisecondClock)
{
    // Starts 16 ms before the 32-bit milliseconds run over, so the second step of 10 ms crosses
    // from 0xFFFFFFFA to 4.
    KcTestClock near_wrap(0xFFFFFFF0ull * nanoseconds_per_millisecond);
    KnTimeWin32::AppTimerStart();
    // Nine frames push the first one out of the history but keep the second, which crossed the
    // wrap. Had that one been measured wrongly and capped at 100, the average would be 170 / 8 =
    // 21, not 10.
    for (int i = 0; i < 9; ++i) {
        near_wrap.Advance(10);
        KnTimeWin32::Tick();
    }
    EXPECT_LT(KnTimeWin32::SystemMilliseconds(), 100u);
    EXPECT_EQ(KnTimeWin32::AppDeltaTime(), 10u);
}

TEST_F(FrameTimingTest, StartedTimerSkipsOneTickThenAdvances)
{
    // Ticks fill the history even while the timers are stopped, so the delta is exactly 25 from
    // the first frame that counts.
    Settle(25);
    KnTimeWin32::GameTimerStart();
    EXPECT_TRUE(KnTimeWin32::IsGameTimerRunning());
    Frame(25);
    EXPECT_EQ(KnTimeWin32::GameTime(), 0u);
    Frame(25);
    EXPECT_EQ(KnTimeWin32::GameTime(), 25u);

    // Starting a running timer does not make it skip again.
    KnTimeWin32::GameTimerStart();
    Frame(25);
    EXPECT_EQ(KnTimeWin32::GameTime(), 50u);
}

TEST_F(FrameTimingTest, StoppedTimerKeepsItsTimeWithNoDeltaAndSkipsAgainOnRestart)
{
    Settle(25);
    StartBothTimers(25);
    Frame(25);
    KnTimeWin32::GameTimerStop();
    // The delta goes at once, not at the next tick.
    EXPECT_EQ(KnTimeWin32::GameDeltaTime(), 0u);
    EXPECT_FALSE(KnTimeWin32::IsGameTimerRunning());

    // Only the application timer gains from this frame: it goes from 25 to 50 while the game timer
    // stays at 25.
    Frame(25);
    EXPECT_EQ(KnTimeWin32::GameTime(), 25u);
    EXPECT_EQ(KnTimeWin32::GameDeltaTimeSeconds(), 0.0f);
    // The application timer runs on by itself.
    EXPECT_EQ(KnTimeWin32::AppTime(), 50u);
    EXPECT_EQ(KnTimeWin32::AppDeltaTime(), 25u);

    KnTimeWin32::GameTimerStart();
    Frame(25);
    EXPECT_EQ(KnTimeWin32::GameTime(), 25u);
    Frame(25);
    EXPECT_EQ(KnTimeWin32::GameTime(), 50u);
}

TEST_F(FrameTimingTest, ResetClearsGameTimeAndDeltaButNotTheRunningState)
{
    Settle(25);
    StartBothTimers(25);
    Frame(25);
    Frame(25);
    // The application timer is untouched by the reset, and since the game timer was not stopped,
    // the very next frame counts without a skipped tick.
    KnTimeWin32::GameTimerReset();
    EXPECT_EQ(KnTimeWin32::GameTime(), 0u);
    EXPECT_EQ(KnTimeWin32::GameDeltaTime(), 0u);
    EXPECT_TRUE(KnTimeWin32::IsGameTimerRunning());
    EXPECT_EQ(KnTimeWin32::AppTime(), 50u);
    Frame(25);
    EXPECT_EQ(KnTimeWin32::GameTime(), 25u);
}

TEST_F(FrameTimingTest, AppTimerStopsAndStartsOnItsOwn)
{
    Settle(40);
    StartBothTimers(40);
    // Both timers are still at 0 here, because the only tick since their start was the skipped
    // one. The 40 ms that follow therefore reach the game timer alone.
    KnTimeWin32::AppTimerStop();
    EXPECT_EQ(KnTimeWin32::AppDeltaTime(), 0u);
    Frame(40);
    EXPECT_EQ(KnTimeWin32::AppTime(), 0u);
    EXPECT_EQ(KnTimeWin32::GameTime(), 40u);
    KnTimeWin32::AppTimerStart();
    // The first of these two frames is skipped after the restart, so only the second one adds its
    // 40 ms.
    Frame(40);
    Frame(40);
    EXPECT_EQ(KnTimeWin32::AppTime(), 40u);
    EXPECT_FLOAT_EQ(KnTimeWin32::AppDeltaTimeSeconds(), 0.04f);
}

// ---- calendar --------------------------------------------------------------

std::vector<unsigned> Fields(const KnTimeWin32::sRealTime& t)
{
    return {t.m_year, t.m_month, t.m_day, t.m_hour, t.m_minute, t.m_second};
}

std::vector<unsigned> LocalFields(std::time_t moment)
{
    std::tm local = {};
    localtime_r(&moment, &local);
    // The C library counts years from 1900 and months from 0, hence the two additions.
    return {static_cast<unsigned>(local.tm_year + 1900), static_cast<unsigned>(local.tm_mon + 1),
            static_cast<unsigned>(local.tm_mday),        static_cast<unsigned>(local.tm_hour),
            static_cast<unsigned>(local.tm_min),         static_cast<unsigned>(local.tm_sec)};
}

TEST(NativeTimeRealTimeTest, IsTheLocalCalendarTimeWithFullYearAndMonthFromOne)
{
    // The test clock stands for the counter only; the calendar stays real.
    KcTestClock clock;
    // The second may change while ReadRealTime runs, so the time is taken on both sides and a
    // match with either one is accepted.
    std::time_t before = std::time(nullptr);
    KnTimeWin32::sRealTime now = {};
    KnTimeWin32::ReadRealTime(now);
    std::time_t after = std::time(nullptr);
    std::vector<unsigned> fields = Fields(now);
    EXPECT_TRUE(fields == LocalFields(before) || fields == LocalFields(after))
        << now.m_year << "-" << now.m_month << "-" << now.m_day << " " << now.m_hour << ":" << now.m_minute << ":"
        << now.m_second;
}
}  // namespace
