// AI steering: a world tick of AI ships under approach and formate orders
// against the same laws and flight arithmetic on plain structs; and where a
// predicted path enters an obstacle's sphere, by bisection against the
// closed form, with the largest gap between them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "PlainFlight.h"
#include "engine/resources/INIFile.h"
#include "engine/resources/MemoryFile.h"
#include "engine/utils/NativeTime.h"
#include "engine/world/World.h"
#include "game/ai/AIPilot.h"
#include "game/ai/AITarget.h"
#include "game/ai/SteeringLaws.h"
#include "game/core/Ship.h"
#include "support/TestClock.h"

namespace
{
typedef qcSteeringLaws::tVector tVector;

struct sCase
{
    tVector position;
    tVector velocity;
    float radius;
};

// Paths aimed at their spheres from outside, seeded.
const std::vector<sCase>& Cases()
{
    static const std::vector<sCase> cases = [] {
        std::mt19937 random(57);
        std::uniform_real_distribution<float> place(-1000, 1000);
        std::uniform_real_distribution<float> unit(-1, 1);
        std::uniform_real_distribution<float> size(5, 200);
        std::vector<sCase> made;
        while (made.size() < 4096) {
            sCase c{tVector(place(random), place(random), place(random)), tVector(0, 0, 0), size(random)};
            if (c.position.Length() <= c.radius)
                continue;
            c.velocity = c.position + tVector(unit(random), unit(random), unit(random)) * c.radius;
            c.velocity.Normalise();
            c.velocity = c.velocity * 100.0f;
            made.push_back(c);
        }
        return made;
    }();
    return cases;
}

// The entry time in single precision, as the steering would compute it.
float ClosedForm(const sCase& c)
{
    const float pv = c.position.Dot(c.velocity);
    const float vv = c.velocity.LengthSquared();
    const float discriminant = pv * pv - vv * (c.position.LengthSquared() - c.radius * c.radius);
    return discriminant < 0 ? -1.0f : (pv - std::sqrt(discriminant)) / vv;
}

void BM_Intercept(benchmark::State& state)
{
    const std::vector<sCase>& cases = Cases();
    double largest_gap = 0;
    for (auto _ : state) {
        float sum = 0;
        for (const sCase& c : cases) {
            float time = 0;
            tVector point;
            if (qcSteeringLaws::Intercept(c.position, c.velocity, c.radius, time, point))
                sum += time;
        }
        benchmark::DoNotOptimize(sum);
    }
    for (const sCase& c : cases) {
        float time = 0;
        tVector point;
        const float exact = ClosedForm(c);
        if (exact >= 0 && qcSteeringLaws::Intercept(c.position, c.velocity, c.radius, time, point))
            largest_gap = std::max(largest_gap, std::fabs(double(time) - exact) * c.velocity.Length());
    }
    state.counters["largest_gap_m"] = largest_gap;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(cases.size()));
}
BENCHMARK(BM_Intercept);

void BM_InterceptClosedForm(benchmark::State& state)
{
    const std::vector<sCase>& cases = Cases();
    for (auto _ : state) {
        float sum = 0;
        for (const sCase& c : cases)
            sum += ClosedForm(c);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(cases.size()));
}
BENCHMARK(BM_InterceptClosedForm);

// ---- A world of AI ships ----

typedef KcGenericVector<double> tPosition;
typedef KcGenericMatrix3x3<float> tMatrix;
typedef KcGenericUnitQuaternion<float> tQuaternion;
typedef qcAITarget::cData tData;

// Half of them approach far goals, each of the other half formates on one of
// those.
constexpr unsigned fleet_size = 500;
constexpr unsigned approachers = fleet_size / 2;
constexpr unsigned step_milliseconds = 100;
constexpr float step_seconds = step_milliseconds / 1000.0f;
constexpr float completion_radius = 20;
const tVector formation_offset(150, 0, -150);
const char* const ship_template = "[Properties]\nwidth=12\nheight=6\nlength=30\nacceleration=(20,15,60)\n"
                                  "speed=(50,40,300)\npitch_accel=40\nyaw_accel=35\nroll_accel=90\n"
                                  "pitch_rate=50\nyaw_rate=45\nroll_rate=120\n";

struct sStart
{
    tPosition m_position;
    tQuaternion m_orientation;
    tVector m_velocity;
    // Of an approacher: out of reach for as long as the benchmark runs.
    tPosition m_goal;
};

