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

// The pilot of every ship the player does not fly. So far it keeps the
// order given last and flies nothing.
class qcAIPilot : public qiPilot
{
    KM_DECLARE_CLASS(qcAIPilot);

public:
    KcObject* Clone() const override { return new qcAIPilot(*this); }

    void Think(float /*seconds*/) override {}
    void OnLDSDriveInhibition() override {}
    void OnLDSDriveScrambled() override {}
    void ClearLDSFlag() override {}
    const sYoke& Yoke() const override { return m_yoke; }
    bool LDSEngaged() const override { return false; }
    // Also binds the steering to the ship.
    void SetShip(qcShip* ship) override;

    // An order without an agent is ignored; any other becomes the current one.
    void AddOrder(const qcAIOrder& order);
    // Null without an order.
    const qcAIOrder* CurrentOrder() const { return m_order.IsValid() ? &m_order : nullptr; }

    // The name the developer pages show for an object: a sim's localised
    // name in short form, in full its class, type, id, faction, group,
    // world and radius; a group's id and in full its members' short names.
    static KcString ResolveName(const KcObject* object, bool short_form);

    // The steering of the pilot's ship.
    const qcAITarget& Target() const { return m_target; }
    qcAITarget& Target() { return m_target; }

private:
    qcAIOrder m_order;
    sYoke m_yoke;
    qcAITarget m_target;
};
