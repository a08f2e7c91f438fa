/*
 * Turns a docked ship about its vertical axis so that its guns bear on a target. Docking stores
 * the pose to turn from, and ConfigureWeapons decides whether a target comes from a named sim,
 * from the sensor or not at all. Think then works out the next heading within the turn rate, and
 * Simulate applies it to the child orientation. Undocking ends all of this until the next docking.
 */
#include "game/systems/TurretShip.h"

#include <algorithm>
#include <cmath>

#include "engine/utils/Registry.h"
#include "game/core/ContactList.h"
#include "game/systems/Gun.h"
#include "game/systems/Sensor.h"

KM_DEFINE_CLASS(qcTurretShip, qcShip);
KM_BEGIN_PROPERTIES(qcTurretShip)
KM_RW_PROPERTY(qcTurretShip, m_max_heading_velocity, "max_heading_velocity", KtFloat),
    KM_STATIC_PROPERTY(qcTurretShip::m_sensor_update_time, "sensor_update_time", KtFloat),
    KM_END_PROPERTIES(qcTurretShip, qcShip);

// One value shared by all turret ships, in the same time unit as dt.
float qcTurretShip::m_sensor_update_time = 1.0f;

namespace
{
// The guns are aimed as if their shots flew this fast.
constexpr float aiming_speed = 6000;
// Direction components below this count as none.
constexpr float degrees_per_radian = 57.295776f;
constexpr float radians_per_degree = 0.017453292f;

// Degrees from +z towards +x. A direction straight up or down has no heading and gives 0, which
// means no turn.
float HeadingOf(const qiSim::tVector& direction)
{
    if (std::fabs(direction.x) < KMathEpsilon && std::fabs(direction.z) < KMathEpsilon)
        return 0;
    return std::atan2(direction.x, direction.z) * degrees_per_radian;
}

qiSim::tQuaternion HeadingRotation(float heading)
{
    // A quaternion holds the half angle: heading 90 gives about (0.707, 0, 0.707, 0), with the
    // scalar part first.
    const float half = heading * radians_per_degree / 2;
    return qiSim::tQuaternion(std::cos(half), 0, std::sin(half), 0);
}

// The sim is looked up by ID on each use, so one that has left the registry gives null instead of
// a stale pointer.
const qiSim* FindSim(unsigned id)
{
    return id != 0 ? dynamic_cast<const qiSim*>(KcRegistry::Instance().FindInstance(id)) : nullptr;
}
}  // namespace

qcTurretShip::qcTurretShip(const qcTurretShip& other)
    : qcShip(other), m_max_heading_velocity(other.m_max_heading_velocity), m_mode(other.m_mode)
{}

bool qcTurretShip::Load(const KcINIFile& ini)
{
    // An infinite rate times a dt of 0 would not be a number, and TurnTowards builds its limit
    // from that product.
    return qcShip::Load(ini) && RequireFinite(std::isfinite(m_max_heading_velocity));
}

// ---- Docking and weapon configuration ----

// A heading left from an earlier docking would turn the new pose at once.
void qcTurretShip::OnDock(qiSim* other)
{
    qcShip::OnDock(other);
    m_active = true;
    // Read once, before any turn is applied. Simulate overwrites the child orientation, so reading
    // it later would count the heading twice.
    m_base_orientation = ChildOrientation();
    m_current_heading = 0;
    m_new_heading = 0;
}

void qcTurretShip::OnFree(qiSim* other)
{
    qcShip::OnFree(other);
    m_active = false;
    m_mode = M_None;
    m_target_id = 0;
}

void qcTurretShip::ConfigureWeapons(bool for_ai, qiSim* target, bool lock_down)
{
    qcShip::ConfigureWeapons(for_ai, target, lock_down);
    // Sensor and explicit modes need m_active, so a configuration made while undocked leaves the
    // mode at M_None. A lock-down wins in either state.
    if (!m_active || lock_down) {
        m_mode = lock_down ? M_LockedDown : M_None;
        return;
    }
    m_mode = target ? M_Explicit : M_Sensor;
    m_target_id = target ? target->ID() : 0;
}

// ---- Turning ----

void qcTurretShip::Think(float dt)
{
    // Stays 0 only while undocked; when docked, both branches below end in TurnTowards, which sets
    // it.
    m_new_heading = 0;
    if (m_active) {
        // Called even when the host does not let the ship follow targets, so the sensor timer and
        // the contacts keep running.
        const qiSim* target = FindTarget(dt);
        if (target && FollowsTargets())
            AimAt(*target, dt);
        else
            AimAtRest(dt);
    }
    qcShip::Think(dt);
}

void qcTurretShip::Simulate(float dt)
{
    if (m_active) {
        // The pose is built from the docking pose each time, not from the last one, so rounding
        // errors do not add up.
        SetChildOrientation(m_base_orientation * HeadingRotation(m_new_heading));
        m_current_heading = m_new_heading;
    }
    qcShip::Simulate(dt);
}

const qiSim* qcTurretShip::FindTarget(float dt)
{
    if (m_mode == M_Explicit)
        return FindSim(m_target_id);
    if (m_mode != M_Sensor)
        return nullptr;
    const qiSim* target = nullptr;
    // The timer is tested before dt is added. With an update time of 1 and ticks of 0.25 from
    // zero, the sixth call finds 1.25 and refreshes. Without a sensor the timer keeps growing.
    if (Sensor() && m_sensor_timer > m_sensor_update_time) {
        m_sensor_timer = 0;
        target = SensedTarget();
    }
    m_sensor_timer += dt;
    return target;
}

// Needs a sensor, which FindTarget has checked. The contacts are updated first so that the list's
// target is current.
const qiSim* qcTurretShip::SensedTarget()
{
    Sensor()->UpdateContacts();
    const qcContact* contact = ContactList() ? ContactList()->Target() : nullptr;
    return contact ? FindSim(contact->m_id) : nullptr;
}

// A corvette or warden host carries its platforms as turrets.
bool qcTurretShip::FollowsTargets() const
{
    const qcShip* host = dynamic_cast<const qcShip*>(Parent());
    return !host || host->Type() == T_Corvette || host->Type() == T_Warden;
}

void qcTurretShip::AimAt(const qiSim& target, float dt)
{
    tVector offset;
    KPositionSubtract(target.Position(), Position(), offset);
    float speed = aiming_speed;
    const tVector aim = qiGun::FindAimPoint(ToBodyFrame(offset), ToBodyFrame(target.Velocity() - Velocity()), speed);
    TurnTowards(aim, dt);
}

void qcTurretShip::AimAtRest(float dt)
{
    tVector forward(0, 0, 1);
    if (const KiSim* parent = Parent()) {
        const tMatrix& axes = parent->OrientationMatrix();
        forward = tVector(axes.m20, axes.m21, axes.m22);
    }
    TurnTowards(ToBodyFrame(forward), dt);
}

// A change that is not a number (a target whose motion is not finite)
// turns nothing; a negative rate allows no turn.
void qcTurretShip::TurnTowards(const tVector& direction, float dt)
{
    const float change = HeadingOf(direction);
    const float limit = std::max(0.0f, dt * m_max_heading_velocity);
    // With a rate of 30 and a dt of 0.1, a change of 20 turns by 3 and one of 2 by 2. The sum is
    // not wrapped: 179 plus 3 gives 182, which HeadingRotation turns into the same pose as -178.
    m_new_heading = m_current_heading + (std::isfinite(change) ? std::clamp(change, -limit, limit) : 0.0f);
}
