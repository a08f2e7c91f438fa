#pragma once

#include "engine/utils/Object.h"
#include "engine/utils/Vector.h"
#include "game/core/Euler.h"

class qcShip;
class qiSim;

// The abstract pilot of a ship: each tick the ship lets it think and copies
// its yoke.
class qiPilot : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(qiPilot);

    // The stick, throttle and flags that drive the flight model.
    struct sYoke
    {
        // Turn rates as fractions of the ship's maximum, each in -1..1.
        qcEuler m_angular;
        // x lateral, y vertical, z forward; each in -1..1.
        KcGenericVector<float> m_lateral{0, 0, 0};
        // The forward demand while lateral control is off.
        float m_throttle = 0;
        // 1: all of m_lateral is used; 0: the forward demand is the throttle.
        unsigned m_lateral_control = 0;
        bool m_undock = false;
        bool m_autopilot_cancelled = false;
        bool m_third_flag = false;
    };

    qiPilot() = default;
    qiPilot(const qiPilot& other) = default;
    qiPilot& operator=(const qiPilot& other) = default;

    virtual void SetShip(qcShip* ship) { m_p_ship = ship; }
    virtual void Think(float seconds) = 0;
    virtual bool OnAttack(const qiSim* /*attacker*/) const { return false; }
    virtual bool OnDamage(const qiSim* /*attacker*/) const { return false; }
    virtual void OnLDSDriveInhibition() = 0;
    virtual void OnLDSDriveScrambled() = 0;
    virtual void ClearLDSFlag() = 0;
    virtual const sYoke& Yoke() const = 0;
    virtual bool LDSEngaged() const = 0;

    qcShip* Ship() const { return m_p_ship; }

private:
    qcShip* m_p_ship = nullptr;
};
