#pragma once

#include "game/core/Ship.h"

// A small ship that docks onto a host and, while docked, turns about its
// own vertical axis to aim its guns, within a maximum turn rate. Only on a
// host that carries turrets (or on no ship at all) does it follow a target;
// otherwise it faces the way its host faces.
class qcTurretShip : public qcShip
{
    KM_DECLARE_CLASS(qcTurretShip);
    KM_DECLARE_PROPERTIES()

public:
    // Where the target comes from.
    enum eMode : int
    {
        M_None,
        M_LockedDown,
        // The ship's own sensor, on each refresh.
        M_Sensor,
        // The sim the weapon configuration named.
        M_Explicit
    };

    qcTurretShip() = default;
    // The turn rate and the mode; the copy starts inactive.
    qcTurretShip(const qcTurretShip& other);
    qcTurretShip& operator=(const qcTurretShip&) = delete;

    KcObject* Clone() const override { return new qcTurretShip(*this); }
    bool Load(const KcINIFile& ini) override;
    void Think(float dt) override;
    void Simulate(float dt) override;
    void OnDock(qiSim* other) override;
    void OnFree(qiSim* other) override;

    bool IsActive() const { return m_active; }
    eMode Mode() const { return static_cast<eMode>(m_mode); }
    unsigned TargetID() const { return m_target_id; }
    // Degrees about the vertical axis from the docking pose.
    float CurrentHeading() const { return m_current_heading; }
    float MaxHeadingVelocity() const { return m_max_heading_velocity; }
    const tQuaternion& BaseOrientation() const { return m_base_orientation; }
    static float SensorUpdateTime() { return m_sensor_update_time; }

protected:
    void ConfigureWeapons(bool for_ai, qiSim* target, bool lock_down) override;

private:
    // The sim to aim at this tick, or null; refreshes the sensor in its
    // mode.
    const qiSim* FindTarget(float dt);
    const qiSim* SensedTarget();
    bool FollowsTargets() const;
    void AimAt(const qiSim& target, float dt);
    void AimAtRest(float dt);
    // The heading of the direction, in this ship's frame, is the change.
    void TurnTowards(const tVector& direction, float dt);

    float m_max_heading_velocity = 0;
    tQuaternion m_base_orientation{1, 0, 0, 0};
    float m_sensor_timer = 0;
    bool m_active = false;
    float m_current_heading = 0;
    float m_new_heading = 0;
    unsigned m_target_id = 0;
    int m_mode = M_Sensor;

    static float m_sensor_update_time;
};
