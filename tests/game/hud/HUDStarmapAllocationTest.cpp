// Warm frames of the star map make no heap allocation: the chart's records
// and the engine's 2-D shapes and state stacks reuse their room. The program
// counts every allocation, so the chart draws on a device that keeps nothing.
#include <gtest/gtest.h>

#include "game/StarmapChartTesting.h"
#include "game/core/CoreTesting.h"
#include "support/AllocationRecord.h"
#include "support/GraphicsTesting.h"

namespace
{
constexpr unsigned warm_up_frames = 30;
constexpr unsigned counted_frames = 1000;

TEST(HUDStarmapAllocationTest, WarmFramesOfTheSystemChartAllocateNothing)
{
    {
        GameClock clock(33);
        StarmapChart chart;
        qcHUD& hud = *qcHUD::Instance();
        const auto frame = [&] {
            clock.Advance();
            hud.Render();
        };
        for (unsigned i = 0; i < warm_up_frames; ++i) {
            frame();
        }
        ASSERT_GT(chart.Map().DrawList().Count(), StarmapChart::object_count / 2);
        ASSERT_GT(chart.Map().Circles().Count(), 0u);
        const unsigned long before = g_allocations.load();
        for (unsigned i = 0; i < counted_frames; ++i) {
            frame();
        }
        EXPECT_EQ(g_allocations.load() - before, 0u);
    }
    // The HUD's fonts stay cached in the resource manager.
    KPurgeTestResources();
}
}  // namespace
