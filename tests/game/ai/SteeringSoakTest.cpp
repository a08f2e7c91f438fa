// Seeded soaks: of the lateral laws, ships of random finite limits chasing
// random targets by their own yoke; and of a whole world of AI ships under
// random orders of random finite descriptions. The yoke stays finite and in
// range.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/utils/Registry.h"
#include "engine/world/Group.h"
#include "game/ai/AIPilot.h"
#include "game/ai/AIServices.h"
#include "game/ai/SteeringLaws.h"
#include "game/core/CoreTesting.h"

namespace
{
// Drives the steering with seeded random input for thousands of ticks and checks that what comes
// out is finite and between -1 and 1. The first soak calls the planner and the yoke law directly
// and feeds the yoke into its own simple motion, so the next tick's input depends on the last
// output. The second puts ships, groups and AI pilots in a world, gives them random orders, ticks
// the world and reads the pilots' yokes back. Both draw through Soak, where adding or moving a
// draw changes what later draws give.
typedef qcSteeringLaws::tVector tVector;
typedef KcGenericVector<double> tPosition;

struct sShip
{
    // Holds the ship's velocity from tick to tick as well as its limits, while the distances and
    // the target velocity are written anew before each plan.
    qcSteeringLaws::sLateral lateral;
    tVector position{0, 0, 0};
    tVector target{0, 0, 0};
    float max_ai_accel = 0;
    bool assisted = false;
};

class Soak
{
public:
    explicit Soak(unsigned seed) : m_random(seed) {}

    float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(m_random); }
    // Each axis is drawn on its own, so the length can reach sqrt(3) times size.
    tVector Vector(float size) { return tVector(Uniform(-size, size), Uniform(-size, size), Uniform(-size, size)); }
    bool Chance(float p) { return Uniform(0, 1) < p; }

    sShip Ship()
    {
        sShip ship;
        qcSteeringLaws::sLateral& l = ship.lateral;
        // Limits of any finite size and sign, sometimes zero.
        l.limits.max_positive = Chance(0.1f) ? tVector(0, 0, 0) : Vector(200);
        l.limits.max_negative = Chance(0.1f) ? tVector(0, 0, 0) : Vector(200);
        l.limits.max_speed = Vector(1000);
        // Completion limits may come out negative, which no distance or speed can be within.
        l.completion_radius = Uniform(-10, 500);
        l.completion_velocity = Uniform(-1, 50);
        l.damping_distance = Chance(0.5f) ? 0.0f : Uniform(0, 2000);
        // One ship in twenty or so gets a zero tick, and likewise a zero acceleration below, so
        // the yoke law meets a zero divisor.
        l.tick = Chance(0.05f) ? 0.0f : Uniform(0.001f, 0.2f);
        l.efficiency = Uniform(0, 1);
        l.skill = Uniform(0, 1);
        l.avoiding = Chance(0.2f);
        l.velocity = Vector(300);
        ship.position = Vector(50000);
        ship.target = Vector(50000);
        ship.max_ai_accel = Chance(0.05f) ? 0.0f : Uniform(1, 200);
        ship.assisted = Chance(0.3f);
        return ship;
    }

private:
    std::mt19937 m_random;
};

