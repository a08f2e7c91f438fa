// The steering flying a ship on its flight model: the turn it plans is the
// turn the ship takes, the stop it plans is where the ship stops, and it
// steers round what the collision stage warns it of.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/world/SphereCollider.h"
#include "game/ai/AIPilot.h"
#include "game/ai/AITarget.h"
#include "game/core/CoreTesting.h"
#include "game/core/Missile.h"
#include "game/systems/Thrusters.h"

namespace
{
typedef qcAITarget::cData tData;
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

const std::string drone = "type=T_Drone\nwidth=10\nheight=5\nlength=20\nacceleration=(10,10,40)\nspeed=(60,60,200)\n"
                          "pitch_accel=90\nyaw_accel=90\nroll_accel=180\n"
                          "pitch_rate=90\nyaw_rate=90\nroll_rate=180\nhit_points=100\n";
constexpr float dt = 0.1f;
// An order no agent carries out: the steering flies whatever the test sets.
const qcAIOrder::eAgent no_agent = static_cast<qcAIOrder::eAgent>(9);

class SteeringFlightTest : public TemplateSimTest
{
protected:
    qcShip* Ship(const tPosition& position = tPosition(0, 0, 0))
    {
        qcShip* ship = Load<qcShip>("qcShip", drone).release();
        if (!ship)
            return nullptr;
        m_world.Add(ship, position);
        ship->AttachPilot(new qcAIPilot());
        return ship;
    }
    static qcAIPilot& Pilot(qcShip* ship) { return *ship->GameAIPilot(); }
    static qcAITarget& Steering(qcShip* ship) { return Pilot(ship).Target(); }

    static void Fly(qcShip* ship, const tData& data)
    {
        Pilot(ship).AddOrder(qcAIOrder("Test", data, no_agent, 0));
        Steering(ship).SetData(data);
    }
    static void Tick(qcShip* ship)
    {
        ship->Think(dt);
        ship->Simulate(dt);
    }
    static tData PositionOf(const qiSim* target, float completion_radius)
    {
        tData data;
        data.SetPositionTarget();
        data.SetTargetSim(target->ID());
        data.SetCompletionRadius(completion_radius);
        return data;
    }
    static tData Combined(const qiSim* target)
    {
        tData data;
        data.SetCombinedTarget();
        data.SetTargetSim(target->ID());
        data.SetCompletionRadius(5);
        return data;
    }
    qiSim* Obstacle(const tPosition& position, float radius, qiSim::eType type = qiSim::T_Asteroid)
    {
        qiSim* sim = m_world.Add(MakeTarget(type), position);
        sim->SetRadius(radius);
        return sim;
    }

