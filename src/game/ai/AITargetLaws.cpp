#include <algorithm>
#include <cmath>

#include "game/ai/AIPilot.h"
#include "game/ai/AITarget.h"
#include "game/ai/SteeringLaws.h"
#include "game/core/Ship.h"
#include "game/core/ThrusterSim.h"

namespace
{
typedef qcSteeringLaws::tVector tVector;
typedef qcSteeringLaws::tQuaternion tQuaternion;

constexpr float degrees_to_radians = 3.14159265358979f / 180.0f;

// Rates about y, x and -z as yaw, pitch and roll.
qcEuler EulerRates(const tVector& rates)
{
    return qcEuler(rates.y, rates.x, -rates.z);
}

float SkillOf(const qcShip* ship)
{
    const qcAIPilot* pilot = ship ? dynamic_cast<const qcAIPilot*>(ship->Pilot()) : nullptr;
    return pilot ? pilot->Skill() : 1.0f;
}
}  // namespace

// Under "HoldPosition" the place is held where it is, damped as any approach.
void qcAITarget::ComputeLateralControl(float seconds)
{
    const cData& data = ActiveData();
    qcSteeringLaws::sLateral lateral;
    lateral.damping_distance = m_lateral_damping_distance;
    if (data.IsFlagSet(cData::FX_HoldPosition)) {
        ComputeTargetVector();
        m_target_velocity = tVector(0, 0, 0);
    } else {
        if (ComputeTargetVector()) {
            // An LDS detour that arrives is any arrival too. The measured
            // distance stays for those who read it.
            lateral.damping_distance = 0;
            if (!data.IsFlagSet(cData::F_NeverCompletePosition))
                SetFlag(F_PositionComplete);
        } else {
            lateral.distance = m_vector_to_target;
            lateral.scalar_distance = m_distance;
        }
        ComputeTargetVelocity();
    }
    lateral.avoiding = IsAvoiding();
    if (!lateral.avoiding)
        m_avoidance_sim = 0;
    lateral.velocity = m_p_sim->ToBodyFrame(m_p_sim->Velocity());
    lateral.target_velocity = m_target_velocity;
    lateral.limits.max_positive = m_p_sim->MaxPositiveAcceleration();
    lateral.limits.max_negative = m_p_sim->MaxNegativeAcceleration();
    lateral.limits.max_speed = m_p_sim->MaxSpeed(false);
    lateral.far_distance = m_lds_approach_distance;
    lateral.completion_radius = data.CompletionRadius();
    lateral.completion_velocity = data.CompletionVelocity();
    if (data.IsFlagSet(cData::FX_CompleteVelocityIsRatio))
        lateral.completion_velocity =
            std::max(lateral.completion_velocity * m_p_sim->Velocity().Length(), m_min_completion_velocity);
    lateral.tick = seconds;
    lateral.efficiency = m_lateral_efficiency;
    lateral.skill = SkillOf(m_p_ship);

    const qcSteeringLaws::sLateralPlan plan = qcSteeringLaws::PlanLateral(lateral);
    if (plan.matched)
        SetFlag(F_VelocityMatched);
    if (plan.done && !data.IsFlagSet(cData::F_NeverCompletePosition))
        SetFlag(F_PositionComplete);
    m_lateral_velocity_request = plan.request;
    m_lateral_yoke =
        qcSteeringLaws::ComputeLateralYoke(plan.request, lateral.velocity, lateral.limits.max_speed, seconds,
                                           m_p_sim->MaxAIAccel(), IsFlagSet(F_AssistedMode), false);
    SetFlag(F_LateralControl);
}

void qcAITarget::ComputeTargetVelocity()
{
    const cData& data = ActiveData();
    const qiSim* target = TargetSim();
    m_target_velocity = tVector(0, 0, 0);
    if (data.IsFlagSet(cData::F_TargetVelocity)) {
        m_target_velocity = data.IsFlagSet(cData::F_LocalTargetVelocity) ? data.TargetVelocity()
                                                                         : m_p_sim->ToBodyFrame(data.TargetVelocity());
        if (data.IsFlagSet(cData::F_RelativeTargetVelocity) && target)
            m_target_velocity += m_p_sim->ToBodyFrame(target->Velocity());
    } else if (target) {
        // Two ships closing on each other do not chase each other's motion.
        const qiThrusterSim* thruster = dynamic_cast<const qiThrusterSim*>(target);
        const qcShip* ship = dynamic_cast<const qcShip*>(target);
        const qcAIPilot* pilot = ship ? dynamic_cast<const qcAIPilot*>(ship->Pilot()) : nullptr;
        const bool mutual = thruster && pilot && pilot->Target().Data().TargetSim() == m_p_sim->ID();
        if (!mutual)
            m_target_velocity = m_p_sim->ToBodyFrame(target->Velocity());
    }
    if (data.IsFlagSet(cData::F_MaxSpeed)) {
        tVector direction = m_direction;
        direction.z += 0.0001f;
        direction.Normalise();
        m_target_velocity += direction * ((m_direction_error + 1) * 0.5f * m_p_sim->MaxSpeed(false).z);
    }
}

