/*
 * Turns the size, speeds and accelerations of a sim's template into mass, inertia and limits of
 * thrust and torque, then uses those limits to turn steering demands into force and torque. Load
 * has LoadPerformance derive the limits, and SetupSystems then finds the LDS drive among the
 * subsims. Later attaching or detaching keeps the drive pointer current through FollowChange, with
 * a full scan when a single step is not enough. The speed limit and LDS inhibit regions are
 * counted, so each enter needs its leave.
 */
#include "game/core/ThrusterSim.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/render/SceneNode.h"
#include "engine/resources/INIFile.h"
#include "engine/utils/Archive.h"
#include "engine/world/Collider.h"
#include "game/core/LogEvents.h"
#include "game/core/PlayerSeat.h"
#include "game/core/WorldCues.h"
#include "game/systems/LDSDrive.h"
#include "game/visuals/ElectricEffectAvatar.h"

KM_DEFINE_ABSTRACT_CLASS(qiThrusterSim, qiSim);

namespace
{
constexpr unsigned ro = KcClass::property_readable;
}  // namespace

KM_BEGIN_PROPERTIES(qiThrusterSim)
KM_RW_PROPERTY(qiThrusterSim, m_acceleration, "acceleration", KtVector),
    KM_RW_PROPERTY(qiThrusterSim, m_speed, "speed", KtVector),
    KM_RW_PROPERTY(qiThrusterSim, m_yaw_accel, "yaw_accel", KtFloat),
    KM_RW_PROPERTY(qiThrusterSim, m_pitch_accel, "pitch_accel", KtFloat),
    KM_RW_PROPERTY(qiThrusterSim, m_roll_accel, "roll_accel", KtFloat),
    KM_RW_PROPERTY(qiThrusterSim, m_yaw_rate, "yaw_rate", KtFloat),
    KM_RW_PROPERTY(qiThrusterSim, m_pitch_rate, "pitch_rate", KtFloat),
    KM_RW_PROPERTY(qiThrusterSim, m_roll_rate, "roll_rate", KtFloat),
    KM_RW_PROPERTY(qiThrusterSim, m_width, "width", KtFloat),
    KM_RW_PROPERTY(qiThrusterSim, m_height, "height", KtFloat),
    KM_RW_PROPERTY(qiThrusterSim, m_length, "length", KtFloat),
    KM_RW_PROPERTY(qiThrusterSim, m_turn_rate_boost, "turn_rate_boost", KtFloat),
    KM_RW_PROPERTY(qiThrusterSim, m_ignore_speed_limit, "ignore_speed_limit", KtBool),
    KM_PROPERTY(qiThrusterSim, m_max_thrust, "max_thrust", KtVector, ro),
    KM_PROPERTY(qiThrusterSim, m_max_angular_speed, "max_angular_speed", KtVector, ro),
    KM_PROPERTY(qiThrusterSim, m_max_torque, "max_torque", KtVector, ro),
    KM_STATIC_PROPERTY(qiThrusterSim::m_min_xy_lateral_acceleration_ratio, "min_xy_lateral_acceleration_ratio",
                       KtFloat),
    KM_STATIC_PROPERTY(qiThrusterSim::m_min_xy_lateral_velocity_ratio, "min_xy_lateral_velocity_ratio", KtFloat),
    KM_END_PROPERTIES(qiThrusterSim, qiSim);

// Both ratios are shared by all thruster sims and read while a template loads, so a change reaches
// only sims loaded later.
float qiThrusterSim::m_min_xy_lateral_acceleration_ratio = 0.05f;
float qiThrusterSim::m_min_xy_lateral_velocity_ratio = 0.05f;
bool qiThrusterSim::m_loading = false;

