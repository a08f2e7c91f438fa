/*
 * Exercises KcTimer against a test clock that the tests move by hand, so elapsed milliseconds can
 * be compared exactly. The timer is never handed the clock; advancing the clock is what changes
 * its reading.
 */
#include "engine/utils/Timer.h"

#include <gtest/gtest.h>

#include "support/TestClock.h"

namespace
{
class TimerTest : public ::testing::Test
{
protected:
    // Declared before the timer, so it is constructed first and destroyed last.
    KcTestClock m_clock;
    KcTimer m_timer;
};

TEST_F(TimerTest, NewTimerStandsAtZero)
{
    m_clock.Advance(50);
    EXPECT_EQ(m_timer.ElapsedMilliseconds(), 0u);
}

TEST_F(TimerTest, ElapsedKeepsRunningAndStopFreezesTheTotal)
{
    m_timer.Start();
    m_clock.Advance(50);
    EXPECT_EQ(m_timer.ElapsedMilliseconds(), 50u);
    m_clock.Advance(10);
    EXPECT_EQ(m_timer.ElapsedMilliseconds(), 60u);

    m_timer.Stop();
    m_clock.Advance(50);
    EXPECT_EQ(m_timer.ElapsedMilliseconds(), 60u);

    // Starting again adds to the total.
    m_timer.Start();
    m_clock.Advance(5);
    EXPECT_EQ(m_timer.ElapsedMilliseconds(), 65u);
}

TEST_F(TimerTest, StartingARunningTimerDoesNotRestartIt)
{
    m_timer.Start();
    m_clock.Advance(10);
    m_timer.Start();
    m_clock.Advance(10);
    EXPECT_EQ(m_timer.ElapsedMilliseconds(), 20u);
}

TEST_F(TimerTest, ResetZeroesTheTotalAndKeepsTheRunningState)
{
    m_timer.Start();
    m_clock.Advance(30);
    m_timer.Reset();
    m_clock.Advance(7);
    EXPECT_EQ(m_timer.ElapsedMilliseconds(), 7u);

    m_timer.Stop();
    m_timer.Reset();
    m_clock.Advance(7);
    EXPECT_EQ(m_timer.ElapsedMilliseconds(), 0u);
}

TEST(TimerWrapTest, MeasuresAcrossTheWrapOfTheMillisecondClock)
{
    // Six milliseconds short of 2^32: advancing by 10 takes a 32-bit count from 0xFFFFFFFA past
    // zero to 4, and 4 - 0xFFFFFFFA in unsigned arithmetic is 10.
    KcTestClock near_wrap(0xFFFFFFFAull * 1000000);
    KcTimer timer;
    timer.Start();
    near_wrap.Advance(10);
    EXPECT_EQ(timer.ElapsedMilliseconds(), 10u);
}
}  // namespace