std::vector<sStart> FleetStart()
{
    KcRandom random(57);
    std::vector<sStart> fleet(fleet_size);
    for (unsigned i = 0; i < fleet_size; ++i) {
        sStart& s = fleet[i];
        RandomPose(random, s.m_orientation, s.m_velocity);
        if (i < approachers) {
            // Far enough apart that nobody meets anybody.
            s.m_position = tPosition((i % 16) * 4000.0, (i / 16) * 4000.0, 0);
            s.m_goal = s.m_position + tPosition(random.Float(-1e7f, 1e7f), random.Float(-1e7f, 1e7f), 1e8);
        } else {
            const tPosition& leader = fleet[i - approachers].m_position;
            s.m_position = leader + tPosition(random.Float(-500, 500), random.Float(-500, 500), -1000);
        }
    }
    return fleet;
}

qcShip* LoadShip()
{
    KcMemoryFile file;
    const std::string text(ship_template);
    file.Write(text.data(), static_cast<unsigned>(text.size()));
    file.Seek(0, KiFile::FromStart);
    KcINIFile ini(&file);
    qcShip* ship = new qcShip();
    ship->Load(ini);
    ship->SetType(qiSim::T_Fighter);
    return ship;
}

tData Towards(unsigned sim)
{
    tData data;
    data.SetCombinedTarget();
    data.SetTargetSim(sim);
    data.SetCompletionRadius(completion_radius);
    return data;
}

// The game's world in fixed steps of game time.
class cAIWorld
{
public:
    cAIWorld()
    {
        KnTimeWin32::GameTimerStart();
        KnTimeWin32::Tick();
        m_world.SetAsActiveWorld();
        m_world.Start();
        const std::vector<sStart> start = FleetStart();
        std::vector<qcShip*> ships;
        for (const sStart& s : start) {
            qcShip* ship = LoadShip();
            m_world.PlaceSim(ship, s.m_position);
            ship->SetOrientation(s.m_orientation);
            ship->SetVelocity(s.m_velocity);
            ship->AttachPilot(new qcAIPilot());
            ships.push_back(ship);
        }
        for (unsigned i = 0; i < fleet_size; ++i) {
            qcAIPilot* pilot = qcAIPilot::Of(ships[i]);
            if (i < approachers) {
                qiSim* goal = new qiSim();
                m_world.PlaceSim(goal, start[i].m_goal);
                pilot->AddOrder(qcAIOrder("Approach", Towards(goal->ID()), qcAIOrder::A_Approach, 0));
            } else {
                tData data = Towards(ships[i - approachers]->ID());
                data.SetLocalTargetVector(formation_offset);
                pilot->AddOrder(qcAIOrder("Formate", data, qcAIOrder::A_Formate, 0));
            }
        }
    }
    ~cAIWorld() { KnTimeWin32::GameTimerStop(); }
    cAIWorld(const cAIWorld&) = delete;
    cAIWorld& operator=(const cAIWorld&) = delete;

    void Tick()
    {
        m_clock.Advance(step_milliseconds);
        KnTimeWin32::Tick();
        m_world.Tick();
    }
    KcWorld& World() { return m_world; }

private:
    KcTestClock m_clock;
    KcWorld m_world;
};

void BM_AIWorldTick(benchmark::State& state)
{
    cAIWorld world;
    for (auto _ : state)
        world.Tick();
    benchmark::DoNotOptimize(world.World().Sims().Current()->Position());
    state.SetItemsProcessed(state.iterations() * fleet_size);
}
BENCHMARK(BM_AIWorldTick)->Unit(benchmark::kMicrosecond);

// The same steering on plain structs: the vector to the goal or formation
// place in ship axes, the lateral plan and yoke, the angles to face the way,
// each axis's turn plan, the orientation planned for the end of the tick,
// then one step of the flight model under the yoke.
struct sPlainPilot : sPlainFlight
{
    tPosition m_goal{0, 0, 0};
    int m_leader = -1;
    tVector m_max_acceleration{0, 0, 0};
    tVector m_turn_acceleration{0, 0, 0};
    qcEuler m_max_turn;
    float m_max_ai_acceleration = 0;
    tQuaternion m_planned{1, 0, 0, 0};

