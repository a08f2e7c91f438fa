/*
 * Turns the system's efficiency into a repair rate and hands it to the ship on each tick that it
 * has one. A computer program can multiply the rate.
 */
#include "game/systems/Autorepair.h"

#include "game/core/Ship.h"
#include "game/systems/CPU.h"

KM_DEFINE_CLASS(qcAutorepair, qiShipSystem);
KM_BEGIN_PROPERTIES(qcAutorepair)
KM_RW_PROPERTY(qcAutorepair, m_autorepair_rate, "autorepair_rate", KtFloat),
    KM_END_PROPERTIES(qcAutorepair, qiShipSystem);

namespace
{
constexpr int autorepair_priority = 3;
}  // namespace

qcAutorepair::qcAutorepair()
{
    // Set in the default constructor only; a copy leaves priority and flags to the base class's
    // copy.
    SetPriority(autorepair_priority);
    Flags().Set(F_NoSubTarget);
}

qcAutorepair::qcAutorepair(const qcAutorepair& other) : qiShipSystem(other), m_autorepair_rate(other.m_autorepair_rate)
{}

void qcAutorepair::Simulate(float dt)
{
    SetUsage(1);
    qiShipSystem::Simulate(dt);
    qcShip* ship = Ship();
    // Without a ship m_output keeps its last value.
    if (!ship)
        return;
    m_output = Efficiency() * m_autorepair_rate;
    if (ship->HasProgram(qcCPU::P_RepairOutput))
        m_output *= ship->CPU()->RepairOutputMultiplier();
    // At efficiency 0.5 and rate 10 this adds 5, or 10 with a multiplier of 2. It is a rate, so dt
    // is not applied here.
    ship->AddRepairRate(m_output);
}

void qcAutorepair::DebugDisplay(KcFont* font, KcPoint<float>& point)
{
    qiShipSystem::DebugDisplay(font, point);
    KcString text;
    text.Format("Output: %g", static_cast<double>(m_output));
    DrawText(font, point, text);
}
