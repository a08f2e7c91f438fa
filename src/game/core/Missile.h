#pragma once

#include "game/ai/AITarget.h"
#include "game/core/ThrusterSim.h"
#include "game/core/Warhead.h"

class qcCounterMeasure;

// A guided munition: it arms, searches for or tracks a target with its own
// steering, and explodes on impact, on reaching its explode radius or at
// the end of its lifetime: a direct hit, a blast that falls off with
// distance, or an antimatter shockwave. Its warhead may disrupt ships.
class qcMissile : public qiThrusterSim, public qcWarhead
{
    KM_DECLARE_CLASS(qcMissile);
    KM_DECLARE_PROPERTIES()

    enum eState : unsigned
    {
        S_Blind,
        S_Arming,
        S_Searching,
        S_Tracking,
        S_Holding,
        S_Exploded,
        S_Dead
    };

    // 0 searches again after losing its target and brakes meanwhile; 1
    // searches again without braking; 2 and above die with their target.
    enum eMissileType : unsigned
    {
        MT_Mine,
        MT_Seeker,
        MT_Guided
    };

    qcMissile();
    // The clone starts arming, with no firer, target or age.
    qcMissile(const qcMissile& other);
    qcMissile& operator=(const qcMissile& other);

    KcObject* Clone() const override { return new qcMissile(*this); }
    void Serialise(KcArchive& archive) override { qiThrusterSim::Serialise(archive); }
    bool Load(const KcINIFile& ini) override;
    void Think(float dt) override;
    void Simulate(float dt) override;
    bool CanCollideWith(const KiSim& other) const override;
    void OnCollision(KiSim& other, const tPosition& point, const tVector& normal) override;
    void OnNetworkCollision(KiSim& other, const tPosition& point, const tVector& normal) override;
    bool OnExplode() override;
    bool IsAntimatterBasedWeapon() const override { return IsAntimatter(); }
    qcAITarget* AITarget() override { return &m_brain; }
    const qcAITarget* AITarget() const override { return &m_brain; }

    virtual void Blind(float /*seconds*/) {}
    virtual void ReacquireTarget() {}
    virtual void OnExplodeRadiusEntry() {}
    virtual bool TargetInRange() { return m_brain.ScalarDistance() < m_explode_radius; }

    // A subsim target is steered for at its place on its owner.
    void SetTarget(unsigned id);
    float ExplodeRadius() const { return m_explode_radius; }
    float SensorRadius() const { return m_sensor_radius; }
    void SetLifetime(float lifetime) { m_lifetime = lifetime; }
    float ArmTime() const { return m_arm_time; }
    bool IsBlind() const { return m_state == S_Blind; }
    bool IsTracking() const { return m_state == S_Tracking; }
    eMissileType MissileType() const { return m_missile_type; }
    void SetMissileType(eMissileType type) { m_missile_type = type; }
    qcAITarget& Brain() { return m_brain; }

    // Seconds after which a missile may hit its own launcher.
    static constexpr float launcher_safe_time = 4.0f;
    static const char* const m_lz_channel;

protected:
    eState State() const { return m_state; }
    void SetState(eState state) { m_state = state; }
    void ScrambleLDSDrives(float radius, float time);

private:
    void FindTarget();
    void CheckForDisruption(qiSim& struck);
    void ApplyBlast();
    // Powered flight for the step by the state; zero when unpowered.
    void Steer(float dt, tVector& force, tVector& torque);
    void Detonate();
    void ShowExplosion();

    float m_arm_time = 0;
    float m_explode_radius = 0;
    float m_sensor_radius = 0;
    float m_disruptor_time = 0;
    bool m_full_disruption = false;
    eMissileType m_missile_type = MT_Guided;
    eState m_state = S_Arming;
    qcAITarget m_brain;
    float m_search_timer = 0;
};

// A missile that searches in place and, when proximity-triggered, waits for
// its target to come within its explode radius instead of chasing it.
class qcMine : public qcMissile
{
    KM_DECLARE_CLASS(qcMine);
    KM_DECLARE_PROPERTIES()

    qcMine();
    qcMine(const qcMine& other) = default;

    KcObject* Clone() const override { return new qcMine(*this); }
    void Think(float dt) override;
    void Simulate(float dt) override;

    bool IsProximity() const { return m_proximity; }

private:
    bool m_proximity = true;
};

// A missile that travels in LDS and, on arrival, stops its target,
// scrambles the LDS drives around and marks the place with a waypoint.
class qcLDSIMissile : public qcMissile
{
    KM_DECLARE_CLASS(qcLDSIMissile);
    KM_DECLARE_PROPERTIES()

    qcLDSIMissile();
    qcLDSIMissile(const qcLDSIMissile& other);

    KcObject* Clone() const override { return new qcLDSIMissile(*this); }
    void Think(float dt) override;
    void Simulate(float dt) override;
    void OnExplodeRadiusEntry() override;
    bool TargetInRange() override { return m_ready; }

    float FieldRadius() const { return m_field_radius; }
    float FieldLifeTime() const { return m_field_life_time; }

    static constexpr float direction_error_for_arrival = 0.4f;

private:
    float m_field_radius = 0;
    float m_field_life_time = 0;
    bool m_ready = false;
};

// A missile that counter-measures can lure away from its target; the
// better its level, the closer the decoy must come.
class qcSimTrackingMissile : public qcMissile
{
    KM_DECLARE_CLASS(qcSimTrackingMissile);
    KM_DECLARE_PROPERTIES()

    qcSimTrackingMissile() = default;
    qcSimTrackingMissile(const qcSimTrackingMissile& other);

    KcObject* Clone() const override { return new qcSimTrackingMissile(*this); }

    void OnCounterMeasureEngaged(const qcCounterMeasure& decoy);
    void OnCounterMeasureDestroyed(const qcCounterMeasure& decoy);

    float Level() const { return m_level; }
    unsigned DecoyedFrom() const { return m_decoyed_from; }

    static float m_max_range_for_decoying_level_zero_missile;
    static float m_min_range_for_stopping_level_one_missile_reacquisition;

private:
    unsigned m_decoyed_from = 0;
    float m_level = 1.0f;
};
