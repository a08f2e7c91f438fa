#pragma once

#include "engine/utils/String.h"
#include "game/ai/AITarget.h"
#include "game/ai/Pilot.h"

// An order for an AI pilot: a target description and the agent that
// carries it out.
class qcAIOrder
{
public:
    enum eAgent : unsigned
    {
        A_None,
        A_Formate,
        A_Approach,
        A_Dock,
        A_Flee,
        A_Attack,
        A_Escort,
        A_OrbitingTest
    };
    enum eFlags : unsigned
    {
        OF_Reactive = 0x1
    };

    qcAIOrder() = default;
    qcAIOrder(const KcString& name, const qcAITarget::cData& data, eAgent agent, unsigned flags)
        : m_name(name), m_data(data), m_agent(agent), m_flags(flags)
    {}

    const KcString& Name() const { return m_name; }
    const qcAITarget::cData& Data() const { return m_data; }
    qcAITarget::cData& Data() { return m_data; }
    eAgent Agent() const { return m_agent; }
    bool IsReactive() const { return (m_flags & OF_Reactive) != 0; }
    bool IsValid() const { return m_agent != A_None; }

private:
    KcString m_name;
    qcAITarget::cData m_data;
    eAgent m_agent = A_None;
    unsigned m_flags = 0;
};

// The pilot of every ship the player does not fly. So far it keeps its
// orders in their slots, the one added last current, and flies nothing.
class qcAIPilot : public qiPilot
{
    KM_DECLARE_CLASS(qcAIPilot);

public:
    enum eSlot : unsigned
    {
        S_Reactive,
        S_Main,
        S_Attack,
        S_Count
    };

    KcObject* Clone() const override { return new qcAIPilot(*this); }

    // Without orders, a proxy of a ship flown elsewhere keeps the yoke its
    // packets bring, until an order of it is cancelled.
    void Think(float seconds) override;
    void OnLDSDriveInhibition() override {}
    void OnLDSDriveScrambled() override {}
    void ClearLDSFlag() override {}
    const sYoke& Yoke() const override { return m_yoke; }
    bool LDSEngaged() const override { return false; }
    // Also binds the steering to the ship.
    void SetShip(qcShip* ship) override;

    // An order without an agent is ignored; any other takes its slot and
    // becomes the current one.
    void AddOrder(const qcAIOrder& order);
    // Marks the order as cancelled even when there is none.
    void RemoveCurrentOrder();
    // Null without an order.
    const qcAIOrder* CurrentOrder() const;
    // Null for an empty slot.
    const qcAIOrder* Order(eSlot slot) const;

    // Clamped to 0..1; what is no number becomes 0.
    void SetSkillLevel(float skill);

    bool AutoPilotCommandInitiated() const { return m_command_initiated; }
    bool AutoPilotCommandCancelled() const { return m_command_cancelled; }
    void ClearAutoPilotCommandFlags() { m_command_initiated = m_command_cancelled = false; }

    // The name the developer pages show for an object: a sim's localised
    // name in short form, in full its class, type, id, faction, group,
    // world and radius; a group's id and in full its members' short names.
    static KcString ResolveName(const KcObject* object, bool short_form);

    // The steering of the pilot's ship.
    const qcAITarget& Target() const { return m_target; }
    qcAITarget& Target() { return m_target; }

private:
    static eSlot SlotOf(const qcAIOrder& order);

    qcAIOrder m_orders[S_Count];
    int m_current = -1;
    bool m_command_initiated = false;
    bool m_command_cancelled = false;
    sYoke m_yoke;
    qcAITarget m_target;
};
