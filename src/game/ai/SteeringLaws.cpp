/*
 * Turns a steering target into yoke positions for one tick, for movement and for turning. The
 * static laws at the top work purely on their arguments; the controller methods below gather a
 * sim's state, call the laws and keep the results in members. Both controls take the same path:
 * measure the target, plan a velocity for the axes, then scale it to a yoke within -1..1.
 * ComputeTargetVector comes first in both, because later steps read the direction and distance it
 * leaves. Completion flags are raised here but not lowered.
 */
#include "game/ai/SteeringLaws.h"

#include <algorithm>
#include <cmath>

#include "game/ai/AIPilot.h"
#include "game/ai/AITarget.h"
#include "game/core/PlayerSeat.h"
#include "game/core/Ship.h"
#include "game/systems/Drive.h"
#include "game/systems/Thrusters.h"

namespace
{
constexpr float epsilon = 0.000001f;
constexpr float pi = 3.14159265358979f;

float Sign(float value)
{
    return value > 0 ? 1.0f : (value < 0 ? -1.0f : 0.0f);
}

// Not a clamp to a range: values below the limit become 0 and larger ones pass unchanged.
float Clamped(float value, float limit)
{
    return std::fabs(value) < limit ? 0.0f : value;
}
}  // namespace

// Solves for the peak speed of a trip that drives at g from v, then brakes at e to w: the changes
// in squared speed over 2g and 2e must add up to the distance. With a = 90, g = 10, e = -10 and v
// = w = 0 the peak is 30, three seconds away.
float qcSteeringLaws::ComputeJourneyComponent(const sJourney& j)
{
    const float a = j.distance;
    const float v = j.velocity;
    const float w = j.target_velocity;
    const float t = j.tick;
    float brake = j.skill * (a >= 0 ? j.max_negative : j.max_positive);
    float drive = j.skill * (a >= 0 ? j.max_positive : j.max_negative);
    // Both limits shrink with the distance left: 5 of a damping distance of 20 leaves a quarter.
    // The floor of 0.01 keeps some control at distance 0, and a damping distance of 0 skips the
    // division.
    if (std::fabs(a) < j.damping_distance) {
        const float scale = std::max(std::fabs(a) / j.damping_distance, 0.01f);
        brake *= scale;
        drive *= scale;
    }
    const float e = brake * j.efficiency;
    const float g = drive * j.efficiency;
    // With no acceleration left the present speed is kept, uncapped. This also keeps the divisor
    // below away from 0.
    if (std::fabs(e - g) < epsilon)
        return v;
    // Limits of the wrong sign would leave no real peak; none is then the
    // nearest one.
    float peak = std::sqrt(std::max((2 * a * e * g - g * w * w + e * v * v) / (e - g), 0.0f));
    if (a < 0)
        peak = -peak;
    const float to_peak = g != 0 ? (peak - v) / g : 0.0f;
    float request = w;
    if (to_peak >= t) {
        // A one-step journey already moving the right way asks for what one tick of drive reaches:
        // 10.2 from v = 10, g = 2 and t = 0.1. From rest the signs differ, so the peak itself is
        // asked for.
        request = j.one_step && Sign(a) == Sign(v) ? v + g * t : peak;
    } else if (to_peak <= 0) {
        // At or past the peak, matched or catching-up axes add the speed that closes the gap
        // within the tick: 0.5 left at t = 0.1 adds 5.
        if ((j.matched || j.catch_up) && t != 0)
            request = w + a / t;
    } else if (t != 0) {
        // The peak falls inside the tick, so the request is the end speed whose average with v
        // covers the distance of both phases. With v = 10, g = 10, e = -10, t = 1 and the peak at
        // 0.5 that distance is 12.5 and the request 15.
        const float top = v + g * to_peak;
        const float rest = t - to_peak;
        request = 2 * (to_peak * (v + top) / 2 + top * rest + rest * rest * e / 2) / t - v;
    }
    const float cap = j.skill * j.max_speed;
    return std::clamp(request, -std::fabs(cap), std::fabs(cap));
}

