// The HUD's frame with 200 contacts on a null device, against the same
// projections made by the graphics engine alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "FrameClock.h"
#include "NullGraphicsDevice.h"
#include "engine/world/World.h"
#include "game/core/Ship.h"
#include "game/hud/Director.h"
#include "game/hud/HUD.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"

namespace
{
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

constexpr unsigned contact_count = 200;
constexpr unsigned target = 7;

struct sProjection
{
    tVector m_point;
    bool m_checked;
};

// The player's ship at the origin among 200 contacts ahead of it: a ship in
// every four, a waypoint in every ten, plain sims else; one is the target.
class Crowd
{
public:
    Crowd()
    {
        KiGraphicsDevice::Create("KcNullGraphicsDevice");
        KcGraphicsEngine::Instance().SetViewport(E::sViewport{0, 0, 1024, 768}, false);
        m_world.SetAsActiveWorld();
        m_ship = new qcShip;
        m_world.PlaceSim(m_ship, tPosition(0, 0, 0));
        qcDirector::Create();
        qcPlayerContactList::Create();
        qcPlayerPilot::Create()->SetShip(m_ship);
        qcHUD::Create();
        qcPlayerContactList& list = *qcPlayerContactList::Instance();
        list.PreProcess();
        for (unsigned i = 0; i < contact_count; ++i) {
            qiSim* sim = i % 4 == 0 ? new qcShip : new qiSim;
            sim->SetType(i % 4 == 0 ? qiSim::T_Fighter : i % 10 == 1 ? qiSim::T_Waypoint : qiSim::T_Probe);
            sim->SetRadius(20);
            if (i % 4 == 0) {
                qcShip* ship = static_cast<qcShip*>(sim);
                ship->SetWidth(20);
                ship->SetHeight(8);
                ship->SetLength(40);
            }
            const tVector at((static_cast<float>(i % 20) - 10) * 40, (static_cast<float>(i / 20) - 5) * 30,
                             500.0f + 20.0f * static_cast<float>(i));
            m_world.PlaceSim(sim, tPosition(at.x, at.y, at.z));
            qcContact contact;
            contact.m_id = sim->ID();
            contact.m_relative_position = at;
            contact.m_range = at.Length();
            list.Process(contact);
            m_sims.push_back(sim);
        }
        list.PostProcess();
        list.TargetSim(m_sims[target]->ID());
    }
    ~Crowd()
    {
        qcHUD::Destroy();
        qcPlayerPilot::Instance()->SetShip(nullptr);
        qcPlayerPilot::Destroy();
        qcPlayerContactList::Destroy();
        qcDirector::Destroy();
        KiGraphicsDevice::Destroy();
    }

    // Every point the HUD projects for the contacts: the centres (checked
    // against the view but for the target's), a ship's eight corners, a
    // plain sim's side.
    std::vector<sProjection> Projections() const
    {
        std::vector<sProjection> points;
        const tVector right = KcGraphicsEngine::Instance().Camera().m_right;
        for (const qiSim* sim : m_sims) {
            const tVector centre(static_cast<float>(sim->Position().x), static_cast<float>(sim->Position().y),
                                 static_cast<float>(sim->Position().z));
            points.push_back({centre, sim != m_sims[target]});
            if (sim->Type() == qiSim::T_Waypoint) {
                continue;
            }
            if (dynamic_cast<const qcShip*>(sim)) {
                for (unsigned corner = 0; corner < 8; ++corner) {
                    points.push_back({centre + tVector(corner & 1 ? 10.0f : -10.0f, corner & 2 ? 4.0f : -4.0f,
                                                       corner & 4 ? 20.0f : -20.0f),
                                      false});
                }
            } else {
                points.push_back({centre + right * sim->Radius(), false});
            }
        }
        return points;
    }

private:
    KcWorld m_world;
    qcShip* m_ship;
    std::vector<qiSim*> m_sims;
};

void BM_HUDRenderWith200Contacts(benchmark::State& state)
{
    FrameClock clock;
    Crowd crowd;
    qcHUD& hud = *qcHUD::Instance();
    for (auto _ : state) {
        hud.Render();
        benchmark::DoNotOptimize(hud.Contacts().Count());
    }
    state.counters["records"] = hud.Contacts().Count();
}
BENCHMARK(BM_HUDRenderWith200Contacts);

// The reference: the camera applied and the same points projected.
void BM_TransformToViewportOfTheSamePoints(benchmark::State& state)
{
    FrameClock clock;
    Crowd crowd;
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    qcDirector& director = *qcDirector::Instance();
    director.Apply(director.Camera());
    const std::vector<sProjection> points = crowd.Projections();
    for (auto _ : state) {
        director.Apply(director.Camera());
        engine.SetIdentityTransform();
        const E::tMatrix& screen = engine.WorldToScreen();
        unsigned visible = 0;
        for (const sProjection& point : points) {
            tVector p = point.m_point;
            const bool shown =
                point.m_checked ? engine.TransformToViewportChecked(screen, p) : engine.TransformToViewport(screen, p);
            visible += shown ? 1 : 0;
            benchmark::DoNotOptimize(p);
        }
        benchmark::DoNotOptimize(visible);
    }
    state.counters["points"] = static_cast<double>(points.size());
}
BENCHMARK(BM_TransformToViewportOfTheSamePoints);
}  // namespace
