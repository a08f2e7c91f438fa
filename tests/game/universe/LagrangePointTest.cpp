// A Lagrange point's gate, its choice of destination and its queue.
#include "game/universe/LagrangePoint.h"

#include "engine/world/Group.h"
#include "game/ai/AITarget.h"
#include "game/core/Ship.h"
#include "game/systems/Capacitor.h"
#include "game/universe/CapsuleSpace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using tPosition = KcGenericVector<double>;
using tVector = KcGenericVector<float>;

// Multiplying by this turns degrees into radians: 80 becomes about 1.396.
constexpr float degrees = 3.14159265f / 180;

class LagrangePointTest : public ::testing::Test
{
protected:
    LagrangePointTest()
    {
        // A jump needs the capsule space, so it is created before any test body runs.
        qcCapsuleSpace::Create();
        m_point.AddDestination(&m_first);
        m_point.AddDestination(&m_second);
        // Index 1 is m_second, so a jump through the chosen destination can be told from one
        // through m_first at index 0.
        m_point.SetDestination(1);
        m_drive = new qcCapsuleDrive();
        m_ship.AddSubsim(m_drive);
        m_drive->Connect(&m_ship);
        Recharge();
    }
    // The body runs before the members are destroyed, so the capsule space goes while the ship and
    // the points still exist.
    ~LagrangePointTest() override { qcCapsuleSpace::Destroy(); }

    // The ship at the offset from the point, turned about its y axis,
    // flying at the speed along the point's axis.
    void Fly(const tPosition& offset, float speed, float yaw_degrees = 0)
    {
        // The yaw changes only where the ship faces. Its velocity stays along z, so a test can
        // vary angle and speed separately.
        KcGenericUnitQuaternion<float> turn;
        turn.FromAxisAngle(tVector(0, 1, 0), yaw_degrees * degrees);
        m_ship.SetPosition(m_point.Position() + offset);
        m_ship.SetOrientation(turn);
        m_ship.SetVelocity(tVector(0, 0, speed));
    }
    // Empty, then, having no power, charged the tick after it starts.
    void Recharge()
    {
        m_drive->Discharge();
        // Only the drive is simulated, not the ship, so charging does not move the ship from where
        // Fly put it.
        for (int tick = 0; tick < 3; ++tick) {
            m_drive->Simulate(0.1f);
        }
    }
    // Must not be called while the capsule space is destroyed, as it goes straight through
    // Instance().
    bool Jumping() const { return qcCapsuleSpace::Instance()->IsJumping(&m_ship); }

    qcLagrangePointWaypoint m_point;
    qcLagrangePointWaypoint m_first;
    qcLagrangePointWaypoint m_second;
    qcShip m_ship;
    qcCapsuleDrive* m_drive = nullptr;
};

