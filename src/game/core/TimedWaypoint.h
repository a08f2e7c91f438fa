#pragma once

#include "game/core/Sim.h"

// A waypoint that removes itself once it has lived its lifetime; one of
// lifetime 0 goes at its first think.
class qcTimedWaypoint : public qiSim
{
    KM_DECLARE_CLASS(qcTimedWaypoint);

    qcTimedWaypoint();
    qcTimedWaypoint(const qcTimedWaypoint& other);
    qcTimedWaypoint& operator=(const qcTimedWaypoint& other) = default;

    KcObject* Clone() const override { return new qcTimedWaypoint(*this); }
    void Think(float dt) override;

    float Lifetime() const { return m_lifetime; }
    void SetLifetime(float lifetime) { m_lifetime = lifetime; }
    float Age() const { return m_age; }

private:
    void SetWaypointState();

    float m_lifetime = 0;
    float m_age = 0;
};