    GameClock m_clock;
    GameSession m_session;
    GameWorld m_world;
};

TEST_F(SteeringFlightTest, TheShipEndsEachTickAsTheSteeringPlannedAndFacesItsTarget)
{
    qcShip* ship = Ship();
    ASSERT_NE(ship, nullptr);
    const qiSim* target = Obstacle(tPosition(2000, 0, 0), 0, qiSim::T_Waypoint);
    Fly(ship, Combined(target));
    Tick(ship);
    ASSERT_TRUE(Steering(ship).IsFlagSet(qcAITarget::F_AngularControl));
    EXPECT_EQ(ship->Orientation(), Steering(ship).TargetOrientation());
    EXPECT_EQ(ship->AngularVelocity(), tVector(0, 0, 0));
    EXPECT_GT(ship->ToWorldFrame(tVector(0, 0, 1)).x, 0.0f) << "yawing to the right, where the target is";
    EXPECT_GT(Steering(ship).AngularYoke().Yaw(), 0.0f);
    // A quarter turn at up to 90 degrees a second, ramped up and down.
    for (int i = 0; i < 40; ++i)
        Tick(ship);
    EXPECT_GT(Steering(ship).DirectionError(), 0.999f);
    EXPECT_GT(ship->ToBodyFrame(ship->Velocity()).z, 0.0f) << "and on its way";
}

// Jumping, the pilot keeps its yoke but the ship is not put back into the
// orientation an earlier tick planned.
TEST_F(SteeringFlightTest, AJumpingShipIsNotTurnedByAnEarlierPlan)
{
    qcShip* ship = Ship();
    ASSERT_NE(ship, nullptr);
    const qiSim* target = Obstacle(tPosition(2000, 0, 0), 0, qiSim::T_Waypoint);
    Fly(ship, Combined(target));
    Tick(ship);
    const KiSim::tQuaternion planned = Steering(ship).TargetOrientation();
    ship->SetCapsuleJumping(true);
    const KiSim::tQuaternion level(1, 0, 0, 0);
    ship->SetOrientation(level);
    Tick(ship);
    EXPECT_NE(ship->Orientation(), planned);
    EXPECT_GT(ship->Orientation().w, 0.999f) << "turned by its own flight only";
}

// At rest 1000 m short of the point: there, no faster than allowed, and at
// rest again.
TEST_F(SteeringFlightTest, AnApproachStopsAtItsPointWithoutPassingTheSpeedAllowed)
{
    qcShip* ship = Ship();
    ASSERT_NE(ship, nullptr);
    const qiSim* target = Obstacle(tPosition(0, 0, 1000), 0, qiSim::T_Waypoint);
    Fly(ship, PositionOf(target, 2));
    const float allowed = Pilot(ship).SkillLevel() * ship->MaxSpeed(false).z;
    float fastest = 0;
    int ticks = 0;
    for (; ticks < 600 && !Steering(ship).IsComplete(false); ++ticks) {
        Tick(ship);
        fastest = std::max(fastest, ship->Velocity().Length());
    }
    EXPECT_LT(ticks, 600);
    EXPECT_LE(fastest, allowed * 1.02f);
    EXPECT_GT(fastest, allowed * 0.5f) << "not crawling either";
    tVector left;
    KPositionSubtract(target->Position(), ship->Position(), left);
    EXPECT_LT(left.Length(), 2.5f);
    EXPECT_LT(ship->Velocity().Length(), 0.05f * allowed) << "braked to arrive";
}

// Frozen AI asks every AI ship for rest: its yoke brakes, whatever the order.
TEST_F(SteeringFlightTest, FrozenAIBrakesEveryAIShip)
{
    qcShip* ships[] = {Ship(tPosition(0, 0, 0)), Ship(tPosition(500, 0, 0))};
    const qiSim* target = Obstacle(tPosition(0, 0, 5000), 0, qiSim::T_Waypoint);
    for (qcShip* ship : ships) {
        ASSERT_NE(ship, nullptr);
        ship->SetVelocity(ship->ToWorldFrame(tVector(0, 0, 80)));
        Fly(ship, Combined(target));
    }
    qcPlayerPilot::Instance()->SetAIFrozen(true);
    for (int i = 0; i < 50; ++i)
        for (qcShip* ship : ships)
            Tick(ship);
    for (qcShip* ship : ships)
        EXPECT_LT(ship->Velocity().Length(), 0.5f);
    qcPlayerPilot::Instance()->SetAIFrozen(false);
    for (int i = 0; i < 10; ++i)
        Tick(ships[0]);
    EXPECT_GT(ships[0]->Velocity().Length(), 5.0f) << "thawed, it flies on";
}

// Flying, the yoke is direct force; brought to rest, nothing of that yoke
// stays, even when the steering did not think this tick.
TEST_F(SteeringFlightTest, ResteringDropsTheSteeringsYoke)
{
    qcShip* ship = Ship();
    ASSERT_NE(ship, nullptr);
    const qiSim* target = Obstacle(tPosition(300, 0, 3000), 0, qiSim::T_Waypoint);
    Fly(ship, Combined(target));
    Tick(ship);
    EXPECT_EQ(ship->Yoke().m_direct_mode, 1u);
    EXPECT_GT(ship->Yoke().m_direct_thrust, 0.0f);
    EXPECT_EQ(ship->Yoke().m_throttle, 0.0f);
    ship->SetAIDisabled(true);
    Tick(ship);
    EXPECT_EQ(ship->Yoke().m_direct_mode, 0u);
    EXPECT_EQ(ship->Yoke().m_direct_thrust, 0.0f);
    EXPECT_EQ(ship->Yoke().m_throttle, 0.0f);
    EXPECT_EQ(ship->Yoke().m_turn.Yaw(), 0.0f);
    EXPECT_TRUE(Steering(ship).IsFlagSet(qcAITarget::F_AssistedMode));
}

// Thrusters working at a fifth leave the steering nothing to turn or move
// with: it asks for nothing.
TEST_F(SteeringFlightTest, WreckedThrustersLeaveTheSteeringStill)
{
    qcShip* ship = Ship();
    ASSERT_NE(ship, nullptr);
    qcThrusters* thrusters = new qcThrusters();
    ship->AddSubsim(thrusters);
    ship->SetupSystems();
    const qiSim* target = Obstacle(tPosition(2000, 0, 100), 0, qiSim::T_Waypoint);
    Fly(ship, Combined(target));
    thrusters->SetProperty("max_hit_points", KcValue(100.0f));
    thrusters->SetHitPoints(20);
    Tick(ship);
    ASSERT_NEAR(thrusters->Efficiency(), 0.2f, 1e-3f);
    for (int i = 0; i < 5; ++i) {
        Tick(ship);
        EXPECT_EQ(Steering(ship).AngularYoke().Yaw(), 0.0f) << i;
        EXPECT_EQ(Steering(ship).LateralYoke(), tVector(0, 0, 0)) << i;
    }
    EXPECT_LT(ship->ToWorldFrame(tVector(0, 0, 1)).x, 0.5f) << "hardly turned";
}

// ---- Avoidance ----

// The collision stage's warnings: sooner wins, about as soon and more
// head-on wins, obstacles much smaller than the ship do not count.
TEST_F(SteeringFlightTest, TheMostUrgentWarningIsRecorded)
{
    qcShip* ship = Ship();
    ASSERT_NE(ship, nullptr);
    ship->SetVelocity(tVector(0, 0, 100));
    const qiSim* far = Obstacle(tPosition(0, 0, 600), 50);
    const qiSim* near = Obstacle(tPosition(0, 0, 300), 50);
    const qiSim* pebble = Obstacle(tPosition(0, 0, 100), 1);
    auto warn = [&](const qiSim* other) {
        tVector offset;
        KPositionSubtract(other->Position(), ship->Position(), offset);
        ship->OnPotentialCollision(*other, offset);
    };
    warn(far);
    EXPECT_EQ(Steering(ship).AvoidanceSim(), far->ID());
    const float far_time = Steering(ship).BestSmallestCollisionTime();
    EXPECT_LT(far_time, 6.0f);
    warn(near);
    EXPECT_EQ(Steering(ship).AvoidanceSim(), near->ID());
    EXPECT_LT(Steering(ship).BestSmallestCollisionTime(), far_time);
    warn(far);
    EXPECT_EQ(Steering(ship).AvoidanceSim(), near->ID()) << "later does not replace sooner";
    warn(pebble);
    EXPECT_EQ(Steering(ship).AvoidanceSim(), near->ID()) << "below 0.4 of the own size";
    EXPECT_TRUE(Steering(ship).IsFlagSet(qcAITarget::F_Avoiding));
}

// An obstacle on the way, warned of: which ones are steered round.
TEST_F(SteeringFlightTest, OnlyALiveObstacleNearerThanTheTargetAndNotExemptIsAvoided)
{
    enum eCase
    {
        C_Plain,
        C_BeyondTarget,
        C_NoAvoidance,
        C_Exception,
        C_ExceptionsRoot,
        C_MissilesOnly,
        C_Gone
    };
    const struct
    {
        eCase m_case;
        bool m_avoided;
    } cases[] = {{C_Plain, true},           {C_BeyondTarget, false}, {C_NoAvoidance, false}, {C_Exception, false},
                 {C_ExceptionsRoot, false}, {C_MissilesOnly, false}, {C_Gone, false}};
    for (const auto& c : cases) {
        GameWorld world;
        qcShip* ship = Load<qcShip>("qcShip", drone).release();
        ASSERT_NE(ship, nullptr);
        world.Add(ship);
        ship->AttachPilot(new qcAIPilot());
        ship->SetVelocity(tVector(0, 0, 100));
        qiSim* target =
            world.Add(MakeTarget(qiSim::T_Waypoint), tPosition(0, 0, c.m_case == C_BeyondTarget ? 300 : 2000));
        qiSim* obstacle = world.Add(MakeTarget(qiSim::T_Asteroid), tPosition(10, 0, 600));
        obstacle->SetRadius(50);
        qiSim* station = world.Add(MakeTarget(qiSim::T_Station), tPosition(0, 500, 600));
        if (c.m_case == C_ExceptionsRoot)
            station->AttachChild(obstacle, tVector(10, -500, 0), KcGenericUnitQuaternion<float>(1, 0, 0, 0));
        tData data = Combined(target);
        if (c.m_case == C_NoAvoidance)
            data.SetFlag(tData::F_NoAvoidance);
        if (c.m_case == C_MissilesOnly)
            data.SetFlag(tData::F_MissilesOnly);
        if (c.m_case == C_Exception)
            data.SetAvoidanceException(obstacle->ID());
        if (c.m_case == C_ExceptionsRoot)
            data.SetAvoidanceException(station->ID());
        Fly(ship, data);
        // One tick measures the way to the target.
        ship->Think(dt);
        tVector offset;
        KPositionSubtract(obstacle->Position(), ship->Position(), offset);
        ship->OnPotentialCollision(*obstacle, offset);
        ASSERT_TRUE(Steering(ship).IsFlagSet(qcAITarget::F_Avoiding)) << c.m_case;
        if (c.m_case == C_Gone)
            delete obstacle;
        EXPECT_EQ(Steering(ship).IsAvoiding(), c.m_avoided) << c.m_case;
        ship->Think(dt);
        EXPECT_FALSE(Steering(ship).IsAvoiding()) << "each warning counts for one tick";
        // Steering round it asks to go aside, away from the obstacle.
        const float aside = Steering(ship).IsFlagSet(qcAITarget::F_LateralControl) ? Steering(ship).LateralYoke().x : 0;
        EXPECT_EQ(aside < -0.1f, c.m_avoided) << c.m_case << " " << aside;
    }
}

// Warned by the world's collision stage, the ship flies round an asteroid
// in its way and still reaches the point beyond.
TEST_F(SteeringFlightTest, AShipFliesRoundAnAsteroidOnItsWay)
{
    m_world.World().SetPotentialCollisionRange(8000);
    m_world.World().Start();
    qcShip* ship = Ship();
    ASSERT_NE(ship, nullptr);
    qiSim* asteroid = Obstacle(tPosition(0, 0, 800), 60);
    asteroid->AttachCollider(new KcSphereCollider(60));
    const qiSim* target = Obstacle(tPosition(0, 0, 1600), 0, qiSim::T_Waypoint);
    Fly(ship, PositionOf(target, 5));
    float nearest = std::numeric_limits<float>::max();
    bool avoided = false;
    int ticks = 0;
    for (; ticks < 900 && !Steering(ship).IsComplete(false); ++ticks) {
        m_world.World().SetPlayerFocus(ship->Position());
        m_clock.Advance();
        m_world.World().Tick();
        avoided = avoided || Steering(ship).IsAvoiding();
        tVector offset;
        KPositionSubtract(asteroid->Position(), ship->Position(), offset);
        nearest = std::min(nearest, offset.Length());
    }
    EXPECT_TRUE(avoided);
    EXPECT_GT(nearest, 60 + ship->BoundsRadius()) << "never touched";
    EXPECT_LT(ticks, 900) << "and arrived";
}

// ---- Missiles ----

// A guided missile flies by the same laws: its nose ends each tick where
// its steering planned.
TEST_F(SteeringFlightTest, AGuidedMissileTakesThePlannedTurn)
{
    std::unique_ptr<qcMissile> prototype(Load<qcMissile>(
        "qcMissile", "width=5\nheight=5\nlength=20\nacceleration=(20,20,100)\nspeed=(50,50,500)\nyaw_rate=90\n"
                     "pitch_rate=90\nroll_rate=90\nyaw_accel=90\npitch_accel=90\nroll_accel=90\narm_time=0\n"
                     "lifetime=30\nexplode_radius=10\n"));
    ASSERT_NE(prototype, nullptr);
    qcMissile* missile = m_world.Add(dynamic_cast<qcMissile*>(prototype->Clone()));
    const qiSim* target = m_world.Add(MakeTarget(qiSim::T_Fighter), tPosition(0, 1000, 100));
    missile->SetTarget(target->ID());
    missile->Simulate(dt);
    ASSERT_TRUE(missile->IsTracking());
    missile->Think(dt);
    missile->Simulate(dt);
    EXPECT_EQ(missile->Orientation(), missile->Brain().TargetOrientation());
    EXPECT_EQ(missile->AngularVelocity(), tVector(0, 0, 0));
    EXPECT_GT(missile->ToWorldFrame(tVector(0, 0, 1)).y, 0.0f) << "pitching up, where the target is";
}
}  // namespace
