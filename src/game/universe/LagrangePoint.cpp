#include "game/universe/LagrangePoint.h"

#include "game/core/SaveGame.h"
#include "game/universe/SolarSystem.h"

KM_DEFINE_CLASS(qcLagrangePointWaypoint, qcGeography);

qcLagrangePointWaypoint::qcLagrangePointWaypoint()
{
    SetType(T_LagrangePoint);
    SetIndestructible(true);
    SetCollisionMask(collision_mask_none);
    SetRadius(default_radius);
}

// A copy has no place in a file and no names: those belong to the record.
KcObject* qcLagrangePointWaypoint::Clone() const
{
    auto* copy = new qcLagrangePointWaypoint(*this);
    copy->SetGeographyIndex(-1);
    copy->SetGeographyParentIndex(-1);
    copy->RemoveDestinationSystems();
    return copy;
}

bool qcLagrangePointWaypoint::IsKnown() const
{
    const auto* system = dynamic_cast<const qcSolarSystem*>(World());
    return !system || qcSaveGame::Instance().IsKnown(*system, static_cast<unsigned>(int{GeographyIndex()}));
}

void qcLagrangePointWaypoint::RecordKnown(bool known)
{
    if (const auto* system = dynamic_cast<const qcSolarSystem*>(World())) {
        qcSaveGame::Instance().SetKnown(*system, *this, known);
    }
}
