// Ten inhibition regions each taking their turn over a system of 1,000
// ships, the regions keeping the ships inside in a list, against the same
// regions keeping them in a hash set. The argument is how many ships each
// region holds; "churn" moves the ships 500 m back and forth before each
// round, so that 50 of them cross each edge of every region.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/utils/Registry.h"
#include "game/core/Ship.h"
#include "game/universe/Region.h"
#include "game/universe/SolarSystem.h"

namespace
{
using tPosition = KcGenericVector<double>;

constexpr unsigned ship_count = 1000;
constexpr unsigned region_count = 10;
constexpr double spacing = 10;
constexpr double churn_step = 500;
const tPosition centre(ship_count* spacing / 2, 0, 0);

// The same inhibition and the same inside test, its sims in a hash set.
class cHashRegion
{
public:
    cHashRegion(qcSolarSystem& world, float radius) : m_world(world), m_radius(radius) {}

    void Tick()
    {
        for (auto it = m_sims.begin(); it != m_sims.end();)
            it = KcRegistry::Instance().FindInstance(*it) ? std::next(it) : m_sims.erase(it);
        for (KcCompactArrayIterator<KiSim*> it = m_world.Sims(); !it.IsDone(); it.Next()) {
            if (auto* sim = dynamic_cast<qiThrusterSim*>(it.Current()))
                Update(*sim);
        }
    }

private:
    bool IsInside(const KiSim& sim) const
    {
        const tPosition d = sim.Position() - centre;
        return std::fabs(d.x) <= m_radius && std::fabs(d.y) <= m_radius && std::fabs(d.z) <= m_radius &&
               d.LengthSquared() <= static_cast<double>(m_radius * m_radius);
    }
    void Update(qiThrusterSim& sim)
    {
        const bool inside = IsInside(sim);
        if (inside == (m_sims.count(sim.ID()) != 0))
            return;
        if (inside) {
            m_sims.insert(sim.ID());
            sim.EnterLDSInhibitRegion(m_token);
        } else {
            m_sims.erase(sim.ID());
            sim.LeaveLDSInhibitRegion(m_token);
        }
    }

    qcSolarSystem& m_world;
    float m_radius;
    qcLDSIRegion m_token;
    std::unordered_set<unsigned> m_sims;
};

// A row of ships through the centre, each region covering the given number.
class RegionWorld
{
public:
    explicit RegionWorld(unsigned inside) : m_radius(static_cast<float>(inside * spacing / 2))
    {
        for (unsigned i = 0; i < ship_count; ++i) {
            auto* ship = new qcShip;
            m_system.PlaceSim(ship, tPosition(i * spacing + spacing / 2, 0, 0));
            m_ships.push_back(ship);
        }
    }
    RegionWorld(const RegionWorld&) = delete;
    RegionWorld& operator=(const RegionWorld&) = delete;

    qcSolarSystem& System() { return m_system; }
    float Radius() const { return m_radius; }
    void Shift(double dx)
    {
        for (qcShip* ship : m_ships)
            ship->SetPosition(ship->Position() + tPosition(dx, 0, 0));
    }

private:
    qcSolarSystem m_system{"map:/bench/regions"};
    std::vector<qcShip*> m_ships;
    float m_radius;
};

// One round: every region has its turn once.
template<class Round>
void RunRounds(benchmark::State& state, RegionWorld& world, bool churn, Round round)
{
    double step = churn_step;
    round();
    for (auto _ : state) {
        if (churn) {
            world.Shift(step);
            step = -step;
        }
        round();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * region_count * ship_count);
}

void BM_RegionList(benchmark::State& state, bool churn)
{
    RegionWorld world(static_cast<unsigned>(state.range(0)));
    std::vector<qiRegion*> regions;
    for (unsigned i = 0; i < region_count; ++i) {
        regions.push_back(new qcLDSIRegion(centre, world.Radius()));
        world.System().AddRegion(*regions.back());
    }
    RunRounds(state, world, churn, [&] {
        for (qiRegion* region : regions)
            region->Tick(0);
    });
}

void BM_RegionHashSet(benchmark::State& state, bool churn)
{
    RegionWorld world(static_cast<unsigned>(state.range(0)));
    std::vector<std::unique_ptr<cHashRegion>> regions;
    for (unsigned i = 0; i < region_count; ++i)
        regions.push_back(std::make_unique<cHashRegion>(world.System(), world.Radius()));
    RunRounds(state, world, churn, [&] {
        for (auto& region : regions)
            region->Tick();
    });
}

BENCHMARK_CAPTURE(BM_RegionList, steady, false)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RegionHashSet, steady, false)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RegionList, churn, true)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RegionHashSet, churn, true)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
}  // namespace
