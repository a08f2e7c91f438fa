#pragma once

#include "game/systems/ShipSystem.h"

// The main drive: it pushes the ship through the flight model and heats it
// in proportion to the force it asks of it.
class qcDrive : public qiShipSystem
{
    KM_DECLARE_CLASS(qcDrive);

    qcDrive();

    KcObject* Clone() const override { return new qcDrive(*this); }
    // 0 without a ship.
    float HeatRate() const override;
};
