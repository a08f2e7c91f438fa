/*
 * Scales the base heat rate by the ship's total force ratio, so a ratio of 0.5 halves the heat.
 */
#include "game/systems/Drive.h"

#include "game/core/Ship.h"

KM_DEFINE_CLASS(qcDrive, qiShipSystem);

namespace
{
constexpr int drive_priority = 3;
}  // namespace

qcDrive::qcDrive()
{
    SetType(T_Propulsion);
    SetPriority(drive_priority);
}

float qcDrive::HeatRate() const
{
    const qcShip* ship = Ship();
    return ship ? ship->TotalForceRatio() * qiShipSystem::HeatRate() : 0.0f;
}
