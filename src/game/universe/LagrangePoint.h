#pragma once

#include "engine/utils/Array.h"
#include "game/universe/Geography.h"

// The gate of a Lagrange point. So far what the star system's loader gives
// it: the names of the systems its record says it leads to.
class qcLagrangePointWaypoint : public qcGeography
{
    KM_DECLARE_CLASS(qcLagrangePointWaypoint);

public:
    qcLagrangePointWaypoint();

    KcObject* Clone() const override;
    bool CanCollide() const override { return true; }
    bool CanCollideWith(const KiSim&) const override { return false; }

    void AddDestinationSystem(const KcString& name) { m_destination_systems.Add(name); }
    void RemoveDestinationSystems() { m_destination_systems.Clear(true); }
    const KcArray<KcString>& DestinationSystems() const { return m_destination_systems; }
    unsigned DestinationCount() const { return m_destination_systems.Count(); }

    static constexpr float default_radius = 500.0f;

private:
    KcArray<KcString> m_destination_systems;
};