TEST(SteeringSoakTest, YokeStaysFiniteAndInRange)
{
    Soak soak(57);
    std::vector<sShip> ships;
    for (int i = 0; i < 200; ++i)
        ships.push_back(soak.Ship());
    int bad = 0;
    // The failure limit is looked at between ticks, so the remaining ships of a bad tick are still
    // checked and reported.
    for (int tick = 0; tick < 6000 && bad < 10; ++tick) {
        for (sShip& ship : ships) {
            qcSteeringLaws::sLateral& l = ship.lateral;
            // True at tick 0 as well, so the target drawn in Ship() is replaced before it is used.
            if (tick % 500 == 0)
                ship.target = soak.Vector(50000);
            // Both distance fields must follow the ship's motion, or the plan would work from a
            // stale range.
            l.distance = ship.target - ship.position;
            l.scalar_distance = l.distance.Length();
            l.target_velocity = soak.Vector(100);
            const qcSteeringLaws::sLateralPlan plan = qcSteeringLaws::PlanLateral(l);
            const tVector yoke = qcSteeringLaws::ComputeLateralYoke(plan.request, l.velocity, l.limits.max_speed,
                                                                    l.tick, ship.max_ai_accel, ship.assisted, false);
            for (unsigned i = 0; i < 3; ++i) {
                // The request has to be finite but has no bound of its own; just the yoke must lie
                // within -1 to 1.
                const bool fine = std::isfinite(yoke[i]) && std::isfinite(plan.request[i]) && std::fabs(yoke[i]) <= 1;
                bad += !fine;
                EXPECT_TRUE(fine) << "tick " << tick << " axis " << i << " yoke " << yoke[i] << " request "
                                  << plan.request[i];
            }
            // Fly by the yoke at a bounded acceleration.
            const float dt = 0.05f;
            // At most 200 x 0.05 = 10 m/s per axis and tick. An assisted ship keeps its velocity,
            // as its yoke is multiplied by zero. The step here is 0.05 s whatever tick the ship's
            // plan assumes.
            l.velocity = l.velocity + (ship.assisted ? yoke * 0.0f : yoke * (ship.max_ai_accel * dt));
            ship.position = ship.position + l.velocity * dt;
        }
    }
}

// ---- The world soak ----

constexpr unsigned world_ships = 200;
constexpr unsigned world_ticks = 6000;
constexpr unsigned ship_kinds = 12;
constexpr unsigned group_count = 6;

std::string Triple(float x, float y, float z)
{
    // std::to_string writes six decimals, so the smallest non-zero limit, 0.01, does not round
    // away to zero.
    return "(" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) + ")";
}

class WorldSoak : public Soak
{
public:
    explicit WorldSoak(unsigned seed) : Soak(seed) {}

    // The count must be at least 1: with 0, count - 1 wraps round to the largest unsigned value.
    unsigned Below(unsigned count) { return std::uniform_int_distribution<unsigned>(0, count - 1)(m_draw); }
    // Zero about one time in ten and otherwise at least 0.01, so a limit is either plainly absent
    // or usable.
    float Limit(float high) { return Chance(0.1f) ? 0.0f : Uniform(0.01f, high); }

    // A ship's template of random finite limits, some of them zero.
    std::string ShipTemplate(unsigned kind)
    {
        return KcTemplateFolder::ClassSection("qcShip") + "[Properties]\nname=Soak" + std::to_string(kind) +
               "\nwidth=" + std::to_string(Uniform(1, 200)) + "\nheight=" + std::to_string(Uniform(1, 200)) +
               "\nlength=" + std::to_string(Uniform(1, 300)) +
               "\nacceleration=" + Triple(Limit(200), Limit(200), Limit(400)) +
               "\nspeed=" + Triple(Limit(500), Limit(500), Limit(1500)) + "\nyaw_rate=" + std::to_string(Limit(180)) +
               "\npitch_rate=" + std::to_string(Limit(180)) + "\nroll_rate=" + std::to_string(Limit(360)) +
               "\nyaw_accel=" + std::to_string(Limit(360)) + "\npitch_accel=" + std::to_string(Limit(360)) +
               "\nroll_accel=" + std::to_string(Limit(720)) + "\nhit_points=1000\n";
    }

    KcGenericUnitQuaternion<float> Orientation()
    {
        KcGenericUnitQuaternion<float> q;
        tVector axis = Vector(1);
        // An axis this short has no reliable direction to normalise, so a fixed one takes its
        // place.
        if (axis.Length() < 0.01f)
            axis = tVector(0, 1, 0);
        axis.Normalise();
        // The range of 7 radians either way is a little more than a full turn, 6.28, so angles
        // that wrap are covered too.
        q.FromAxisAngle(axis, Uniform(-7, 7));
        return q;
    }

