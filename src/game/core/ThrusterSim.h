#pragma once

#include "game/core/Euler.h"
#include "game/core/Sim.h"

class qcLDSDrive;
class qcLDSIRegion;
class qcAITarget;

// The base of every sim that flies under its own power. From a template's
// size and performance it derives mass, inertia and the thrust and torque
// limits, and turns a pilot's demands into a body-frame force and torque.
// Vectors are body-frame: x lateral, y vertical, z forward.
class qiThrusterSim : public qiSim
{
    KM_DECLARE_ABSTRACT_CLASS(qiThrusterSim);
    KM_DECLARE_PROPERTIES()

    qiThrusterSim();
    qiThrusterSim(const qiThrusterSim& other);
    qiThrusterSim& operator=(const qiThrusterSim& other) = default;

    void Serialise(KcArchive& archive) override;
    bool Load(const KcINIFile& ini) override;
    void Simulate(float dt) override;
    void SetMass(float mass) override;
    void SetMomentOfInertia(const tMatrix& inertia) override;
    bool CanCollideWith(const KiSim& other) const override;

    // x pitch, y yaw, z roll; radians per second.
    virtual tVector MaxAngularSpeed() const { return m_max_angular_speed; }
    virtual qcAITarget* AITarget() { return nullptr; }
    virtual const qcAITarget* AITarget() const { return nullptr; }
    virtual void SetupSystems();
    virtual void EnterSpeedLimitRegion(float limit);
    virtual void LeaveSpeedLimitRegion(float limit);

    // ---- Performance ----
    float Width() const { return m_width; }
    float Height() const { return m_height; }
    float Length() const { return m_length; }
    void SetWidth(float width) { m_width = width; }
    void SetHeight(float height) { m_height = height; }
    void SetLength(float length) { m_length = length; }
    bool IgnoreSpeedLimit() const { return m_ignore_speed_limit; }
    void SetIgnoreSpeedLimit(bool ignore) { m_ignore_speed_limit = ignore; }
    const tVector& BaseMaxThrust() const { return m_max_thrust; }
    tVector MaxThrust() const;
    const tVector& MaxPosThrust() const { return m_max_thrust; }
    tVector MaxNegThrust() const { return -m_max_thrust; }
    const tVector& MaxPositiveAcceleration() const { return m_acceleration; }
    tVector MaxNegativeAcceleration() const { return -m_acceleration; }
    const tVector& Acceleration() const { return m_acceleration; }
    const tVector& MaxTorque() const { return m_max_torque; }
    void SetMaxTorque(const tVector& torque) { m_max_torque = torque; }
    // Yaw, pitch and roll, degrees per second squared.
    tVector AngularAcceleration() const { return tVector(m_yaw_accel, m_pitch_accel, m_roll_accel); }
    const tVector& BaseSpeed() const { return m_speed; }
    tVector MaxSpeed(bool base) const;
    void SetMaximumSpeed(const tVector& speed) { m_speed = speed; }
    void SetMaximumAcceleration(const tVector& acceleration) { m_acceleration = acceleration; }
    qcEuler MaxAngularSpeedEuler() const;
    float MaxAIAccel() const { return m_ai_acceleration; }
    float ManeuverabilityRating() const { return m_maneuverability; }
    float TotalTorqueRatio() const { return m_torque_ratio; }
    float TotalForceRatio() const { return m_force_ratio; }
    float TurnRateBoost() const { return m_turn_rate_boost; }
    void EnableAIThrusters(bool on) { m_ai_thrusters = on; }
    bool AreAIThrustersEnabled() const { return m_ai_thrusters; }
    static float Density() { return m_density; }

    // ---- Regions ----
    bool IsLDSInhibited() const { return m_ldsi_count > 0; }
    bool IsSpeedLimited() const { return !m_ignore_speed_limit && m_speed_limit_count > 0; }
    float SpeedLimit() const { return m_speed_limit; }
    void EnterLDSInhibitRegion(const qcLDSIRegion& region);
    void LeaveLDSInhibitRegion(const qcLDSIRegion& region);

    // ---- LDS drive ----
    qcLDSDrive* LDSDrive() const { return m_p_lds_drive; }
    bool IsLDSEngaged() const;
    bool IsLDSWarmingUp() const;
    bool IsLDSRunningOrWarmingUp() const;
    bool IsLDSAvailable() const;

    // The crackle of an infection, a child of the avatar; none without one.
    void AlienInfectionEffect(bool on);
    bool IsAlienEffectOn() const { return InfectionEffect() != nullptr; }
    void SetAlienInfectionDamage(float damage) { m_alien_infection_damage = damage; }
    float AlienInfectionDamage() const { return m_alien_infection_damage; }

    static constexpr float m_density = 0.001f;
    static constexpr float m_avoidance_distance = 5000.0f;
    static float m_min_xy_lateral_acceleration_ratio;
    static float m_min_xy_lateral_velocity_ratio;

protected:
    void OnAttachSubsim(KcSubsim& subsim) override;
    void OnDetachSubsim(KcSubsim& subsim) override;
    // Follows one subsim fitted last or just removed as SetupSystems would
    // after it, without looking at the others; false when that cannot be told
    // from the one alone, and SetupSystems runs instead.
    virtual bool FollowSubsim(KcSubsim& subsim, bool fitted);

    // Turn demand (yaw, pitch, roll) and move demand, each per axis in
    // -1..1, to a force and torque within the limits.
    void ComputeForceAndTorque(float dt, const qcEuler& turn, const tVector& move, bool velocity_control,
                               const tVector& thrust_limit, const tVector& torque_limit, tVector& force,
                               tVector& torque);

private:
    KiSceneNode* InfectionEffect() const;
    bool LoadPerformance(const KcINIFile& ini);
    void ApplyLateralMinimums();
    void ComputeManeuverability();
    bool DerivedLimitsKnown() const { return m_max_torque.x != -1.0f; }
    void FollowChange(KcSubsim& subsim, bool fitted);
    // Whether the subsims are those the last set-up saw but for the one.
    bool IsOneChange(const KcSubsim& subsim, bool fitted);

    tVector m_acceleration{0, 0, 0};
    tVector m_speed{0, 0, 0};
    float m_yaw_accel = 0;
    float m_pitch_accel = 0;
    float m_roll_accel = 0;
    float m_yaw_rate = 0;
    float m_pitch_rate = 0;
    float m_roll_rate = 0;
    float m_width = 0;
    float m_height = 0;
    float m_length = 0;
    float m_turn_rate_boost = 0;
    bool m_ignore_speed_limit = false;
    float m_maneuverability = 0;
    float m_ai_acceleration = 0;
    tVector m_max_thrust{0, 0, 0};
    tVector m_max_torque{-1, 0, 0};
    tVector m_max_angular_speed{0, 0, 0};
    float m_torque_ratio = 0;
    float m_force_ratio = 0;
    bool m_ai_thrusters = false;
    unsigned char m_ldsi_count = 0;
    unsigned char m_speed_limit_count = 0;
    float m_speed_limit;
    float m_alien_infection_damage = 0;
    qcLDSDrive* m_p_lds_drive = nullptr;
    unsigned m_lds_drives = 0;
    // The subsims the set-up has seen, fitted while loading excepted.
    unsigned m_followed_subsims = 0;
    static constexpr unsigned unfollowed = ~0u;

    static bool m_loading;
};
