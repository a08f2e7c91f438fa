/*
 * Ticks the crew at zero usage, set before the base class runs.
 */
#include "game/systems/Crew.h"

KM_DEFINE_CLASS(qcCrew, qiShipSystem);

namespace
{
constexpr int crew_priority = 3;
}  // namespace

qcCrew::qcCrew()
{
    SetPriority(crew_priority);
}

void qcCrew::Simulate(float dt)
{
    SetUsage(0);
    qiShipSystem::Simulate(dt);
}