namespace
{
constexpr float ai_thrust_factor = 1.42f;
constexpr float no_limit = std::numeric_limits<float>::max();
// The infection's bolts are as wide as the radius over this, and at least 1.
constexpr float infection_divisor = 15.0f;
const char* const infection_effect = "ini:/sfx/infection/node";

float Largest(const KcGenericVector<float>& v)
{
    return std::max({v.x, v.y, v.z});
}

// The share of a limit used, 1 when there is no limit to share.
float Ratio(const KcGenericVector<float>& used, const KcGenericVector<float>& limit)
{
    // The axes are added up, so this is the share of the whole budget: (10, 0, 0) of (10, 10, 20)
    // gives 0.25 although x is at its limit.
    const float total = limit.x + limit.y + limit.z;
    if (std::fabs(total) < KMathEpsilon)
        return 1;
    return (std::fabs(used.x) + std::fabs(used.y) + std::fabs(used.z)) / total;
}

float Clamp01(float x)
{
    return std::clamp(x, 0.0f, 1.0f);
}

// The accelerations that follow a torque limit and an inertia.
float AccelerationFrom(float torque, float inertia)
{
    // Torque over inertia comes out in radians, while the accelerations are kept in degrees; this
    // undoes the conversion in LoadPerformance.
    return std::fabs(inertia) < KMathEpsilon ? 0 : torque / inertia * KMathRadiansToDegrees;
}
}  // namespace

qiThrusterSim::qiThrusterSim() : m_speed_limit(no_limit)
{
    SetSensorType(static_cast<eSensorType>(2));
    SetSensorVisibility(true);
    ClearSimFlag(sim_non_cullable);
}

// The performance is the source's; regions, ratios and systems start afresh.
qiThrusterSim::qiThrusterSim(const qiThrusterSim& other)
    : qiSim(other), m_acceleration(other.m_acceleration), m_speed(other.m_speed), m_yaw_accel(other.m_yaw_accel),
      m_pitch_accel(other.m_pitch_accel), m_roll_accel(other.m_roll_accel), m_yaw_rate(other.m_yaw_rate),
      m_pitch_rate(other.m_pitch_rate), m_roll_rate(other.m_roll_rate), m_width(other.m_width),
      m_height(other.m_height), m_length(other.m_length), m_turn_rate_boost(other.m_turn_rate_boost),
      m_ignore_speed_limit(other.m_ignore_speed_limit), m_maneuverability(other.m_maneuverability),
      m_ai_acceleration(other.m_ai_acceleration), m_max_thrust(other.m_max_thrust), m_max_torque(other.m_max_torque),
      m_max_angular_speed(other.m_max_angular_speed), m_speed_limit(no_limit),
      m_alien_infection_damage(other.m_alien_infection_damage)
{
    SetupSystems();
}

void qiThrusterSim::Serialise(KcArchive& archive)
{
    // One sequence serves both saving and loading, so adding, dropping or moving a value changes
    // the layout of the record.
    qiSim::Serialise(archive);
    archive << m_acceleration.x << m_acceleration.y << m_acceleration.z << m_speed.x << m_speed.y << m_speed.z;
    archive << m_yaw_accel << m_pitch_accel << m_roll_accel << m_yaw_rate << m_pitch_rate << m_roll_rate;
    archive << m_width << m_height << m_length << m_ignore_speed_limit << m_ai_acceleration;
    archive << m_max_thrust.x << m_max_thrust.y << m_max_thrust.z << m_max_torque.x << m_max_torque.y << m_max_torque.z;
    archive << m_max_angular_speed.x << m_max_angular_speed.y << m_max_angular_speed.z << m_ai_thrusters;
}

// ---- Loading ----

bool qiThrusterSim::Load(const KcINIFile& ini)
{
    // While this is set, a subsim that comes or goes only marks the list as unfollowed, and the
    // one SetupSystems call below covers them all. A failed load skips that call, and a list left
    // marked is scanned at the next change.
    m_loading = true;
    const bool loaded = qiSim::Load(ini) && LoadPerformance(ini);
    m_loading = false;
    if (loaded)
        SetupSystems();
    return loaded;
}

