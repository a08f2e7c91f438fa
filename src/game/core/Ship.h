#pragma once

#include "game/core/ThrusterSim.h"

class qcCPU;
class qcReactor;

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
