#pragma once

#include "engine/utils/String.h"
#include "game/ai/AITarget.h"

class qcAIOrder;
class qcAIPilot;

// One step of an order: installs target descriptions in its pilot's
// steering and watches the progress each tick.
class qcAIAgent
{
public:
    enum eAgentReturnCode : unsigned
    {
        RC_TakeOver,
        RC_Running,
        RC_Finished
    };
    enum eFlags : unsigned
    {
        // Thinks even while agents above it run, so it can take control back.
        F_Observer = 0x1
    };

    qcAIAgent() = default;
    // Both keep the pilot's current description, to be put back on popping.
    qcAIAgent(const qcAIOrder& order, qcAIPilot* pilot);
    qcAIAgent(const qcAITarget::cData& data, qcAIPilot* pilot);
    virtual ~qcAIAgent() = default;
    qcAIAgent(const qcAIAgent&) = delete;
    qcAIAgent& operator=(const qcAIAgent&) = delete;

    virtual eAgentReturnCode Think(float /*seconds*/) { return RC_Finished; }
    virtual bool IsComplete() const { return false; }
    virtual const KcString& Name() const = 0;

    bool IsFlagSet(eFlags flag) const { return (m_flags & flag) != 0; }
    void SetFlag(eFlags flag) { m_flags |= flag; }
    void ClearFlag(eFlags flag) { m_flags &= ~flag; }
    qcAIPilot* Pilot() const { return m_p_pilot; }
    void SetPilot(qcAIPilot* pilot) { m_p_pilot = pilot; }
    unsigned State() const { return m_state; }
    void SetState(unsigned state) { m_state = state; }
    // What the pilot puts back into its steering when this agent goes.
    void MemorySave(const qcAITarget::cData& data) { m_memory = data; }
    const qcAITarget::cData& MemoryLoad() const { return m_memory; }

protected:
    qcAITarget& Steering() const;
    // A jump stage or an LDS detour is never interrupted.
    bool IsRouting() const;
    // For a thruster-driven sim.
    void IgnoreSpeedLimit() const;

private:
    unsigned m_flags = 0;
    qcAIPilot* m_p_pilot = nullptr;
    unsigned m_state = 0;
    qcAITarget::cData m_memory;
};