void qcAITarget::ComputeAngularControl(float seconds)
{
    ComputeTargetVector();
    const cData& data = ActiveData();
    const qcEuler current = EulerRates(m_p_sim->AngularVelocity());
    const qiSim* target = TargetSim();
    const qcEuler wanted =
        data.IsFlagSet(cData::F_AngularVelocity) && target ? EulerRates(target->AngularVelocity()) : qcEuler();
    m_angles = AnglesToTurn(seconds, current, wanted);

    const tVector acceleration = m_p_sim->AngularAcceleration() * degrees_to_radians;
    const qcEuler max_speed = m_p_sim->MaxAngularSpeedEuler();
    const bool lds = IsFlagSet(F_LDS);
    bool all_done = true;
    for (unsigned i = 0; i < 3; ++i) {
        const bool matched = !lds && std::fabs(wanted[i] - current[i]) < m_angular_completion_velocity;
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
        journey.skill = SkillOf(m_p_ship);
        journey.matched = matched;
        journey.catch_up = lds;
        m_angular_velocity_request[i] = qcSteeringLaws::ComputeJourneyComponent(journey);
    }
    if (all_done && !data.IsFlagSet(cData::F_NeverCompleteOrientation))
        SetFlag(F_OrientationComplete);
    ComputeAngularYoke(seconds, current);
}

qcEuler qcAITarget::AnglesToTurn(float seconds, const qcEuler& current, const qcEuler& wanted) const
{
    const cData& data = ActiveData();
    const qcSteeringLaws::sAngleLimits limits{m_distance_angle_clamp, m_minimum_roll_angle,
                                              m_default_roll_to_pitch_angle};
    const bool lds = IsFlagSet(F_LDS);
    if (!data.IsFlagSet(cData::F_OrientationComponent) || lds) {
        const bool face =
            lds ||
            (data.IsFlagSet(cData::F_CombinedTarget) &&
             (m_distance > data.CompletionRadius() + m_orientation_free_distance || IsFlagSet(F_VelocityMatched)));
        return face ? qcSteeringLaws::ComputeAnglesForDirection(m_direction, limits) : qcEuler();
    }
    qcEuler angles;
    if (data.IsFlagSet(cData::F_OrientForDirection) || data.IsFlagSet(cData::FX_OrientForTarget)) {
        const qiSim* target = TargetSim();
        tVector direction(0, 0, 1);
        if (data.IsFlagSet(cData::FX_OrientForTarget) && target)
            KPositionSubtract(target->Position(), m_p_sim->Position(), direction);
        direction = ApplyOrientationOffsets(direction, data.IsFlagSet(cData::F_OrientFlipForDirection));
        angles = qcSteeringLaws::ComputeAnglesForDirection(direction, limits);
    }
    auto tolerance = [&](unsigned i) {
        return std::fabs(wanted[i] - current[i]) < m_angular_completion_velocity ? std::fabs(wanted[i]) * seconds
                                                                                 : 0.0f;
    };
    if (data.IsFlagSet(cData::F_OrientForNormal) && std::fabs(angles.Yaw()) < m_angle_to_roll_normal + tolerance(0) &&
        std::fabs(angles.Pitch()) < m_angle_to_roll_normal + tolerance(1)) {
        const tVector normal = ApplyOrientationOffsets(tVector(0, 1, 0), data.IsFlagSet(cData::F_OrientFlipForNormal));
        angles = qcSteeringLaws::ComputeAnglesForNormal(normal, limits);
    }
    return angles;
}

// The offsets are world orientations; the result is in ship axes.
tVector qcAITarget::ApplyOrientationOffsets(const tVector& v, bool flip) const
{
    const cData& data = ActiveData();
    tQuaternion turn(1, 0, 0, 0);
    const qiSim* target = TargetSim();
    if (data.IsFlagSet(cData::F_RelativeTargetOrientation) && target)
        turn = target->Orientation();
    if (data.IsFlagSet(cData::F_TargetOrientation))
        turn = turn * data.TargetOrientation();
    if (flip) {
        tQuaternion half;
        half.FromAxisAngle(tVector(0, 1, 0), 3.14159265358979f);
        turn = turn * half;
    }
    if (data.IsFlagSet(cData::F_ShipOrientation))
        turn = turn * data.ShipOrientation().Inverse();
    return m_p_sim->ToBodyFrame(qcSteeringLaws::Rotate(turn, v));
}

void qcAITarget::ComputeAngularYoke(float seconds, const qcEuler& current)
{
    const qcEuler max_speed = m_p_sim->MaxAngularSpeedEuler();
    const float boost = IsFlagSet(F_AssistedMode) ? 1.0f : m_p_sim->TurnRateBoost();
    qcEuler turn;
    for (unsigned i = 0; i < 3; ++i) {
        const float full = boost * max_speed[i];
        const float request = m_angular_velocity_request[i];
        m_angular_yoke[i] = request != 0 && full != 0 ? std::clamp(request / full, -1.0f, 1.0f) : 0.0f;
        turn[i] = seconds * (m_angular_yoke[i] * max_speed[i] + current[i]) / 2;
    }
    SetFlag(F_AngularControl);
    tQuaternion rotation;
    rotation.FromEuler(turn.Yaw(), turn.Pitch(), -turn.Roll());
    rotation.Normalise();
    m_target_orientation = m_p_sim->Orientation() * rotation;
}