// Stretches 0.25..1 onto 0..1, so 0.625 gives 0.5.
float qcSteeringLaws::RemapEfficiency(float efficiency)
{
    return efficiency > 0.25f ? (efficiency - 0.25f) * 4.0f / 3.0f : 0.0f;
}

qcSteeringLaws::sLateralPlan qcSteeringLaws::PlanLateral(const sLateral& l)
{
    sLateralPlan plan;
    tVector max_speed = l.limits.max_speed;
    if (l.avoiding)
        max_speed.x = max_speed.y = max_speed.z;
    const bool far = l.scalar_distance > l.far_distance && !l.avoiding;
    bool all_matched = true;
    bool all_done = true;
    for (unsigned i = 0; i < 3; ++i) {
        // Skipped sides count as unfinished, so a far plan reports neither matched nor done.
        if (far && i < 2) {
            plan.request[i] = 0;
            all_matched = all_done = false;
            continue;
        }
        const float difference = std::fabs(l.target_velocity[i] - l.velocity[i]);
        const bool matched = l.completion_velocity < 0 || difference < l.completion_velocity;
        const bool close = l.completion_radius < 0 || (std::fabs(l.distance[i]) < l.completion_radius && !l.avoiding);
        // Gathered apart from closeness, so a plan can be matched in velocity while still away
        // from its place.
        all_matched = all_matched && matched;
        if (matched && close) {
            plan.request[i] = l.target_velocity[i];
            continue;
        }
        all_done = false;
        sJourney journey;
        journey.distance = l.distance[i];
        journey.velocity = l.velocity[i];
        journey.target_velocity = l.target_velocity[i];
        journey.max_positive = l.limits.max_positive[i];
        journey.max_negative = l.limits.max_negative[i];
        journey.max_speed = max_speed[i];
        journey.tick = l.tick;
        journey.damping_distance = l.damping_distance;
        journey.efficiency = l.efficiency;
        journey.skill = l.skill;
        journey.matched = matched;
        journey.one_step = !(l.avoiding && i < 2);
        plan.request[i] = ComputeJourneyComponent(journey);
    }
    plan.matched = all_matched;
    plan.done = all_done && !l.avoiding;
    return plan;
}

qcSteeringLaws::tVector qcSteeringLaws::ComputeLateralYoke(tVector request, const tVector& velocity,
                                                           const tVector& max_speed, float tick, float max_ai_accel,
                                                           bool assisted, bool frozen)
{
    // Rest means yoke 0 in assisted mode; otherwise the yoke works against the present velocity.
    if (frozen)
        request = tVector(0, 0, 0);
    tVector yoke(0, 0, 0);
    for (unsigned i = 0; i < 3; ++i) {
        if (assisted) {
            // While avoiding, the sides may be asked for the forward speed,
            // beyond what their own full yoke gives.
            yoke[i] = request[i] != 0 && max_speed[i] != 0 ? std::clamp(request[i] / max_speed[i], -1.0f, 1.0f) : 0.0f;
        } else if (max_ai_accel != 0 && tick != 0) {
            // Without assistance the yoke stands for acceleration: going from 10 to 30 in 0.1 s
            // needs 200, which is 0.5 of a limit of 400.
            yoke[i] = std::clamp((request[i] - velocity[i]) / tick / max_ai_accel, -1.0f, 1.0f);
        }
    }
    return yoke;
}

qcEuler qcSteeringLaws::ComputeAnglesForDirection(tVector d, const sAngleLimits& limits)
{
    d = tVector(Clamped(d.x, limits.clamp), Clamped(d.y, limits.clamp), Clamped(d.z, limits.clamp));
    const float yaw = std::atan2(d.x, d.z);
    const float pitch = std::atan2(-d.y, std::sqrt(d.z * d.z + d.x * d.x));
    if (std::fabs(yaw) <= limits.minimum_roll && std::fabs(pitch) <= limits.minimum_roll)
        return qcEuler(yaw, pitch, 0);
    // Folding the roll into a quarter turn either way lets the belly face the direction as well as
    // the top: x = 1, y = -1 gives 135 degrees, folded to -45.
    float roll = std::atan2(d.x, d.y);
    if (roll > pi / 2)
        roll -= pi;
    else if (roll < -pi / 2)
        roll += pi;
    // Past the limit the roll aims a quarter turn away, leaving the turn to yaw: 80 degrees with a
    // limit of 45 becomes -10.
    if (std::fabs(roll) > limits.roll_limit)
        roll -= Sign(roll) * pi / 2;
    return qcEuler(yaw, pitch, roll);
}

