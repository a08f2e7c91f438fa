#pragma once

#include "engine/utils/Array.h"
#include "game/universe/Geography.h"

// The gate of a Lagrange point: the names of the systems its record says it
// leads to until the cluster joins it to the points it leads to, its
// interstellar partners first.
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

    void AddDestination(qcLagrangePointWaypoint* destination) { m_destinations.Add(destination); }
    const KcCompactArray<qcLagrangePointWaypoint*>& Destinations() const { return m_destinations; }
    bool IsInterstellar() const { return m_interstellar; }
    void SetInterstellar(bool interstellar) { m_interstellar = interstellar; }

    // Whether the player knows the point is kept in the saved game while the
    // point is in a star system; a point in no system is known.
    bool IsKnown() const;
    void SetKnown() { RecordKnown(true); }
    void SetUnknown() { RecordKnown(false); }

    static constexpr float default_radius = 500.0f;

private:
    void RecordKnown(bool known);

    KcArray<KcString> m_destination_systems;
    KcCompactArray<qcLagrangePointWaypoint*> m_destinations;
    bool m_interstellar = false;
};
