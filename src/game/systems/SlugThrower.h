#pragma once

#include "game/systems/Gun.h"

// A gun that fires rounds from a counted store. In a network game its
// aiming jitter is drawn alike on every machine.
class qcSlugThrower : public qiGun
{
    KM_DECLARE_CLASS(qcSlugThrower);
    KM_DECLARE_PROPERTIES()

public:
    qcSlugThrower() = default;
    qcSlugThrower(const qcSlugThrower& other) = default;
    qcSlugThrower& operator=(const qcSlugThrower& other) = default;

    KcObject* Clone() const override { return new qcSlugThrower(*this); }
    void Simulate(float dt) override;
    eFireResult IsReadyToFire() const override;
    void GetHUDInfo(bool& is_percentage, unsigned& value) const override;
    void Fire(const tVector& direction, const unsigned& target) override;
    // Seeds the ship's generator by the ship and the rounds left first.
    bool ComputeFiringSolution(const KcObject* target, tVector& direction) const override;
    void DebugDisplay(KcFont* font, KcPoint<float>& point) override;

    int AmmoCount() const { return m_ammo_count; }
    void SetAmmoCount(int count) { m_ammo_count = count; }
    unsigned MaxAmmoCount() const { return static_cast<unsigned>(m_max_ammo_count); }

private:
    int m_max_ammo_count = 0;
    int m_ammo_count = 0;
};
