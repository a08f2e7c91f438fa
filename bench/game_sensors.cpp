/*
 * Times the sensors of 100 ships refreshing their contacts among 1,000 sims, beside two plain
 * searches for the nearest neighbour. The first search runs over a packed array of positions, the
 * second follows the world's sims as the sensors do, so the gap between the two shows the cost of
 * reaching the positions. All three use the same seeded positions and count 100,000 pairs a pass.
 * Nothing ticks the world, so the sims stay where they were placed.
 */
#include <benchmark/benchmark.h>

#include <cfloat>
#include <memory>
#include <vector>

#include "engine/utils/Random.h"
#include "engine/world/World.h"
#include "game/ScriptedPilot.h"
#include "game/core/Ship.h"
#include "game/systems/Sensor.h"
#include "game/universe/Factions.h"

namespace
{
using tPosition = KcGenericVector<double>;

constexpr unsigned ship_count = 100;
constexpr unsigned sim_count = 1000;
constexpr double spread = 30000;
constexpr float sensor_range = 20000;

// The fixed seed puts the sims in the same places for each benchmark, in a cube 60,000 units wide
// around the origin.
std::vector<tPosition> Positions()
{
    KcRandom random(5318);
    std::vector<tPosition> positions(sim_count);
    for (tPosition& p : positions)
        p = tPosition(random.Float(-spread, spread), random.Float(-spread, spread), random.Float(-spread, spread));
    return positions;
}

// Two hostile factions; the first hundred sims are ships with a sensor and
// an AI pilot, alternately of each side, the rest visible hulls of the
// second.
class SensorWorld
{
public:
    SensorWorld()
    {
        qcFactions::Create();
        qcFaction* navy = qcFactions::Instance()->CreateFaction("navy", 1);
        qcFaction* raiders = qcFactions::Instance()->CreateFaction("raiders", 2);
        // A feeling runs one way, from the faction it is set on, so hostility on both sides takes
        // two calls.
        navy->SetFeeling(raiders->FactionID(), -1);
        raiders->SetFeeling(navy->FactionID(), -1);
        m_world->SetAsActiveWorld();
        const std::vector<tPosition> positions = Positions();
        for (unsigned i = 0; i < sim_count; ++i) {
            qiSim* sim = i < ship_count ? MakeShip() : new qiSim();
            sim->SetSensorType(static_cast<qiSim::eSensorType>(2));
            sim->SetSensorVisibility(true);
            sim->SetBrightness(0.5f);
            // Sides alternate over the whole thousand, hulls included: each gets 50 of the ships
            // with sensors and 450 of the hulls.
            sim->SetFaction(i % 2 == 0 ? navy : raiders);
            m_world->PlaceSim(sim, positions[i]);
        }
    }
    ~SensorWorld()
    {
        // The world and its sims go while the factions they were given still exist. Left to the
        // member's own destruction, the world would go after them.
        m_world.reset();
        qcFactions::Destroy();
    }
    SensorWorld(const SensorWorld&) = delete;
    SensorWorld& operator=(const SensorWorld&) = delete;

    const std::vector<qcSensor*>& Sensors() const { return m_sensors; }
    KcWorld& World() { return *m_world; }

private:
    qcShip* MakeShip()
    {
        qcShip* ship = new qcShip();
        qcSensor* sensor = new qcSensor();
        sensor->SetProperty("range", KcValue(sensor_range));
        // Identification reaches 10,000 units, half as far as detection.
        sensor->SetProperty("identification_range", KcValue(sensor_range / 2));
        sensor->SetProperty("sensed_brightness", KcValue(0.01f));
        ship->AddSubsim(sensor);
        ship->AttachPilot(new qcScriptedPilot());
        // A plain pointer for the benchmarks to loop over; the sensor has been added to the ship,
        // and the list is valid only as long as the world keeps its ships.
        m_sensors.push_back(sensor);
        return ship;
    }

    std::unique_ptr<KcWorld> m_world = std::make_unique<KcWorld>();
    std::vector<qcSensor*> m_sensors;
};

// Every ship's sensor refreshes its AI contact list once.
void BM_SensorRefresh(benchmark::State& state)
{
    SensorWorld world;
    for (auto _ : state) {
        for (qcSensor* sensor : world.Sensors())
            sensor->UpdateContacts();
        benchmark::ClobberMemory();
    }
    // Counts each pairing of a sensor with a sim, the same measure as in the two searches below,
    // so the item rates compare directly.
    state.SetItemsProcessed(state.iterations() * ship_count * sim_count);
}
BENCHMARK(BM_SensorRefresh)->Unit(benchmark::kMicrosecond);

// The same positions: each ship finds the nearest other within range by
// squared distance.
void BM_BruteForceSquaredDistance(benchmark::State& state)
{
    const std::vector<tPosition> positions = Positions();
    // Comparing squares, here 400,000,000, spares a square root for each pair. The cast makes the
    // product a double.
    const double range_squared = static_cast<double>(sensor_range) * sensor_range;
    for (auto _ : state) {
        for (unsigned i = 0; i < ship_count; ++i) {
            double nearest = DBL_MAX;
            // An index one past the last sim means that nothing was in range.
            unsigned found = sim_count;
            for (unsigned j = 0; j < sim_count; ++j) {
                const double d = (positions[j] - positions[i]).LengthSquared();
                // A ship is at distance 0 from itself and would always win, so it is left out. Of
                // two sims equally near, the first one found stays.
                if (j != i && d <= range_squared && d < nearest) {
                    nearest = d;
                    found = j;
                }
            }
            benchmark::DoNotOptimize(found);
        }
    }
    state.SetItemsProcessed(state.iterations() * ship_count * sim_count);
}
BENCHMARK(BM_BruteForceSquaredDistance)->Unit(benchmark::kMicrosecond);

// The same pass reading the positions from the world's sims, in the
// world's order, as the sensors do.
void BM_BruteForceOverWorldSims(benchmark::State& state)
{
    SensorWorld world;
    const double range_squared = static_cast<double>(sensor_range) * sensor_range;
    for (auto _ : state) {
        for (const qcSensor* sensor : world.Sensors()) {
            // The ship is known here by its pointer and not by an index, so the search leaves out
            // its own sim by comparing addresses, and null means that none was found.
            const KiSim* own = sensor->Ship();
            double nearest = DBL_MAX;
            const KiSim* found = nullptr;
            for (KcCompactArrayIterator<KiSim*> it = world.World().Sims(); !it.IsDone(); it.Next()) {
                const double d = (it.Current()->Position() - own->Position()).LengthSquared();
                if (it.Current() != own && d <= range_squared && d < nearest) {
                    nearest = d;
                    found = it.Current();
                }
            }
            benchmark::DoNotOptimize(found);
        }
    }
    state.SetItemsProcessed(state.iterations() * ship_count * sim_count);
}
BENCHMARK(BM_BruteForceOverWorldSims)->Unit(benchmark::kMicrosecond);
}  // namespace
