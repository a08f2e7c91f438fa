#pragma once

#include <cmath>

#include "game/core/Ship.h"

// A missile that is a ship: after a short safe time the player's pilot takes
// it over through a remote link, flies it at full throttle and sets it off
// with the fire control. Any touch, a detonation or the end of its lifetime
// kills it; its warhead is a blast or an antimatter shockwave.
class qcRemoteMissile : public qcShip
{
    KM_DECLARE_CLASS(qcRemoteMissile);
    KM_DECLARE_PROPERTIES()

public:
    qcRemoteMissile();
    // The properties; the aggressor, target and age start at 0.
    qcRemoteMissile(const qcRemoteMissile& other);
    qcRemoteMissile& operator=(const qcRemoteMissile& other);

    KcObject* Clone() const override { return new qcRemoteMissile(*this); }
    void Think(float dt) override;
    void Simulate(float dt) override;
    bool CanCollideWith(const KiSim& other) const override;
    void OnCollision(KiSim& other, const tPosition& point, const tVector& normal) override;
    void OnNetworkCollision(KiSim& other, const tPosition& point, const tVector& normal) override;
    bool OnExplode() override;

    using qcShip::OnPotentialCollision;
    virtual void OnPotentialCollision(KiSim& /*other*/) {}
    virtual bool IsAntimatterWeapon() const { return std::fabs(m_antimatter_radius) >= 1e-6f; }

    unsigned Aggressor() const { return m_aggressor; }
    void SetAggressor(unsigned id) { m_aggressor = id; }
    // Kept for callers; the missile itself steers by its pilot.
    unsigned Target() const { return m_target; }
    void SetTarget(unsigned id) { m_target = id; }
    float Penetration() const { return m_penetration; }
    void SetPenetration(float penetration) { m_penetration = penetration; }
    float Damage() const { return m_damage; }
    void SetDamage(float damage) { m_damage = damage; }
    float BlastRadius() const { return m_blast_radius; }
    float Lifetime() const { return m_lifetime; }
    float Age() const { return m_age; }

    // Until then it cannot hit its launcher, nobody takes it over, and it
    // dies without its warhead.
    static constexpr float safe_time = 0.5f;

private:
    void ApplyBlast();

    float m_penetration = 0;
    float m_damage = 0;
    float m_blast_radius = 0;
    float m_antimatter_radius = 0;
    float m_lifetime = 0;
    unsigned m_aggressor = 0;
    unsigned m_target = 0;
    float m_age = 0;
};
