// Jump routing in the sample cluster: sample drones with capsule drives fly
// from kestrel through its gate to lumen, queueing at the gate, and the
// refusals when there is no way.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/world/Subsim.h"
#include "game/ai/AIPilot.h"
#include "game/core/CoreTesting.h"
#include "game/core/Ship.h"
#include "game/player/Log.h"
#include "game/player/PlayerPilot.h"
#include "game/systems/Capacitor.h"
#include "support/SampleClusterTesting.h"

namespace
{
typedef qcAITarget::cData tData;
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

// A capsule drive the test may destroy.
class BreakableCapsuleDrive : public qcCapsuleDrive
{
public:
    using qcCapsuleDrive::Destroy;
};

class JumpRoutingTest : public ::testing::Test, protected SampleJump
{
protected:
    JumpRoutingTest()
    {
        m_p_space = &m_cluster.Space();
        // Jumps far from the player's ship wait for ever: it watches from
        // beside the gate.
        m_p_player = new qcShip;
        m_p_player->SetSimFlag(KiSim::sim_non_cullable);
        qcPlayerPilot::Instance()->SetShip(m_p_player);
        m_p_kestrel->PlaceSim(m_p_player, AtGate(tVector(3000, 0, -8000)));
        m_p_marker = m_cluster.PlaceMarkerPastLumenGate();
    }
    ~JumpRoutingTest() override { qcPlayerPilot::Instance()->SetShip(nullptr); }

    // In the gate's axes from the gate.
    tPosition AtGate(const tVector& offset) const { return SampleCluster::AtPoint(*m_p_gate, offset); }
    // The sample drone facing along the gate's axis, with the fighter's
    // capsule drive. The drive gives out its charge in half a second: with
    // the template's output of 0 it never empties and charges again.
    qcShip* Drone(const tVector& offset)
    {
        qcShip* drone = dynamic_cast<qcShip*>(KiSim::Create("ini:/sims/ships/drone"));
        EXPECT_NE(drone, nullptr);
        if (!drone)
            return nullptr;
        if (KcSubsim* drive = KcSubsim::Create("ini:/sims/systems/fighter_capsule_drive")) {
            drive->SetProperty("output_power", KcValue(100.0f));
            drone->AddSubsim(drive);
        }
        drone->SetupSystems();
        drone->SetOrientation(m_p_gate->Orientation());
        // Far from any viewpoint, and to be followed all the way.
        drone->SetSimFlag(KiSim::sim_non_cullable);
        m_p_kestrel->PlaceSim(drone, AtGate(offset));
        drone->AttachPilot(new qcAIPilot());
        return drone;
    }
    static tData Towards(const qiSim& target)
    {
        tData data;
        data.SetCombinedTarget();
        data.SetTargetSim(target.ID());
        data.SetCompletionRadius(100);
        return data;
    }
    static void Order(qcShip& ship, const qiSim& target)
    {
        ship.GameAIPilot()->AddOrder(qcAIOrder("Travel", Towards(target), qcAIOrder::A_Approach, 0));
    }
    static qcAITarget& Steering(qcShip& ship) { return ship.GameAIPilot()->Target(); }
    // Along the gate's axis, behind it negative.
    float GateDistance(const qiSim& sim) const
    {
        tVector offset;
        KPositionSubtract(sim.Position(), m_p_gate->Position(), offset);
        return m_p_gate->ToBodyFrame(offset).z;
    }
    static float Distance(const KiSim& a, const KiSim& b)
    {
        tVector offset;
        KPositionSubtract(a.Position(), b.Position(), offset);
        return offset.Length();
    }
    void Tick()
    {
        m_clock.Advance();
        m_cluster.Tick();
    }

