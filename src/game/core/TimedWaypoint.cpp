#include "game/core/TimedWaypoint.h"

KM_DEFINE_CLASS(qcTimedWaypoint, qiSim);

qcTimedWaypoint::qcTimedWaypoint()
{
    SetWaypointState();
}

qcTimedWaypoint::qcTimedWaypoint(const qcTimedWaypoint& other)
    : qiSim(other), m_lifetime(other.m_lifetime), m_age(other.m_age)
{
    SetWaypointState();
}

// Seen by sensors and never hurt or culled; no light of its own.
void qcTimedWaypoint::SetWaypointState()
{
    SetSensorVisibility(true);
    SetIndestructible(true);
    SetSimFlag(sim_non_cullable);
    SetBrightness(-1.0f);
}

void qcTimedWaypoint::Think(float dt)
{
    m_age += dt;
    if (m_age > m_lifetime)
        KiSim::Destroy();
    KiSim::Think(dt);
}
