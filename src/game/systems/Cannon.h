#pragma once

#include "game/core/CountedFeedback.h"
#include "game/systems/Gun.h"

// An energy gun: each shot costs stored energy that it recharges from ship
// power. A player's shot heats the ship and kicks the stick.
class qcCannon : public qiGun
{
    KM_DECLARE_CLASS(qcCannon);
    KM_DECLARE_PROPERTIES()

public:
    qcCannon();
    // The copy starts without energy.
    qcCannon(const qcCannon& other);
    ~qcCannon() override;
    qcCannon& operator=(const qcCannon& other) = default;

    KcObject* Clone() const override { return new qcCannon(*this); }
    void Simulate(float dt) override;
    eFireResult IsReadyToFire() const override;
    void GetHUDInfo(bool& is_percentage, unsigned& value) const override;
    void Fire(const tVector& direction, const unsigned& target) override;
    void DebugDisplay(KcFont* font, KcPoint<float>& point) override;

    float Capacity() const { return m_capacity; }
    float ShotEnergyCost() const { return m_shot_energy_cost; }
    float Energy() const { return m_energy; }
    void SetEnergy(float energy) { m_energy = energy; }

protected:
    // The shared shot rumble, played for the player's ship; it lives while
    // any cannon does.
    static KcForceFeedback* Feedback() { return m_feedback.Effect(); }

private:
    void HeatPlayerShip();

    float m_capacity = 0;
    float m_shot_energy_cost = 0;
    float m_energy = 0;

    static float m_heat_scale;
    static qcCountedFeedback m_feedback;
};
