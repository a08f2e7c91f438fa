// One tick of a fleet of ships with their systems, against the same
// budget, efficiency and force arithmetic on plain structs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "PlainFlight.h"
#include "engine/resources/INIFile.h"
#include "engine/resources/MemoryFile.h"
#include "engine/utils/Random.h"
#include "game/ScriptedPilot.h"
#include "game/core/Ship.h"
#include "game/systems/CPU.h"
#include "game/systems/Drive.h"
#include "game/systems/HeatSink.h"
#include "game/systems/LDSDrive.h"
#include "game/systems/Reactor.h"
#include "game/systems/Thrusters.h"

namespace
{
using tVector = KcGenericVector<float>;
using tQuaternion = KcGenericUnitQuaternion<float>;

// Both benchmarks run this many ships and report iterations times ship_count, so their item rates
// count ships stepped and can be compared directly.
constexpr unsigned ship_count = 200;
constexpr unsigned system_count = 15;
// The six taken off are the systems MakeShip adds by their own type, which leaves 9 plain ones.
// Adding another typed system there means changing the 6, or the real ship no longer has as many
// systems as sPlainShip.
constexpr unsigned plain_system_count = system_count - 6;
constexpr float dt = 0.02f;
const char* const ship_template = "[Properties]\nwidth=12\nheight=6\nlength=30\nacceleration=(20,15,60)\n"
                                  "speed=(50,40,300)\npitch_accel=40\nyaw_accel=35\nroll_accel=90\n"
                                  "pitch_rate=50\nyaw_rate=45\nroll_rate=120\nhit_points=500\n";
const char* const reactor_template = "[Properties]\noutput_power=400\nramp_up_time=20\nhit_points=60\nheat_rate=4\n";
// Every other system: power, heat and a little damage to repair.
const char* const system_template = "[Properties]\npower=10\nheat_rate=2\nhit_points=40\nrepair_rate=1\n";
constexpr float system_hit_points = 40;
constexpr float damaged_hit_points = 30;

// The seek takes the file back to its start after the write, so parsing begins at the first
// character. The memory file dies on return, so the KcINIFile must have read what it needs by
// then.
KcINIFile Ini(const std::string& text)
{
    KcMemoryFile file;
    file.Write(text.data(), static_cast<unsigned>(text.size()));
    file.Seek(0, KiFile::FromStart);
    return KcINIFile(&file);
}

struct sStart
{
    tQuaternion m_orientation;
    tVector m_velocity;
    qiPilot::sYoke m_yoke;
};

// The fixed seed gives both benchmarks the same poses and yokes. The values come from one
// sequence, so an added or removed draw changes every value after it.
std::vector<sStart> FleetStart()
{
    KcRandom random(1218);
    std::vector<sStart> fleet(ship_count);
    for (sStart& s : fleet) {
        RandomPose(random, s.m_orientation, s.m_velocity);
        s.m_yoke.m_turn = qcEuler(random.Float(-1, 1), random.Float(-1, 1), random.Float(-1, 1));
        s.m_yoke.m_lateral = random.Float(-1, 1);
        s.m_yoke.m_vertical = random.Float(-1, 1);
        s.m_yoke.m_throttle = random.Float(-1, 1);
    }
    return fleet;
}

template<class T>
T* System(const char* text)
{
    T* system = new T();
    system->Load(Ini(text));
    return system;
}

// Each system is loaded before it is attached, and the damage comes last because Load reads
// hit_points from the template. The yoke is set once and not changed by the benchmark afterwards.
qcShip* MakeShip(const sStart& start)
{
    qcShip* ship = new qcShip();
    ship->Load(Ini(ship_template));
    ship->SetOrientation(start.m_orientation);
    ship->SetVelocity(start.m_velocity);
    // The order matters to the plain version, which finds its counterparts by index: 0 is the
    // reactor, 2 the thrusters and 3 the drive.
    ship->AddSubsim(System<qcReactor>(reactor_template));
    ship->AddSubsim(System<qcCPU>(system_template));
    ship->AddSubsim(System<qcThrusters>(system_template));
    ship->AddSubsim(System<qcDrive>(system_template));
    ship->AddSubsim(System<qcLDSDrive>(system_template));
    ship->AddSubsim(System<qcHeatSink>(system_template));
    for (unsigned i = 0; i < plain_system_count; ++i)
        ship->AddSubsim(System<qcPlainShipSystem>(system_template));
    // The cast is unchecked, so every subsim on the ship has to be a qiShipSystem.
    for (KcSubsim* subsim : ship->SubsimArray())
        static_cast<qiShipSystem*>(subsim)->SetHitPoints(damaged_hit_points);
    qcScriptedPilot* pilot = new qcScriptedPilot();
    pilot->m_yoke = start.m_yoke;
    ship->AttachPilot(pilot);
    return ship;
}

void BM_Ships(benchmark::State& state)
{
    const std::vector<sStart> start = FleetStart();
    std::vector<std::unique_ptr<qcShip>> fleet;
    for (const sStart& s : start)
        fleet.emplace_back(MakeShip(s));
    // The fleet is built outside the timed loop and never reset, so each iteration continues from
    // the state the last one left.
    for (auto _ : state) {
        for (const std::unique_ptr<qcShip>& ship : fleet) {
            ship->Think(dt);
            ship->Simulate(dt);
        }
        benchmark::DoNotOptimize(fleet.front()->Position());
    }
    state.SetItemsProcessed(state.iterations() * ship_count);
}
BENCHMARK(BM_Ships)->Unit(benchmark::kMicrosecond);

// ---- The same on plain structs ----

struct sPlainSystem
{
    // The defaults repeat the numbers in system_template and have to change with it.
    float m_power = 10;
    float m_heat_rate = 2;
    float m_repair_rate = 1;
    float m_hit_points = damaged_hit_points;
    float m_max_hit_points = system_hit_points;
    float m_efficiency = 1;
};

struct sPlainShip : sPlainFlight
{
    float m_power = 0;
    float m_repair = 0;
    float m_heat_rate = 0;
    float m_reactor_level = 0;
    sPlainSystem m_systems[system_count];
};

// Grants what is asked or what is left, whichever is less, so a budget never falls below zero for
// a request that is not negative. With 0.3 left, a request for 2.5 gets 0.3 and leaves 0.
float Take(float& budget, float x)
{
    const float granted = std::min(budget, x);
    budget -= granted;
    return granted;
}

// The reactor at index 0 adds its output before the others draw on it, and they are served in
// index order, so a shortage hits the last ones first. On the first tick the level is 0.02 / 20 =
// 0.001 and the reactor adds 0.75 * 400 * 0.001 = 0.3. System 1 asks for 10 * 0.25 = 2.5 and gets
// a ratio of 0.12, and the rest get nothing.
void PlainSystems(sPlainShip& s)
{
    for (unsigned i = 0; i < system_count; ++i) {
        sPlainSystem& system = s.m_systems[i];
        if (system.m_hit_points < system.m_max_hit_points)
            system.m_hit_points =
                std::min(system.m_hit_points + Take(s.m_repair, system.m_repair_rate) * dt, system.m_max_hit_points);
        const float health = std::clamp(system.m_hit_points / system.m_max_hit_points, 0.0f, 1.0f);
        float ratio = 1;
        if (i != 0) {
            const float demand = system.m_power * 0.25f;
            ratio = std::min(Take(s.m_power, demand) / demand, 1.0f);
        }
        s.m_heat_rate += system.m_heat_rate * ratio;
        // A quarter of the demand or less counts as no efficiency at all, while the heat above
        // still follows the ratio. A ratio of 0.12 gives 0, and 0.5 at a health of 0.75 gives
        // 0.375.
        system.m_efficiency = ratio <= 0.25f ? 0 : ratio * health;
        if (i == 0) {
            // The level rises by 0.001 a tick and so needs about 1000 ticks to reach 1. The 20 and
            // 400 repeat ramp_up_time and output_power from reactor_template.
            s.m_reactor_level = std::min(s.m_reactor_level + dt / 20, 1.0f);
            s.m_power = std::min(s.m_power + system.m_efficiency * 400 * s.m_reactor_level, qcShip::max_budget);
        }
    }
}

// The systems run last, so Degrade works with the efficiencies of the previous tick, or with the
// initial 1 on the first. It has to come before Integrate, which uses the resulting force and
// torque.
void PlainStep(sPlainShip& s, const qiPilot::sYoke& yoke)
{
    tVector force, torque;
    s.Demand(dt, yoke.m_turn, tVector(yoke.m_lateral, yoke.m_vertical, yoke.m_throttle), force, torque);
    qcShip::Degrade(s.m_systems[2].m_efficiency, torque.z, torque.y, torque.x);
    qcShip::Degrade(s.m_systems[3].m_efficiency, force.z, force.x, force.y);
    s.Integrate(dt, force, torque);
    PlainSystems(s);
}

void BM_PlainStructs(benchmark::State& state)
{
    const std::vector<sStart> start = FleetStart();
    // One real ship serves as the model for the whole plain fleet, while orientation and velocity
    // come from each ship's own start.
    const std::unique_ptr<qcShip> model(MakeShip(start.front()));
    std::vector<sPlainShip> fleet(ship_count);
    for (unsigned i = 0; i < ship_count; ++i)
        fleet[i].Take(*model, start[i].m_orientation, start[i].m_velocity, tVector(0, 0, 0));
    for (auto _ : state) {
        for (unsigned i = 0; i < ship_count; ++i)
            PlainStep(fleet[i], start[i].m_yoke);
        benchmark::DoNotOptimize(fleet.front().m_position);
    }
    state.SetItemsProcessed(state.iterations() * ship_count);
}
BENCHMARK(BM_PlainStructs)->Unit(benchmark::kMicrosecond);
}  // namespace
