#pragma once

#include "game/core/Sim.h"

// Unguided munitions, fired by weapons that fill in the firer, the target,
// the velocity and the scaled damage and lifetime before adding them to the
// world. Each lives until it hits something or outlives its lifetime.
class qiProjectile : public qiSim
{
    KM_DECLARE_CLASS(qiProjectile);
    KM_DECLARE_PROPERTIES()

    qiProjectile();
    // The clone belongs to no firer and has not aged.
    qiProjectile(const qiProjectile& other);

    KcObject* Clone() const override { return new qiProjectile(*this); }
    void Simulate(float dt) override;
    bool CanCollideWith(const KiSim& other) const override;
    void OnNetworkCollision(KiSim& other, const tPosition& point, const tVector& normal) override;
    bool IsAntimatterBasedWeapon() const override { return m_antimatter_based; }

    // Called by the firing weapon once the projectile is in the world.
    virtual void OnLaunch() {}
    virtual void SetUserFlag(bool flag) { m_user_flag = flag; }

    bool UserFlag() const { return m_user_flag; }
    unsigned Aggressor() const { return m_aggressor; }
    void SetAggressor(unsigned id) { m_aggressor = id; }
    unsigned Target() const { return m_target; }
    void SetTarget(unsigned id) { m_target = id; }
    float Age() const { return m_age; }
    float Damage() const { return m_damage; }
    void SetDamage(float damage) { m_damage = damage; }
    float Penetration() const { return m_penetration; }
    float Lifetime() const { return m_lifetime; }
    void SetLifetime(float lifetime) { m_lifetime = lifetime; }
    float Speed() const { return m_speed; }

    // Whether a munition fired by the aggressor may touch the other sim: never
    // the firer, a child of it or its parent.
    static bool SparesFirer(const KiSim& other, unsigned aggressor);
    // The shared hit mark on the struck sim, the normal in world axes.
    static void AddImpactMark(unsigned kind, qiSim& struck, const tPosition& point, const tVector& normal);
    // One more hit counted for the firer: shots or missiles on target.
    static void CountHit(unsigned aggressor, bool missile);

protected:
    // Ageing, then the end once the lifetime is past.
    void AgeAndExpire(float dt);
    void Integrate(float dt) override;

private:
    bool m_user_flag = false;
    unsigned m_aggressor = 0;
    unsigned m_target = 0;
    float m_age = 0;
    float m_damage = 0;
    float m_penetration = 0;
    float m_lifetime = 0;
    float m_speed = 0;
    bool m_antimatter_based = false;
};

// A gun round: its tracer and collision line stretch behind it at three
// quarters of its speed, and its damage halves every half time once the
// first has passed.
class qcBullet : public qiProjectile
{
    KM_DECLARE_CLASS(qcBullet);
    KM_DECLARE_PROPERTIES()

    qcBullet();
    // The clone starts with a short tracer of random length.
    qcBullet(const qcBullet& other);

    KcObject* Clone() const override { return new qcBullet(*this); }
    bool Load(const KcINIFile& ini) override;
    void Simulate(float dt) override;
    void UpdateAvatar() override;
    void OnCollision(KiSim& other, const tPosition& point, const tVector& normal) override;

    float Length() const { return m_length; }
    float HalfTime() const { return m_half_time; }
    void SetHalfTime(float half_time) { m_half_time = half_time; }
    bool BypassesShields() const { return m_bypass_shields; }
    float Extension() const { return m_extension; }
    // The damage dealt by a hit at the bullet's age.
    float EffectiveDamage() const;
    static float MassScale() { return m_mass_scale; }

private:
    void SetMassFromDamage(float damage);
    void SetReach(float reach);

    float m_length = 0;
    float m_half_time = 2.0f;
    bool m_bypass_shields = false;
    float m_extension = 0;
    bool m_first_frame = true;

    static float m_mass_scale;
};

// A projectile that coasts until its motor lights and then accelerates
// along its nose.
class qcRocket : public qiProjectile
{
    KM_DECLARE_CLASS(qcRocket);
    KM_DECLARE_PROPERTIES()

    qcRocket();
    qcRocket(const qcRocket& other);

    KcObject* Clone() const override { return new qcRocket(*this); }
    bool Load(const KcINIFile& ini) override;
    void Simulate(float dt) override;
    void OnCollision(KiSim& other, const tPosition& point, const tVector& normal) override;

    float Acceleration() const { return m_acceleration; }
    bool IsIgnited() const { return m_ignited; }

    static constexpr float ignition_age = 0.6f;
    static const char* const m_lz_channel;

protected:
    void Integrate(float dt) override;

private:
    float m_acceleration = 0;
    bool m_ignited = false;
};

// A decoy that, once its engage time has run out, lures the sim-tracking
// missiles aimed at the ship that launched it, and lets them go when it
// goes. It hurts nothing, but a missile touching it goes with it.
class qcCounterMeasure : public qiProjectile
{
    KM_DECLARE_CLASS(qcCounterMeasure);
    KM_DECLARE_PROPERTIES()

    qcCounterMeasure();
    qcCounterMeasure(const qcCounterMeasure& other);

    KcObject* Clone() const override { return new qcCounterMeasure(*this); }
    bool Load(const KcINIFile& ini) override { return qiSim::Load(ini); }
    void Simulate(float dt) override;
    void OnCollision(KiSim& other, const tPosition& point, const tVector& normal) override;
    void OnLaunch() override { m_engage_countdown = m_engage_time; }

    float EngageTime() const { return m_engage_time; }
    float EngageCountdown() const { return m_engage_countdown; }

private:
    // The missiles of the world targeting the id, each told.
    template<class F>
    void TellMissilesTargeting(unsigned id, F tell);

    float m_engage_time = 5.0f;
    float m_engage_countdown = 0;
};
