#pragma once

#include <vector>

#include "engine/utils/Array.h"
#include "game/universe/Geography.h"

// The gate of a Lagrange point: the names of the systems its record says it
// leads to until the cluster joins it to the points it leads to, its
// interstellar partners first. A ship with a charged capsule drive that
// comes through it from behind, not too far off its axis and at a speed
// within limits, jumps to the chosen destination. AI ships queue at it.
class qcLagrangePointWaypoint : public qcGeography
{
    KM_DECLARE_CLASS(qcLagrangePointWaypoint);

public:
    qcLagrangePointWaypoint();
    // Keeps where the point leads; a copy has no place in a file, no names,
    // no queue and no destination chosen.
    qcLagrangePointWaypoint(const qcLagrangePointWaypoint& other);
    qcLagrangePointWaypoint& operator=(const qcLagrangePointWaypoint& other) = default;

    KcObject* Clone() const override { return new qcLagrangePointWaypoint(*this); }
    // The gate is drawn while its system is active: a copy of the avatar of
    // the template the point was made from, none for a point of no template.
    void CreateAvatar() override;
    void DestroyAvatar() override { DeleteAvatar(); }
    bool CanCollide() const override { return true; }
    bool CanCollideWith(const KiSim&) const override { return false; }

    void AddDestinationSystem(const KcString& name) { m_destination_systems.Add(name); }
    void RemoveDestinationSystems() { m_destination_systems.Clear(true); }
    const KcArray<KcString>& DestinationSystems() const { return m_destination_systems; }
    unsigned DestinationCount() const { return m_destination_systems.Count(); }
    // Empty past the end.
    KcString Destination(unsigned n) const;

    void AddDestination(qcLagrangePointWaypoint* destination) { m_destinations.Add(destination); }
    const KcCompactArray<qcLagrangePointWaypoint*>& Destinations() const { return m_destinations; }
    // Null when none is chosen or the index is past the end.
    qcLagrangePointWaypoint* Destination() const;
    int DestinationIndex() const { return m_destination_index; }
    void SetDestination(int index) { m_destination_index = index; }
    bool IsInterstellar() const { return m_interstellar; }
    void SetInterstellar(bool interstellar) { m_interstellar = interstellar; }

    // Whether the player knows the point is kept in the saved game while the
    // point is in a star system; a point in no system is known.
    bool IsKnown() const;
    void SetKnown() { RecordKnown(true); }
    void SetUnknown() { RecordKnown(false); }

    void AddJumper(const qiSim* sim);
    void RemoveJumper(const qiSim* sim);
    // The sim's place in the queue, -1 when it is not queueing; the cost is
    // the room the live jumpers ahead need to clear the point. Jumpers that
    // are gone leave the queue but keep their place in the count.
    int FindJumper(const qiSim* sim, float& cost);

    // Registers the ship's jump to the destination (the chosen one when
    // null) and empties its capsule drive; false when the ship is not in
    // the point's gate. With anywhere, neither distance nor side count.
    bool TryToJump(qiSim& ship, bool anywhere, qcLagrangePointWaypoint* destination);
    // With a destination it goes there; else to the wanted point, which must
    // be among the destinations. The chosen destination stays as it was.
    bool TryToJump(qiSim& ship, qcLagrangePointWaypoint* wanted, bool anywhere, qcLagrangePointWaypoint* destination);

    static float MaxJumpRange() { return m_max_jump_range; }
    static float AverageJumpSpeed() { return (m_min_jump_speed + m_max_jump_speed) / 2; }

    static constexpr float default_radius = 500.0f;
    static constexpr float m_min_jump_speed = 100.0f;
    static constexpr float m_max_jump_speed = 1500.0f;
    static constexpr float m_max_jump_range = 500.0f;
    // Taken as radians, so the gate is far wider than thirty degrees.
    static constexpr float m_max_jump_angle = 30.0f;

private:
    void RecordKnown(bool known);
    bool IsInGate(const qiSim& ship, bool anywhere) const;

    KcArray<KcString> m_destination_systems;
    // Oldest first.
    std::vector<unsigned> m_jumpers;
    KcCompactArray<qcLagrangePointWaypoint*> m_destinations;
    int m_destination_index = -1;
    bool m_interstellar = false;
};