TEST_F(LagrangePointTest, AShipJumpsOnlyThroughTheGate)
{
    // Speeds from 100 to 1500 and distances up to 500 pass, limits included. The distance is the
    // full one: (400, 0, -350) is about 531 away although only 350 along the axis. The ship must
    // be on the negative z side, and z = 0 is refused. The angle limit lies between 80 and 82
    // degrees either way. Jumping from anywhere lifts the range and side rules but not those for
    // speed and angle.
    const struct
    {
        const char* what;
        tPosition offset;
        float speed;
        float yaw;
        bool anywhere;
        bool jumps;
    } cases[] = {
        {"too slow", {0, 0, -100}, 99, 0, false, false},
        {"slowest", {0, 0, -100}, 100, 0, false, true},
        {"fastest", {0, 0, -100}, 1500, 0, false, true},
        {"too fast", {0, 0, -100}, 1501, 0, false, false},
        {"too slow anywhere", {0, 0, -100}, 99, 0, true, false},
        {"too far", {0, 0, -501}, 500, 0, false, false},
        {"too far anywhere", {0, 0, -501}, 500, 0, true, true},
        {"beside, too far", {400, 0, -350}, 500, 0, false, false},
        {"at the range", {0, 0, -500}, 500, 0, false, true},
        {"in front", {0, 0, 100}, 500, 0, false, false},
        {"in front anywhere", {0, 0, 100}, 500, 0, true, true},
        {"on the point", {0, 0, 0}, 500, 0, false, false},
        {"80 degrees off", {0, 0, -100}, 500, 80, false, true},
        {"82 degrees off", {0, 0, -100}, 500, 82, false, false},
        {"82 degrees off anywhere", {0, 0, -100}, 500, 82, true, false},
        {"80 degrees the other way", {0, 0, -100}, 500, -80, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A ship that jumped in the previous case would still count as jumping, so each case gets
        // a new capsule space and a full drive.
        qcCapsuleSpace::Destroy();
        qcCapsuleSpace::Create();
        Recharge();
        ASSERT_EQ(m_drive->State(), qcCapacitor::S_Charged);
        Fly(c.offset, c.speed, c.yaw);
        // With no destination passed in, the one chosen in the fixture is used.
        EXPECT_EQ(m_point.TryToJump(m_ship, c.anywhere, nullptr), c.jumps);
        EXPECT_EQ(Jumping(), c.jumps);
        // A refused jump must cost nothing, so the drive stays charged exactly when the ship
        // stays.
        EXPECT_EQ(m_drive->State() == qcCapacitor::S_Charged, !c.jumps) << "a jump empties the drive";
    }
}

TEST_F(LagrangePointTest, AShipNeedsAChargedDriveAChosenDestinationAndTheCapsuleSpace)
{
    // This flight meets every gate rule, so each refusal below has only the one cause being
    // tested.
    Fly(tPosition(0, 0, -100), 500);
    m_point.SetDestination(-1);
    EXPECT_FALSE(m_point.TryToJump(m_ship, false, nullptr));
    // The point has two destinations, at 0 and 1, so 2 is the first index past the end.
    m_point.SetDestination(2);
    EXPECT_FALSE(m_point.TryToJump(m_ship, false, nullptr)) << "no destination at that index";
    // A valid choice is put back first, leaving the absent capsule space as the only obstacle.
    m_point.SetDestination(0);
    qcCapsuleSpace::Destroy();
    EXPECT_FALSE(m_point.TryToJump(m_ship, false, nullptr));
    // None of the refusals so far may have drained the drive.
    EXPECT_EQ(m_drive->State(), qcCapacitor::S_Charged);
    qcCapsuleSpace::Create();
    m_drive->Discharge();
    EXPECT_FALSE(m_point.TryToJump(m_ship, false, nullptr));
    EXPECT_FALSE(Jumping());

    // Same place and speed as the ship that could jump, so only the drive is lacking; being
    // allowed to jump from anywhere does not replace it.
    qcShip bare;
    bare.SetPosition(m_ship.Position());
    bare.SetVelocity(m_ship.Velocity());
    EXPECT_FALSE(m_point.TryToJump(bare, true, nullptr)) << "no capsule drive";
}

TEST_F(LagrangePointTest, AWantedPointMustBeADestinationAndTheChoiceStays)
{
    Fly(tPosition(0, 0, -100), 500);
    qcLagrangePointWaypoint stranger;
    // This overload names the wanted point. One that is not in the list, or null with no given
    // destination either, is refused although index 1 is chosen.
    EXPECT_FALSE(m_point.TryToJump(m_ship, &stranger, false, nullptr));
    EXPECT_FALSE(m_point.TryToJump(m_ship, nullptr, false, nullptr));
    EXPECT_EQ(m_point.DestinationIndex(), 1);
    EXPECT_EQ(m_drive->State(), qcCapacitor::S_Charged);

    // The wanted point is used for this jump only; the choice stays at 1 even though m_first is
    // index 0.
    EXPECT_TRUE(m_point.TryToJump(m_ship, &m_first, false, nullptr));
    EXPECT_EQ(m_point.DestinationIndex(), 1);
    EXPECT_TRUE(Jumping());
}

TEST_F(LagrangePointTest, AGivenDestinationNeedsNoChoice)
{
    Fly(tPosition(0, 0, -100), 500);
    m_point.SetDestination(-1);
    qcLagrangePointWaypoint elsewhere;
    // A destination given in the last argument overrides the rest: it need not be in the point's
    // list, and the null wanted point no longer matters.
    EXPECT_TRUE(m_point.TryToJump(m_ship, nullptr, false, &elsewhere));
    EXPECT_EQ(m_point.DestinationIndex(), -1);
    EXPECT_TRUE(Jumping());
}

TEST_F(LagrangePointTest, TheQueueCountsGoneJumpersAndAddsTheRoomOfThoseAhead)
{
    auto first = std::make_unique<qcShip>();
    auto gone = std::make_unique<qcShip>();
    auto wing = std::make_unique<qcShip>();
    auto last = std::make_unique<qcShip>();
    first->SetRadius(30);
    wing->SetRadius(10);
    last->SetRadius(50);
    // The wing ship shares a group with the first but does not queue itself, so its room can enter
    // the cost only through its group mate.
    KcGroup group;
    group.AddSim(first.get());
    group.AddSim(wing.get());
    m_point.AddJumper(first.get());
    // A null jumper takes no place: the queue is first at 0, gone at 1 and last at 2.
    m_point.AddJumper(nullptr);
    m_point.AddJumper(gone.get());
    m_point.AddJumper(last.get());
    // The ship is deleted while queued, and the queue must cope with an entry whose ship no longer
    // exists.
    gone.reset();

    // Starting at -1 shows that the search really writes the 0 for the head of the queue.
    float cost = -1;
    EXPECT_EQ(m_point.FindJumper(first.get(), cost), 0);
    EXPECT_EQ(cost, 0.0f);
    EXPECT_EQ(m_point.FindJumper(last.get(), cost), 2) << "the gone jumper still counts";
    // The room is that between the first ship and its group mate plus 2.5 times that between the
    // first and the last. The gone ship adds to the index but not to the cost.
    const float expected = qcAITarget::AvoidanceFunction(30, 10) + 2.5f * qcAITarget::AvoidanceFunction(30, 50);
    EXPECT_FLOAT_EQ(cost, expected);
    EXPECT_EQ(m_point.FindJumper(last.get(), cost), 1) << "and then has left the queue";
    // Belonging to a queued ship's group is not queueing, so the result is -1.
    EXPECT_EQ(m_point.FindJumper(wing.get(), cost), -1);

    m_point.RemoveJumper(first.get());
    EXPECT_EQ(m_point.FindJumper(last.get(), cost), 0);
    EXPECT_EQ(cost, 0.0f);
    // The group does not own the ships; the unique_ptrs delete them after this.
    group.RemoveSim(first.get());
    group.RemoveSim(wing.get());
}

TEST(LagrangePointAvoidance, SmallRoomIsRaisedUnlessTheObstacleHasNoSize)
{
    EXPECT_FLOAT_EQ(qcAITarget::AvoidanceFunction(100, 40), 160);
    // A small obstacle of 5 is raised to 20, but one of size 0 keeps the smaller 5 of the next
    // check.
    EXPECT_FLOAT_EQ(qcAITarget::AvoidanceFunction(5, 4), 20);
    EXPECT_FLOAT_EQ(qcAITarget::AvoidanceFunction(0, 4), 5);
}

TEST(LagrangePointCopy, ACopyKeepsWhereThePointLeadsAndNothingElse)
{
    qcLagrangePointWaypoint point;
    qcLagrangePointWaypoint partner;
    qcShip jumper;
    // System names and destination points are kept in two lists: Destination and DestinationCount
    // read the names, Destinations the points. The copy gets only the points.
    point.AddDestinationSystem("lumen");
    point.AddDestination(&partner);
    point.SetInterstellar(true);
    point.SetDestination(0);
    point.SetGeographyIndex(4);
    point.SetGeographyParentIndex(1);
    point.AddJumper(&jumper);

    std::unique_ptr<qcLagrangePointWaypoint> copy(static_cast<qcLagrangePointWaypoint*>(point.Clone()));
    EXPECT_EQ(copy->Destinations().Count(), 1u);
    // The copy points at the same partner rather than at a copy of it, so the partner must outlive
    // both.
    EXPECT_EQ(copy->Destinations()[0], &partner);
    EXPECT_TRUE(copy->IsInterstellar());
    EXPECT_EQ(copy->DestinationCount(), 0u);
    EXPECT_EQ(copy->DestinationIndex(), -1);
    EXPECT_EQ(copy->GeographyIndex(), -1);
    EXPECT_EQ(copy->GeographyParentIndex(), -1);
    float cost = 0;
    EXPECT_EQ(copy->FindJumper(&jumper, cost), -1);
    // Cloning leaves the original's queue as it was.
    EXPECT_EQ(point.FindJumper(&jumper, cost), 0);
    EXPECT_EQ(point.Destination(0), KcString("lumen"));
    EXPECT_EQ(point.Destination(1), KcString());
    EXPECT_EQ(qcLagrangePointWaypoint::AverageJumpSpeed(), 800.0f);
}
}  // namespace
