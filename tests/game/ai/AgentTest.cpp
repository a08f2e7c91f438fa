// The approach, orbiting-test, flee and formate agents on the steering of a
// ship, with the steering thinking as the pilot would.
#include <gtest/gtest.h>

#include "game/ai/AIPilot.h"
#include "game/ai/AISimpleAgents.h"
#include "game/core/CoreTesting.h"

namespace
{
typedef qcAITarget::cData tData;
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

// Each test gets a fresh world with the ship left where the world first puts it and a target 1000
// m along z. The agents steer through the pilot attached to the ship, so a test can read what an
// agent ordered from the pilot's steering.
class AgentTest : public ::testing::Test
{
protected:
    AgentTest()
        : m_ship(m_world.Add(new qcShip())), m_target(m_world.Add(new qiSim(), tPosition(0, 0, 1000))),
          m_pilot(new qcAIPilot())
    {
        m_ship->AttachPilot(m_pilot);
    }

    tData Towards(float completion_radius) const
    {
        tData data;
        data.SetCombinedTarget();
        data.SetTargetSim(m_target->ID());
        data.SetCompletionRadius(completion_radius);
        return data;
    }

    // The steering thinks first, so the agent judges the distance and the target's state as they
    // are in this tick, after whatever the test has just moved or killed.
    qcAIAgent::eAgentReturnCode Step(qcAIAgent& agent)
    {
        m_pilot->Target().Think(0.1f);
        return agent.Think(0.1f);
    }

    // Declared ahead of the ship and target because their initialisers call Add on it, and members
    // are built in order of declaration.
    GameWorld m_world;
    qcShip* m_ship;
    qiSim* m_target;
    qcAIPilot* m_pilot;
};

TEST_F(AgentTest, ApproachAndOrbitingTestEndWhenTheTargetDies)
{
    qcAIApproachAgent approach(Towards(10), m_pilot);
    EXPECT_EQ(approach.Name(), KcString("Approach"));
    // No tick has run yet: building the agent is what hands its order to the steering.
    EXPECT_EQ(m_pilot->Target().Data().TargetSim(), m_target->ID());
    EXPECT_EQ(Step(approach), qcAIAgent::RC_Running);
    // Built on the same pilot, this agent takes the steering over, so the approach above is not
    // stepped again.
    qcAIOrbitingTestAgent orbiting(Towards(10), m_pilot);
    EXPECT_EQ(orbiting.Name(), KcString("OrbitingTest"));
    EXPECT_EQ(Step(orbiting), qcAIAgent::RC_Running);
    m_target->SetKilled(true);
    EXPECT_EQ(Step(orbiting), qcAIAgent::RC_Finished);
    qcAIApproachAgent again(Towards(10), m_pilot);
    EXPECT_EQ(Step(again), qcAIAgent::RC_Finished);
    // The run ended for want of a target, not by arrival, and IsComplete tells the two apart.
    EXPECT_FALSE(again.IsComplete());
}

TEST_F(AgentTest, ApproachEndsInsideTheCompletionRadius)
{
    m_target->SetPosition(tPosition(0, 0, 5));
    qcAIApproachAgent approach(Towards(10), m_pilot);
    EXPECT_EQ(Step(approach), qcAIAgent::RC_Finished);
}

TEST_F(AgentTest, FleeRunsWhileTheThreatLivesAtAnySpeed)
{
    qcAIOrder order("flee", Towards(10), qcAIOrder::A_Flee, 0);
    qcAIFleeAgent flee(order, m_pilot);
    EXPECT_TRUE(m_pilot->Target().Data().IsFlagSet(tData::FX_DoNotUseLDSTrolley));
    EXPECT_TRUE(m_ship->IgnoreSpeedLimit());
    // Far away as well as near.
    for (double z : {5.0, 1e6}) {
        // At 5 m the ship is inside the completion radius of 10, which would end an approach;
        // fleeing goes on there as it does at 1e6 m.
        m_target->SetPosition(tPosition(0, 0, z));
        EXPECT_EQ(Step(flee), qcAIAgent::RC_Running) << z;
    }
    m_target->SetKilled(true);
    EXPECT_EQ(Step(flee), qcAIAgent::RC_Finished);
}

TEST_F(AgentTest, FormateHoldsWithTheLeaderAndRejoinsWhenItMovesOff)
{
    qcAIFormateAgent formate(Towards(50), m_pilot);
    EXPECT_FLOAT_EQ(formate.BreakAwayDistance(), 150);
    EXPECT_EQ(Step(formate), qcAIAgent::RC_Running);
    EXPECT_EQ(formate.State(), qcAIFormateAgent::S_Joining);
    EXPECT_EQ(Step(formate), qcAIAgent::RC_Running);
    EXPECT_EQ(formate.State(), qcAIFormateAgent::S_Joining) << "1000 m off";

    // Within the break-away distance, but steering round an obstacle.
    m_target->SetPosition(tPosition(0, 0, 100));
    // Refreshes the measured distance to 100 m before the obstacle is set. The agent then thinks
    // alone, because a steering tick drops the avoidance, as the Step after it shows by letting
    // the ship into formation.
    m_pilot->Target().Think(0.1f);
    const qiSim* obstacle = m_world.Add(new qiSim(), tPosition(0, 0, 50));
    m_pilot->Target().SetAvoidanceParameters(tVector(0, 0, 10), 1, 1, obstacle->ID());
    ASSERT_LT(m_pilot->Target().ScalarDistance(), 150);
    formate.Think(0.1f);
    EXPECT_EQ(formate.State(), qcAIFormateAgent::S_Joining) << "avoiding";
    EXPECT_EQ(Step(formate), qcAIAgent::RC_Running);
    EXPECT_EQ(formate.State(), qcAIFormateAgent::S_InFormation);
    // A reference to the steering's live data, so the later checks see each change the agent makes
    // without fetching it again.
    const tData& data = m_pilot->Target().Data();
    EXPECT_FALSE(data.IsFlagSet(tData::F_CombinedTarget));
    EXPECT_TRUE(data.IsFlagSet(static_cast<tData::eFlags>(tData::F_PositionComponent | tData::F_OrientationComponent |
                                                          tData::F_RelativeTargetOrientation |
                                                          tData::F_OrientForDirection | tData::F_OrientForNormal)));

    // Both at rest: hold position.
    Step(formate);
    EXPECT_TRUE(data.IsFlagSet(tData::FX_HoldPosition));

    // The leader moves off, but not yet beyond the break-away distance.
    m_target->SetVelocity(tVector(0, 0, 30));
    Step(formate);
    EXPECT_FALSE(data.IsFlagSet(tData::FX_HoldPosition));
    EXPECT_EQ(formate.State(), qcAIFormateAgent::S_InFormation);
    // One metre past the break-away distance of 150 is enough to go back to joining, which swaps
    // the separate position and orientation flags for the combined target.
    m_target->SetPosition(tPosition(0, 0, 151));
    Step(formate);
    EXPECT_EQ(formate.State(), qcAIFormateAgent::S_Joining);
    EXPECT_TRUE(data.IsFlagSet(tData::F_CombinedTarget));
    EXPECT_FALSE(data.IsFlagSet(tData::F_PositionComponent));

    m_target->SetKilled(true);
    EXPECT_EQ(Step(formate), qcAIAgent::RC_Finished);
    EXPECT_EQ(formate.State(), qcAIFormateAgent::S_LeaderGone);
}
}  // namespace
