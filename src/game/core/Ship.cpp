#include "game/core/Ship.h"

#include <algorithm>

#include "game/ai/Pilot.h"
#include "game/systems/Autorepair.h"
#include "game/systems/CPU.h"
#include "game/systems/Reactor.h"

KM_DEFINE_CLASS(qcShip, qiThrusterSim);
KM_BEGIN_PROPERTIES(qcShip)
KM_STATIC_PROPERTY(qcShip::m_heat_damage_threshold, "heat_damage_threshold", KtFloat),
    KM_STATIC_PROPERTY(qcShip::m_heat_gain_factor, "heat_gain_factor", KtFloat),
    KM_STATIC_PROPERTY(qcShip::m_heat_loss_factor, "heat_loss_factor", KtFloat),
    KM_STATIC_PROPERTY(qcShip::m_heat_damage_rate, "heat_damage_rate", KtFloat),
    KM_STATIC_PROPERTY(qcShip::m_critical_chance_scale, "critical_chance_scale", KtFloat),
    KM_STATIC_PROPERTY(qcShip::m_critical_damage_scale, "critical_damage_scale", KtFloat),
    KM_STATIC_PROPERTY(qcShip::m_criticals_per_impact, "criticals_per_impact", KtFloat),
    KM_END_PROPERTIES(qcShip, qiThrusterSim);

float qcShip::m_heat_damage_threshold = 500.0f;

namespace
{
void AddToBudget(float& budget, float x)
{
    budget = std::clamp(budget + x, 0.0f, qcShip::max_budget);
}

float UseBudget(float& budget, float x)
{
    if (budget >= x) {
        budget -= x;
        return x;
    }
    const float left = budget;
    budget = 0;
    return left;
}
}  // namespace

void qcShip::AddPower(float x)
{
    AddToBudget(m_power, x);
}

float qcShip::UsePower(float x)
{
    return UseBudget(m_power, x);
}

void qcShip::AddRepairRate(float x)
{
    AddToBudget(m_repair_rate, x);
}

float qcShip::UseRepairRate(float x)
{
    return UseBudget(m_repair_rate, x);
}

void qcShip::ResetHeat()
{
    m_internal_heat = 0;
    m_external_heat = 0;
}

template<class T>
T* qcShip::FindSystem()
{
    for (tSubsimIterator it = Subsims(); !it.IsDone(); it.Next()) {
        if (T* system = dynamic_cast<T*>(it.Current()))
            return system;
    }
    return nullptr;
}

qcReactor* qcShip::Reactor()
{
    return FindSystem<qcReactor>();
}

qcCPU* qcShip::CPU()
{
    return FindSystem<qcCPU>();
}

qcAutorepair* qcShip::Autorepair()
{
    return FindSystem<qcAutorepair>();
}

void qcShip::AttachPilot(qiPilot* pilot)
{
    if (pilot == m_p_pilot)
        return;
    if (m_p_pilot)
        m_p_pilot->SetShip(nullptr);
    m_p_pilot = pilot;
    if (pilot)
        pilot->SetShip(this);
}

bool qcShip::HasProgram(unsigned program)
{
    const qcCPU* cpu = CPU();
    return cpu && cpu->IsInstalled(program);
}
