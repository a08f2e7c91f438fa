#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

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
    KcRandom random(1218);
    std::vector<sFleetStart> fleet(ship_count);
    for (sFleetStart& s : fleet) {
        s.m_orientation =
            tQuaternion(random.Float(-1, 1), random.Float(-1, 1), random.Float(-1, 1), random.Float(-1, 1));
        s.m_orientation.Normalise();
        s.m_velocity = tVector(random.Float(-50, 50), random.Float(-50, 50), random.Float(-300, 300));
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

// The same arithmetic on plain structs: no objects, no virtual calls.
struct sPlainShip
{
    tPosition m_position{0, 0, 0};
    tQuaternion m_orientation{1, 0, 0, 0};
    tMatrix m_orientation_matrix{KIdentity};
    tVector m_velocity{0, 0, 0};
    tVector m_spin{0, 0, 0};
    tVector m_momentum{0, 0, 0};
    tVector m_angular_momentum{0, 0, 0};
    tVector m_inertia{0, 0, 0};
    tMatrix m_inverse_inertia{KIdentity};
    float m_mass = 0;
    float m_mass_inverse = 0;
    tVector m_speed{0, 0, 0};
    tVector m_max_spin{0, 0, 0};
    tVector m_thrust_limit{0, 0, 0};
    tVector m_torque_limit{0, 0, 0};
};

void PlainStep(sPlainShip& s, const sDemand& demand)
{
    const tVector wanted_spin(demand.m_turn.Pitch(), demand.m_turn.Yaw(), -demand.m_turn.Roll());
    const tMatrix to_body = s.m_orientation_matrix.Inverse();
    tVector spin = s.m_spin;
    spin *= to_body;
    tVector velocity = s.m_velocity;
    velocity *= to_body;
    tVector force, torque;
    for (unsigned i = 0; i < 3; ++i) {
        torque[i] = std::clamp(s.m_inertia[i] * (s.m_max_spin[i] * wanted_spin[i] - spin[i]) / dt, -s.m_torque_limit[i],
                               s.m_torque_limit[i]);
        force[i] = std::clamp((s.m_speed[i] * demand.m_move[i] - velocity[i]) * s.m_mass / dt, -s.m_thrust_limit[i],
                              s.m_thrust_limit[i]);
    }
    force *= s.m_orientation_matrix;
    torque *= s.m_orientation_matrix;
    s.m_momentum += force * dt;
    s.m_angular_momentum += torque * dt;
    s.m_velocity = s.m_momentum * s.m_mass_inverse;
    tMatrix transposed = s.m_orientation_matrix;
    transposed.Transpose();
    const tMatrix world_inverse = transposed * s.m_inverse_inertia * s.m_orientation_matrix;
    s.m_spin = s.m_angular_momentum;
    s.m_spin *= world_inverse;
    KPositionAdd(s.m_position, s.m_velocity * dt);
    const tQuaternion& q = s.m_orientation;
    const tQuaternion rate = tQuaternion(0, s.m_spin.x, s.m_spin.y, s.m_spin.z) * q;
    const float h = 0.5f * dt;
    s.m_orientation = tQuaternion(q.w + rate.w * h, q.x + rate.x * h, q.y + rate.y * h, q.z + rate.z * h);
    s.m_orientation.Normalise();
    s.m_orientation_matrix.SetRotation(s.m_orientation);
}

void BM_PlainStructs(benchmark::State& state)
{
    const std::vector<sFleetStart> start = FleetStart();
    const std::unique_ptr<FlightBenchShip> model = LoadShip();
    const tMatrix& inertia = model->MomentOfInertia();
    std::vector<sPlainShip> fleet(ship_count);
    for (unsigned i = 0; i < ship_count; ++i) {
        sPlainShip& s = fleet[i];
        s.m_orientation = start[i].m_orientation;
        s.m_orientation_matrix.SetRotation(s.m_orientation);
        s.m_mass = model->Mass();
        s.m_mass_inverse = 1 / s.m_mass;
        s.m_velocity = start[i].m_velocity;
        s.m_momentum = s.m_velocity * s.m_mass;
        s.m_inertia = tVector(inertia.m00, inertia.m11, inertia.m22);
        s.m_inverse_inertia = inertia.Inverse();
        s.m_spin = start[i].m_spin;
        s.m_angular_momentum = start[i].m_spin;
        s.m_speed = model->MaxSpeed(false);
        s.m_max_spin = model->MaxAngularSpeed();
        s.m_thrust_limit = model->MaxThrust();
        s.m_torque_limit = model->MaxTorque();
    }
    for (auto _ : state) {
        for (unsigned i = 0; i < ship_count; ++i)
            PlainStep(fleet[i], start[i].m_demand);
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
        a.SetPosition(tPosition(-0.9, 0, 0));
        b.SetPosition(tPosition(0.9, 0, 0));
        a.SetVelocity(tVector(10, 0, 0));
        b.SetVelocity(tVector(-10, 0.5f, 0));
        for (T* body : {&a, &b}) {
            body->SetOrientation(tQuaternion(1, 0, 0, 0));
            body->SetAngularVelocity(tVector(0, 0, 0));
        }
        benchmark::DoNotOptimize(a.ProcessContact(b, tPosition(0, 0.1, 0), tVector(-1, 0, 0)));
    }
}

void BM_GameSimProcessContact(benchmark::State& state)
{
    Contact<qiSim>(state);
}
BENCHMARK(BM_GameSimProcessContact);

void BM_EngineSimProcessContact(benchmark::State& state)
{
    Contact<ContactBenchSim>(state);
}
BENCHMARK(BM_EngineSimProcessContact);
}  // namespace