    void Steer(const std::vector<sPlainPilot>& fleet, float dt)
    {
        tMatrix to_body = m_orientation_matrix;
        to_body.Transpose();
        tVector to;
        tVector target_velocity(0, 0, 0);
        if (m_leader >= 0) {
            const sPlainPilot& leader = fleet[m_leader];
            KPositionSubtract(leader.m_position, m_position, to);
            tVector offset = formation_offset;
            offset *= leader.m_orientation_matrix;
            to += offset;
            target_velocity = leader.m_velocity;
        } else {
            KPositionSubtract(m_goal, m_position, to);
        }
        to *= to_body;
        target_velocity *= to_body;
        tVector velocity = m_velocity;
        velocity *= to_body;

        qcSteeringLaws::sLateral lateral;
        lateral.distance = to;
        lateral.scalar_distance = to.Length();
        lateral.velocity = velocity;
        lateral.target_velocity = target_velocity;
        lateral.limits.max_positive = m_max_acceleration;
        lateral.limits.max_negative = -m_max_acceleration;
        lateral.limits.max_speed = m_speed;
        lateral.completion_radius = completion_radius;
        lateral.completion_velocity = qcAITarget::m_min_completion_velocity;
        lateral.damping_distance = qcAITarget::m_lateral_damping_distance;
        lateral.tick = dt;
        lateral.skill = qcAIPilot::m_default_skill_level;
        const qcSteeringLaws::sLateralPlan plan = qcSteeringLaws::PlanLateral(lateral);
        const tVector move = qcSteeringLaws::ComputeLateralYoke(plan.request, velocity, m_speed, dt,
                                                                m_max_ai_acceleration, false, false);

        const tVector direction = lateral.scalar_distance > 0 ? to / lateral.scalar_distance : tVector(0, 0, 1);
        const qcSteeringLaws::sAngleLimits limits{qcAITarget::m_distance_angle_clamp, qcAITarget::m_minimum_roll_angle,
                                                  qcAITarget::m_default_roll_to_pitch_angle};
        const qcEuler angles = qcSteeringLaws::ComputeAnglesForDirection(direction, limits);
        tVector spin = m_spin;
        spin *= to_body;
        const qcEuler current(spin.y, spin.x, -spin.z);
        qcEuler turn;
        qcEuler planned;
        for (unsigned i = 0; i < 3; ++i) {
            qcSteeringLaws::sJourney journey;
            journey.distance = angles[i];
            journey.velocity = current[i];
            journey.max_positive = m_turn_acceleration[i];
            journey.max_negative = -m_turn_acceleration[i];
            journey.max_speed = m_max_turn[i];
            journey.tick = dt;
            journey.damping_distance = qcAITarget::m_angular_damping_distance;
            journey.skill = qcAIPilot::m_default_skill_level;
            const float request = qcSteeringLaws::ComputeJourneyComponent(journey);
            turn[i] = m_max_turn[i] != 0 ? std::clamp(request / m_max_turn[i], -1.0f, 1.0f) : 0.0f;
            planned[i] = dt * (turn[i] * m_max_turn[i] + current[i]) / 2;
        }
        tQuaternion rotation;
        rotation.FromEuler(planned.Yaw(), planned.Pitch(), -planned.Roll());
        rotation.Normalise();
        m_planned = m_orientation * rotation;

        tVector force, torque;
        Demand(dt, turn, tVector(0, 0, 0), force, torque);
        for (unsigned i = 0; i < 3; ++i)
            force[i] = move[i] * m_thrust_limit[i];
        Integrate(dt, force, torque);
    }
};

void BM_PlainAISteering(benchmark::State& state)
{
    const std::vector<sStart> start = FleetStart();
    const std::unique_ptr<qcShip> model(LoadShip());
    model->AttachPilot(new qcAIPilot());
    std::vector<sPlainPilot> fleet(fleet_size);
    for (unsigned i = 0; i < fleet_size; ++i) {
        sPlainPilot& p = fleet[i];
        p.Take(*model, start[i].m_orientation, start[i].m_velocity, tVector(0, 0, 0));
        p.m_position = start[i].m_position;
        p.m_goal = start[i].m_goal;
        p.m_leader = i < approachers ? -1 : static_cast<int>(i - approachers);
        p.m_max_acceleration = model->MaxPositiveAcceleration();
        p.m_turn_acceleration = model->AngularAcceleration() * (3.14159265f / 180);
        p.m_max_turn = model->MaxAngularSpeedEuler();
        p.m_max_ai_acceleration = model->MaxAIAccel();
    }
    for (auto _ : state) {
        for (sPlainPilot& p : fleet)
            p.Steer(fleet, step_seconds);
        benchmark::DoNotOptimize(fleet.front().m_position);
    }
    state.SetItemsProcessed(state.iterations() * fleet_size);
}
BENCHMARK(BM_PlainAISteering)->Unit(benchmark::kMicrosecond);
}  // namespace
