// Steering past a predicted collision and round planets under LDS.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "engine/utils/Statistic.h"
#include "game/ai/AIPilot.h"
#include "game/ai/AITarget.h"
#include "game/ai/Avoidance.h"
#include "game/core/CoreTesting.h"
#include "game/universe/Planet.h"
#include "game/universe/SolarSystem.h"

namespace
{
typedef qcAvoidance::tVector tVector;
typedef qcAvoidance::tQuaternion tQuaternion;
typedef KcGenericVector<double> tPosition;

const tQuaternion identity(1, 0, 0, 0);

TEST(AvoidanceTest, ItsTimerIsAmongTheUserTimersFromStartUp)
{
    KcStatistic* user = KcStatisticRegistry::Instance().UserTimer();
    unsigned named = 0;
    for (unsigned i = 0; i < user->ChildrenCount(); ++i)
        named += std::string(user->NthChild(i)->Name()) == "AI: Avoidance" ? 1 : 0;
    EXPECT_EQ(named, 1u);
}

TEST(AvoidanceTest, ObstacleOfNoSizeNeedsNoLeastRoom)
{
    EXPECT_FLOAT_EQ(qcAITarget::AvoidanceFunction(0, 8), 10);
    EXPECT_FLOAT_EQ(qcAITarget::AvoidanceFunction(1, 8), 20);
    EXPECT_FLOAT_EQ(qcAITarget::AvoidanceFunction(0, 40), 50);
}

TEST(AvoidanceTest, EverythingOnTheExceptionsRootIsFlownThrough)
{
    GameWorld world;
    const FirerFamily family(world);
    // The carrier's parts, whichever of them is the exception.
    EXPECT_TRUE(qcAvoidance::IsExempt(family.m_carrier, family.m_turret));
    EXPECT_TRUE(qcAvoidance::IsExempt(family.m_turret, family.m_firer));
    EXPECT_FALSE(qcAvoidance::IsExempt(family.m_firer, family.m_stranger));
    // Nothing is avoided while either cannot be found.
    EXPECT_TRUE(qcAvoidance::IsExempt(nullptr, family.m_stranger));
    EXPECT_TRUE(qcAvoidance::IsExempt(family.m_firer, nullptr));
}

TEST(AvoidanceTest, OnlyContactsNearerThanTheTargetCount)
{
    // The obstacle 100 m ahead, the contact after 60 m of travel.
    const tVector offset(0, 0, 100);
    const tVector contact(0, 0, 40);
    EXPECT_TRUE(qcAvoidance::IsContactNearer(offset, contact, 61));
    EXPECT_FALSE(qcAvoidance::IsContactNearer(offset, contact, 59));
}

TEST(AvoidanceTest, SteersBesideTheObstacle)
{
    // An obstacle 100 m ahead and 5 m to the right, met straight on.
    const tVector offset(5, 0, 100);
    const tVector contact(5, 0, 40);
    const float room = 30;
    const qcAvoidance::sSteering steering = qcAvoidance::SteerPast(offset, contact, room, 1000, identity);
    EXPECT_FALSE(steering.straight_back);
    EXPECT_NEAR(steering.obstacle_direction.z, 60, 1e-3f);
    // Half way to the obstacle, then sideways away from it by 1.25 of the room.
    EXPECT_LT(steering.steering.x, 2.5f - 30);
    EXPECT_NEAR(tVector(steering.steering.x - 2.5f, steering.steering.y, steering.steering.z - 50).Length(),
                room * 1.25f, 0.05f);

    // Turned a quarter about y, the ship sees the same steering in its axes.
    tQuaternion turned;
    turned.FromAxisAngle(tVector(0, 1, 0), 1.5707963f);
    const qcAvoidance::sSteering seen = qcAvoidance::SteerPast(offset, contact, room, 1000, turned);
    const tVector back = qcSteeringLaws::Rotate(turned, seen.steering);
    EXPECT_NEAR((back - steering.steering).Length(), 0, 1e-3f);
}

TEST(AvoidanceTest, StraightBackMarkKeepsTheDistance)
{
    const tVector distance(1, 2, 3);
    const tVector offset(0, 0, 500);
    const qcAvoidance::sSteering beyond = qcAvoidance::SteerPast(offset, tVector(0, 0, 450), 30, 200, identity);
    EXPECT_TRUE(beyond.straight_back);
    EXPECT_EQ(qcAvoidance::FactorInAvoidance(distance, beyond), distance);
    const qcAvoidance::sSteering nearer = qcAvoidance::SteerPast(offset, tVector(0, 0, 450), 30, 600, identity);
    EXPECT_FALSE(nearer.straight_back);
    EXPECT_EQ(qcAvoidance::FactorInAvoidance(distance, nearer), nearer.steering);
}

TEST(AvoidanceTest, PlanetOnTheLDSLineGivesOneDetourPoint)
{
    const tVector to_target(0, 0, 100000);
    const std::array<qcAvoidance::sLDSObstacle, 3> obstacles{{
        {tVector(0, 0, 50000), 1000},
        {tVector(0, 0, -20000), 1000},
        {tVector(0, 0, 70000), 1000},
    }};
    qcAvoidance::sDetour detour;
    ASSERT_TRUE(qcAvoidance::FindLDSDetour(to_target, obstacles, detour));
    EXPECT_EQ(detour.obstacle, 0u);
    EXPECT_NEAR(detour.completion_radius, 50000, 1);
    // Beside the planet, clear of 1.6 of its radius, on the far side of the
    // path's scale.
    const tVector from_ship = detour.point + obstacles[0].offset;
    EXPECT_GT(std::fabs(from_ship.x), 1600 * 2 * 0.99f);
    EXPECT_NEAR(from_ship.z, 100000, 1);
    EXPECT_TRUE(std::isfinite(detour.point.x));

    const std::array<qcAvoidance::sLDSObstacle, 1> behind{{{tVector(0, 0, -20000), 1000}}};
    EXPECT_FALSE(qcAvoidance::FindLDSDetour(to_target, behind, detour));
    const std::array<qcAvoidance::sLDSObstacle, 1> aside{{{tVector(5000, 0, 50000), 1000}}};
    EXPECT_FALSE(qcAvoidance::FindLDSDetour(to_target, aside, detour));
}

TEST(AvoidanceTest, DetourRoundAnObstacleLevelWithTheShipIsFinite)
{
    // The ship already inside the heat radius, the planet's centre beside it.
    const std::array<qcAvoidance::sLDSObstacle, 1> level{{{tVector(100, 0, 0), 1000}}};
    qcAvoidance::sDetour detour;
    ASSERT_TRUE(qcAvoidance::FindLDSDetour(tVector(0, 0, 100000), level, detour));
    EXPECT_TRUE(std::isfinite(detour.point.x) && std::isfinite(detour.point.y) && std::isfinite(detour.point.z));
}

// In a system, under LDS: the planet across the way becomes a detour the
// steering flies first, and once there the main target again.
TEST(AvoidanceTest, TheSteeringFliesTheDetourRoundAPlanetAndThenItsTarget)
{
    GameSession session;
    for (double planet_z : {50000.0, -20000.0}) {
        qcSolarSystem system;
        system.SetAsActiveWorld();
        qcPlanet* planet = new qcPlanet();
        planet->SetRadius(1000);
        system.PlaceSim(planet, tPosition(0, 0, planet_z));
        system.AddLDSObstacle(planet);
        qcShip* ship = new qcShip();
        system.PlaceSim(ship, tPosition(0, 0, 0));
        qcAIPilot* pilot = new qcAIPilot();
        ship->AttachPilot(pilot);
        qcAITarget& steering = pilot->Target();
        qcAITarget::cData data;
        data.SetCombinedTarget();
        data.SetFlag(qcAITarget::cData::F_TargetVector);
        data.SetTargetVector(tVector(0, 0, 100000));
        steering.SetData(data);
        steering.Think(0.1f);
        const bool detour = planet_z > 0;
        EXPECT_EQ(steering.CheckLDSAvoidance(), detour) << planet_z;
        EXPECT_EQ(steering.IsAuxiliaryTarget(), detour);
        EXPECT_EQ(steering.IsLDSAvoiding(), detour);
        if (!detour)
            continue;
        EXPECT_FALSE(steering.CheckLDSAvoidance()) << "one detour at a time";
        steering.Think(0.1f);
        ASSERT_EQ(steering.TargetSim(), planet) << "steering for the point beside the planet";
        const tVector way = ship->ToWorldFrame(steering.VectorToTarget());
        EXPECT_GT(std::fabs(way.x), 1600.0f);
        EXPECT_FALSE(steering.IsComplete(false)) << "the main target is not reached by a detour";
        // Past the planet, beside it: the detour is done.
        ship->SetPosition(tPosition(way.x * 0.6, way.y * 0.6, way.z * 0.6));
        steering.Think(0.1f);
        EXPECT_FALSE(steering.IsAuxiliaryTarget());
        steering.Think(0.1f);
        tVector left;
        KPositionSubtract(tPosition(0, 0, 100000), ship->Position(), left);
        EXPECT_NEAR(steering.ScalarDistance(), left.Length(), 1) << "the main target again";
    }
}
}  // namespace
