// AI steering: a world tick of AI ships under approach and formate orders,
// and one of ships attacking each other round obstacles, against the same
// laws and flight arithmetic on plain structs; and where a
// predicted path enters an obstacle's sphere, by bisection against the
// closed form, with the largest gap between them; and the LDS detour check
// of a ship in LDS over a system's obstacles.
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
#include "engine/world/SphereCollider.h"
#include "engine/world/World.h"
#include "game/ai/AIAttackAgent.h"
#include "game/ai/AIPilot.h"
#include "game/ai/AITarget.h"
#include "game/ai/Avoidance.h"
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
    // Read over the text itself (an unopened memory file takes no writes),
    // in the files' line ends: a text file ends its lines at carriage returns.
    std::string text;
    for (const char* c = ship_template; *c; ++c)
        text += *c == '\n' ? std::string("\r\n") : std::string(1, *c);
    KcMemoryFile file;
    file.Open(text.data(), KiFile::mode_read, static_cast<unsigned>(text.size()), false);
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

// The game's world in fixed steps of game time, with the potential
// collision range given.
class cGameWorld
{
public:
    explicit cGameWorld(float collision_range = 0)
    {
        KnTimeWin32::GameTimerStart();
        KnTimeWin32::Tick();
        m_world.SetAsActiveWorld();
        m_world.SetPotentialCollisionRange(collision_range);
        m_world.Start();
    }
    ~cGameWorld() { KnTimeWin32::GameTimerStop(); }
    cGameWorld(const cGameWorld&) = delete;
    cGameWorld& operator=(const cGameWorld&) = delete;

    void Tick()
    {
        m_clock.Advance(step_milliseconds);
        KnTimeWin32::Tick();
        m_world.Tick();
    }
    KcWorld& World() { return m_world; }

protected:
    // Each under an AI pilot; with a sphere collider when asked.
    std::vector<qcShip*> PlaceShips(const std::vector<sStart>& start, bool collidable)
    {
        std::vector<qcShip*> ships;
        for (const sStart& s : start) {
            qcShip* ship = LoadShip();
            if (collidable)
                ship->AttachCollider(new KcSphereCollider(ship->BoundsRadius()));
            m_world.PlaceSim(ship, s.m_position);
            ship->SetOrientation(s.m_orientation);
            ship->SetVelocity(s.m_velocity);
            ship->AttachPilot(new qcAIPilot());
            ships.push_back(ship);
        }
        return ships;
    }

    KcWorld m_world;

private:
    KcTestClock m_clock;
};

