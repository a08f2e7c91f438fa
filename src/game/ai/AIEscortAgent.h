#pragma once

#include "game/ai/AIAgent.h"

class qiSim;

// Flies in formation on the escorted sim, or on a member of the escorted
// group, and breaks off to attack whoever last attacked the escorted ships
// while the fight stays within the leash. It stacks a formate or an attack
// agent above itself and watches them as an observer.
class qcAIEscortAgent : public qcAIAgent
{
public:
    enum eState : unsigned
    {
        S_Join,
        S_Formating,
        S_AttackSwitchedTarget,
        S_Attacking,
        S_AttackAnyone,
        S_FreeAttack,
        S_CleanUp
    };

    qcAIEscortAgent(const qcAIOrder& order, qcAIPilot* pilot);

    eAgentReturnCode Think(float seconds) override;
    bool IsComplete() const override;
    const KcString& Name() const override { return m_name; }

    void Cleanup() {}
    // Null once it is gone.
    qiSim* Escortee() const;
    bool IsGroupEscort() const { return m_group_escort; }
    float Leash() const { return m_leash; }
    bool CanAttack() const { return m_can_attack; }

    // The sim's last aggressor when that is a live sim whose faction the
    // sim's own feels at most neutral towards; else null.
    static qiSim* IsHostileLastAggressor(qiSim& sim);

    static const KcString m_name;

private:
    eAgentReturnCode Formate();
    eAgentReturnCode WatchAttack();
    void CreateFormateData();
    // Whom to fight for the escorted ships or the own group; null for an
    // escort that cannot attack.
    qiSim* GroupAttacker() const;
    qiSim* FirstHostileAggressor(unsigned group) const;
    // Too far from the escortee, or the escortee leaving under LDS.
    bool ShouldReturn(const qiSim& escortee, const qiSim& other) const;
    void ExplicitAttack(const qiSim& attacker);
    // At whatever the contact list selects, polled every five seconds.
    void FreeAttack(eState next);
    void Push(qcAIAgent* agent, eState next);

    qcAITarget::cData m_formate;
    bool m_group_escort = false;
    unsigned m_escortee = 0;
    float m_leash = 0;
    float m_leash_squared = 0;
    bool m_can_attack = false;
};
