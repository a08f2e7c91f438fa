#pragma once

#include "game/ai/AIAgent.h"

class qiSim;
class qcShip;

// Sizes up its target, flies one of five manoeuvres at it and cycles the
// manoeuvre's phases; the weapons fire by themselves once configured for
// the target. It reconsiders every minute, and a persistent attack waits
// for a new target when its own dies.
class qcAIAttackAgent : public qcAIAgent
{
public:
    enum eAttackMode : unsigned
    {
        AM_Strafe,
        AM_TailBite,
        AM_GunPlatform,
        AM_FacingAttack,
        AM_MissileBoat
    };
    enum eState : unsigned
    {
        S_Choose,
        S_TailBiteClosing,
        S_TailBiteOnTail,
        S_FacingAttack,
        S_Strafe,
        S_MissileBoat,
        S_WaitingForTarget,
        S_GunPlatformClosing,
        S_GunPlatformHolding,
        S_CleanUp
    };
    // The order flags of an attack description.
    enum eOrderFlags : unsigned
    {
        OF_Persistent = 0x1,
        OF_CannotRetarget = 0x2,
        OF_ForceTailBite = 0x4,
        OF_ForceStrafe = 0x8,
        OF_ForceGunPlatform = 0x10,
        OF_ForceFacingAttack = 0x20,
        OF_ForceMissileBoat = 0x40,
        OF_HoldFire = 0x80,
        OF_HoldGunPlatformPosition = 0x100
    };

    static constexpr unsigned m_missile_to_gun_divisor = 6;
    static constexpr float m_maximum_target_kill_time = 60.0f;

    qcAIAttackAgent(const qcAIOrder& order, qcAIPilot* pilot);
    qcAIAttackAgent(const qcAITarget::cData& data, qcAIPilot* pilot);
    ~qcAIAttackAgent() override;

    eAgentReturnCode Think(float seconds) override;
    bool IsComplete() const override;
    const KcString& Name() const override { return m_name; }

    // The weapons back to the AI's normal use.
    void Cleanup();
    bool IsMissileBoating() const { return m_mode == AM_MissileBoat; }
    eAttackMode AttackMode() const { return m_mode; }
    void SetAttackMode(eAttackMode mode) { m_mode = mode; }
    float HalfRange() const { return m_half_range; }
    const qcAITarget::cData& OrderCopy() const { return m_order; }

    // Among the weapons' half ranges of at least 3000, the smallest; 20000
    // when none qualifies.
    static float MinHalfWeaponsRange(qcShip& ship);
    // Missiles enough that the other weapons number fewer than a sixth of
    // them.
    static bool IsMissileBoatWorthy(qcShip& ship);

    static const KcString m_name;

private:
    void Install(const qcAITarget::cData& data);
    void CalculateStanding(const qiSim& target);
    // Chooses the mode and writes its description, aimed at the target.
    void GetSensibleManeuver(const qiSim& target, qcAITarget::cData& data, bool vary);
    eAttackMode ChooseMode(bool vary) const;
    void DescribeManeuver(const qiSim& target, qcAITarget::cData& data) const;
    // The pass goes on to the other side of the target, offset sideways.
    static void GetNewStrafeVector(const qiSim& target, KcGenericVector<float>& vector);
    // False when the agent is to end now.
    bool HandleLostTarget();
    void Choose(bool vary);
    void Advance(float seconds);
    void MarkAsPlayerAttacker(const qiSim& target) const;

    float m_own_threat = 0;
    float m_target_threat = 0;
    float m_own_rating = 0;
    float m_target_rating = 0;
    unsigned m_own_group_size = 0;
    unsigned m_target_group_size = 0;
    float m_half_range = 3000;
    float m_kill_timer = m_maximum_target_kill_time;
    float m_missile_boat_timer = 0;
    eAttackMode m_mode = AM_Strafe;
    qcAITarget::cData m_order;
    bool m_persistent = false;
    // The target the weapons were last set up for, to notice any change,
    // the steering's own polls included.
    unsigned m_target = 0;
};
