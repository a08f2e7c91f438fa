/*
 * Four agents that carry out an order by filling in the pilot's steering and then watching it. The
 * description goes into the steering on construction; each later Think judges by what the steering
 * reports whether the agent runs on or has finished. Approach, flee and formate keep running while
 * routing is under way, before they look at the target. Formate also moves between joining and
 * holding its place, rewriting the steering's flags at each change.
 */
#include "game/ai/AISimpleAgents.h"

#include "game/ai/AIPilot.h"
#include "game/core/Ship.h"

namespace
{
typedef qcAITarget::cData tData;

constexpr float break_away_margin = 100.0f;
// Speeds at or below this count as at rest.
constexpr float resting_speed = 2.0f;

void Install(qcAIAgent& agent, qcAIPilot* pilot, const tData& data)
{
    agent.SetPilot(pilot);
    if (pilot)
        pilot->Target().SetData(data);
}
}  // namespace

const KcString qcAIApproachAgent::m_name("Approach");
const KcString qcAIOrbitingTestAgent::m_name("OrbitingTest");
const KcString qcAIFleeAgent::m_name("Flee");
const KcString qcAIFormateAgent::m_name("Formate");

// ---- Approach ----

qcAIApproachAgent::qcAIApproachAgent(const qcAIOrder& order, qcAIPilot* pilot)
{
    ::Install(*this, pilot, order.Data());
}

qcAIApproachAgent::qcAIApproachAgent(const tData& data, qcAIPilot* pilot)
{
    ::Install(*this, pilot, data);
}

qcAIAgent::eAgentReturnCode qcAIApproachAgent::Think(float /*seconds*/)
{
    if (IsRouting())
        return RC_Running;
    // An abortion request or a lost target returns the same code as arrival, so the caller cannot
    // tell them apart by it.
    if (Steering().IsFlagSet(qcAITarget::F_RequestAbortion) || !Steering().ValidateTargetSim(false))
        return RC_Finished;
    return Steering().IsPositionComplete() ? RC_Finished : RC_Running;
}

// ---- Orbiting test ----

qcAIAgent::eAgentReturnCode qcAIOrbitingTestAgent::Think(float /*seconds*/)
{
    // Neither routing nor an abortion request is looked at here, unlike in the approach.
    if (!Steering().ValidateTargetSim(false))
        return RC_Finished;
    return Steering().IsPositionComplete() ? RC_Finished : RC_Running;
}

// ---- Flee ----

qcAIFleeAgent::qcAIFleeAgent(const qcAIOrder& order, qcAIPilot* pilot)
{
    ::Install(*this, pilot, order.Data());
    // Set on the steering's description once it is installed; the order keeps its own without the
    // flag.
    if (pilot)
        pilot->Target().Data().SetFlag(tData::FX_DoNotUseLDSTrolley);
    IgnoreSpeedLimit();
}

qcAIAgent::eAgentReturnCode qcAIFleeAgent::Think(float /*seconds*/)
{
    if (IsRouting())
        return RC_Running;
    // No distance ends the flight; it runs until the threat can no longer be validated.
    return Steering().ValidateTargetSim(false) ? RC_Running : RC_Finished;
}

// ---- Formate ----

qcAIFormateAgent::qcAIFormateAgent(const qcAIOrder& order, qcAIPilot* pilot)
{
    // Install reads the pilot back, so it has to be set first.
    SetPilot(pilot);
    Install(order.Data());
}

qcAIFormateAgent::qcAIFormateAgent(const tData& data, qcAIPilot* pilot)
{
    SetPilot(pilot);
    Install(data);
}

void qcAIFormateAgent::Install(const tData& data)
{
    // A completion radius of 0.5 gives 100.5.
    m_break_away_distance = data.CompletionRadius() + break_away_margin;
    if (!Pilot())
        return;
    Pilot()->Target().SetData(data);
    IgnoreSpeedLimit();
}

// Hold the place and take the leader's orientation.
void qcAIFormateAgent::Hold()
{
    qcAITarget& steering = Steering();
    steering.ResetOrientationInformation(true);
    tData& data = steering.Data();
    // All four goals are cleared first, so that no velocity or combined target stays beside the
    // two set next.
    data.ClearFlag(static_cast<tData::eFlags>(tData::F_PositionComponent | tData::F_VelocityComponent |
                                              tData::F_OrientationComponent | tData::F_CombinedTarget));
    data.SetFlag(static_cast<tData::eFlags>(tData::F_PositionComponent | tData::F_OrientationComponent |
                                            tData::F_RelativeTargetOrientation | tData::F_OrientForDirection |
                                            tData::F_OrientForNormal));
    SetState(S_InFormation);
}

void qcAIFormateAgent::Join()
{
    qcAITarget& steering = Steering();
    steering.Data().ClearFlag(tData::FX_HoldPosition);
    steering.ResetOrientationInformation(true);
    tData& data = steering.Data();
    data.ClearFlag(static_cast<tData::eFlags>(tData::F_PositionComponent | tData::F_OrientationComponent));
    data.SetFlag(tData::F_CombinedTarget);
    SetState(S_Joining);
}

qcAIAgent::eAgentReturnCode qcAIFormateAgent::Think(float /*seconds*/)
{
    if (IsRouting())
        return RC_Running;
    qcAITarget& steering = Steering();
    if (steering.IsFlagSet(qcAITarget::F_RequestAbortion))
        return RC_Finished;
    // This state has no case of its own below, so the default ends the agent.
    if (!steering.ValidateTargetSim(false))
        SetState(S_LeaderGone);
    const qiSim* leader = steering.TargetSim();
    const float leader_speed = leader ? leader->Velocity().Length() : 0.0f;
    switch (State()) {
    case S_Start: SetState(S_Joining); break;
    case S_Joining:
        // A ship still avoiding something goes on joining even when it is near enough.
        if (!steering.IsAvoiding() &&
            (steering.ScalarDistance() < m_break_away_distance ||
             (steering.IsPositionComplete() && steering.Data().IsFlagSet(tData::FX_HoldPosition))))
            Hold();
        break;
    case S_InFormation: {
        const float own_speed = steering.Sim() ? steering.Sim()->Velocity().Length() : 0.0f;
        if (leader_speed > resting_speed || own_speed > resting_speed)
            steering.Data().ClearFlag(tData::FX_HoldPosition);
        else
            steering.Data().SetFlag(tData::FX_HoldPosition);
        // At 150 out with a break-away distance of 100.5, a leader at speed 50 sends the ship back
        // to joining; one at 2 or less leaves it in formation.
        if (steering.ScalarDistance() >= m_break_away_distance && leader_speed > resting_speed)
            Join();
        break;
    }
    default: return RC_Finished;
    }
    return RC_Running;
}

bool qcAIFormateAgent::IsComplete() const
{
    return Steering().IsComplete(false);
}
