#pragma once

#include <memory>
#include <vector>

#include "engine/utils/String.h"
#include "game/ai/AIAgent.h"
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

// The pilot of every ship the player does not fly: orders wait in three
// slots, the one added last runs as a stack of agents, and the steering
// turns the top agent's description into the yoke. It also reacts, once
// each, to the player's attacks and to heavy damage.
class qcAIPilot : public qiPilot
{
    KM_DECLARE_CLASS(qcAIPilot);
    // It stacks the agents it watches.
    friend class qcAIEscortAgent;

public:
    enum eSlot : unsigned
    {
        S_Reactive,
        S_Main,
        S_Attack,
        S_Count
    };

    static float m_default_skill_level;

    qcAIPilot();
    ~qcAIPilot() override;
    qcAIPilot(const qcAIPilot&) = delete;
    qcAIPilot& operator=(const qcAIPilot&) = delete;

    // The same ship and command flags, the orders added again slot 0 first;
    // everything else at its default, the steering unbound until SetShip.
    KcObject* Clone() const override;

    // Without orders, a proxy of a ship flown elsewhere keeps the yoke its
    // packets bring, until an order of it is cancelled.
    void Think(float seconds) override;
    // Only the player provokes a reaction.
    bool OnAttack(const qiSim* attacker) const override;
    bool OnDamage(const qiSim* attacker) const override;
    // A ship carried on a trolley flies on through.
    void OnLDSDriveInhibition() override;
    void OnLDSDriveScrambled() override { OnLDSDriveInhibition(); }
    void ClearLDSFlag() override {}
    const sYoke& Yoke() const override { return m_yoke; }
    bool LDSEngaged() const override { return m_target.IsFlagSet(qcAITarget::F_LDS); }
    // The reactions, the orders and agents, the steering and the yoke.
    void DrawInfo(KcFont* font, KcPoint<float>& cursor, unsigned detail) const override;
    // Also binds the steering to the ship.
    void SetShip(qcShip* ship) override;

    // An order without an agent is ignored; any other takes its slot and
    // becomes the current one.
    void AddOrder(const qcAIOrder& order);
    void ClearOrders();
    // Marks the order as cancelled even when there is none.
    void RemoveCurrentOrder();
    // True with nothing to do or nothing doing it.
    bool IsOrderComplete() const;
    // Null without an order.
    const qcAIOrder* CurrentOrder() const;
    // Null for an empty slot.
    const qcAIOrder* Order(eSlot slot) const;
    qcAIAgent* TopAgent() const { return m_agents.empty() ? nullptr : m_agents.back(); }
    unsigned AgentCount() const { return static_cast<unsigned>(m_agents.size()); }

    float SkillLevel() const { return Skill(); }
    // Clamped to 0..1; what is no number becomes 0.
    void SetSkillLevel(float skill);

    void SetIgnoreFightFlee(float ignore_ratio, float flee_ratio);
    void SetIgnoreFightFlee(const KcString& ignore, const KcString& fight, const KcString& flee);
    void SetWimpy(float ratio) { m_wimpy_ratio = ratio; }
    void SetWimpy(const KcString& script) { m_wimpy_script = script; }

    bool AutoPilotCommandInitiated() const { return m_command_initiated; }
    bool AutoPilotCommandCancelled() const { return m_command_cancelled; }
    void ClearAutoPilotCommandFlags() { m_command_initiated = m_command_cancelled = false; }
    void SetYokeUndockFlag(bool undock) { m_yoke.m_undock = undock; }

    // The name the developer pages show for an object: a sim's localised
    // name in short form, in full its class, type, id, faction, group,
    // world and radius; a group's id and in full its members' short names.
    static KcString ResolveName(const KcObject* object, bool short_form);
    // The AI pilot flying the object when it is a ship, else null.
    static qcAIPilot* Of(const KcObject* object);

    // The steering of the pilot's ship.
    const qcAITarget& Target() const { return m_target; }
    qcAITarget& Target() { return m_target; }

protected:
    // Null for an agent number without an agent.
    qcAIAgent* CreateAgent(const qcAIOrder& order);
    void PushAgent(qcAIAgent* agent);
    void PopAgent();
    void ClearAgentStack();
    void AddOrder(eSlot slot, const qcAIOrder& order);
    void ClearOrder(eSlot slot);
    void NewOrder();
    void ExecuteOrder(eSlot slot);
    void UpdateObservers(float seconds);
    void BringToRest();
    void SetYoke();
    void Flee(const KcString& name, const qiSim* attacker, bool wimpy);
    void Fight(const qiSim* attacker);

private:
    enum eReaction : unsigned
    {
        R_Fought = 0x1,
        R_Fled = 0x2,
        R_Ignored = 0x4
    };

    using tReaction = void (qcAIPilot::*)(const qiSim* attacker);

    // False once the reaction has happened, or when it is to do nothing.
    bool React(eReaction reaction, KcString& script, const qiSim* attacker, tReaction built_in);
    void FleeReactively(const qiSim* attacker);
    // Starts the script with (own ship id, attacker id).
    void StartScript(const KcString& script, const qiSim* attacker) const;
    // True when the tick ends here.
    bool ThinkWithoutOrder();
    void RunAgents(float seconds);
    bool IsProxy() const;

    std::unique_ptr<qcAIOrder> m_orders[S_Count];
    unsigned m_order_count = 0;
    int m_current = -1;
    // Bottom first.
    std::vector<qcAIAgent*> m_agents;
    sYoke m_yoke;
    qcAITarget m_target;
    float m_ignore_ratio = 1000;
    float m_flee_ratio = 1000;
    KcString m_ignore_script;
    KcString m_fight_script;
    KcString m_flee_script;
    unsigned m_reactions = 0;
    float m_wimpy_ratio = 0;
    KcString m_wimpy_script;
    bool m_command_initiated = false;
    bool m_command_cancelled = false;
    bool m_saved_ignore_speed_limit = false;
};
