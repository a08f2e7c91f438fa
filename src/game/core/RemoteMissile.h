#pragma once

#include "game/core/Ship.h"

// A missile that is a ship, flown by the player through a remote link. So
// far what its launcher gives it: the ids of the ship that launched it and
// of its target.
class qcRemoteMissile : public qcShip
{
    KM_DECLARE_CLASS(qcRemoteMissile);

public:
    qcRemoteMissile() = default;
    // The aggressor and target start at 0.
    qcRemoteMissile(const qcRemoteMissile& other) : qcShip(other) {}
    qcRemoteMissile& operator=(const qcRemoteMissile& other) = default;

    KcObject* Clone() const override { return new qcRemoteMissile(*this); }

    unsigned Aggressor() const { return m_aggressor; }
    void SetAggressor(unsigned id) { m_aggressor = id; }
    unsigned Target() const { return m_target; }
    void SetTarget(unsigned id) { m_target = id; }

private:
    unsigned m_aggressor = 0;
    unsigned m_target = 0;
};
