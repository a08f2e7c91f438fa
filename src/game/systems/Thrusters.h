#pragma once

#include "game/systems/ShipSystem.h"

// The attitude thrusters: they turn the ship through the flight model and
// heat it in proportion to the torque it asks of them.
class qcThrusters : public qiShipSystem
{
    KM_DECLARE_CLASS(qcThrusters);

    qcThrusters();

    KcObject* Clone() const override { return new qcThrusters(*this); }
    // 0 without a ship.
    float HeatRate() const override;
};

// A system with no work of its own, such as the stand-in for the thrusters of
// an AI ship that has none: something for weapons to hit.
class qcPlainShipSystem : public qiShipSystem
{
    KM_DECLARE_CLASS(qcPlainShipSystem);

    KcObject* Clone() const override { return new qcPlainShipSystem(*this); }
};
