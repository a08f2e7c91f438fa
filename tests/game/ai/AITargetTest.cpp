/*
 * Checks the target description tData and the controller qcAITarget that steers a ship by it. The
 * first tests work on bare descriptions: which setter raises or clears which flag, and what the
 * partial resets leave standing. Those on the fixture as a rule build a description, install it
 * with SetData, which clamps and measures its values, then run Think or ValidateTargetSim and read
 * back distance, direction, flags or the chosen sim. Targets are held by ID and looked up again
 * for a step, so the order of placing, installing and thinking matters. The last test changes
 * static tunables and must put them back, since other tests rely on the defaults.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/resources/Config.h"
#include "engine/utils/Random.h"
#include "engine/world/Group.h"
#include "engine/world/World.h"
#include "game/ai/AIPilot.h"
#include "game/ai/AITarget.h"
#include "game/core/Ship.h"
#include "game/systems/LDSDrive.h"

namespace
{
typedef qcAITarget::cData tData;
// Offsets, directions and velocities are in float; world positions are in double.
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

// ---- Descriptions ----

TEST(AITargetDataTest, TheRadiusFlagFollowsWhetherTheRadiusIsAboutZero)
{
    // The limit lies between 0.0000009 and 0.00001 and is taken on the magnitude, so the negative
    // markers -1 and -2 count as a radius and raise the flag.
    const struct
    {
        float m_radius;
        bool m_flag;
    } cases[] = {{0, false}, {0.0000009f, false}, {-0.0000009f, false}, {0.00001f, true},
                 {-1, true}, {-2, true},          {250, true}};
    for (const auto& c : cases) {
        tData data;
        // Raises the flag first, so the cases that expect false prove that it is cleared and not
        // merely left unset.
        data.SetRadius(100);
        data.SetRadius(c.m_radius);
        EXPECT_EQ(data.IsFlagSet(tData::F_Radius), c.m_flag) << c.m_radius;
        // The value is stored as given even where the flag stays down.
        EXPECT_EQ(data.Radius(), c.m_radius);
    }
}

TEST(AITargetDataTest, AZeroTargetSimClearsItsFlag)
{
    tData data;
    data.SetTargetSim(77);
    EXPECT_TRUE(data.IsFlagSet(tData::F_Sim));
    data.SetTargetSim(0);
    EXPECT_FALSE(data.IsFlagSet(tData::F_Sim));
    EXPECT_EQ(data.TargetSim(), 0u);
}

// Gives every field a distinct value other than its default and raises all bits of both flag
// words, so a reset that forgets something shows. The flags of all target kinds end up set
// together, a state the setters would not produce; tests that depend on the kind must choose it
// again.
tData Everything()
{
    tData data;
    data.SetTargetSim(5);
    data.SetTargetGroup(6);
    data.SetShipGroup(7);
    data.SetLocalTargetVector(tVector(1, 2, 3));
    data.SetShipVector(tVector(4, 5, 6));
    data.SetTargetOrientation(KcGenericUnitQuaternion<float>(0, 1, 0, 0));
    data.SetShipOrientation(KcGenericUnitQuaternion<float>(0, 0, 1, 0));
    data.SetRadius(9);
    data.SetCompletionRadius(10);
    data.SetCompletionVelocity(11);
    data.SetTargetVelocity(tVector(7, 8, 9));
    data.SetAvoidanceException(12);
    data.SetOrderFlags(13);
    data.SetPollTime(14);
    // Runs through all the bits and ends when the shift pushes the top one out and leaves zero.
    // The enum type of the cast selects the flag word.
    for (unsigned bit = 1; bit; bit <<= 1) {
        data.SetFlag(static_cast<tData::eFlags>(bit));
        data.SetFlag(static_cast<tData::eFlagsExt>(bit));
    }
    return data;
}

// What a full reset and a position reset have in common. Target sim, groups, orientations and
// order flags are left to the caller, because their fate depends on the kind of target.
void ExpectPositionReset(const tData& data)
{
    const tVector zero(0, 0, 0);
    EXPECT_EQ(data.TargetVector(), zero);
    EXPECT_EQ(data.ShipVector(), zero);
    EXPECT_EQ(data.TargetVelocity(), zero);
    EXPECT_EQ(data.Radius(), 0);
    EXPECT_EQ(data.CompletionRadius(), 0);
    EXPECT_EQ(data.CompletionVelocity(), 0);
    EXPECT_EQ(data.AvoidanceException(), 0u);
    // This mask shares no bit with the orientation mask 0x2F23204 checked further down, so the two
    // resets can be told apart by flags alone.
    EXPECT_EQ(data.Flags() & 0x250DCD8Bu, 0u);
    EXPECT_EQ(data.FlagsExt() & 0x19Eu, 0u);
}

TEST(AITargetDataTest, ResetLeavesNothingOfAFullDescription)
{
    tData data = Everything();
    data.Reset();
    ExpectPositionReset(data);
    // The scalar part comes first, so this is no rotation at all.
    const KcGenericUnitQuaternion<float> identity(1, 0, 0, 0);
    EXPECT_EQ(data.TargetOrientation(), identity);
    EXPECT_EQ(data.ShipOrientation(), identity);
    EXPECT_EQ(data.TargetSim(), 0u);
    EXPECT_EQ(data.TargetGroup(), 0u);
    EXPECT_EQ(data.ShipGroup(), 0u);
    EXPECT_EQ(data.OrderFlags(), 0u);
    EXPECT_EQ(data.PollTime(), 0);
    EXPECT_EQ(data.Flags(), 0u);
    EXPECT_EQ(data.FlagsExt(), 0u);
}

// A combined target uses one sim for both place and heading, so losing the position takes the sim
// and the orientation with it. With a separate orientation target the sim is still needed for
// turning and stays.
TEST(AITargetDataTest, APositionResetTakesTheOrientationOfACombinedTargetAlong)
{
    tData combined = Everything();
    // Everything raised the flags of all kinds at once. The kinds displace one another, so the
    // last call decides and leaves a combined target without a separate orientation flag.
    combined.SetCombinedTarget();
    combined.SetOrientationTarget();
    combined.SetCombinedTarget();
    combined.ResetPositionInformation();
    ExpectPositionReset(combined);
    EXPECT_EQ(combined.TargetSim(), 0u);
    EXPECT_EQ(combined.TargetOrientation(), KcGenericUnitQuaternion<float>(1, 0, 0, 0));
    EXPECT_EQ(combined.Flags() & 0x2F23204u, 0u) << "orientation flags";
    EXPECT_FALSE(combined.IsFlagSet(tData::FX_OrientForTarget));
    // The group and the order flags are not position information and survive even here.
    EXPECT_EQ(combined.TargetGroup(), 6u);
    EXPECT_EQ(combined.OrderFlags(), 13u);

    tData turning = Everything();
    // The combined flag must go first, or the reset would treat this as a combined target and drop
    // sim 5.
    turning.ClearFlag(tData::F_CombinedTarget);
    turning.SetOrientationTarget();
    turning.ResetPositionInformation();
    ExpectPositionReset(turning);
    EXPECT_EQ(turning.TargetSim(), 5u) << "an orientation target keeps its sim";
    EXPECT_TRUE(turning.IsFlagSet(tData::F_OrientationComponent));
    EXPECT_EQ(turning.TargetOrientation(), KcGenericUnitQuaternion<float>(0, 1, 0, 0));
}

// The mirror of the position reset: the sim stays while a position target still needs it, and goes
// when neither a position nor a combined target is left.
TEST(AITargetDataTest, AnOrientationResetKeepsTheSimOfAPositionTarget)
{
    tData moving = Everything();
    moving.SetPositionTarget();
    moving.ResetOrientationInformation();
    EXPECT_EQ(moving.TargetSim(), 5u);
    EXPECT_FALSE(moving.IsFlagSet(tData::F_OrientationComponent));
    EXPECT_EQ(moving.ShipOrientation(), KcGenericUnitQuaternion<float>(1, 0, 0, 0));

    tData turning = Everything();
    // Or-ing two enumerators gives an integer, hence the cast back to the flag type.
    turning.ClearFlag(static_cast<tData::eFlags>(tData::F_PositionComponent | tData::F_CombinedTarget));
    turning.ResetOrientationInformation();
    EXPECT_EQ(turning.TargetSim(), 0u);
    EXPECT_FALSE(turning.IsFlagSet(tData::F_Sim));
}

// Comparing the whole flag word shows that each setter also takes away what it displaces and adds
// nothing else.
TEST(AITargetDataTest, TheTargetKindsExcludeEachOther)
{
    tData data;
    data.SetCombinedTarget();
    data.SetPositionTarget();
    EXPECT_EQ(data.Flags(), unsigned(tData::F_PositionComponent));
    data.SetVelocityTarget();
    EXPECT_EQ(data.Flags(), unsigned(tData::F_VelocityComponent));
    // Velocity does not behave like the other kinds: SetVelocityTarget displaced the position
    // flag, but the combined and orientation setters leave the velocity flag standing, so it
    // appears in both results below.
    data.SetCombinedTarget();
    data.SetOrientationTarget();
    EXPECT_EQ(data.Flags(), unsigned(tData::F_VelocityComponent | tData::F_OrientationComponent));
    data.SetCombinedTarget();
    EXPECT_EQ(data.Flags(), unsigned(tData::F_VelocityComponent | tData::F_CombinedTarget));
    data.SetLocalTargetVector(tVector(1, 0, 0));
    // Clears the vector along with the flags for world and local axes, so no stale offset can be
    // switched on again later.
    data.ClearTargetVector();
    EXPECT_EQ(data.TargetVector(), tVector(0, 0, 0));
    EXPECT_FALSE(data.IsFlagSet(static_cast<tData::eFlags>(tData::F_TargetVector | tData::F_LocalTargetVector)));
}

// ---- The controller ----

// A ship flown by an AI pilot and a target ahead of it, in a world of their
// own that is active unless a test says otherwise.
class AITargetTest : public ::testing::Test
{
protected:
    // The world must be active before a test thinks: in an inactive one a ship near its target is
    // put on it instead of being steered. The target lies on +z, which is straight ahead for an
    // unturned ship.
    void SetUp() override
    {
        m_world.SetAsActiveWorld();
        m_ship = MakeShip(tPosition(0, 0, 0));
        m_target = Place(tPosition(0, 0, 1000));
    }

    qiSim* Place(const tPosition& position)
    {
        qiSim* sim = new qiSim();
        m_world.PlaceSim(sim, position);
        return sim;
    }

    qcShip* MakeShip(const tPosition& position)
    {
        qcShip* ship = new qcShip();
        m_world.PlaceSim(ship, position);
        ship->AttachPilot(new qcAIPilot());
        return ship;
    }

    // The cast is unchecked and holds only for ships from MakeShip, which attaches a qcAIPilot;
    // with another kind of pilot it would be undefined behaviour.
    static qcAITarget& Steering(qcShip* ship) { return static_cast<qcAIPilot*>(ship->Pilot())->Target(); }
    qcAITarget& Steering() { return Steering(m_ship); }

    // The plain order of these tests: fly to m_target. It names the target by ID, not by pointer,
    // and the default radius of 0 leaves the radius flag down.
    tData Approach(float radius = 0) const
    {
        tData data;
        data.SetPositionTarget();
        data.SetTargetSim(m_target->ID());
        data.SetRadius(radius);
        return data;
    }

    KcWorld m_world;
    qcShip* m_ship = nullptr;
    qiSim* m_target = nullptr;
};

TEST_F(AITargetTest, InstallingClampsTheCompletionConditions)
{
    // The radius is held between 0.01 and 3000, so -3 becomes 0.01. The velocity has the same
    // floor for 0 and 0.001, but -1 passes unchanged and must not be raised.
    const struct
    {
        float m_radius, m_velocity;
        float m_stored_radius, m_stored_velocity;
    } cases[] = {{5000, -1, 3000, -1}, {0, 0, 0.01f, 0.01f}, {40, 0.5f, 40, 0.5f}, {-3, 0.001f, 0.01f, 0.01f}};
    for (const auto& c : cases) {
        tData data = Approach();
        data.SetCompletionRadius(c.m_radius);
        data.SetCompletionVelocity(c.m_velocity);
        Steering().SetData(data);
        EXPECT_FLOAT_EQ(Steering().Data().CompletionRadius(), c.m_stored_radius) << c.m_radius;
        EXPECT_FLOAT_EQ(Steering().Data().CompletionVelocity(), c.m_stored_velocity) << c.m_velocity;
    }
}

TEST_F(AITargetTest, ThePollTimerStartsWithinThePollTimeAndPollingIsNeverFasterThanHalfASecond)
{
    tData data = Approach();
    data.SetFlag(tData::FX_PollingTimer);
    data.SetPollTime(4);
    std::vector<float> timers;
    // A fixed seed repeats the same draws on each run, so the comparison of the first and last
    // timer cannot fail by chance.
    KSRand(17);
    for (int i = 0; i < 50; ++i) {
        Steering().SetData(data);
        timers.push_back(Steering().PollTimer());
        EXPECT_GE(timers.back(), 0);
        EXPECT_LE(timers.back(), 4);
        EXPECT_EQ(Steering().Data().PollTime(), 4);
    }
    EXPECT_NE(timers.front(), timers.back()) << "drawn, not fixed";

    // The timer is drawn from the 0.1 asked for, while the stored poll time is raised to 0.5;
    // drawn from the raised value it could exceed 0.1.
    data.SetPollTime(0.1f);
    Steering().SetData(data);
    EXPECT_EQ(Steering().Data().PollTime(), 0.5f);
    EXPECT_LE(Steering().PollTimer(), 0.1f);

    // Without the flag a poll time of 4 starts no timer.
    data.ClearFlag(tData::FX_PollingTimer);
    data.SetPollTime(4);
    Steering().SetData(data);
    EXPECT_EQ(Steering().PollTimer(), 0);
}

TEST_F(AITargetTest, ResetClearsExactlyThePerTickFlags)
{
    qcAITarget steering;
    for (unsigned bit = 1; bit; bit <<= 1)
        steering.SetFlag(static_cast<qcAITarget::eFlags>(bit));
    steering.Reset();
    // With all bits raised beforehand, equality checks both sides: the bits in the mask are gone
    // and the others survived. A new flag that must not outlast a tick has to join this mask.
    EXPECT_EQ(steering.Flags(), ~0x1C06000Fu);
}

// A velocity target has no place to arrive at, so its position part is complete from the first
// step. Think still returns false, since true would ask for rest while there is a velocity to
// hold.
TEST_F(AITargetTest, AVelocityTargetCountsAsReachedAtOnce)
{
    tData data;
    data.SetVelocityTarget();
    data.SetFlag(tData::F_TargetVelocity);
    data.SetTargetSim(m_target->ID());
    Steering().SetData(data);
    EXPECT_FALSE(Steering().Think(0.1f));
    EXPECT_TRUE(Steering().IsFlagSet(qcAITarget::F_PositionComplete));
    EXPECT_TRUE(Steering().IsPositionComplete());
    EXPECT_FLOAT_EQ(Steering().ScalarDistance(), 1000) << "measured all the same";
}

TEST_F(AITargetTest, TheRadiusShortensTheWayAndInsideItCompletesOnlyWhenAsked)
{
    // The distance is the way to the rim of the radius: 1000 - 300 = 700. From 100, inside a
    // radius of 300, the ship is sent back out over 200 with its direction reversed; with the flag
    // the distance is 100 - 300 = -200, which counts as arrived. In the last row the 0.5 left is
    // under the completion radius of 1.
    const struct
    {
        double m_target_z;
        float m_radius;
        bool m_within;
        float m_distance;
        bool m_complete;
        float m_direction;
    } cases[] = {{1000, 300, false, 700, false, 1},
                 {1000, 300, true, 700, false, 1},
                 {100, 300, false, 200, false, -1},
                 {100, 300, true, -200, true, 1},
                 {1000, 999.5f, false, 0.5f, true, 1}};
    for (const auto& c : cases) {
        m_target->SetPosition(tPosition(0, 0, c.m_target_z));
        tData data = Approach(c.m_radius);
        data.SetCompletionRadius(1);
        if (c.m_within)
            data.SetFlag(tData::F_CompleteWithinRadius);
        Steering().SetData(data);
        Steering().Think(0.1f);
        EXPECT_NEAR(Steering().ScalarDistance(), c.m_distance, 0.01f) << c.m_target_z << " " << c.m_within;
        EXPECT_EQ(Steering().IsComplete(false), c.m_complete) << c.m_target_z << " " << c.m_within;
        EXPECT_NEAR(Steering().Direction().z, c.m_direction, 1e-5f) << "inside, backing out";
    }
}

// The target lies at world (200, 0, 0) and the offset lifts the aim to (200, 50, 0). In the axes
// of the turned ship that is (0, 50, 200), since a turn about y leaves y alone. The ship's own
// offset, 20 ahead in its local axes, is subtracted and leaves (0, 50, 180).
TEST_F(AITargetTest, TheVectorIsInShipAxesAndTakesBothOffsets)
{
    // A quarter turn to the left about y: world +x lies ahead.
    const float half = std::sqrt(0.5f);
    m_ship->SetOrientation(KiSim::tQuaternion(half, 0, half, 0));
    m_target->SetPosition(tPosition(200, 0, 0));
    tData data = Approach();
    data.SetFlag(tData::F_TargetVector);
    data.SetTargetVector(tVector(0, 50, 0));
    data.SetFlag(static_cast<tData::eFlags>(tData::F_ShipVector | tData::F_LocalShipVector));
    data.SetShipVector(tVector(0, 0, 20));
    Steering().SetData(data);
    Steering().Think(0.1f);
    const tVector vector = Steering().VectorToTarget();
    EXPECT_NEAR(vector.x, 0, 1e-3f);
    EXPECT_NEAR(vector.y, 50, 1e-3f);
    EXPECT_NEAR(vector.z, 180, 1e-3f);
}

TEST_F(AITargetTest, UnderLDSTheWayStopsShortByTheApproachDistance)
{
    qcLDSDrive* drive = new qcLDSDrive();
    m_ship->AddSubsim(drive);
    m_ship->SetupSystems();
    drive->SetState(qcLDSDrive::S_Running);
    m_target->SetPosition(tPosition(0, 0, 30000));
    tData approach = Approach();
    approach.SetFlag(tData::FX_IgnoreLDSDotCheck);
    Steering().SetData(approach);
    // The LDS flag belongs to the controller and not to the description, so it is raised after
    // SetData for each leg.
    Steering().SetFlag(qcAITarget::F_LDS);
    Steering().Think(0.1f);
    // The leg ends 20000 before the target, so of 30000 there are 10000 left to fly.
    EXPECT_NEAR(Steering().ScalarDistance(), 30000 - (25000 - 5 * 1000), 0.5f);
    EXPECT_FALSE(Steering().IsFlagSet(qcAITarget::F_PositionComplete));
    EXPECT_TRUE(Steering().IsFlagSet(qcAITarget::F_LDS));

    // Short of the stop the leg has arrived: conventional flight measures
    // the whole way again.
    m_target->SetPosition(tPosition(0, 0, 15000));
    // 15000 is already nearer than the 20000 stop, so this step drops the flag itself and measures
    // without the stop.
    Steering().Think(0.1f);
    EXPECT_FALSE(Steering().IsFlagSet(qcAITarget::F_LDS));
    EXPECT_NEAR(Steering().ScalarDistance(), 15000, 0.5f);

    // A target running ahead keeps the fleeing leg's speed up.
    m_target->SetVelocity(tVector(0, 0, 10000));
    tData flee = approach;
    flee.SetFlag(tData::FX_Fleeing);
    Steering().SetData(flee);
    Steering().SetFlag(qcAITarget::F_LDS);
    Steering().Think(0.1f);
    // Checked with an assert because the distance below means something else once the flag has
    // dropped.
    ASSERT_TRUE(Steering().IsFlagSet(qcAITarget::F_LDS));
    // The target is 5000 inside the stop, yet the distance reads as a positive 5000, so the leg
    // stays open where the plain approach above ended it.
    EXPECT_NEAR(Steering().ScalarDistance(), 5000, 0.5f);
    EXPECT_FALSE(Steering().IsFlagSet(qcAITarget::F_PositionComplete)) << "a flight never arrives by overshooting";
}

TEST_F(AITargetTest, OutsideTheActiveWorldANearSimIsPutOnItsTarget)
{
    KcWorld other;
    // Makes the fixture's world inactive while the ship and its target stay in it.
    other.SetAsActiveWorld();
    // The two rows bracket the limit, which lies between 99 and 101. Within it the ship takes over
    // the target's position and the distance becomes 0; beyond it the ship stays where it was.
    const struct
    {
        double m_target_z;
        bool m_snapped;
    } cases[] = {{99, true}, {101, false}};
    for (const auto& c : cases) {
        // The row before may have moved the ship, so it goes back to the origin.
        m_ship->SetPosition(tPosition(0, 0, 0));
        m_target->SetPosition(tPosition(0, 0, c.m_target_z));
        Steering().SetData(Approach());
        Steering().Think(0.1f);
        EXPECT_EQ(m_ship->Position().z, c.m_snapped ? c.m_target_z : 0) << c.m_target_z;
        EXPECT_EQ(Steering().ScalarDistance(), c.m_snapped ? 0 : static_cast<float>(c.m_target_z));
    }
    // The local world is destroyed at the end of this test and must not still be the active one by
    // then.
    m_world.SetAsActiveWorld();
}

TEST_F(AITargetTest, ADeadOrHiddenTargetCompletesEverythingAndAsksForRest)
{
    for (bool hidden : {false, true}) {
        // Undoes the round before, so that being hidden is tested on a living target.
        m_target->SetKilled(false);
        m_target->ClearSimFlag(KiSim::sim_hidden);
        Steering().SetData(Approach());
        // The step before the change shows an open order, so the completion below comes from the
        // target's state and not from the installation.
        EXPECT_FALSE(Steering().Think(0.1f));
        EXPECT_FALSE(Steering().IsComplete(false));
        if (hidden)
            m_target->SetSimFlag(KiSim::sim_hidden);
        else
            m_target->SetKilled(true);
        EXPECT_TRUE(Steering().Think(0.1f)) << hidden;
        EXPECT_TRUE(Steering().IsFlagSet(qcAITarget::F_PositionComplete));
        EXPECT_TRUE(Steering().IsFlagSet(qcAITarget::F_OrientationComplete));
        EXPECT_TRUE(Steering().IsComplete(false));
    }
}

// The target is looked up once for a step: a sim deleted or a target
// changed between steps is never answered from an earlier step.
TEST_F(AITargetTest, TheTargetIsLookedUpAfreshEachStep)
{
    Steering().SetData(Approach());
    EXPECT_FALSE(Steering().Think(0.1f));
    EXPECT_EQ(Steering().TargetSim(), m_target);

    qiSim* other = Place(tPosition(0, 1000, 0));
    tData data = Approach();
    data.SetTargetSim(other->ID());
    Steering().SetData(data);
    // The new sim is answered before the next step, so installing alone already replaces the
    // earlier lookup.
    EXPECT_EQ(Steering().TargetSim(), other);
    EXPECT_FALSE(Steering().Think(0.1f));
    EXPECT_GT(Steering().VectorToTarget().y, 900.0f) << "steered at the new target";

    // The sim leaves the world before it is deleted, so the world keeps no pointer to freed
    // memory. The controller still holds the ID, which from then on finds nothing.
    m_world.RemoveSim(other);
    delete other;
    EXPECT_EQ(Steering().TargetSim(), nullptr);
    EXPECT_TRUE(Steering().Think(0.1f)) << "the deleted target leaves nothing to steer at";
    EXPECT_TRUE(Steering().IsComplete(false));
}

TEST_F(AITargetTest, GenericTargetsPollOnlyWithTheTimer)
{
    tData data = Approach();
    data.SetFlag(tData::FX_GenericTarget);
    Steering().SetData(data);
    m_target->SetKilled(true);
    // A dead sim is no valid target, and without the polling timer no replacement is sought, so
    // the order stays generic.
    EXPECT_FALSE(Steering().ValidateTargetSim(false));
    EXPECT_TRUE(Steering().Data().IsFlagSet(tData::FX_GenericTarget)) << "never polled";

    data.SetFlag(tData::FX_PollingTimer);
    data.SetPollTime(2);
    Steering().SetData(data);
    // With the timer the order is polled; this ship carries no sensor to supply a sim, so
    // validation fails again and the generic flag is taken off.
    EXPECT_FALSE(Steering().ValidateTargetSim(false));
    EXPECT_FALSE(Steering().Data().IsFlagSet(tData::FX_GenericTarget)) << "polled: no sensor to ask";
}

// Five group-mates target the members 1, 1, 2, 3, 3 of a group of three.
TEST_F(AITargetTest, AnEqualisedChoiceTakesTheLeastTargetedMember)
{
    // Declared in the test, the groups are destroyed before the fixture's world and the sims in
    // it.
    std::unique_ptr<KcGroup> target_group(new KcGroup());
    std::unique_ptr<KcGroup> ship_group(new KcGroup());
    KcGroup* targets = target_group.get();
    KcGroup* ships = ship_group.get();
    std::vector<qiSim*> members;
    for (int i = 0; i < 3; ++i) {
        members.push_back(Place(tPosition(100 * i, 0, 2000)));
        targets->AddSim(members.back());
    }
    ships->AddSim(m_ship);
    // Indices into members: they are targeted 2, 1 and 2 times, which leaves members[1] with the
    // fewest.
    for (int member : {0, 0, 1, 2, 2}) {
        qcShip* mate = MakeShip(tPosition(0, 50 * member, 0));
        ships->AddSim(mate);
        tData order = Approach();
        order.SetTargetSim(members[member]->ID());
        Steering(mate).SetData(order);
    }
    tData data;
    data.SetCombinedTarget();
    data.SetTargetGroup(targets->ID());
    data.SetShipGroup(ships->ID());
    // F_Sim without a sim ID, together with a target group, asks the controller to choose a member
    // itself.
    data.SetFlag(static_cast<tData::eFlags>(tData::F_Sim | tData::F_EqualiseTargetFromGroup));
    Steering().SetData(data);
    EXPECT_TRUE(Steering().ValidateTargetSim(false));
    ASSERT_NE(Steering().TargetSim(), nullptr);
    EXPECT_EQ(Steering().TargetSim()->ID(), members[1]->ID());

    // Adds two orders on members[1] and one on members[2], which makes the counts 2, 3 and 3. The
    // tie between the last two does not matter.
    for (int member : {1, 1, 2}) {
        qcShip* mate = MakeShip(tPosition(0, -50 * member, 0));
        ships->AddSim(mate);
        tData order = Approach();
        order.SetTargetSim(members[member]->ID());
        Steering(mate).SetData(order);
    }
    // Installing the description again discards the sim chosen before, so the choice is made anew.
    Steering().SetData(data);
    EXPECT_TRUE(Steering().ValidateTargetSim(false));
    EXPECT_EQ(Steering().TargetSim()->ID(), members[0]->ID()) << "2, 3, 3: the first of the fewest";
    EXPECT_EQ(m_ship->Group(), ships) << "taken back into its group";
}

// The own ship leads the group it targets: the leader after it is chosen and
// it keeps the lead.
TEST_F(AITargetTest, ALeaderTargetingItsOwnGroupKeepsItsPlace)
{
    std::unique_ptr<KcGroup> group(new KcGroup());
    // Joins first and so becomes Sim(0), the leader. A plain choice of the leader would make the
    // ship its own target.
    group->AddSim(m_ship);
    std::vector<qiSim*> members;
    for (int i = 0; i < 3; ++i) {
        members.push_back(Place(tPosition(100 * i, 0, 2000)));
        group->AddSim(members.back());
    }
    tData data;
    data.SetCombinedTarget();
    data.SetTargetGroup(group->ID());
    data.SetFlag(tData::F_Sim);
    data.SetFlag(tData::FX_TargetLeaderOfGroup);
    Steering().SetData(data);
    EXPECT_TRUE(Steering().ValidateTargetSim(false));
    ASSERT_NE(Steering().TargetSim(), nullptr);
    EXPECT_NE(Steering().TargetSim(), m_ship);
    // The count is asserted before the members are read by index, and it shows that the ship is in
    // the group exactly once after the choice.
    ASSERT_EQ(group->SimCount(), 4u);
    EXPECT_EQ(group->Sim(0), m_ship);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(group->Sim(static_cast<unsigned>(i + 1)), members[static_cast<size_t>(i)]) << i;
}

// -1 and -2 stand for the target's inner and outer marker radius, measured
// once a target sim is known; a group's member is measured when picked.
TEST_F(AITargetTest, MarkerRadiiAreMeasuredOnTheTarget)
{
    // Set before inner is computed, which must use the same target radius that SetData will
    // measure.
    m_target->SetRadius(1000);
    const float inner = 1.75f * qcAITarget::AvoidanceFunction(1000, m_ship->BoundsRadius());
    const struct
    {
        float m_marker;
        float m_radius;
    } cases[] = {{-1, inner}, {-2, 1.5f * inner}, {300, 300}};
    for (const auto& c : cases) {
        tData data = Approach(c.m_marker);
        // A marker replaces this 40 with 0.5 when it is measured, while a plain radius of 300
        // leaves it alone.
        data.SetCompletionRadius(40);
        Steering().SetData(data);
        EXPECT_FLOAT_EQ(Steering().Data().Radius(), c.m_radius) << c.m_marker;
        EXPECT_FLOAT_EQ(Steering().Data().CompletionRadius(), c.m_marker < 0 ? 0.5f : 40) << c.m_marker;
        EXPECT_EQ(Steering().IsFlagSet(qcAITarget::F_InnerMarkerRadius), c.m_marker == -1);
        EXPECT_EQ(Steering().IsFlagSet(qcAITarget::F_OuterMarkerRadius), c.m_marker == -2);
    }

    std::unique_ptr<KcGroup> group(new KcGroup());
    // With a single member the random pick is certain, so the radius to expect is known.
    group->AddSim(m_target);
    tData data;
    data.SetCombinedTarget();
    data.SetTargetGroup(group->ID());
    data.SetFlag(static_cast<tData::eFlags>(tData::F_Sim | tData::F_RandomTargetFromGroup));
    data.SetRadius(-1);
    Steering().SetData(data);
    // SetData has no sim to measure yet and keeps the marker; ValidateTargetSim picks the member
    // and then turns -1 into a length.
    EXPECT_EQ(Steering().Data().Radius(), -1) << "no member picked yet";
    EXPECT_TRUE(Steering().ValidateTargetSim(false));
    EXPECT_FLOAT_EQ(Steering().Data().Radius(), inner);
}

// The tunables are static and shared by all controllers, so the test saves them, overwrites them
// through the configuration and restores them at the end.
TEST(AITargetPropertiesTest, TheTunablesAreSetFromTheirSection)
{
    KcClass* c = qcAITarget::StaticClass();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->PropertyCount(), 28u);
    std::vector<KcValue> defaults;
    for (unsigned i = 0; i < 28; ++i) {
        ASSERT_TRUE(c->IsPropertyStatic(i));
        defaults.push_back(c->Property(c->PropertyName(i)));
        // Each property gets its own number, 100 plus its index, so two that were swapped would
        // show: index 0 must arrive as 100, index 20 as 120 and index 27 as 127.
        KcConfig::Instance().SetValue("qcAITarget", c->PropertyName(i), 100.0f + static_cast<float>(i));
    }
    c->LoadConfiguration();
    for (unsigned i = 0; i < 28; ++i)
        EXPECT_EQ(static_cast<float>(c->Property(c->PropertyName(i))), 100.0f + static_cast<float>(i)) << i;
    EXPECT_EQ(qcAITarget::m_lds_approach_distance, 100);
    EXPECT_EQ(qcAITarget::m_waypoint_approach_distance, 127);
    EXPECT_EQ(qcAITarget::LDSDistance(), 100);
    EXPECT_EQ(qcAITarget::WaypointApproachDistance(), 127);
    EXPECT_EQ(qcAITarget::AvoidanceRangeSquared(), 120);
    // Must run after the checks above and before the test ends, or the LDS test, which counts on
    // 25000, would depend on the order of the tests.
    for (unsigned i = 0; i < 28; ++i)
        c->SetProperty(c->PropertyName(i), defaults[i]);
    // Without this a later LoadConfiguration would read the test's numbers again.
    KcConfig::Instance().RemoveSection("qcAITarget");
    // Confirms that the restoring worked, with two known defaults.
    EXPECT_EQ(qcAITarget::m_lds_approach_distance, 25000);
    EXPECT_FLOAT_EQ(qcAITarget::m_planet_radius_avoidance_distance_ratio, 1.9f);
}
}  // namespace
