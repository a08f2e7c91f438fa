#pragma once

#include "engine/utils/String.h"
#include "game/ai/AITarget.h"

class qcAIOrder;
class qcAIPilot;

// One order, or one step of one, carried out for an AI pilot: it installs
// target descriptions in the pilot's steering and watches its progress.
class qcAIAgent
{
public:
    enum eFlags : unsigned
    {
        // Thinks even while agents above it run.
        F_Observer = 0x1
    };
    enum eAgentReturnCode : unsigned
    {
        ARC_TakeOver,
        ARC_Running,
        ARC_Finished
    };

    qcAIAgent() = default;
    // Both keep the pilot's current description, to be put back on popping.
    qcAIAgent(const qcAIOrder& order, qcAIPilot* pilot);
    qcAIAgent(const qcAITarget::cData& data, qcAIPilot* pilot);
    qcAIAgent(const qcAIAgent&) = delete;
    qcAIAgent& operator=(const qcAIAgent&) = delete;

    virtual ~qcAIAgent() = default;
    virtual eAgentReturnCode Think(float /*seconds*/) { return ARC_Finished; }
    virtual bool IsComplete() const { return false; }
    virtual const KcString& Name() const = 0;

    bool IsFlagSet(eFlags bits) const { return (m_flags & bits) != 0; }
    void SetFlag(eFlags bits) { m_flags |= bits; }
    void ClearFlag(eFlags bits) { m_flags &= ~bits; }
    qcAIPilot* Pilot() const { return m_p_pilot; }
    void SetPilot(qcAIPilot* pilot) { m_p_pilot = pilot; }
    unsigned State() const { return m_state; }
    void SetState(unsigned state) { m_state = state; }
    void MemorySave(const qcAITarget::cData& data) { m_memory = data; }
    const qcAITarget::cData& MemoryLoad() const { return m_memory; }

protected:
    qcAITarget& Steering() const;
    // A jump stage or an LDS detour is never interrupted.
    bool IsRouting() const;

private:
    unsigned m_flags = 0;
    qcAIPilot* m_p_pilot = nullptr;
    unsigned m_state = 0;
    qcAITarget::cData m_memory;
};