// Rolls the y axis towards the normal as seen along z. The z part is ignored, so a normal straight
// ahead asks for no roll.
qcEuler qcSteeringLaws::ComputeAnglesForNormal(tVector n, const sAngleLimits& limits)
{
    n = tVector(Clamped(n.x, limits.clamp), Clamped(n.y, limits.clamp), Clamped(n.z, limits.clamp));
    float roll = std::atan2(n.x, n.y);
    if (roll > pi)
        roll -= 2 * pi;
    else if (roll < -pi)
        roll += 2 * pi;
    return qcEuler(0, 0, roll);
}

// The path at time T is p - v * T. With p = (0, 0, 100), v = (0, 0, 10) and s = 50 it crosses z =
// 0 at time 10 and enters the sphere at time 5. On failure time and point stay untouched.
bool qcSteeringLaws::Intercept(const tVector& p, const tVector& v, float s, float& time, tVector& point)
{
    for (unsigned axis = 0; axis < 3; ++axis) {
        if (std::fabs(v[axis]) < epsilon)
            continue;
        const float crossing = p[axis] / v[axis];
        const tVector at = p - v * crossing;
        const bool inside =
            std::fabs(at.x) <= s && std::fabs(at.y) <= s && std::fabs(at.z) <= s && at.LengthSquared() <= s * s;
        if (crossing < 0 || !inside)
            continue;
        // Bisect for the entry: outside at the lower end, inside at the upper.
        float lower = 0;
        // A straight path enters a sphere once, so halving between now and the crossing closes in
        // on the entry. A start already inside drives the time towards 0.
        float upper = crossing;
        float middle = crossing;
        float gap = 1024;
        point = at;
        // The gap is in squared length: 4 is about 0.02 of distance at a radius of 100. The count
        // bounds the loop where floats cannot get that close.
        for (unsigned halving = 0; halving < 32 && gap > 4; ++halving) {
            middle = (lower + upper) / 2;
            point = p - v * middle;
            const float excess = point.LengthSquared() - s * s;
            gap = std::fabs(excess);
            (excess >= 0 ? lower : upper) = middle;
        }
        time = middle;
        return true;
    }
    return false;
}

// Two cross products replace a matrix; the formula holds only for a unit quaternion.
qcSteeringLaws::tVector qcSteeringLaws::Rotate(const tQuaternion& q, const tVector& v)
{
    const tVector axis(q.x, q.y, q.z);
    const tVector twice = axis.Cross(v) * 2.0f;
    return v + twice * q.w + axis.Cross(twice);
}

qcSteeringLaws::tQuaternion qcSteeringLaws::ForwardOnto(const tVector& direction)
{
    tVector unit = direction;
    unit.Normalise();
    return KRotationBetween(tVector(0, 0, 1), unit);
}

// ---- The controller's use of the laws ----

namespace
{
typedef qcSteeringLaws::tVector tVector;
typedef qcSteeringLaws::tQuaternion tQuaternion;
typedef qcAITarget::cData tData;

constexpr float degrees_to_radians = pi / 180.0f;
constexpr float max_speed_bias = 0.0001f;

// Rates about y, x and -z as yaw, pitch and roll.
qcEuler EulerRates(const tVector& rates)
{
    return qcEuler(rates.y, rates.x, -rates.z);
}
}  // namespace

// Without a ship or an AI pilot the result is 1, which leaves journeys their full acceleration and
// speed.
float qcAITarget::Skill() const
{
    const qcAIPilot* pilot = m_p_ship ? m_p_ship->GameAIPilot() : nullptr;
    return pilot ? pilot->Skill() : 1.0f;
}

