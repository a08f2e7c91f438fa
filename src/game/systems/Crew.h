#pragma once

#include "game/systems/ShipSystem.h"

// The people aboard: they do no work, but take up power, cargo space and
// hit points like any system.
class qcCrew : public qiShipSystem
{
    KM_DECLARE_CLASS(qcCrew);

    qcCrew();

    KcObject* Clone() const override { return new qcCrew(*this); }
    // Draws only the standing share of its power.
    void Simulate(float dt) override;
};