bool qiThrusterSim::LoadPerformance(const KcINIFile& ini)
{
    if (!RequireFinite(KFinite(m_acceleration) && KFinite(m_speed) && std::isfinite(m_yaw_accel) &&
                       std::isfinite(m_pitch_accel) && std::isfinite(m_roll_accel) && std::isfinite(m_yaw_rate) &&
                       std::isfinite(m_pitch_rate) && std::isfinite(m_roll_rate) && std::isfinite(m_width) &&
                       std::isfinite(m_height) && std::isfinite(m_length) && std::isfinite(m_turn_rate_boost)))
        return false;
    // Negative sizes and rates lose their sign, so they cannot turn the mass or the angular limits
    // negative. m_acceleration and m_speed are left alone.
    for (float* value : {&m_yaw_rate, &m_pitch_rate, &m_roll_rate, &m_yaw_accel, &m_pitch_accel, &m_roll_accel,
                         &m_width, &m_height, &m_length})
        *value = std::fabs(*value);
    m_turn_rate_boost = std::max(m_turn_rate_boost, 1.0f);
    SetRadius(CalculateRadius(m_length, m_width, m_height));
    if (KiCollider* collider = KiCollider::Create(this, ini, 1.0f))
        AttachCollider(collider);
    if (CheckDimensions(m_length, m_width, m_height))
        SetRadius(CalculateRadius(m_length, m_width, m_height));
    // Angular vectors hold pitch in x, yaw in y and roll in z, in radians: a pitch_rate of 90
    // gives x about 1.57.
    m_max_angular_speed = tVector(m_pitch_rate, m_yaw_rate, m_roll_rate) * KMathDegreesToRadians;
    ApplyLateralMinimums();
    const float mass = m_width * m_length * m_density * m_height;
    const tVector inertia = BoxInertia(mass, m_length, m_width, m_height);
    if (!RequireUsableBox(mass, inertia))
        return false;
    // The limits are set before SetMass and SetMomentOfInertia, whose overrides work accelerations
    // back out of them, and after the lateral minimums, which they must include. With width 10,
    // height 5, length 40 and density 0.2 the mass is 400, and a forward acceleration of 50 gives
    // a thrust of 20000.
    m_max_thrust = m_acceleration * mass;
    m_max_torque =
        tVector(inertia.x * m_pitch_accel, inertia.y * m_yaw_accel, inertia.z * m_roll_accel) * KMathDegreesToRadians;
    SetMass(mass);
    SetMomentOfInertia(tMatrix(inertia.x, 0, 0, 0, inertia.y, 0, 0, 0, inertia.z));
    ComputeManeuverability();
    // Limits that overflow single precision leave a sim no pilot can fly.
    return RequireFinite(KFinite(m_max_thrust) && KFinite(m_max_torque) && KFinite(m_max_angular_speed) &&
                         KFinite(AngularAcceleration()) && std::isfinite(m_ai_acceleration) &&
                         std::isfinite(m_maneuverability));
}

void qiThrusterSim::ApplyLateralMinimums()
{
    // With a ratio of 0.05 and a forward acceleration of 100, x and y are raised to at least 5;
    // larger values stay.
    const float least_acceleration = m_acceleration.z * m_min_xy_lateral_acceleration_ratio;
    m_acceleration.x = std::max(m_acceleration.x, least_acceleration);
    m_acceleration.y = std::max(m_acceleration.y, least_acceleration);
    const float least_speed = m_speed.z * m_min_xy_lateral_velocity_ratio;
    m_speed.x = std::max(m_speed.x, least_speed);
    m_speed.y = std::max(m_speed.y, least_speed);
}

