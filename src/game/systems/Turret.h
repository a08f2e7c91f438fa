#pragma once

#include "game/systems/Gun.h"

class qiSim;

// An energy gun on a rotating mount with limits and rates of heading and
// elevation. It picks its own targets among hostile sims (or missiles, as
// point defence), turns towards them and otherwise back to its stowed pose.
class qcTurret : public qiGun
{
    KM_DECLARE_CLASS(qcTurret);
    KM_DECLARE_PROPERTIES()

public:
    enum eTurretMode : unsigned
    {
        TM_Automatic,
        // At the target the weapon configuration gave.
        TM_Assigned,
        TM_PointDefence
    };

    qcTurret();
    // The properties and the assigned target; the copy starts stowed and
    // without energy.
    qcTurret(const qcTurret& other);
    qcTurret& operator=(const qcTurret& other) = default;

    KcObject* Clone() const override { return new qcTurret(*this); }
    bool Load(const KcINIFile& ini) override;
    void Simulate(float dt) override;
    eFireResult IsReadyToFire() const override;
    void GetHUDInfo(bool& is_percentage, unsigned& value) const override;
    tQuaternion InternalOrientation() const override;
    void Fire(const tVector& direction, const unsigned& target) override;
    void DebugDisplay(KcFont* font, KcPoint<float>& point) override;

    // Makes the weapon automatic; an automatic mode reacquires at once.
    void SetMode(unsigned turret_mode);
    unsigned TurretMode() const { return static_cast<unsigned>(m_turret_mode); }
    float Heading() const { return m_heading; }
    float Elevation() const { return m_elevation; }
    float Energy() const { return m_energy; }
    float Capacity() const { return m_capacity; }
    unsigned AssignedTarget() const { return m_assigned_target; }
    unsigned CurrentTarget() const { return Target(); }

    // Degrees, heading in [-180, 180).
    static void DirectionToAngles(tVector direction, float& heading, float& elevation);
    static void WorldDirectionToAngles(const KcSubsim& subsim, const tVector& world, float& heading, float& elevation);
    void AimAt(const KcObject* target, float& heading, float& elevation);
    bool IsWithinLimits(float heading, float elevation) const;
    // At most the rates allow in the time.
    void StepTowards(float heading, float elevation, float dt);
    void SetAngles(float heading, float elevation);
    void ReacquireTarget();
    bool IsHostile(const qiSim& sim) const;

private:
    void FollowTarget(float dt);
    void Charge(float dt);
    // The sim a candidate is judged by, or null when it is no candidate.
    const qiSim* Judged(const KiSim& candidate) const;

    float m_capacity = 0;
    float m_shot_energy_cost = 0;
    float m_reacquire_time = 3.4028235e38f;
    int m_turret_mode = TM_Automatic;
    float m_min_heading = -45;
    float m_max_heading = 45;
    float m_min_elevation = 0;
    float m_max_elevation = 45;
    float m_stow_heading = 0;
    float m_stow_elevation = 0;
    float m_max_heading_velocity = 0;
    float m_max_elevation_velocity = 0;
    float m_reacquire_timer = 0;
    float m_elevation = 0;
    float m_heading = 0;
    unsigned m_assigned_target = 0;
    float m_energy = 0;
};
