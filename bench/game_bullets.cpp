// A world tick with 5,000 live bullets of one firer, against one with 5,000
// plain sims carrying the same line colliders on the same paths: what the
// bullets' own steps (tracer, ageing, firer filter) add to the world's.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "engine/world/LineCollider.h"
#include "engine/world/World.h"
#include "game/core/Projectile.h"
#include "support/TestClock.h"

namespace
{
using tPosition = KcGenericVector<double>;
using tVector = KcGenericVector<float>;

constexpr unsigned sim_count = 5000;
constexpr float length = 30.0f;
// At 20 ms a step, a sim moves 20 units per tick, less than its line's 30, so the lines of
// successive ticks overlap.
constexpr float speed = 1000.0f;
constexpr unsigned step_milliseconds = 20;
// Sparse enough that few lines touch, as rounds in a fight.
constexpr float side = 20000.0f;

// The baseline's sim: it has the bullet's collider but none of its behaviour. The radius equals
// the line's length, so that it reaches the far end of the line from the sim's position.
class KcPlainLineSim : public KiSim
{
public:
    KcPlainLineSim()
    {
        SetMass(1);
        AttachCollider(new KcLineCollider(-length));
        SetCollisionMask(static_cast<eCollisionMask>(2));
        SetRadius(length);
    }
};

struct sPath
{
    tPosition m_start;
    tVector m_velocity;
};

std::vector<sPath> Paths()
{
    // The fixed seed gives both benchmarks the same paths. As the velocities are all equal too,
    // the sims keep their distances from one another unless something touches them.
    KcRandom random(1218);
    std::vector<sPath> paths(sim_count);
    for (sPath& p : paths) {
        p.m_start = tPosition(random.Float(0, side), random.Float(0, side), random.Float(0, side));
        p.m_velocity = tVector(0, 0, speed);
    }
    return paths;
}

qcBullet* MakeBullet(const KiSim& firer)
{
    qcBullet* bullet = new qcBullet();
    bullet->SetProperty("length", KcValue(length));
    bullet->SetProperty("speed", KcValue(speed));
    bullet->SetProperty("damage", KcValue(10.0f));
    // At 0.02 seconds a tick this lifetime would take 50 billion ticks to run out, so the bullets
    // age without expiring and their number isn't cut down by age.
    bullet->SetLifetime(1e9f);
    bullet->SetAggressor(firer.ID());
    bullet->SetMass(0.1f);
    bullet->AttachCollider(new KcLineCollider(-length));
    return bullet;
}

// The world ticking in steps of 20 ms of game time.
class cTicker
{
public:
    cTicker()
    {
        // The timer is started and ticked before the world starts. The test clock is declared
        // ahead of the world, so it is built first and destroyed last.
        KnTimeWin32::GameTimerStart();
        KnTimeWin32::Tick();
        m_world.SetAsActiveWorld();
        m_world.Start();
    }
    ~cTicker() { KnTimeWin32::GameTimerStop(); }
    cTicker(const cTicker&) = delete;
    cTicker& operator=(const cTicker&) = delete;

    void Add(KiSim* sim, const sPath& path)
    {
        m_world.PlaceSim(sim, path.m_start);
        sim->SetVelocity(path.m_velocity);
    }
    KcWorld& World() { return m_world; }
    void Tick()
    {
        // The order matters: the clock moves, the game time picks that up, and only then does the
        // world step. A world ticked first would work with the time of the previous step.
        m_clock.Advance(step_milliseconds);
        KnTimeWin32::Tick();
        m_world.Tick();
    }

private:
    KcTestClock m_clock;
    KcWorld m_world;
};

void BM_LiveBullets(benchmark::State& state)
{
    cTicker ticker;
    KiSim* firer = new KcPlainLineSim();
    // The firer stands still a million units away from the paths, so the bullets don't meet it.
    ticker.Add(firer, {tPosition(-1e6, 0, 0), tVector(0, 0, 0)});
    for (const sPath& path : Paths())
        ticker.Add(MakeBullet(*firer), path);
    for (auto _ : state)
        ticker.Tick();
    benchmark::DoNotOptimize(ticker.World().Sims().Current()->Position());
    state.SetItemsProcessed(state.iterations() * sim_count);
}
BENCHMARK(BM_LiveBullets)->Unit(benchmark::kMicrosecond);

void BM_PlainLineSims(benchmark::State& state)
{
    cTicker ticker;
    // Matches the firer in the other benchmark, so both worlds hold 5,001 sims; neither count of
    // items includes the extra one.
    ticker.Add(new KcPlainLineSim(), {tPosition(-1e6, 0, 0), tVector(0, 0, 0)});
    for (const sPath& path : Paths())
        ticker.Add(new KcPlainLineSim(), path);
    for (auto _ : state)
        ticker.Tick();
    benchmark::DoNotOptimize(ticker.World().Sims().Current()->Position());
    state.SetItemsProcessed(state.iterations() * sim_count);
}
BENCHMARK(BM_PlainLineSims)->Unit(benchmark::kMicrosecond);
}  // namespace
