/*
 * Compares the game's flight model with the same arithmetic on plain structs, and the game's
 * handling of a contact with the engine's. For flight, both forms start from one seeded fleet and
 * receive the same demands, and each turns a demand into force and torque before integrating a 20
 * ms step. For contacts, one template sets up and times two bodies of either sim class, so the
 * difference lies in the class alone.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "PlainFlight.h"
#include "engine/resources/INIFile.h"
#include "engine/resources/MemoryFile.h"
#include "engine/utils/Random.h"
#include "engine/world/SphereCollider.h"
#include "game/core/Ship.h"

// A ship whose flight model and integration step the benchmark calls directly.
class FlightBenchShip : public qcShip
{
public:
    using qiSim::Integrate;
    using qiThrusterSim::ComputeForceAndTorque;
};

// A plain engine sim, for the contact baseline.
class ContactBenchSim : public KiSim
{};

namespace
{
using tVector = KcGenericVector<float>;
using tPosition = KcGenericVector<double>;
using tMatrix = KcGenericMatrix3x3<float>;
using tQuaternion = KcGenericUnitQuaternion<float>;

constexpr unsigned ship_count = 1000;
constexpr float dt = 0.02f;
const char* const ship_template = "[Properties]\nwidth=12\nheight=6\nlength=30\nacceleration=(20,15,60)\n"
                                  "speed=(50,40,300)\npitch_accel=40\nyaw_accel=35\nroll_accel=90\n"
                                  "pitch_rate=50\nyaw_rate=45\nroll_rate=120\n";

// One pilot's demand, the same for both forms.
struct sDemand
{
    qcEuler m_turn;
    tVector m_move;
};

struct sFleetStart
{
    tQuaternion m_orientation;
    tVector m_velocity;
    tVector m_spin;
    sDemand m_demand;
};

std::vector<sFleetStart> FleetStart()
{
    // Both benchmarks call this function, and the fixed seed makes them draw the same poses, spins
    // and demands. Turns and moves lie between -1 and 1 on each axis.
    KcRandom random(1218);
    std::vector<sFleetStart> fleet(ship_count);
    for (sFleetStart& s : fleet) {
        RandomPose(random, s.m_orientation, s.m_velocity);
        s.m_spin = tVector(random.Float(-1, 1), random.Float(-1, 1), random.Float(-1, 1));
        s.m_demand.m_turn = qcEuler(random.Float(-1, 1), random.Float(-1, 1), random.Float(-1, 1));
        s.m_demand.m_move = tVector(random.Float(-1, 1), random.Float(-1, 1), random.Float(-1, 1));
    }
    return fleet;
}

std::unique_ptr<FlightBenchShip> LoadShip()
{
    KcMemoryFile file;
    const std::string text(ship_template);
    file.Write(text.data(), static_cast<unsigned>(text.size()));
    // Writing leaves the position at the end of the text, so it has to go back before the INI file
    // reads from it.
    file.Seek(0, KiFile::FromStart);
    KcINIFile ini(&file);
    auto ship = std::make_unique<FlightBenchShip>();
    ship->Load(ini);
    return ship;
}

// Force, torque and one integration step of every ship, demands under
// velocity control.
void BM_ThrusterSims(benchmark::State& state)
{
    const std::vector<sFleetStart> start = FleetStart();
    std::vector<std::unique_ptr<FlightBenchShip>> fleet;
    for (const sFleetStart& s : start) {
        // The template is parsed anew for each ship, but outside the timed loop.
        fleet.push_back(LoadShip());
        fleet.back()->SetType(qiSim::T_Fighter);
        fleet.back()->SetOrientation(s.m_orientation);
        fleet.back()->SetVelocity(s.m_velocity);
        fleet.back()->SetAngularVelocity(s.m_spin);
    }
    for (auto _ : state) {
        for (unsigned i = 0; i < ship_count; ++i) {
            FlightBenchShip& ship = *fleet[i];
            tVector force, torque;
            // The demand becomes force and torque from the ship's present motion, these are
            // applied, and then the ship is integrated. Integrating first would step the ship
            // without this round's forces. The ships aren't reset between passes, so each pass
            // goes on from the motion the last one left.
            ship.ComputeForceAndTorque(dt, start[i].m_demand.m_turn, start[i].m_demand.m_move, true, ship.MaxThrust(),
                                       ship.MaxTorque(), force, torque);
            ship.ApplyForce(force);
            ship.ApplyTorque(torque);
            ship.Integrate(dt);
        }
        benchmark::DoNotOptimize(fleet.front()->Position());
    }
    state.SetItemsProcessed(state.iterations() * ship_count);
}
BENCHMARK(BM_ThrusterSims)->Unit(benchmark::kMicrosecond);

// The same arithmetic on plain structs.
void BM_PlainStructs(benchmark::State& state)
{
    const std::vector<sFleetStart> start = FleetStart();
    // One loaded ship serves as the model for all the structs, which take their start from the
    // same fleet entries as the real ships.
    const std::unique_ptr<FlightBenchShip> model = LoadShip();
    std::vector<sPlainFlight> fleet(ship_count);
    for (unsigned i = 0; i < ship_count; ++i)
        fleet[i].Take(*model, start[i].m_orientation, start[i].m_velocity, start[i].m_spin);
    for (auto _ : state) {
        for (unsigned i = 0; i < ship_count; ++i) {
            tVector force, torque;
            // Force and torque pass straight from one call to the next in local variables, where
            // the ship benchmark hands them to the sim.
            fleet[i].Demand(dt, start[i].m_demand.m_turn, start[i].m_demand.m_move, force, torque);
            fleet[i].Integrate(dt, force, torque);
        }
        benchmark::DoNotOptimize(fleet.front().m_position);
    }
    state.SetItemsProcessed(state.iterations() * ship_count);
}
BENCHMARK(BM_PlainStructs)->Unit(benchmark::kMicrosecond);

// Two bodies meeting head on, set up afresh before every contact.
template<class T>
void Contact(benchmark::State& state)
{
    T a, b;
    for (T* body : {&a, &b}) {
        body->SetMass(5);
        body->SetMomentOfInertia(tMatrix(KIdentity));
        body->SetRadius(1);
    }
    for (auto _ : state) {
        // The centres are 1.8 apart and the radii add up to 2, so the bodies overlap by 0.2 while
        // closing at 20 units a second.
        a.SetPosition(tPosition(-0.9, 0, 0));
        b.SetPosition(tPosition(0.9, 0, 0));
        a.SetVelocity(tVector(10, 0, 0));
        b.SetVelocity(tVector(-10, 0.5f, 0));
        // A contact can change spin as well as velocity, so these are put back too; without it,
        // each pass would start from the result of the last. The resets are timed for both classes
        // alike.
        for (T* body : {&a, &b}) {
            body->SetOrientation(tQuaternion(1, 0, 0, 0));
            body->SetAngularVelocity(tVector(0, 0, 0));
        }
        // The contact point lies 0.1 above the line through the centres, so the impulse has a
        // lever arm and turns the bodies. The normal points from b towards a.
        benchmark::DoNotOptimize(a.ProcessContact(b, tPosition(0, 0.1, 0), tVector(-1, 0, 0)));
    }
}

void BM_GameSimProcessContact(benchmark::State& state)
{
    Contact<qiSim>(state);
}
BENCHMARK(BM_GameSimProcessContact);

// The baseline: the time of the game's sim beyond this one is what its own contact handling adds.
void BM_EngineSimProcessContact(benchmark::State& state)
{
    Contact<ContactBenchSim>(state);
}
BENCHMARK(BM_EngineSimProcessContact);
}  // namespace
