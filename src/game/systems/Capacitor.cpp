/*
 * Runs a power store as a four-state cycle. Step moves the state and charge on each tick, and
 * Simulate passes the resulting power, scaled by efficiency, to the ship. A full store waits until
 * Discharge is called: qcEPS calls it on itself when the reactor fails, while qcCapsuleDrive
 * leaves it to others.
 */
#include "game/systems/Capacitor.h"

#include "game/core/Ship.h"
#include "game/systems/Reactor.h"

KM_DEFINE_CLASS(qcCapacitor, qiShipSystem);
KM_BEGIN_PROPERTIES(qcCapacitor)
KM_RW_PROPERTY(qcCapacitor, m_capacity, "capacity", KtFloat),
    KM_RW_PROPERTY(qcCapacitor, m_output_power, "output_power", KtFloat), KM_END_PROPERTIES(qcCapacitor, qiShipSystem);

KM_DEFINE_CLASS(qcEPS, qcCapacitor);
KM_DEFINE_CLASS(qcCapsuleDrive, qcCapacitor);

namespace
{
constexpr int capsule_drive_priority = 1;
constexpr float failing_reactor_efficiency = 0.5f;
// Indexed by eState, so the order must match the enum.
const char* const capacitor_state_names[] = {"Discharged", "Charging", "Charged", "Discharging"};
}  // namespace

qcCapacitor::qcCapacitor(const qcCapacitor& other)
    : qiShipSystem(other), m_capacity(other.m_capacity), m_output_power(other.m_output_power)
{}

qcCapacitor::eState qcCapacitor::Discharge()
{
    // The returned state tells the caller whether the call took effect: S_Charging or S_Charged
    // means discharging has begun, even from a partly filled store.
    const eState previous = State();
    if (previous == S_Charging || previous == S_Charged)
        m_state = S_Discharging;
    return previous;
}

// An idle store still draws the base quarter of its power.
void qcCapacitor::Simulate(float dt)
{
    qiShipSystem::Simulate(dt);
    qcShip* ship = Ship();
    if (!ship)
        return;
    const float given = Step(dt);
    ship->AddPower(Efficiency() * given);
    SetUsage(m_state == S_Charging ? 1.0f : 0.0f);
}

void qcCapacitor::DebugDisplay(KcFont* font, KcPoint<float>& point)
{
    qiShipSystem::DebugDisplay(font, point);
    DrawBar(font, point, "C", m_charge / m_capacity, 1, 1, 0);
    DrawText(font, point, capacitor_state_names[m_state]);
}

float qcCapacitor::Step(float dt)
{
    switch (m_state) {
    case S_Discharged: m_state = S_Charging; return 0;
    case S_Charging:
        m_charge += Efficiency() * Power() * dt;
        // With no power the store counts as full at once. The test is strict: at 10 per tick, a
        // capacity of 100 is reached on the tenth tick, but the store turns charged on the
        // eleventh, clamped back to 100.
        if (m_charge > m_capacity || Power() == 0) {
            m_state = S_Charged;
            m_charge = m_capacity;
        }
        return 0;
    case S_Discharging:
        // The last tick still gives full output: a charge of 2 with output 50 and a tick of 0.1
        // falls to -3, is set to 0, and 50 is returned.
        m_charge -= dt * m_output_power;
        // A store that gives nothing out (a capsule drive) empties at once:
        // else it would stay discharging, and never charge again.
        if (m_charge <= 0 || m_output_power <= 0) {
            m_charge = 0;
            m_state = S_Discharged;
        }
        return m_output_power;
    default: return 0;
    }
}

void qcEPS::Simulate(float dt)
{
    // The store steps first, so one that fills in this tick can start discharging in the same tick
    // and give power from the next.
    qcCapacitor::Simulate(dt);
    qcShip* ship = Ship();
    if (!ship || State() != S_Charged)
        return;
    const qcReactor* reactor = ship->Reactor();
    if (!reactor || reactor->Efficiency() < failing_reactor_efficiency)
        Discharge();
}

qcCapsuleDrive::qcCapsuleDrive()
{
    SetType(T_Propulsion);
    SetPriority(capsule_drive_priority);
}
