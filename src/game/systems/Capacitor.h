#pragma once

#include "game/systems/ShipSystem.h"

// A store of power: it charges from the ship's budget until full, and once
// discharged gives its output power back to the ship until empty.
class qcCapacitor : public qiShipSystem
{
    KM_DECLARE_CLASS(qcCapacitor);
    KM_DECLARE_PROPERTIES()

    enum eState : int
    {
        S_Discharged,
        S_Charging,
        S_Charged,
        S_Discharging
    };

    qcCapacitor() = default;
    // Starts empty and discharged.
    qcCapacitor(const qcCapacitor& other);
    qcCapacitor& operator=(const qcCapacitor& other) = default;

    KcObject* Clone() const override { return new qcCapacitor(*this); }
    void Simulate(float dt) override;
    void DebugDisplay(KcFont* font, KcPoint<float>& point) override;

    // The previous state; only a charging or charged store starts discharging.
    eState Discharge();
    eState State() const { return static_cast<eState>(m_state); }
    float Charge() const { return m_charge; }
    float Capacity() const { return m_capacity; }
    float OutputPower() const { return m_output_power; }

private:
    // The power given to the ship this tick.
    float Step(float dt);

    float m_capacity = 0;
    float m_output_power = 0;
    float m_charge = 0;
    int m_state = S_Discharged;
};

// The emergency power supply: it discharges by itself once charged while the
// ship's reactor is missing or failing.
class qcEPS : public qcCapacitor
{
    KM_DECLARE_CLASS(qcEPS);

    KcObject* Clone() const override { return new qcEPS(*this); }
    void Simulate(float dt) override;
};

// The drive charged before a capsule jump and emptied by the jump.
class qcCapsuleDrive : public qcCapacitor
{
    KM_DECLARE_CLASS(qcCapsuleDrive);

    qcCapsuleDrive();

    KcObject* Clone() const override { return new qcCapsuleDrive(*this); }

    bool IsCharged() const { return State() == S_Charged; }
};