class cAIWorld : public cGameWorld
{
public:
    cAIWorld()
    {
        const std::vector<sStart> start = FleetStart();
        const std::vector<qcShip*> ships = PlaceShips(start, false);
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
    // From the leader, in its axes.
    tVector m_offset = formation_offset;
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
            tVector offset = m_offset;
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

// Each plain pilot steers at its leader, or at its goal without one.
std::vector<sPlainPilot> PlainFleet(const std::vector<sStart>& start, const std::vector<int>& leaders)
{
    const std::unique_ptr<qcShip> model(LoadShip());
    model->AttachPilot(new qcAIPilot());
    std::vector<sPlainPilot> fleet(start.size());
    for (std::size_t i = 0; i < start.size(); ++i) {
        sPlainPilot& p = fleet[i];
        p.Take(*model, start[i].m_orientation, start[i].m_velocity, tVector(0, 0, 0));
        p.m_position = start[i].m_position;
        p.m_goal = start[i].m_goal;
        p.m_leader = leaders[i];
        p.m_max_acceleration = model->MaxPositiveAcceleration();
        p.m_turn_acceleration = model->AngularAcceleration() * (3.14159265f / 180);
        p.m_max_turn = model->MaxAngularSpeedEuler();
        p.m_max_ai_acceleration = model->MaxAIAccel();
    }
    return fleet;
}

void RunPlainFleet(benchmark::State& state, std::vector<sPlainPilot>& fleet)
{
    for (auto _ : state) {
        for (sPlainPilot& p : fleet)
            p.Steer(fleet, step_seconds);
        benchmark::DoNotOptimize(fleet.front().m_position);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(fleet.size()));
}

void BM_PlainAISteering(benchmark::State& state)
{
    std::vector<int> leaders(fleet_size);
    for (unsigned i = 0; i < fleet_size; ++i)
        leaders[i] = i < approachers ? -1 : static_cast<int>(i - approachers);
    std::vector<sPlainPilot> fleet = PlainFleet(FleetStart(), leaders);
    RunPlainFleet(state, fleet);
}
BENCHMARK(BM_PlainAISteering)->Unit(benchmark::kMicrosecond);

// ---- Ships attacking each other ----

// In pairs that attack each other, among rocks; whatever comes within the
// potential collision range on a collision course is avoided.
constexpr unsigned attackers = 200;
constexpr unsigned rocks = 50;
constexpr double pair_spacing = 3000;
constexpr double pair_separation = 2500;
constexpr float potential_collision_range = 2000;
// Half the side of the cube the rocks lie in, round the fleet.
constexpr float rock_field = 20000;
// Tail bite, strafe, gun platform and facing attack in turn.
const unsigned attack_modes[] = {qcAIAttackAgent::OF_ForceTailBite, qcAIAttackAgent::OF_ForceStrafe,
                                 qcAIAttackAgent::OF_ForceGunPlatform, qcAIAttackAgent::OF_ForceFacingAttack};

std::vector<sStart> AttackStart()
{
    KcRandom random(59);
    std::vector<sStart> fleet(attackers);
    for (unsigned i = 0; i < attackers; ++i) {
        sStart& s = fleet[i];
        RandomPose(random, s.m_orientation, s.m_velocity);
        const unsigned pair = i / 2;
        s.m_position = tPosition((pair % 10) * pair_spacing, (pair / 10) * pair_spacing, (i % 2) * pair_separation);
    }
    return fleet;
}

unsigned PartnerOf(unsigned i)
{
    return i ^ 1u;
}

class cAttackWorld : public cGameWorld
{
public:
    cAttackWorld() : cGameWorld(potential_collision_range)
    {
        m_world.SetPlayerFocus(tPosition(5 * pair_spacing, 5 * pair_spacing, pair_separation / 2));
        KcRandom random(61);
        for (unsigned i = 0; i < rocks; ++i) {
            const float radius = random.Float(150, 500);
            qiSim* rock = new qiSim();
            rock->SetType(qiSim::T_Asteroid);
            rock->SetMass(1);
            rock->SetRadius(radius);
            rock->AttachCollider(new KcSphereCollider(radius));
            m_world.PlaceSim(rock,
                             tPosition(random.Float(-rock_field, rock_field), random.Float(-rock_field, rock_field),
                                       random.Float(-rock_field, rock_field)));
        }
        const std::vector<qcShip*> ships = PlaceShips(AttackStart(), true);
        for (unsigned i = 0; i < attackers; ++i) {
            tData data = Towards(ships[PartnerOf(i)]->ID());
            data.SetOrderFlags(attack_modes[(i / 2) % 4]);
            qcAIPilot::Of(ships[i])->AddOrder(qcAIOrder("Attack", data, qcAIOrder::A_Attack, 0));
        }
    }
};

void BM_AIAttackTick(benchmark::State& state)
{
    cAttackWorld world;
    std::vector<const qcAIPilot*> pilots;
    for (KcCompactArrayIterator<KiSim*> it = world.World().Sims(); !it.IsDone(); it.Next())
        if (const qcAIPilot* pilot = qcAIPilot::Of(it.Current()))
            pilots.push_back(pilot);
    // Obstacles recorded by each collision stage for the next step.
    int64_t avoiding = 0;
    for (auto _ : state) {
        world.Tick();
        for (const qcAIPilot* pilot : pilots)
            avoiding += pilot->Target().IsFlagSet(qcAITarget::F_Avoiding) ? 1 : 0;
    }
    benchmark::DoNotOptimize(world.World().Sims().Current()->Position());
    state.counters["avoiding_share"] = double(avoiding) / double(std::max<int64_t>(1, state.iterations() * attackers));
    state.SetItemsProcessed(state.iterations() * attackers);
}
BENCHMARK(BM_AIAttackTick)->Unit(benchmark::kMicrosecond);

void BM_PlainAttackSteering(benchmark::State& state)
{
    std::vector<int> leaders(attackers);
    for (unsigned i = 0; i < attackers; ++i)
        leaders[i] = static_cast<int>(PartnerOf(i));
    std::vector<sPlainPilot> fleet = PlainFleet(AttackStart(), leaders);
    for (sPlainPilot& p : fleet)
        p.m_offset = tVector(0, 0, 0);
    RunPlainFleet(state, fleet);
}
BENCHMARK(BM_PlainAttackSteering)->Unit(benchmark::kMicrosecond);

// ---- The LDS detour check ----

// A system's planets, moons and suns round ships in LDS: positions in
// double precision as the geography holds them, each check made from a
// ship's own place towards its far target, as the controller does once a
// tick while in LDS.
constexpr unsigned lds_obstacles = 50;
constexpr unsigned lds_paths = 256;
constexpr double lds_system_size = 2e10;

struct sLDSPath
{
    tPosition m_from;
    tVector m_to_target;
};

struct sLDSSystem
{
    std::vector<tPosition> m_positions;
    std::vector<float> m_radii;
    std::vector<sLDSPath> m_paths;
};

sLDSSystem LDSSystem()
{
    KcRandom random(67);
    sLDSSystem system;
    const auto place = [&random] {
        return tPosition(random.Float(-1, 1) * lds_system_size, random.Float(-1, 1) * lds_system_size,
                         random.Float(-1, 1) * lds_system_size);
    };
    for (unsigned i = 0; i < lds_obstacles; ++i) {
        system.m_positions.push_back(place());
        system.m_radii.push_back(random.Float(1e6f, 5e8f));
    }
    // Every other path aims at an obstacle's far side, so that about half
    // the checks find a detour.
    for (unsigned i = 0; i < lds_paths; ++i) {
        const tPosition from = place();
        const tPosition goal = i % 2 == 0 ? place() : from + (system.m_positions[i % lds_obstacles] - from) * 2.0;
        tVector to_target;
        KPositionSubtract(goal, from, to_target);
        system.m_paths.push_back({from, to_target});
    }
    return system;
}

void BM_LDSDetourCheck(benchmark::State& state)
{
    const sLDSSystem system = LDSSystem();
    std::vector<qcAvoidance::sLDSObstacle> obstacles(lds_obstacles);
    std::size_t path = 0;
    int64_t detours = 0;
    for (auto _ : state) {
        const sLDSPath& p = system.m_paths[path++ % system.m_paths.size()];
        for (unsigned i = 0; i < lds_obstacles; ++i) {
            KPositionSubtract(system.m_positions[i], p.m_from, obstacles[i].offset);
            obstacles[i].radius = system.m_radii[i];
        }
        qcAvoidance::sDetour detour;
        detours += qcAvoidance::FindLDSDetour(p.m_to_target, obstacles, detour) ? 1 : 0;
        benchmark::DoNotOptimize(detour);
    }
    state.counters["detour_share"] = double(detours) / double(std::max<int64_t>(1, state.iterations()));
    state.SetItemsProcessed(state.iterations());
}
// One check is one ship's tick of it.
BENCHMARK(BM_LDSDetourCheck)->Unit(benchmark::kMicrosecond);
}  // namespace