void qiThrusterSim::ComputeManeuverability()
{
    // Each weighted mean reaches its full 1 at about 333 degrees a second, 600 of acceleration or
    // 4000 of speed. Rates of 100, accelerations of 60 and speeds of 400 on every axis give 0.3,
    // 0.1 and 0.1, and so a result of (0.9 + 0.1 + 0.1) / 5 = 0.22.
    const float turn = Clamp01((2 * m_roll_rate + m_pitch_rate + m_yaw_rate) * 0.25f * 0.003f);
    const float accel = Clamp01((3 * m_acceleration.z + m_acceleration.y + m_acceleration.x) * 0.2f * 0.0016666f);
    const float speed = Clamp01((3 * m_speed.z + m_speed.y + m_speed.x) * 0.2f * 0.00025f);
    m_maneuverability = (3 * turn + accel + speed) * 0.2f;
}

// ---- Mass and inertia: the limits stay, the accelerations follow ----

void qiThrusterSim::SetMass(float mass)
{
    qiSim::SetMass(mass);
    if (!DerivedLimitsKnown())
        return;
    // The strongest axis sets one acceleration for the AI: a thrust of 20000 at mass 400 gives
    // 20000 * 1.42 / 400 = 71, and 35.5 at twice the mass. MaxThrust multiplies it by the mass
    // again and allows that thrust on each axis. m_acceleration is not updated.
    m_ai_acceleration = std::fabs(mass) < KMathEpsilon ? 0 : Largest(m_max_thrust) * ai_thrust_factor / mass;
}

void qiThrusterSim::SetMomentOfInertia(const tMatrix& inertia)
{
    qiSim::SetMomentOfInertia(inertia);
    if (!DerivedLimitsKnown())
        return;
    m_yaw_accel = AccelerationFrom(m_max_torque.y, inertia.m11);
    m_pitch_accel = AccelerationFrom(m_max_torque.x, inertia.m00);
    m_roll_accel = AccelerationFrom(m_max_torque.z, inertia.m22);
}

// ---- Limits ----

qiThrusterSim::tVector qiThrusterSim::MaxThrust() const
{
    if (!m_ai_thrusters)
        return m_max_thrust;
    const float thrust = Mass() * m_ai_acceleration;
    return tVector(thrust, thrust, thrust);
}

qiThrusterSim::tVector qiThrusterSim::MaxSpeed(bool base) const
{
    if (base || !IsSpeedLimited())
        return m_speed;
    const float largest = Largest(m_speed);
    // Scales the axes alike to keep their proportions: (100, 100, 1000) under a limit of 500
    // becomes (50, 50, 500).
    return m_speed_limit < largest ? m_speed * (m_speed_limit / largest) : m_speed;
}

qcEuler qiThrusterSim::MaxAngularSpeedEuler() const
{
    return qcEuler(m_max_angular_speed.y, m_max_angular_speed.x, m_max_angular_speed.z);
}

// turn and move are shares of the limits, and force and torque come out in the sim's own axes.
// With velocity_control, move picks a speed to reach; without it, a share of the thrust, and the
// turn rate boost applies. dt is a divisor and must not be zero.
void qiThrusterSim::ComputeForceAndTorque(float dt, const qcEuler& turn, const tVector& move, bool velocity_control,
                                          const tVector& thrust_limit, const tVector& torque_limit, tVector& force,
                                          tVector& torque)
{
    const tVector demand(turn.Pitch(), turn.Yaw(), -turn.Roll());
    const tMatrix to_body = OrientationMatrix().Inverse();
    tVector spin = AngularVelocity();
    spin *= to_body;
    const float boost = velocity_control ? 1.0f : m_turn_rate_boost;
    const tVector max_spin = MaxAngularSpeed();
    const tMatrix& inertia = MomentOfInertia();
    const float diagonal[3] = {inertia.m00, inertia.m11, inertia.m22};
    for (unsigned i = 0; i < 3; ++i) {
        // The torque that would close the gap in spin within this one tick, held to the limit:
        // inertia 1000, a target of 0.5, a spin of 0.3 and a dt of 0.1 ask for 2000, which a limit
        // of 1500 cuts to 1500.
        const float wanted = diagonal[i] * (boost * max_spin[i] * demand[i] - spin[i]) / dt;
        torque[i] = std::clamp(wanted, -torque_limit[i], torque_limit[i]);
    }
    m_torque_ratio = Ratio(torque, torque_limit);
    if (velocity_control) {
        const tVector target_speed = MaxSpeed(false);
        tVector velocity = Velocity();
        velocity *= to_body;
        for (unsigned i = 0; i < 3; ++i) {
            // A move of 0 aims for a speed of 0, so the sim brakes; in the other branch it gives
            // no force and the sim coasts.
            const float wanted = (target_speed[i] * move[i] - velocity[i]) * Mass() / dt;
            force[i] = std::clamp(wanted, -thrust_limit[i], thrust_limit[i]);
        }
    } else {
        // The caller must keep move between -1 and 1, since nothing clamps the force to the limit
        // here.
        for (unsigned i = 0; i < 3; ++i)
            force[i] = move[i] * thrust_limit[i];
    }
    m_force_ratio = Ratio(force, thrust_limit);
}

