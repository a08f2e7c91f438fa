/*
 * Checks how an AI ship's steering uses its LDS drive, first flying alone and then carried by a
 * leader. The tests call Think on the steering directly instead of ticking the world, so each step
 * is deliberate and a gap between ships changes only by a set position or by the steering itself.
 * A fresh target needs two Thinks, one to measure the way and one to engage, unless a test sets
 * the LDS flag by hand. The trolley tests reuse the same helpers, with a leader whose drive state
 * decides whether the follower boards, stays or is let off.
 */
#include "AITesting.h"

#include <cmath>

#include "game/systems/LDSDrive.h"

namespace
{
typedef qcAITarget::cData tData;
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

// Seconds for one Think. Fifty of them make 5 s, the time a leg plans to take: 10000 to go asks
// for 2000, which is a yoke of 0.1 of drive_maximum.
constexpr float tick = 0.1f;
constexpr float drive_maximum = 20000;

class LDSTravelTest : public AIWorldTest
{
protected:
    // A ship at the origin heading along +z with a working drive.
    qcShip* LDSShip(const tPosition& position, qcFaction* faction)
    {
        qcShip* ship = Place(position, faction);
        qcLDSDrive* drive = new qcLDSDrive();
        drive->SetProperty("max_speed", KcValue(drive_maximum));
        ship->AddSubsim(drive);
        return ship;
    }
    static tData Towards(const qiSim& target)
    {
        tData data;
        data.SetPositionTarget();
        data.SetTargetSim(target.ID());
        return data;
    }
    // Already on an LDS leg towards a waypoint, whatever the facing.
    qcAIPilot* OnLeg(qcLDSDrive::eState drive, const tPosition& waypoint)
    {
        // Sits at the origin, so the waypoint's coordinates are also the offset the steering
        // measures.
        qcShip* ship = LDSShip(tPosition(0, 0, 0), m_navy);
        ship->LDSDrive()->SetState(drive);
        qcAIPilot* pilot = Fly(ship);
        tData data = Towards(*Place(waypoint, m_navy));
        // Keeps a tilted waypoint from ending the leg over its facing, so distance, drive state
        // and speed alone decide.
        data.SetFlag(tData::FX_IgnoreLDSDotCheck);
        pilot->Target().SetData(data);
        // Puts the pilot on the leg at once, so a single Think already flies it.
        pilot->Target().SetFlag(qcAITarget::F_LDS);
        return pilot;
    }
    static qcAITarget& Steering(qcShip& ship) { return ship.GameAIPilot()->Target(); }
    // Reads the drive without a check, so it is for ships built by LDSShip.
    static bool IsMarked(const qcShip& ship) { return (ship.LDSDrive()->DriveFlags() & qcLDSDrive::DF_Carried) != 0; }
};

TEST_F(LDSTravelTest, AFacedTargetBeyondTheApproachDistanceEngagesLDS)
{
    const struct
    {
        tPosition m_target;
        // The second target is faced but lies right at the 20000 limit; the third is far enough
        // but almost abeam, with a cosine of about 0.03.
        bool m_engages;
    } cases[] = {{{0, 0, 30000}, true}, {{0, 0, 20000}, false}, {{30000, 0, 1000}, false}};
    for (const auto& c : cases) {
        // A fresh world for each case keeps the ships of the last one out of it; it must be made
        // active before ships are placed.
        m_world = std::make_unique<KcWorld>();
        m_world->SetAsActiveWorld();
        qcShip* ship = LDSShip(tPosition(0, 0, 0), m_navy);
        qcAIPilot* pilot = Fly(ship);
        const qiSim* waypoint = Place(c.m_target, m_navy);
        pilot->Target().SetData(Towards(*waypoint));
        pilot->Target().Think(tick);
        EXPECT_FALSE(pilot->LDSEngaged()) << "the way is measured first";
        pilot->Target().Think(tick);
        EXPECT_EQ(pilot->LDSEngaged(), c.m_engages) << c.m_target.x << " " << c.m_target.z;
        if (c.m_engages) {
            // The drive has not been set running here, so the whole 30000 counts: 30000 / 5 s =
            // 6000, a yoke of 0.3.
            EXPECT_NEAR(pilot->Target().LateralYoke().z, 30000 / (tick * 50) / drive_maximum, 1e-4f);
        }
    }
}

// The drive runs, so the way stops 20000 short of the target.
TEST_F(LDSTravelTest, TheLegAsksForTheForwardWayOverFiftyTicksWithinTheDrivesSpeeds)
{
    const float tilted = 0.95f;
    const struct
    {
        float m_distance;
        float m_cosine;
        float m_seconds;
        float m_speed;
    } cases[] = {
        {30000, 1, tick, 10000 / (tick * 50)},
        {30000, 1, 0.001f, drive_maximum},
        {40000, tilted, tick, 20000 * tilted / (tick * 50) * tilted * tilted},
        {25500, tilted, tick, 1000},
    };
    for (const auto& c : cases) {
        m_world = std::make_unique<KcWorld>();
        m_world->SetAsActiveWorld();
        const float side = std::sqrt(1 - c.m_cosine * c.m_cosine);
        qcAIPilot* pilot = OnLeg(qcLDSDrive::S_Running, tPosition(side * c.m_distance, 0, c.m_cosine * c.m_distance));
        pilot->Target().Think(c.m_seconds);
        ASSERT_TRUE(pilot->LDSEngaged()) << c.m_distance;
        EXPECT_TRUE(pilot->Target().IsFlagSet(qcAITarget::F_LateralControl));
        EXPECT_NEAR(pilot->Target().LateralYoke().z, c.m_speed / drive_maximum, 2e-4f) << c.m_distance;
        // The target may lie to the side, but a leg thrusts only along the nose.
        EXPECT_EQ(pilot->Target().LateralYoke().x, 0);
    }
}

TEST_F(LDSTravelTest, ARequestBelowTheLeastSpeedDropsOutInTheSameTick)
{
    // Only 2000 is left before the stopping distance, which asks for 400; that is too far below
    // 1000 to be raised.
    qcAIPilot* pilot = OnLeg(qcLDSDrive::S_Running, tPosition(0, 0, 22000));
    pilot->Target().Think(tick);
    EXPECT_FALSE(pilot->LDSEngaged());
    EXPECT_TRUE(pilot->Target().IsFlagSet(qcAITarget::F_LateralControl)) << "flown conventionally instead";
    // Back in conventional flight the distance is the full 22000 again, without the 20000 taken
    // off.
    EXPECT_NEAR(pilot->Target().ScalarDistance(), 22000, 0.5f);
}

TEST_F(LDSTravelTest, AScrambledDriveEndsTheLeg)
{
    // At 60000 the distance alone would allow a leg, so the drive's state is what ends it.
    qcAIPilot* pilot = OnLeg(qcLDSDrive::S_Unusable, tPosition(0, 0, 60000));
    pilot->Target().Think(tick);
    EXPECT_FALSE(pilot->LDSEngaged());
    pilot->Target().Think(tick);
    EXPECT_FALSE(pilot->LDSEngaged()) << "not engaged again while unusable";
}

// The leader ahead along +z, running its drive.
class TrolleyTest : public LDSTravelTest
{
protected:
    // Builds the pair but boards nobody: the follower has no target until Follow. Without a
    // faction given, the leader is a friend.
    void Board(float distance, qcFaction* leader_faction = nullptr)
    {
        m_leader = LDSShip(tPosition(0, 0, distance), leader_faction ? leader_faction : m_navy);
        m_leader->SetVelocity(tVector(0, 0, 5000));
        m_leader->LDSDrive()->SetState(qcLDSDrive::S_Running);
        m_follower = LDSShip(tPosition(0, 0, 0), m_navy);
        m_pilot = Fly(m_follower);
    }
    void Follow(const tData& data)
    {
        Steering(*m_follower).SetData(data);
        // The first Think measures the way and the second boards; neither closes the gap.
        Steering(*m_follower).Think(tick);
        Steering(*m_follower).Think(tick);
    }
    float Gap() const { return static_cast<float>(m_leader->Position().z - m_follower->Position().z); }