void qcAITarget::UpdateThrusterEfficiency()
{
    float angular = 1;
    float lateral = 1;
    const qcThrusters* thrusters = m_p_ship ? m_p_ship->Thrusters() : nullptr;
    // A missing drive borrows the thrusters' efficiency; without thrusters both stay at 1, even if
    // there is a drive.
    if (thrusters) {
        const qcDrive* drive = m_p_ship->Drive();
        angular = thrusters->Efficiency();
        lateral = drive ? drive->Efficiency() : angular;
    }
    m_angular_efficiency = qcSteeringLaws::RemapEfficiency(angular);
    m_lateral_efficiency = qcSteeringLaws::RemapEfficiency(lateral);
}

// Under "HoldPosition" the place is held where it is, damped as any
// approach; an arrival, an LDS detour's too, plans a stop on the spot. The
// measured vector and distance stay for their readers (a missile's fuse).
void qcAITarget::ComputeLateralControl(float seconds)
{
    const tData& data = ActiveData();
    qcSteeringLaws::sLateral lateral;
    lateral.damping_distance = m_lateral_damping_distance;
    if (data.IsFlagSet(tData::FX_HoldPosition)) {
        ComputeTargetVector();
        m_target_velocity = tVector(0, 0, 0);
    } else {
        if (ComputeTargetVector()) {
            // On arrival the distance stays 0. Damping would then cut the limits to a hundredth,
            // so it is turned off and the stop may use full braking.
            lateral.damping_distance = 0;
            if (!data.IsFlagSet(tData::F_NeverCompletePosition))
                SetFlag(F_PositionComplete);
        } else {
            lateral.distance = m_vector_to_target;
            lateral.scalar_distance = m_distance;
        }
        ComputeTargetVelocity();
    }
    lateral.avoiding = IsAvoiding();
    if (lateral.avoiding)
        lateral.distance = FactorInAvoidance(lateral.distance);
    else
        m_avoidance_sim = 0;
    lateral.velocity = m_p_sim->ToBodyFrame(m_p_sim->Velocity());
    lateral.target_velocity = m_target_velocity;
    lateral.limits.max_positive = m_p_sim->MaxPositiveAcceleration();
    lateral.limits.max_negative = m_p_sim->MaxNegativeAcceleration();
    lateral.limits.max_speed = m_p_sim->MaxSpeed(false);
    lateral.far_distance = m_lds_approach_distance;
    lateral.completion_radius = data.CompletionRadius();
    lateral.completion_velocity = data.CompletionVelocity();
    // The tolerance grows with the ship's own speed: a ratio of 0.1 at 200 allows 20, and the
    // minimum takes over when slow.
    if (data.IsFlagSet(tData::FX_CompleteVelocityIsRatio))
        lateral.completion_velocity =
            std::max(lateral.completion_velocity * m_p_sim->Velocity().Length(), m_min_completion_velocity);
    lateral.tick = seconds;
    lateral.efficiency = m_lateral_efficiency;
    lateral.skill = Skill();

    const qcSteeringLaws::sLateralPlan plan = qcSteeringLaws::PlanLateral(lateral);
    // AnglesToTurn reads this flag to let a combined target be faced even within the free
    // distance.
    if (plan.matched)
        SetFlag(F_VelocityMatched);
    if (plan.done && !data.IsFlagSet(tData::F_NeverCompletePosition))
        SetFlag(F_PositionComplete);
    m_lateral_velocity_request = plan.request;
    const qiPlayerSeat* player = qiPlayerSeat::Current();
    m_lateral_yoke = qcSteeringLaws::ComputeLateralYoke(plan.request, lateral.velocity, lateral.limits.max_speed,
                                                        seconds, m_p_sim->MaxAIAccel(), IsFlagSet(F_AssistedMode),
                                                        player && player->AIFrozen());
    SetFlag(F_LateralControl);
}