// ---- Per tick ----

void qiThrusterSim::Simulate(float dt)
{
    if (m_alien_infection_damage > 0)
        ApplyDamage(m_alien_infection_damage * dt, DS_Catastrophic);
    qiSim::Simulate(dt);
}

// Under LDS only planets are solid.
bool qiThrusterSim::CanCollideWith(const KiSim& other) const
{
    if (!KiSim::CanCollideWith(other))
        return false;
    const qiSim* sim = dynamic_cast<const qiSim*>(&other);
    // The hull of a partner must not block the approach to its port. The exemption ends when the
    // pairing is docked, as IsDockingTo passes over docked ports.
    if (sim && IsDockingTo(sim))
        return false;
    return !IsLDSEngaged() || (sim && sim->Type() == T_Planet);
}

// ---- Systems ----

void qiThrusterSim::SetupSystems()
{
    // Cleared first, so that a sim whose drive is gone ends up with null. With several drives the
    // last in the array is kept.
    m_p_lds_drive = nullptr;
    m_lds_drives = 0;
    for (unsigned i = 0; i < SubsimArray().Count(); ++i) {
        if (qcLDSDrive* drive = dynamic_cast<qcLDSDrive*>(SubsimArray()[i])) {
            m_p_lds_drive = drive;
            ++m_lds_drives;
        }
    }
    m_followed_subsims = SubsimArray().Count();
}

// A ship built or stripped part by part would otherwise look at every part
// for each one.
void qiThrusterSim::OnAttachSubsim(KcSubsim& subsim)
{
    FollowChange(subsim, true);
    qiSim::OnAttachSubsim(subsim);
}

void qiThrusterSim::OnDetachSubsim(KcSubsim& subsim)
{
    FollowChange(subsim, false);
    qiSim::OnDetachSubsim(subsim);
}

// A change while a load runs is not followed: the next one sets up all.
void qiThrusterSim::FollowChange(KcSubsim& subsim, bool fitted)
{
    if (m_loading) {
        m_followed_subsims = unfollowed;
    } else if (!IsOneChange(subsim, fitted) || !FollowSubsim(subsim, fitted)) {
        SetupSystems();
    }
}

// A subsim replaced in place is detached while it is still there.
bool qiThrusterSim::IsOneChange(const KcSubsim& subsim, bool fitted)
{
    // With 5 subsims followed, a fitted one must make the count 6 and stand last, and a removed
    // one must leave 4; anything else sends FollowChange to the full scan.
    const unsigned count = SubsimArray().Count();
    const bool one = m_followed_subsims != unfollowed &&
                     (fitted ? count == m_followed_subsims + 1 && SubsimArray()[count - 1] == &subsim
                             : count + 1 == m_followed_subsims);
    if (one)
        m_followed_subsims = count;
    return one;
}

