#include "game/frontend/TickPacer.h"

#include <gtest/gtest.h>

TEST(TickPacerTest, EachTickIsDueAPeriodAfterTheLast)
{
    const struct
    {
        unsigned now;
        unsigned pause;
    } passes[] = {
        // Ends of passes from a start at 1000, period 10.
        {1003, 7},
        // The last sleep woke 1 ms late: this pause is shorter by as much.
        {1014, 6},
        {1029, 1},
        // Overruns: no pause, and the schedule starts again from each.
        {1041, 0},
        {1055, 0},
        {1058, 7},
        // Exactly due: no pause, and the next tick a period on.
        {1075, 0},
        {1080, 5},
    };
    qcTickPacer pacer(10, 1000);
    for (const auto& pass : passes) {
        EXPECT_EQ(pacer.Pause(pass.now), pass.pause) << pass.now;
    }
    // Across the wrap of the millisecond clock.
    qcTickPacer wrapping(10, 0xFFFFFFFAu);
    EXPECT_EQ(wrapping.Pause(0xFFFFFFFCu), 8u);
    EXPECT_EQ(wrapping.Pause(13), 1u);
}

// Passes of 2 ms whose sleeps all wake 1 ms late still make 100 ticks a
// second, where sleeping the period less each pass's length made 91.
TEST(TickPacerTest, LateWakingKeepsTheRate)
{
    unsigned now = 5000;
    qcTickPacer pacer(10, now);
    for (int tick = 0; tick < 1000; ++tick) {
        now += 2;
        const unsigned pause = pacer.Pause(now);
        now += pause == 0 ? 0 : pause + 1;
    }
    EXPECT_GE(now, 5000u + 9990u);
    EXPECT_LE(now, 5000u + 10001u);
}