void qcAITarget::ComputeTargetVelocity()
{
    const tData& data = ActiveData();
    const qiSim* target = TargetSim();
    m_target_velocity = tVector(0, 0, 0);
    if (data.IsFlagSet(tData::F_TargetVelocity)) {
        m_target_velocity = data.IsFlagSet(tData::F_LocalTargetVelocity) ? data.TargetVelocity()
                                                                         : m_p_sim->ToBodyFrame(data.TargetVelocity());
        if (data.IsFlagSet(tData::F_RelativeTargetVelocity) && target)
            m_target_velocity += m_p_sim->ToBodyFrame(target->Velocity());
    } else if (target) {
        // Two ships closing on each other do not chase each other's motion.
        const qiThrusterSim* thruster = KObjectCast<qiThrusterSim>(target);
        const qcAITarget* steering = thruster ? thruster->AITarget() : nullptr;
        if (!steering || !steering->IsTargeting(*m_p_sim))
            m_target_velocity = m_p_sim->ToBodyFrame(target->Velocity());
    }
    // Added to the velocity chosen above: an error value of 1 gives full forward speed, 0 half and
    // -1 none.
    if (data.IsFlagSet(tData::F_MaxSpeed)) {
        tVector direction = m_direction;
        // The bias gives a zero direction some length before it is normalised; it then points
        // straight ahead.
        direction.z += max_speed_bias;
        direction.Normalise();
        m_target_velocity += direction * ((m_direction_error + 1) * 0.5f * m_p_sim->MaxSpeed(false).z);
    }
}

void qcAITarget::ComputeAngularControl(float seconds)
{
    ComputeTargetVector();
    const tData& data = ActiveData();
    const qcEuler current = EulerRates(m_p_sim->ToBodyFrame(m_p_sim->AngularVelocity()));
    const qiSim* target = TargetSim();
    const qcEuler wanted = data.IsFlagSet(tData::F_AngularVelocity) && target
                               ? EulerRates(m_p_sim->ToBodyFrame(target->AngularVelocity()))
                               : qcEuler();
    m_angles = AnglesToTurn(seconds, current, wanted);

    const tVector acceleration = m_p_sim->AngularAcceleration() * degrees_to_radians;
    const qcEuler max_speed = m_p_sim->MaxAngularSpeedEuler();
    const bool lds = IsFlagSet(F_LDS);
    const float skill = Skill();
    bool all_done = true;
    for (unsigned i = 0; i < 3; ++i) {
        // Under LDS no axis counts as matched, so the orientation does not complete; catch_up
        // closes the last gap instead.
        const bool matched = !lds && std::fabs(wanted[i] - current[i]) < m_angular_completion_velocity;
        // A turning target moves on during the tick, so that angle widens the tolerance: 0.5 a
        // second over 0.1 s adds 0.05.
        const float tolerance =
            matched ? m_angular_completion_distance + seconds * std::fabs(wanted[i]) : m_angular_completion_distance;
        if (matched && std::fabs(m_angles[i]) < tolerance) {
            m_angular_velocity_request[i] = wanted[i];
            continue;
        }
        all_done = false;
        qcSteeringLaws::sJourney journey;
        journey.distance = m_angles[i];
        journey.velocity = current[i];
        journey.target_velocity = wanted[i];
        journey.max_positive = acceleration[i];
        journey.max_negative = -acceleration[i];
        journey.max_speed = max_speed[i];
        journey.tick = seconds;
        journey.damping_distance = m_angular_damping_distance;
        journey.efficiency = m_angular_efficiency;
        journey.skill = skill;
        journey.matched = matched;
        journey.catch_up = lds;
        m_angular_velocity_request[i] = qcSteeringLaws::ComputeJourneyComponent(journey);
    }
    if (all_done && !data.IsFlagSet(tData::F_NeverCompleteOrientation))
        SetFlag(F_OrientationComplete);
    ComputeAngularYoke(seconds, current);
}

