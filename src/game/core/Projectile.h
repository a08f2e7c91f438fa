#pragma once

#include "game/core/Sim.h"

// A decoy that lures missiles away from the ship that launched it. So far
// what a ship it strikes asks of it: that it is one, for it hurts nothing.
class qcCounterMeasure : public qiSim
{
    KM_DECLARE_CLASS(qcCounterMeasure);

    KcObject* Clone() const override { return new qcCounterMeasure(*this); }
};
