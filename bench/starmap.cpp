// The star map's system chart of a 200-object system on a null device,
// counting the heap allocations of warm frames, against the same circles,
// lines and sprites drawn directly.
#include <benchmark/benchmark.h>

#include <cmath>

#include "FrameClock.h"
#include "game/StarmapChartTesting.h"
#include "support/AllocationRecord.h"

namespace
{
typedef KcGraphicsEngine E;

constexpr unsigned warm_frames = 1000;

// The heap allocations of one warm frame, over a thousand frames.
template<typename F>
double AllocationsPerFrame(F frame)
{
    const unsigned long before = g_allocations.load();
    for (unsigned i = 0; i < warm_frames; ++i) {
        frame();
    }
    return static_cast<double>(g_allocations.load() - before) / static_cast<double>(warm_frames);
}

void WarmUp()
{
    for (unsigned i = 0; i < 30; ++i) {
        qcHUD::Instance()->Render();
    }
}

void BM_StarmapSystemChart(benchmark::State& state)
{
    FrameClock clock;
    StarmapChart chart;
    qcHUD& hud = *qcHUD::Instance();
    WarmUp();
    state.counters["allocations_per_frame"] = AllocationsPerFrame([&] { hud.Render(); });
    for (auto _ : state) {
        hud.Render();
        benchmark::DoNotOptimize(chart.Map().DrawList().Count());
    }
    state.counters["entries"] = chart.Map().DrawList().Count();
    state.counters["circles"] = chart.Map().Circles().Count();
}
BENCHMARK(BM_StarmapSystemChart);

// The reference: the frame's circles, lines and icons of the same chart
// drawn straight through the engine and the kit.
void BM_StarmapSameShapesDrawnDirectly(benchmark::State& state)
{
    FrameClock clock;
    StarmapChart chart;
    WarmUp();
    const qcHUDStarmap& map = chart.Map();
    E& engine = E::Instance();
    const auto draw = [&] {
        engine.SetTextureImage(nullptr);
        for (const qcHUDStarmap::sCircle& circle : map.Circles()) {
            engine.DrawCircle(circle.m_x + 400, circle.m_y + 300, circle.m_radius);
        }
        for (const qcHUDStarmap::sTangent& line : map.Tangents()) {
            engine.DrawLine(line.m_x - line.m_dx * 1000, line.m_y - line.m_dy * 1000, line.m_x + line.m_dx * 1000,
                            line.m_y + line.m_dy * 1000, 1, 1);
        }
        qiHUDElement::BeginSprites(true, 0);
        for (const qcHUDStarmap::sDrawEntry& entry : map.DrawList()) {
            qiHUDElement::DrawSprite(entry.m_x + 400, entry.m_y + 300, 51, 0, 0);
        }
        engine.End();
    };
    // The engine's own 2-D shapes allocate their outlines.
    state.counters["allocations_per_frame"] = AllocationsPerFrame(draw);
    for (auto _ : state) {
        draw();
        benchmark::DoNotOptimize(map.DrawList().Count());
    }
}
BENCHMARK(BM_StarmapSameShapesDrawnDirectly);
}  // namespace