    // Any flags, any finite fields; the sims named are ships, groups, gone or
    // never were.
    qcAITarget::cData Description(const std::vector<unsigned>& sims, const std::vector<unsigned>& groups)
    {
        qcAITarget::cData data;
        // Three fixed radii, two of them negative, are as likely as the random one. The random one
        // is drawn even when it is not picked, so the choice does not shift later draws.
        const float radii[] = {-2, -1, 0, Uniform(-100, 5000)};
        data.SetRadius(radii[Below(4)]);
        data.SetCompletionRadius(Uniform(-10, 4000));
        data.SetCompletionVelocity(Uniform(-1, 100));
        data.SetPollTime(Chance(0.5f) ? 0.0f : Uniform(0, 5));
        data.SetOrderFlags(m_draw());
        data.SetTargetVelocity(Vector(500));
        data.SetShipVector(Vector(2000));
        data.SetShipOrientation(Orientation());
        data.SetTargetOrientation(Orientation());
        data.SetTargetVector(Vector(Chance(0.5f) ? 2000.0f : 1e5f));
        data.SetAvoidanceException(Chance(0.5f) ? 0 : sims[Below(unsigned(sims.size()))]);
        // Target and group fields are sometimes left unset, and a set one is now and then a raw
        // random number in place of a listed ID.
        if (Chance(0.8f))
            data.SetTargetSim(Chance(0.9f) ? sims[Below(unsigned(sims.size()))] : m_draw());
        if (Chance(0.3f))
            data.SetTargetGroup(groups[Below(unsigned(groups.size()))]);
        if (Chance(0.3f))
            data.SetShipGroup(Chance(0.8f) ? groups[Below(unsigned(groups.size()))] : m_draw());
        // Flags last, so that any mix of them stands, set or not.
        const unsigned flags = m_draw();
        // Clearing the complement and then setting the rest leaves exactly the drawn bits,
        // whatever stood before: for 5, everything but bits 0 and 2 is cleared and those two are
        // set.
        data.ClearFlag(static_cast<qcAITarget::cData::eFlags>(~flags));
        data.SetFlag(static_cast<qcAITarget::cData::eFlags>(flags));
        // Keeps the low ten bits, so no higher extended flag gets set.
        const unsigned ext = m_draw() & 0x3ff;
        data.ClearFlag(static_cast<qcAITarget::cData::eFlagsExt>(~ext));
        data.SetFlag(static_cast<qcAITarget::cData::eFlagsExt>(ext));
        return data;
    }

private:
    // A second generator with its own fixed seed, for whole numbers and raw bits. The
    // constructor's seed reaches only the inherited one, which is private to Soak.
    std::mt19937 m_draw{5757};
};

bool InRange(float value)
{
    // A NaN fails here, as does either infinity; exactly 1 and -1 pass.
    return std::isfinite(value) && std::fabs(value) <= 1;
}

bool SaneYoke(const qiPilot::sYoke& yoke)
{
    return InRange(yoke.m_turn.Yaw()) && InRange(yoke.m_turn.Pitch()) && InRange(yoke.m_turn.Roll()) &&
           InRange(yoke.m_lateral) && InRange(yoke.m_vertical) && InRange(yoke.m_direct_thrust) &&
           InRange(yoke.m_throttle);
}

