#pragma once

#include "game/core/Sim.h"

// An unguided munition. So far what a gun fills in when it fires one.
class qiProjectile : public qiSim
{
    KM_DECLARE_CLASS(qiProjectile);
    KM_DECLARE_PROPERTIES()

public:
    qiProjectile();
    // Aggressor and target start at 0 in every copy.
    qiProjectile(const qiProjectile& other);
    qiProjectile& operator=(const qiProjectile& other) = default;

    KcObject* Clone() const override { return new qiProjectile(*this); }
    bool IsAntimatterBasedWeapon() const override { return m_antimatter_based; }
    // Called by the firing weapon once the projectile is in the world.
    virtual void OnLaunch() {}

    unsigned Aggressor() const { return m_aggressor; }
    void SetAggressor(unsigned id) { m_aggressor = id; }
    unsigned Target() const { return m_target; }
    void SetTarget(unsigned id) { m_target = id; }
    float Damage() const { return m_damage; }
    void SetDamage(float damage) { m_damage = damage; }
    float Lifetime() const { return m_lifetime; }
    void SetLifetime(float lifetime) { m_lifetime = lifetime; }
    float Speed() const { return m_speed; }

private:
    unsigned m_aggressor = 0;
    unsigned m_target = 0;
    float m_damage = 0;
    float m_penetration = 0;
    float m_lifetime = 0;
    float m_speed = 0;
    bool m_antimatter_based = false;
};

// A gun round with a tracer that grows to its full length.
class qcBullet : public qiProjectile
{
    KM_DECLARE_CLASS(qcBullet);
    KM_DECLARE_PROPERTIES()

public:
    KcObject* Clone() const override { return new qcBullet(*this); }

    float Length() const { return m_length; }
    float HalfTime() const { return m_half_time; }
    void SetHalfTime(float half_time) { m_half_time = half_time; }
    // The share 0..1 of the full length shown.
    float Extension() const { return m_extension; }

private:
    float m_length = 0;
    float m_half_time = 2.0f;
    float m_extension = 0;
};

// A decoy that lures missiles away from the ship that launched it. So far
// what a ship it strikes asks of it: that it is one, for it hurts nothing.
class qcCounterMeasure : public qiSim
{
    KM_DECLARE_CLASS(qcCounterMeasure);

    KcObject* Clone() const override { return new qcCounterMeasure(*this); }
};