// With two drives, which one is kept hangs on where each stands.
bool qiThrusterSim::FollowSubsim(KcSubsim& subsim, bool fitted)
{
    qcLDSDrive* drive = dynamic_cast<qcLDSDrive*>(&subsim);
    const unsigned before = m_lds_drives;
    if (drive)
        m_lds_drives = fitted ? before + 1 : before - 1;
    // The false return brings on the full scan, which also counts the drives afresh. It is needed
    // even when two drives become one, because the pointer may be to the one that left.
    if (std::max(before, m_lds_drives) > 1)
        return false;
    if (drive)
        m_p_lds_drive = fitted ? drive : nullptr;
    return true;
}

bool qiThrusterSim::IsLDSEngaged() const
{
    return m_p_lds_drive && m_p_lds_drive->State() == qcLDSDrive::S_Running;
}

bool qiThrusterSim::IsLDSWarmingUp() const
{
    return m_p_lds_drive && m_p_lds_drive->State() == qcLDSDrive::S_WarmingUp;
}

bool qiThrusterSim::IsLDSRunningOrWarmingUp() const
{
    return IsLDSEngaged() || IsLDSWarmingUp();
}

bool qiThrusterSim::IsLDSAvailable() const
{
    return m_p_lds_drive && m_p_lds_drive->State() != qcLDSDrive::S_Unusable && m_p_lds_drive->IsWorking();
}

// ---- Regions ----

void qiThrusterSim::EnterSpeedLimitRegion(float limit)
{
    // Overlapping regions share the lowest limit met: 500 and then 300 gives 300, which holds
    // until the count is back at 0, whichever region is left first. The cue reports this limit in
    // force rather than the region's own.
    ++m_speed_limit_count;
    m_speed_limit = std::min(m_speed_limit, limit);
    if (IsPlayerShip())
        qcWorldCues::Log(qsLogEvent::E_EnteringTrafficControlRegion, KcString(), static_cast<int>(m_speed_limit));
}

// Once out of every region the sim is free of every limit it met.
void qiThrusterSim::LeaveSpeedLimitRegion(float /*limit*/)
{
    if (m_speed_limit_count == 0)
        return;
    if (--m_speed_limit_count != 0)
        return;
    m_speed_limit = no_limit;
    if (IsPlayerShip())
        qcWorldCues::Log(qsLogEvent::E_LeavingTrafficControlRegion);
}

void qiThrusterSim::EnterLDSInhibitRegion(const qcLDSIRegion& region)
{
    // The count moves for any sim, but the seat is told only of the player's first region and
    // keeps it while others are entered.
    if (++m_ldsi_count != 1 || !IsPlayerShip())
        return;
    qcWorldCues::Log(qsLogEvent::E_EnteringLDSIRegion);
    qiPlayerSeat::Current()->SetLDSIRegion(&region);
}

void qiThrusterSim::LeaveLDSInhibitRegion(const qcLDSIRegion& /*region*/)
{
    // The order of the tests matters: zero is caught before the unsigned count could wrap, and the
    // decrement comes before the player test so that other sims count down too.
    if (m_ldsi_count == 0 || --m_ldsi_count != 0 || !IsPlayerShip())
        return;
    qcWorldCues::Log(qsLogEvent::E_LeavingLDSIRegion);
    qiPlayerSeat::Current()->SetLDSIRegion(nullptr);
}

// ---- Alien infection ----

KiSceneNode* qiThrusterSim::InfectionEffect() const
{
    return qcElectricEffectAvatar::Find(*this);
}

void qiThrusterSim::AlienInfectionEffect(bool on)
{
    // Calls may be repeated: on adds no second effect, and off with none present deletes null,
    // which does nothing. The damage dealt in Simulate is not switched here.
    KiSceneNode* present = InfectionEffect();
    if (!on)
        delete present;
    else if (!present)
        qcElectricEffectAvatar::AddTo(*this, infection_effect, infection_divisor, 0);
}