TEST(SteeringSoakTest, AWorldOfAIShipsUnderRandomOrdersKeepsItsYokesFiniteAndInRange)
{
    WorldSoak soak(5757);
    KcTemplateFolder templates;
    GameClock clock;
    GameWorld world;
    world.World().Start();
    // Owns the groups for the whole test, so their IDs and the raw pointers taken below stay good
    // through the last tick. Being declared after the world, they are destroyed before it.
    std::vector<std::unique_ptr<KcGroup>> groups;
    std::vector<unsigned> group_ids;
    for (unsigned i = 0; i < group_count; ++i) {
        groups.push_back(std::make_unique<KcGroup>());
        group_ids.push_back(groups.back()->ID());
    }
    std::vector<KcString> kinds;
    for (unsigned kind = 0; kind < ship_kinds; ++kind)
        kinds.push_back(templates.WriteTemplate("sims/soak" + std::to_string(kind), soak.ShipTemplate(kind)));
    std::vector<unsigned> ships;
    for (unsigned i = 0; i < world_ships; ++i) {
        // Each ship takes one of the twelve kinds at random, so kinds are shared and some may go
        // unused.
        qcShip* ship = dynamic_cast<qcShip*>(KiSim::Create(kinds[soak.Below(ship_kinds)]));
        ASSERT_NE(ship, nullptr);
        const tVector place = soak.Vector(20000);
        world.Add(ship, tPosition(place.x, place.y, place.z));
        ship->SetOrientation(soak.Orientation());
        ship->SetVelocity(soak.Vector(100));
        ship->AttachPilot(new qcAIPilot());
        if (soak.Chance(0.5f))
            groups[soak.Below(group_count)]->AddSim(ship);
        // IDs are kept instead of pointers because a ship may be gone after any tick; each use
        // looks it up again.
        ships.push_back(ship->ID());
    }

    qcAIServices& services = *qcAIServices::Instance();
    // The eight entries must agree with the Below(8) that picks from them.
    const qcAIServices::tOrderFunction functions[] = {
        qcAIServices::Approach, qcAIServices::Formate, qcAIServices::Flee,        qcAIServices::Escort,
        qcAIServices::Attack,   qcAIServices::Dock,    qcAIServices::RemoveOrder, qcAIServices::Purge};
    unsigned bad = 0;
    unsigned orders = 0;
    // Ship-ticks of a live AI ship, one flown by an agent, one steering.
    unsigned long alive = 0;
    unsigned long flying = 0;
    unsigned long steering = 0;
    for (unsigned tick = 0; tick < world_ticks && bad < 10; ++tick) {
        // A few orders a tick: straight to a pilot with any agent number, or
        // through the services to a ship or a group.
        for (unsigned n = soak.Below(4); n > 0; --n, ++orders) {
            qcAITarget::cData data = soak.Description(ships, group_ids);
            const unsigned choice = soak.Below(10);
            // Half the orders go straight to a pilot, three in ten to a ship through the services
            // and two in ten to a group.
            if (choice < 5) {
                qcAIPilot* pilot = qcAIPilot::Of(KcRegistry::Instance().FindInstance(ships[soak.Below(world_ships)]));
                if (!pilot)
                    continue;
                // Skill is drawn from beyond both ends of 0 to 1, and stays with that pilot for
                // later ticks.
                if (choice == 0)
                    pilot->SetSkillLevel(soak.Uniform(-0.5f, 1.5f));
                pilot->AddOrder(qcAIOrder("Soak", data, static_cast<qcAIOrder::eAgent>(soak.Below(10)),
                                          soak.Chance(0.2f) ? qcAIOrder::OF_Reactive : 0u));
            } else {
                KcObject* whom = choice < 8 ? KcRegistry::Instance().FindInstance(ships[soak.Below(world_ships)])
                                            : groups[soak.Below(group_count)].get();
                // About one order in ten comes without a description.
                services.GiveOrder(whom, functions[soak.Below(8)], soak.Chance(0.9f) ? &data : nullptr);
            }
        }
        // Orders come first, then the clock, then the world, so the yokes read below are those
        // left by a tick that had the new orders.
        clock.Advance();
        world.World().Tick();
        for (unsigned id : ships) {
            const qcAIPilot* pilot = qcAIPilot::Of(KcRegistry::Instance().FindInstance(id));
            // A ship without an AI pilot counts towards none of the totals and has no yoke to
            // check.
            if (pilot) {
                ++alive;
                flying += pilot->TopAgent() != nullptr;
                steering += pilot->Yoke().m_direct_mode != 0;
            }
            if (!pilot || SaneYoke(pilot->Yoke()))
                continue;
            ++bad;
            const qiPilot::sYoke& yoke = pilot->Yoke();
            ADD_FAILURE() << "tick " << tick << " ship " << id << " turn " << yoke.m_turn.Yaw() << ","
                          << yoke.m_turn.Pitch() << "," << yoke.m_turn.Roll() << " lateral " << yoke.m_lateral << ","
                          << yoke.m_vertical << "," << yoke.m_direct_thrust << " throttle " << yoke.m_throttle;
        }
    }
    // The soak steered: most ships lived, and many were flown by agents
    // through the steering.
    EXPECT_GT(orders, world_ticks);
    // Half of the 200 x 6000 = 1,200,000 possible ship-ticks. These totals keep the soak from
    // passing on a world of dead or idle ships, whose yokes would be in range for want of use. A
    // run cut short by bad yokes may miss them as well.
    EXPECT_GT(alive, world_ships * world_ticks / 2);
    EXPECT_GT(flying, alive / 10);
    EXPECT_GT(steering, alive / 10);
}
}  // namespace