    qcCapsuleSpace* m_p_space = nullptr;
    qcShip* m_p_player = nullptr;
    qiSim* m_p_marker = nullptr;
};

TEST_F(JumpRoutingTest, ATargetInTheSameSystemMakesNoStage)
{
    qcShip* ship = Drone(tVector(0, 0, -15000));
    qiSim* post = new qcGeography;
    m_p_kestrel->PlaceSim(post, AtGate(tVector(0, 300, -97000)));
    Order(*ship, *post);
    for (int tick = 0; tick < 20; ++tick) {
        Tick();
        EXPECT_FALSE(Steering(*ship).IsAuxiliaryTarget()) << tick;
    }
    EXPECT_FALSE(Steering(*ship).IsFlagSet(qcAITarget::F_RequestAbortion));
    EXPECT_EQ(Steering(*ship).TargetLP(), nullptr);
    float cost = 0;
    EXPECT_EQ(m_p_gate->FindJumper(ship, cost), -1);
}

// The first waits for its charge, the second behind it for its turn; when
// the first starts its run the second's drive is emptied, and it goes only
// once charged again. Both end at the target in lumen, out of the queue.
TEST_F(JumpRoutingTest, TwoShipsQueueBehindTheGateAndJumpInTurnAsTheirDrivesCharge)
{
    qcShip* first = Drone(tVector(0, 0, -15000));
    qcShip* second = Drone(tVector(200, 0, -15500));
    Order(*first, *m_p_marker);
    Order(*second, *m_p_marker);
    const float place = -4000 - 2.5f * qcAITarget::AvoidanceFunction(first->BoundsRadius(), second->BoundsRadius());
    bool second_waited = false;
    bool emptied = false;
    unsigned last_stage = 0;
    unsigned tick = 0;
    for (; tick < 3000 && (first->GameAIPilot()->CurrentOrder() || second->GameAIPilot()->CurrentOrder()); ++tick) {
        Tick();
        const unsigned stage = Steering(*second).CapsuleJumpStage();
        if (stage == 3 && first->World() == m_p_kestrel) {
            EXPECT_FLOAT_EQ(Steering(*second).ActiveData().TargetVector().z, place);
            second_waited = second_waited || std::fabs(GateDistance(*second) - place) < 10;
        }
        if (Steering(*first).CapsuleJumpStage() == 4 && !emptied) {
            EXPECT_TRUE(first->CapsuleDrive()->IsCharged());
            second->CapsuleDrive()->Discharge();
            emptied = true;
        }
        if (stage == 4 && last_stage == 3) {
            EXPECT_EQ(first->World(), m_p_lumen) << "in turn";
            EXPECT_TRUE(emptied);
            EXPECT_TRUE(second->CapsuleDrive()->IsCharged()) << "charged again";
        }
        last_stage = stage;
    }
    EXPECT_LT(tick, 3000u);
    EXPECT_TRUE(second_waited) << "4000 and its queue distance behind the gate";
    for (qcShip* ship : {first, second}) {
        EXPECT_EQ(ship->World(), m_p_lumen);
        EXPECT_FALSE(Steering(*ship).IsAuxiliaryTarget());
        EXPECT_LT(Distance(*ship, *m_p_marker), 200);
        float cost = 0;
        EXPECT_EQ(m_p_gate->FindJumper(ship, cost), -1);
    }
}

// A ship whose order is taken away leaves the queue; one that is deleted
// while queueing gives its place up to the ship behind it.
TEST_F(JumpRoutingTest, TheQueueIsLeftWhenTheOrderEndsOrTheShipGoes)
{
    qcShip* first = Drone(tVector(0, 0, -15000));
    qcShip* second = Drone(tVector(200, 0, -15500));
    qcShip* third = Drone(tVector(-200, 0, -15500));
    for (qcShip* ship : {first, second, third}) {
        ship->CapsuleDrive()->SetProperty("capacity", KcValue(100000.0f));
        Order(*ship, *m_p_marker);
    }
    for (unsigned tick = 0; tick < 2000 && Steering(*third).CapsuleJumpStage() != 3; ++tick)
        Tick();
    ASSERT_EQ(Steering(*third).CapsuleJumpStage(), 3u);
    float cost = 0;
    ASSERT_EQ(m_p_gate->FindJumper(third, cost), 2);

    second->GameAIPilot()->RemoveCurrentOrder();
    EXPECT_FALSE(Steering(*second).IsAuxiliaryTarget());
    EXPECT_EQ(m_p_gate->FindJumper(second, cost), -1);
    EXPECT_EQ(m_p_gate->FindJumper(third, cost), 1);

    m_p_kestrel->RemoveSim(first);
    delete first;
    EXPECT_EQ(m_p_gate->FindJumper(third, cost), 0) << "first in the queue now";
    EXPECT_EQ(cost, 0.0f);
}

TEST_F(JumpRoutingTest, TheExitPointIsClearedFourThousandAheadAndFiveHundredToTheSide)
{
    qcShip* ship = Drone(tVector(0, 0, -15000));
    Order(*ship, *m_p_marker);
    unsigned tick = 0;
    for (; tick < 2000 && Steering(*ship).CapsuleJumpStage() != 6; ++tick)
        Tick();
    ASSERT_EQ(Steering(*ship).CapsuleJumpStage(), 6u);
    const tData& record = Steering(*ship).ActiveData();
    EXPECT_EQ(record.TargetSim(), m_p_exit->ID());
    EXPECT_TRUE(record.IsFlagSet(tData::F_CombinedTarget));
    EXPECT_TRUE(record.IsFlagSet(tData::F_LocalTargetVector));
    EXPECT_FLOAT_EQ(record.TargetVector().z, 4000);
    const tVector side(record.TargetVector().x, record.TargetVector().y, 0);
    EXPECT_NEAR(side.Length(), 500, 0.01f);
    EXPECT_FLOAT_EQ(record.CompletionRadius(), 2);
    for (; tick < 3000 && Steering(*ship).CapsuleJumpStage() == 6; ++tick)
        Tick();
    ASSERT_EQ(Steering(*ship).CapsuleJumpStage(), 0u);
    // Lumen thinks every third tick, and the ship flies on to the target.
    tVector offset;
    KPositionSubtract(ship->Position(), m_p_exit->Position(), offset);
    offset = m_p_exit->ToBodyFrame(offset);
    EXPECT_NEAR(offset.z, 4000, 200);
    EXPECT_NEAR(std::hypot(offset.x, offset.y), 500, 50);
    EXPECT_FALSE(ship->IgnoreSpeedLimit());
}

// Put past the gate during its run, the ship is not let through and starts
// the route again, out of the queue with its charge kept.
TEST_F(JumpRoutingTest, AShipThatOvershootsTheGateGoesBackToStageOne)
{
    qcShip* ship = Drone(tVector(0, 0, -15000));
    Order(*ship, *m_p_marker);
    for (unsigned tick = 0; tick < 2000 && Steering(*ship).CapsuleJumpStage() != 4; ++tick)
        Tick();
    ASSERT_EQ(Steering(*ship).CapsuleJumpStage(), 4u);
    ship->SetPosition(AtGate(tVector(0, 0, 600)));
    Tick();
    EXPECT_EQ(Steering(*ship).CapsuleJumpStage(), 1u);
    EXPECT_EQ(Steering(*ship).ActiveData().TargetSim(), m_p_gate->ID());
    EXPECT_EQ(ship->World(), m_p_kestrel);
    EXPECT_FALSE(m_p_space->IsJumping(ship));
    EXPECT_TRUE(ship->CapsuleDrive()->IsCharged());
    float cost = 0;
    EXPECT_EQ(m_p_gate->FindJumper(ship, cost), -1);
}

// Two wingmen formate on a leader bound for lumen, one at its place beside
// the leader, one kept 3 km back from it. When the leader is let through,
// the near one goes with it and the far one holds until the leader's jump
// is over, then routes on its own.
TEST_F(JumpRoutingTest, AWingmanNearItsPlaceJumpsWithItsLeaderAFartherOneHolds)
{
    qcShip* leader = Drone(tVector(0, 0, -15000));
    Order(*leader, *m_p_marker);
    const tVector beside(300, 0, 0);
    qcShip* near = Drone(tVector(300, 0, -15000));
    qcShip* far = Drone(tVector(300, 0, -18000));
    for (qcShip* wingman : {near, far}) {
        tData data = Towards(*leader);
        data.SetLocalTargetVector(beside);
        wingman->GameAIPilot()->AddOrder(qcAIOrder("Wing", data, qcAIOrder::A_Formate, 0));
    }
    unsigned tick = 0;
    for (; tick < 2000 && !Steering(*leader).IsFlagSet(qcAITarget::F_PollWorldChange); ++tick) {
        // The wingmen keep their places exactly.
        const tVector velocity = leader->Velocity();
        near->SetPosition(SampleCluster::AtPoint(*leader, beside));
        far->SetPosition(SampleCluster::AtPoint(*leader, beside + tVector(0, 0, -3000)));
        for (qcShip* wingman : {near, far}) {
            wingman->SetOrientation(leader->Orientation());
            wingman->SetVelocity(velocity);
        }
        Tick();
    }
    ASSERT_TRUE(Steering(*leader).IsFlagSet(qcAITarget::F_PollWorldChange)) << "let through";
    // The wingmen see it in this tick or the next, by the order they think in.
    bool held = Steering(*far).Data().IsFlagSet(tData::FX_HoldPosition);
    Tick();
    held = held || Steering(*far).Data().IsFlagSet(tData::FX_HoldPosition);
    EXPECT_TRUE(held);
    for (int step = 0; step < 5; ++step)
        Tick();
    EXPECT_EQ(near->World(), m_p_lumen);
    EXPECT_EQ(far->World(), m_p_kestrel);
    EXPECT_FALSE(m_p_space->IsJumping(far));
    for (qcShip* wingman : {near, far})
        EXPECT_TRUE(Steering(*wingman).IsFlagSet(qcAITarget::F_PollLeadFinishJump));
    EXPECT_FALSE(Steering(*far).IsCapsuleJumping()) << "holding";

    for (; tick < 3000 && Steering(*leader).IsAuxiliaryTarget(); ++tick)
        Tick();
    Tick();
    EXPECT_FALSE(Steering(*far).IsFlagSet(qcAITarget::F_PollLeadFinishJump));
    EXPECT_TRUE(Steering(*far).IsCapsuleJumping()) << "its own route to the leader";
    EXPECT_EQ(Steering(*far).TargetLP(), m_p_exit);
    EXPECT_FALSE(Steering(*near).IsCapsuleJumping()) << "already beside it";
}

// Bound to the ship, a controller given a target it cannot reach gives up:
// the player's ship hears why, any other ship only aborts.
TEST_F(JumpRoutingTest, WithoutARouteTheOrderIsAbortedAndThePlayerHearsWhy)
{
    KcWorld elsewhere;
    qiSim* stranger = new qcGeography;
    elsewhere.AddSim(stranger);
    enum eDrive
    {
        D_None,
        D_Destroyed,
        D_Working
    };
    const struct
    {
        const char* m_name;
        eDrive m_drive;
        const qiSim* m_target;
        bool m_player;
        std::vector<unsigned> m_events;
    } cases[] = {
        {"no drive", D_None, m_p_marker, true, {qcLog::E_NoCapsuleDrive}},
        {"destroyed drive", D_Destroyed, m_p_marker, true, {qcLog::E_CapsuleDriveDestroyed}},
        {"no way there", D_Working, stranger, true, {qcLog::E_NoLPointRoute}},
        {"an AI ship", D_Working, stranger, false, {}},
    };
    for (const auto& c : cases) {
        qcShip* ship = new qcShip;
        m_p_kestrel->PlaceSim(ship, AtGate(tVector(0, 0, -15000)));
        if (c.m_drive != D_None) {
            auto* drive = new BreakableCapsuleDrive();
            ship->AddSubsim(drive);
            ship->SetupSystems();
            if (c.m_drive == D_Destroyed)
                drive->Destroy();
        }
        if (c.m_player)
            qcPlayerPilot::Instance()->SetShip(ship);
        LogRecord::Entries().Clear(false);
        qcAITarget steering;
        steering.SetSim(ship);
        steering.SetData(Towards(*c.m_target));
        EXPECT_TRUE(steering.IsFlagSet(qcAITarget::F_RequestAbortion)) << c.m_name;
        EXPECT_TRUE(steering.IsComplete(false)) << c.m_name;
        EXPECT_FALSE(steering.IsCapsuleJumping()) << c.m_name;
        std::vector<unsigned> events;
        for (const qcLog::sEntry& entry : LogRecord::Entries())
            events.push_back(static_cast<unsigned>(entry.m_event));
        EXPECT_EQ(events, c.m_events) << c.m_name;
        qcPlayerPilot::Instance()->SetShip(m_p_player);
    }
}

TEST_F(JumpRoutingTest, ForceLPUseRefusesAnEntryElsewhereAndAShipWithoutADrive)
{
    qcShip* plain = new qcShip;
    m_p_kestrel->PlaceSim(plain, AtGate(tVector(0, 0, -15000)));
    plain->AttachPilot(new qcAIPilot());
    EXPECT_FALSE(Steering(*plain).ForceLPUse(m_p_gate, m_p_exit)) << "no capsule drive";
    EXPECT_FALSE(Steering(*plain).IsCapsuleJumping());

    qcShip* ship = Drone(tVector(0, 0, -15000));
    EXPECT_FALSE(Steering(*ship).ForceLPUse(m_p_exit, m_p_gate)) << "the entry is in lumen";
    EXPECT_FALSE(Steering(*ship).ForceLPUse(nullptr, m_p_exit));
    EXPECT_FALSE(Steering(*ship).IsCapsuleJumping());

    ship->CapsuleDrive()->TurnOff();
    ASSERT_TRUE(Steering(*ship).ForceLPUse(m_p_gate, m_p_exit));
    EXPECT_EQ(Steering(*ship).CapsuleJumpStage(), 1u);
    EXPECT_EQ(Steering(*ship).ActiveData().TargetSim(), m_p_gate->ID());
    EXPECT_FLOAT_EQ(Steering(*ship).ActiveData().Radius(), 10000);
    EXPECT_EQ(Steering(*ship).TargetLP(), m_p_exit);
    EXPECT_TRUE(ship->CapsuleDrive()->IsOn());
}
}  // namespace
