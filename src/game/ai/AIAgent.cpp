/*
 * Saves the pilot's steering description on construction and gives derived agents access to that
 * steering; Steering and IsRouting need a pilot, whereas IgnoreSpeedLimit does nothing without a
 * pilot or its ship.
 */
#include "game/ai/AIAgent.h"

#include "game/ai/AIPilot.h"
#include "game/core/Ship.h"

qcAIAgent::qcAIAgent(const qcAIOrder& /*order*/, qcAIPilot* pilot) : m_p_pilot(pilot)
{
    if (pilot)
        MemorySave(pilot->Target().Data());
}

qcAIAgent::qcAIAgent(const qcAITarget::cData& /*data*/, qcAIPilot* pilot) : m_p_pilot(pilot)
{
    if (pilot)
        MemorySave(pilot->Target().Data());
}

qcAITarget& qcAIAgent::Steering() const
{
    return m_p_pilot->Target();
}

bool qcAIAgent::IsRouting() const
{
    return Steering().IsAuxiliaryTarget();
}

void qcAIAgent::IgnoreSpeedLimit() const
{
    if (m_p_pilot && m_p_pilot->Ship())
        m_p_pilot->Ship()->SetIgnoreSpeedLimit(true);
}