qcEuler qcAITarget::AnglesToTurn(float seconds, const qcEuler& current, const qcEuler& wanted) const
{
    const tData& data = ActiveData();
    const qcSteeringLaws::sAngleLimits limits{m_distance_angle_clamp, m_minimum_roll_angle,
                                              m_default_roll_to_pitch_angle};
    const bool lds = IsFlagSet(F_LDS);
    if (!data.IsFlagSet(tData::F_OrientationComponent) || lds) {
        // LDS faces the direction whatever the orientation flags ask. A combined target does so
        // once velocities match or while far off: beyond 150 for a radius of 100 and a free
        // distance of 50.
        const bool face =
            lds ||
            (data.IsFlagSet(tData::F_CombinedTarget) &&
             (m_distance > data.CompletionRadius() + m_orientation_free_distance || IsFlagSet(F_VelocityMatched)));
        return face ? qcSteeringLaws::ComputeAnglesForDirection(m_direction, limits) : qcEuler();
    }
    qcEuler angles;
    if (data.IsFlagSet(tData::F_OrientForDirection) || data.IsFlagSet(tData::FX_OrientForTarget)) {
        const qiSim* target = TargetSim();
        tVector direction(0, 0, 1);
        if (data.IsFlagSet(tData::FX_OrientForTarget) && target)
            KPositionSubtract(target->Position(), m_p_sim->Position(), direction);
        direction = ApplyOrientationOffsets(direction, data.IsFlagSet(tData::F_OrientFlipForDirection));
        angles = qcSteeringLaws::ComputeAnglesForDirection(direction, limits);
    }
    // Lets a nose that keeps pace with a spinning target lag by one tick's turn; an unmatched rate
    // gets no allowance.
    auto tolerance = [&](unsigned i) {
        return std::fabs(wanted[i] - current[i]) < m_angular_completion_velocity ? std::fabs(wanted[i]) * seconds
                                                                                 : 0.0f;
    };
    // Nose first, roll second: the normal is taken up once yaw and pitch are nearly right, and its
    // angles replace the others, dropping the small remainder.
    if (data.IsFlagSet(tData::F_OrientForNormal) && std::fabs(angles.Yaw()) < m_angle_to_roll_normal + tolerance(0) &&
        std::fabs(angles.Pitch()) < m_angle_to_roll_normal + tolerance(1)) {
        const tVector normal = ApplyOrientationOffsets(tVector(0, 1, 0), data.IsFlagSet(tData::F_OrientFlipForNormal));
        angles = qcSteeringLaws::ComputeAnglesForNormal(normal, limits);
    }
    return angles;
}

// The offsets are world orientations; the result is in ship axes.
tVector qcAITarget::ApplyOrientationOffsets(const tVector& v, bool flip) const
{
    const tData& data = ActiveData();
    // Starts as no rotation, so absent flags add nothing. Quaternion products do not commute, so
    // the order of these steps matters.
    tQuaternion turn(1, 0, 0, 0);
    const qiSim* target = TargetSim();
    if (data.IsFlagSet(tData::F_RelativeTargetOrientation) && target)
        turn = target->Orientation();
    if (data.IsFlagSet(tData::F_TargetOrientation))
        turn = turn * data.TargetOrientation();
    if (flip) {
        tQuaternion half;
        half.FromAxisAngle(tVector(0, 1, 0), pi);
        turn = turn * half;
    }
    if (data.IsFlagSet(tData::F_ShipOrientation))
        turn = turn * data.ShipOrientation().Inverse();
    return m_p_sim->ToBodyFrame(qcSteeringLaws::Rotate(turn, v));
}

// The sim is to turn by the average of its present and commanded rates; the
// flight takes that orientation at the end of the tick.
void qcAITarget::ComputeAngularYoke(float seconds, const qcEuler& current)
{
    const qcEuler max_speed = m_p_sim->MaxAngularSpeedEuler();
    const float boost = IsFlagSet(F_AssistedMode) ? 1.0f : m_p_sim->TurnRateBoost();
    qcEuler turn;
    for (unsigned i = 0; i < 3; ++i) {
        const float full = boost * max_speed[i];
        const float request = m_angular_velocity_request[i];
        m_angular_yoke[i] = request != 0 && full != 0 ? std::clamp(request / full, -1.0f, 1.0f) : 0.0f;
        // With a maximum of 2, a yoke of 0.5 and a present rate of 0.6, a tick of 0.1 s turns
        // 0.08.
        turn[i] = seconds * (m_angular_yoke[i] * max_speed[i] + current[i]) / 2;
    }
    SetFlag(F_AngularControl);
    tQuaternion rotation;
    // EulerRates takes roll as minus z, so its sign is turned back here.
    rotation.FromEuler(turn.Yaw(), turn.Pitch(), -turn.Roll());
    rotation.Normalise();
    // The turn is in ship axes, so it multiplies on the right of the orientation.
    m_target_orientation = m_p_sim->Orientation() * rotation;
}
