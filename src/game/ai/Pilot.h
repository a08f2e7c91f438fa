#pragma once

#include "engine/utils/Object.h"
#include "engine/utils/Rect.h"
#include "engine/utils/Vector.h"
#include "game/core/Euler.h"

class KcFont;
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
        qcEuler m_turn;
        float m_lateral = 0;
        float m_vertical = 0;
        // The forward demand in direct mode; also a floor (or, backwards, a
        // ceiling) of the forward force in any mode.
        float m_direct_thrust = 0;
        // The forward demand under velocity control.
        float m_throttle = 0;
        // Non-zero: no velocity control.
        unsigned m_direct_mode = 0;
        bool m_undock = false;
        bool m_autopilot_cancelled = false;
        bool m_third_flag = false;

        // Every demand to 0; the three flags stay.
        void Clear();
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
    // Whether the pilot wants the LDS drive on.
    virtual bool LDSEngaged() const = 0;
    // Developer text from the cursor on: the yoke and whether under LDS.
    virtual void DrawInfo(KcFont* font, KcPoint<float>& cursor, unsigned detail) const;

    qcShip* Ship() const { return m_p_ship; }
    // 0..1; a skilled pilot aims more precisely.
    float Skill() const { return m_skill; }
    void SetSkill(float skill) { m_skill = skill; }

private:
    qcShip* m_p_ship = nullptr;
    float m_skill = 0;
};
