#pragma once

#include "engine/utils/Random.h"
#include "game/core/ThrusterSim.h"

class qcAutorepair;
class qcCPU;
class qcReactor;
class qiPilot;

// A ship: a thruster sim flown by a pilot, carrying ship systems that share
// its per-tick budgets of power, repair and heat. So far the budgets and
// what the developer commands reach: whether the ship offers the
// remote-control protocols.
class qcShip : public qiThrusterSim
{
    KM_DECLARE_CLASS(qcShip);
    KM_DECLARE_PROPERTIES()

public:
    KcObject* Clone() const override { return new qcShip(*this); }

    void SetRemoteProtocols(bool offered) { m_remote_protocols = offered; }
    bool RemoteProtocols() const { return m_remote_protocols; }

    // ---- Budgets ----
    // Power and repair stay within 0..max_budget; a request grants at most
    // what is left.
    void AddPower(float x);
    float UsePower(float x);
    void AddRepairRate(float x);
    float UseRepairRate(float x);
    void AddHeatRate(float x) { m_heat_rate += x; }
    void AddHeat(float x) { m_internal_heat += x; }
    void AddExternalHeat(float x) { m_external_heat += x; }
    void ResetHeat();
    float PowerLeft() const { return m_power; }
    float RepairRateLeft() const { return m_repair_rate; }
    float HeatRate() const { return m_heat_rate; }
    float InternalHeat() const { return m_internal_heat; }
    float ExternalHeat() const { return m_external_heat; }
    float TotalHeat() const { return m_internal_heat + m_external_heat; }

    // ---- Systems ----
    // The first fitted, or null.
    qcReactor* Reactor();
    qcCPU* CPU();
    // A computer is fitted with the program installed, working or not.
    bool HasProgram(unsigned program);

    static float HeatDamageThreshold() { return m_heat_damage_threshold; }

    static constexpr float max_budget = 100000.0f;

    // ---- Pilot, drift, random stream and autorepair, as far as damage uses them ----
    qiPilot* Pilot() const { return m_p_pilot; }
    void AttachPilot(qiPilot* pilot);
    bool IsDrifting() const { return m_drifting; }
    void EnableDrift(bool drifting) { m_drifting = drifting; }
    virtual KcRandom& RandomGenerator() { return m_random; }
    qcAutorepair* Autorepair();

    // ---- Damage, heat and disruption (ShipDamage.cpp) ----
    // Friendly attackers are not recorded; a point-defence system may stop
    // an ordinary hit, and a hit may strike the systems near it and others
    // at random.
    float ApplyWeaponDamage(float damage, float penetration, const tPosition& point, const tVector& direction,
                            const qiSim& weapon, unsigned attacker, eDamageSource source) override;
    void OnKilled() override;
    bool IsFriendly(qiSim& other) const;
    // Can only lengthen a disruption; without an avatar only the timer runs.
    void Disrupt(float time, bool lda_only);
    void EndDisruption();
    bool IsDisrupted() const { return m_disruption_time > 0; }
    float DisruptionTime() const { return m_disruption_time; }
    virtual void OnBeginDisruption(bool lda_only);
    virtual void OnEndDisruption();

protected:
    // Resets the budgets, simulates the systems in subsim order, repairs
    // the hull and moves the heat stores, once a tick.
    void SimulateSystems(float dt);

private:
    void CheckReaction(qiSim* attacker);
    void RecordAttacker(unsigned attacker);
    // False when a point-defence system stops the shot.
    bool PassesPointDefence(const tPosition& point, const tVector& direction, const qiSim& weapon);
    void StrikeSystems(float damage, float taken, const tPosition& point, const tVector& direction,
                       const qiSim& weapon);
    unsigned NearestSubsim(const tVector& body_point, unsigned start);
    // The share of the system's maximum dealt; 0 when it was not struck.
    float Strike(KcSubsim* subsim, float scale, float taken);
    void ShowSystemDamage(float worst_share, const tVector& body_point, const tVector& direction, const qiSim& weapon);
    void RepairHull(float dt);
    void ExchangeHeat(float dt);
    void DamageByHeat();

    float m_disruption_time = 0;

    static float m_heat_gain_factor;
    static float m_heat_loss_factor;
    static float m_heat_damage_rate;
    static float m_critical_chance_scale;
    static float m_critical_damage_scale;
    static float m_criticals_per_impact;

    // ---- Pilot, drift and random stream (see above) ----
    qiPilot* m_p_pilot = nullptr;
    bool m_drifting = false;
    KcRandom m_random{static_cast<unsigned>(KRand() % 32769)};

private:
    template<class T>
    T* FindSystem();

    bool m_remote_protocols = false;
    float m_power = 0;
    float m_repair_rate = 0;
    float m_heat_rate = 0;
    float m_internal_heat = 0;
    float m_external_heat = 0;

    static float m_heat_damage_threshold;
};
