// The director's frame: foci, camera choice, every camera's update and the
// view applied, against the graphics engine computing as many views alone.
#include <benchmark/benchmark.h>

#include <cmath>

#include "FrameClock.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/world/World.h"
#include "game/core/Ship.h"
#include "game/hud/Camera.h"
#include "game/hud/Director.h"
#include "game/player/PlayerPilot.h"

namespace
{
typedef KcGenericVector<float> tVector;

// The player's ship, turning and moving, and its target, as the director
// sees them in flight.
class Flight
{
public:
    Flight()
    {
        m_world.SetAsActiveWorld();
        m_ship = new qcShip;
        m_target = new qcShip;
        m_ship->SetRadius(12);
        m_target->SetRadius(40);
        m_ship->SetVelocity(tVector(0, 0, 300));
        m_world.PlaceSim(m_ship, KcGenericVector<double>(0, 0, 0));
        m_world.PlaceSim(m_target, KcGenericVector<double>(800, 200, 3000));
        qcPlayerPilot::Create()->SetShip(m_ship);
        qcDirector::Create();
        qcDirector::Instance()->SetSecondaryFocus(m_target);
    }
    ~Flight()
    {
        qcDirector::Destroy();
        qcPlayerPilot::Instance()->SetShip(nullptr);
        qcPlayerPilot::Destroy();
    }
    // Moves the ship on as a frame of flight would.
    void Step()
    {
        m_angle += 0.01f;
        KcGenericUnitQuaternion<float> turn;
        turn.FromAxisAngle(tVector(0.2f, 1, 0), m_angle);
        m_ship->SetOrientation(turn);
        m_ship->SetPosition(m_ship->Position() + KcGenericVector<double>(0, 0, 10));
    }

private:
    KcWorld m_world;
    qcShip* m_ship;
    qcShip* m_target;
    float m_angle = 0;
};

void BM_DirectorTick(benchmark::State& state)
{
    FrameClock clock;
    Flight flight;
    qcDirector& director = *qcDirector::Instance();
    unsigned cameras = 0;
    for (unsigned c = 1; c < qcDirector::camera_count; ++c) {
        cameras += director.Camera(static_cast<qcDirector::eCamera>(c)) ? 1 : 0;
    }
    for (auto _ : state) {
        flight.Step();
        director.Tick();
        benchmark::DoNotOptimize(KcGraphicsEngine::Instance().Camera());
    }
    state.counters["cameras"] = cameras;
}
BENCHMARK(BM_DirectorTick);

// The reference: 23 views computed by the engine and copied out, each
// between saving and restoring its camera, as a camera sets its view.
void BM_PlainPinholeCameras(benchmark::State& state)
{
    FrameClock clock;
    Flight flight;
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    KcGraphicsEngine::sCamera views[qcDirector::camera_count];
    float angle = 0;
    for (auto _ : state) {
        flight.Step();
        angle += 0.01f;
        for (unsigned c = 1; c < qcDirector::camera_count; ++c) {
            const tVector eye(std::sin(angle + c) * 40, 10, std::cos(angle + c) * 40);
            engine.Push(KcGraphicsEngine::D_Camera);
            engine.SetPinholeCamera(tVector(0, 0, 0), tVector(0, 0, 0) - eye, tVector(0, 1, 0), 1.1f);
            views[c] = engine.Camera();
            engine.Pop();
        }
        engine.SetCamera(views[1]);
        benchmark::DoNotOptimize(views);
    }
}
BENCHMARK(BM_PlainPinholeCameras);
}  // namespace
