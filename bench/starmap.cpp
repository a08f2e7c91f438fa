// The star map's system chart of a 200-object system on a null device,
// counting the heap allocations of warm frames, against the same circles,
// lines and sprites drawn directly.
#include <benchmark/benchmark.h>

#include <cmath>

#include "FrameClock.h"
#include "NullGraphicsDevice.h"
#include "engine/resources/Config.h"
#include "game/HUDTesting.h"
#include "game/core/Ship.h"
#include "game/hud/Director.h"
#include "game/hud/HUDStarmap.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "game/universe/Geography.h"
#include "game/universe/SolarSystem.h"
#include "support/AllocationRecord.h"

namespace
{
typedef KcGraphicsEngine E;
typedef KcGenericVector<double> tPosition;

constexpr unsigned object_count = 200;
constexpr unsigned planet_count = 20;
constexpr unsigned warm_frames = 1000;

// A centre, 20 planets on rings round it and the rest moons of the planets;
// the player's ship at the centre, the map open on the system chart.
class Chart
{
public:
    Chart() : m_system("bench")
    {
        KiGraphicsDevice::Create("KcNullGraphicsDevice");
        E::Instance().SetViewport(E::sViewport{0, 0, 800, 600}, false);
        for (unsigned i = 0; i < object_count; ++i) {
            auto* object = new qcGeography;
            object->SetGeographyIndex(static_cast<short>(i));
            object->SetGeographyParentIndex(static_cast<short>(i <= planet_count ? 0 : 1 + i % planet_count));
            object->SetMapVisibility(true);
            object->SetPosition(Place(i));
            m_system.AddSim(object);
        }
        m_system.SetAsActiveWorld();
        m_ship = new qcShip;
        m_system.PlaceSim(m_ship, tPosition(0, 0, 0));
        qcDirector::Create();
        qcPlayerContactList::Create();
        qcPlayerPilot::Create()->SetShip(m_ship);
        KcArray<KcString> elements;
        elements.Add("qcHUDStarmap");
        KcConfig::Instance().SetValue("qcHUD", "elements", elements);
        qcHUD::StaticClass()->LoadConfiguration();
        qcHUD& hud = *qcHUD::Create();
        m_map = static_cast<qcHUDStarmap*>(hud.FindElement(qcHUDStarmap::StaticClass()->ID()));
        m_node = qcHUDTestAccess::OpenPanel(hud, *m_map);
    }
    ~Chart()
    {
        qcHUDTestAccess::SetRoots(*qcHUD::Instance(), nullptr, nullptr);
        m_node = KcPtr<qcHUDMenuPanel>();
        qcHUD::Destroy();
        KcConfig::Instance().Remove("qcHUD", "elements");
        qcPlayerPilot::Instance()->SetShip(nullptr);
        qcPlayerPilot::Destroy();
        qcPlayerContactList::Destroy();
        qcDirector::Destroy();
        KiGraphicsDevice::Destroy();
    }

    const qcHUDStarmap& Map() const { return *m_map; }

private:
    static tPosition Place(unsigned i)
    {
        if (i == 0) {
            return tPosition(0, 0, 0);
        }
        const double angle = i * 0.731;
        if (i <= planet_count) {
            return tPosition(std::cos(angle) * 1e10 * i, 0, std::sin(angle) * 1e10 * i);
        }
        const tPosition planet = Place(1 + i % planet_count);
        return planet + tPosition(std::cos(angle) * 4e8, 0, std::sin(angle) * 4e8);
    }

    qcSolarSystem m_system;
    qcShip* m_ship = nullptr;
    qcHUDStarmap* m_map = nullptr;
    KcPtr<qcHUDMenuPanel> m_node;
};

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
    Chart chart;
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
    Chart chart;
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