    qcShip* m_leader = nullptr;
    qcShip* m_follower = nullptr;
    qcAIPilot* m_pilot = nullptr;
};

TEST_F(TrolleyTest, AFollowerIsCarriedByItsLeaderAndDetachedWhenTheLeaderDropsOut)
{
    const struct
    {
        float m_distance;
        // Once let off, the follower is on its own: about 2790 away is too near for a leg, about
        // 37200 is still beyond the 20000 limit.
        bool m_stays_in_lds;
    } cases[] = {{3000, false}, {40000, true}};
    for (const auto& c : cases) {
        m_world = std::make_unique<KcWorld>();
        m_world->SetAsActiveWorld();
        Board(c.m_distance);
        // Read before boarding, to compare with the mass once the rider is attached.
        const float leader_mass = m_leader->Mass();
        Follow(Towards(*m_leader));
        ASSERT_EQ(m_follower->Parent(), m_leader) << c.m_distance;
        EXPECT_TRUE(m_pilot->LDSEngaged());
        EXPECT_TRUE(Steering(*m_follower).IsOnTrolley());
        EXPECT_TRUE(IsMarked(*m_follower));
        EXPECT_TRUE(m_follower->IsWeaklyParented());
        EXPECT_EQ(m_leader->Mass(), leader_mass) << "a rider adds nothing";

        m_leader->SetPosition(tPosition(0, 0, c.m_distance + 1000));
        EXPECT_NEAR(Gap(), c.m_distance, 1) << "carried along";
        Steering(*m_follower).Think(tick);
        // A rider closes 0.7 of the gap per second, so one tick takes 7 percent: 3000 becomes
        // 2790.
        EXPECT_NEAR(Gap(), c.m_distance * (1 - 0.7f * tick), 1) << "friends close in";

        m_leader->LDSDrive()->SetState(qcLDSDrive::S_Off);
        Steering(*m_follower).Think(tick);
        EXPECT_EQ(m_follower->Parent(), nullptr);
        EXPECT_FALSE(Steering(*m_follower).IsFlagSet(qcAITarget::F_LDSTrolley));
        EXPECT_FALSE(IsMarked(*m_follower));
        EXPECT_EQ(m_pilot->LDSEngaged(), c.m_stays_in_lds) << c.m_distance;
    }
}

TEST_F(TrolleyTest, AFollowerFleeingItsPursuingLeaderIsNotPulledIn)
{
    for (const bool fleeing : {false, true}) {
        m_world = std::make_unique<KcWorld>();
        m_world->SetAsActiveWorld();
        Board(3000);
        // The leader pursues in both rounds, so the follower's order is the only difference
        // between them.
        Fly(m_leader)->Target().SetData(Towards(*m_follower));
        const qcAIOrder::eAgent agent = fleeing ? qcAIOrder::A_Flee : qcAIOrder::A_Approach;
        m_pilot->AddOrder(qcAIOrder("Order", Towards(*m_leader), agent, 0));
        Follow(Towards(*m_leader));
        ASSERT_EQ(m_follower->Parent(), m_leader);
        Steering(*m_follower).Think(tick);
        EXPECT_NEAR(Gap(), fleeing ? 3000 : 3000 * (1 - 0.7f * tick), 1) << fleeing;
    }
}

TEST_F(TrolleyTest, AStrangerRacingAheadIsNotClosedInOn)
{
    // The leader still carries a follower of another faction, and at 5000 it is drawing away from
    // a follower at rest; only the closing in is left out.
    Board(3000, m_raiders);
    Follow(Towards(*m_leader));
    ASSERT_EQ(m_follower->Parent(), m_leader);
    Steering(*m_follower).Think(tick);
    EXPECT_NEAR(Gap(), 3000, 1);
}

TEST_F(TrolleyTest, LeavingTheTrolleyClearsTheDrivesMarkEvenWhenNeverAttached)
{
    Board(3000);
    // Must come after Board, which sets the drive running.
    m_leader->LDSDrive()->SetState(qcLDSDrive::S_WarmingUp);
    Follow(Towards(*m_leader));
    ASSERT_TRUE(Steering(*m_follower).IsOnTrolley());
    EXPECT_EQ(m_follower->Parent(), nullptr) << "not boarded while the leader warms up";
    EXPECT_TRUE(IsMarked(*m_follower));
    // Has to be tried before AbortLDS, while the ship still counts as carried though it has no
    // parent.
    m_pilot->OnLDSDriveInhibition();
    EXPECT_TRUE(m_pilot->LDSEngaged()) << "a carried ship flies on through inhibition";

    Steering(*m_follower).AbortLDS();
    EXPECT_FALSE(m_pilot->LDSEngaged());
    EXPECT_FALSE(Steering(*m_follower).IsFlagSet(qcAITarget::F_LDSTrolley));
    EXPECT_FALSE(IsMarked(*m_follower));
}

TEST_F(TrolleyTest, AFollowerAskedNotToRideFliesItsOwnLeg)
{
    // Far enough for a leg of its own, so refusing the ride does not keep it out of LDS.
    Board(40000);
    tData data = Towards(*m_leader);
    data.SetFlag(tData::FX_DoNotUseLDSTrolley);
    Follow(data);
    EXPECT_TRUE(m_pilot->LDSEngaged());
    EXPECT_FALSE(Steering(*m_follower).IsFlagSet(qcAITarget::F_LDSTrolley));
    EXPECT_EQ(m_follower->Parent(), nullptr);
    EXPECT_FALSE(IsMarked(*m_follower));
}

TEST_F(TrolleyTest, DetachingTheRidersPilotLetsItOff)
{
    Board(3000);
    Follow(Towards(*m_leader));
    ASSERT_EQ(m_follower->Parent(), m_leader);
    // The steering goes with the pilot, so what follows looks only at the ship and its drive.
    m_follower->DetachPilot();
    EXPECT_EQ(m_follower->Parent(), nullptr);
    EXPECT_FALSE(IsMarked(*m_follower));
}

TEST_F(TrolleyTest, ReinstallingTheSameDescriptionLetsTheRiderOff)
{
    Board(3000);
    Follow(Towards(*m_leader));
    ASSERT_EQ(m_follower->Parent(), m_leader);
    // The target is unchanged, yet installing a description starts the steering afresh, so the
    // ride must be undone here too.
    Steering(*m_follower).SetData(Steering(*m_follower).Data());
    EXPECT_EQ(m_follower->Parent(), nullptr) << "not held fast without the trolley flag";
    EXPECT_FALSE(IsMarked(*m_follower));
}
}  // namespace
