#pragma once

#include "game/ai/AIAgent.h"

// Flies to the order's target and is done there, or when the target is gone.
class qcAIApproachAgent : public qcAIAgent
{
public:
    qcAIApproachAgent(const qcAIOrder& order, qcAIPilot* pilot);
    qcAIApproachAgent(const qcAITarget::cData& data, qcAIPilot* pilot);

    eAgentReturnCode Think(float seconds) override;
    const KcString& Name() const override { return m_name; }

    static const KcString m_name;
};

// Flies round its target until the position is reached, whatever the
// steering's routing or abortion; for testing the steering.
class qcAIOrbitingTestAgent : public qcAIApproachAgent
{
public:
    using qcAIApproachAgent::qcAIApproachAgent;

    eAgentReturnCode Think(float seconds) override;
    const KcString& Name() const override { return m_name; }

    static const KcString m_name;
};

// Runs from the threat for as long as it lives, at any speed and never on
// its pursuer's trolley.
class qcAIFleeAgent : public qcAIAgent
{
public:
    qcAIFleeAgent(const qcAIOrder& order, qcAIPilot* pilot);

    eAgentReturnCode Think(float seconds) override;
    const KcString& Name() const override { return m_name; }

    static const KcString m_name;
};

// Joins the leader's formation point, then holds the place and the leader's
// orientation; rejoins when the leader moves off.
class qcAIFormateAgent : public qcAIAgent
{
public:
    enum eState : unsigned
    {
        S_Start,
        S_Joining,
        S_InFormation,
        S_LeaderGone
    };

    qcAIFormateAgent(const qcAIOrder& order, qcAIPilot* pilot);
    qcAIFormateAgent(const qcAITarget::cData& data, qcAIPilot* pilot);

    eAgentReturnCode Think(float seconds) override;
    bool IsComplete() const override;
    const KcString& Name() const override { return m_name; }

    float BreakAwayDistance() const { return m_break_away_distance; }

    static const KcString m_name;

private:
    void Install(const qcAITarget::cData& data);
    void Join();
    void Hold();

    float m_break_away_distance = 0;
};
