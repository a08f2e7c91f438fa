/*
 * A propulsion system whose heat rate scales with the ship's total torque ratio, and is zero while
 * it has no ship.
 */
#include "game/systems/Thrusters.h"

#include "game/core/Ship.h"

KM_DEFINE_CLASS(qcThrusters, qiShipSystem);
KM_DEFINE_CLASS(qcPlainShipSystem, qiShipSystem);

namespace
{
constexpr int thrusters_priority = 3;
}  // namespace

qcThrusters::qcThrusters()
{
    SetType(T_Propulsion);
    SetPriority(thrusters_priority);
}

float qcThrusters::HeatRate() const
{
    const qcShip* ship = Ship();
    return ship ? ship->TotalTorqueRatio() * qiShipSystem::HeatRate() : 0.0f;
}
