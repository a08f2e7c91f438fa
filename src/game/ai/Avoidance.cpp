/*
 * Turns a ship aside from obstacles in two ways. At normal speeds, IsAvoiding decides whether the
 * noted obstacle matters, and the controller's FactorInAvoidance replaces the vector to the target
 * with one aimed beside that obstacle. Under LDS, CheckLDSAvoidance looks for a large body across
 * the path and, if one blocks it, puts an auxiliary record in front of the ship's own order, so
 * that a point beside the body is flown to first. The geometry sits in qcAvoidance, which keeps no
 * state; the qcAITarget methods gather positions and radii for it and store its results in their
 * members.
 */
#include "game/ai/Avoidance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/utils/Registry.h"
#include "engine/utils/Statistic.h"
#include "engine/world/Sim.h"
#include "game/ai/AITarget.h"
#include "game/core/Missile.h"
#include "game/core/Ship.h"
#include "game/universe/Geography.h"
#include "game/universe/SolarSystem.h"

namespace
{
constexpr float avoidance_seperation_safety_increase_factor = 1.25f;
constexpr float avoidance_vector_anchor_position_ratio = 0.5f;
constexpr float straight_back_dot = 0.9998f;
constexpr float half_pi = 1.57079632679490f;
// A detour point is scaled by the distance over the obstacle's depth along
// the path; an obstacle level with the ship would otherwise scale it to
// infinity.
constexpr float least_detour_depth = 1.0f;

// Shown among the debug screen's user timers from start-up on.
KcStatisticTimer g_avoidance_timer("AI: Avoidance", KcStatisticRegistry::Instance().UserTimer());

qcSteeringLaws::tVector Unit(qcSteeringLaws::tVector v)
{
    v.Normalise();
    return v;
}
}  // namespace

bool qcAvoidance::IsExempt(KiSim* exception, KiSim* obstacle)
{
    return !exception || !obstacle || exception->Root() == obstacle->Root();
}

bool qcAvoidance::IsContactNearer(const tVector& offset, const tVector& contact, float target_distance)
{
    // Squares are compared to spare a square root. The test is strict: a contact exactly as far
    // off as the target does not count as nearer, and with a target distance of zero nothing does.
    return target_distance * target_distance > (offset - contact).LengthSquared();
}

qcAvoidance::sSteering qcAvoidance::SteerPast(tVector d, const tVector& contact, float avoidance_radius,
                                              float target_distance, const tQuaternion& orientation)
{
    sSteering result;
    // A ship exactly at the obstacle's position would give a zero vector; the nudge leaves a
    // direction for the rotation and for Unit to work with.
    d.z += 0.0001f;
    const tVector travel = d - contact;
    const tQuaternion to_ship = orientation.Inverse();
    result.obstacle_direction = qcSteeringLaws::Rotate(to_ship, travel);
    const tQuaternion frame = qcSteeringLaws::ForwardOnto(d);
    // In a frame whose z axis points at the obstacle, the sideways part against z gives the angle
    // between the line of travel and the obstacle.
    const tVector across = qcSteeringLaws::Rotate(frame.Inverse(), travel);
    const float off_line = std::atan2(std::sqrt(across.x * across.x + across.y * across.y), across.z);
    // The nearest point is the foot of a perpendicular, length * cos(off_line) along the travel.
    // With d = (0, 0, 100) and travel along (0.6, 0, 0.8) the cosine is 0.8, the foot (48, 0, 64)
    // and miss (48, 0, -36), which is 60 long.
    const float length = d.Length();
    // From the obstacle to the point of the line of travel nearest it.
    const tVector miss = Unit(travel) * (length * std::cos(off_line)) - d;
    result.extent = qcSteeringLaws::Rotate(to_ship, miss);
    // A cosine of 0.9998 allows about 1.1 degrees between the contact and the obstacle.
    result.straight_back = length > target_distance && Unit(contact).Dot(Unit(d)) > straight_back_dot;
    // Aims to the side on which the ship already passes, at half the distance to the obstacle. For
    // a radius of 200 the sideways part is 200 * 1.25 = 250.
    const tVector steering = Unit(miss) * (avoidance_radius * avoidance_seperation_safety_increase_factor) +
                             d * avoidance_vector_anchor_position_ratio;
    result.steering = qcSteeringLaws::Rotate(to_ship, steering);
    return result;
}

qcAvoidance::tVector qcAvoidance::FactorInAvoidance(const tVector& distance, const sSteering& steering)
{
    return steering.straight_back ? distance : steering.steering;
}

bool qcAvoidance::FindLDSDetour(const tVector& to_target, std::span<const sLDSObstacle> obstacles, sDetour& detour)
{
    const float distance = to_target.Length();
    const tQuaternion frame = qcSteeringLaws::ForwardOnto(to_target + tVector(0, 0, 0.0001f));
    const tQuaternion into_frame = frame.Inverse();
    float best = std::numeric_limits<float>::max();
    bool found = false;
    tVector local(0, 0, 0);
    float extent = 0;
    for (std::size_t i = 0; i < obstacles.size(); ++i) {
        const float length = obstacles[i].offset.Length();
        // Only a body nearer than the target and nearer than the best so far is worth the rotation
        // below; of two equally near, the first stays.
        if (length == 0 || length >= best || length >= distance)
            continue;
        const tVector at = qcSteeringLaws::Rotate(into_frame, obstacles[i].offset);
        const float c = (planet_heat_radius_multiplier + 1.1f) * obstacles[i].radius;
        // The path is treated as a cylinder of radius c, 1.6 times the body's radius, starting at
        // the ship. The box tests on x and y come before the squares.
        const bool blocks = at.z >= 0 && at.z - c <= distance && std::fabs(at.x) <= c && std::fabs(at.y) <= c &&
                            c * c >= at.x * at.x + at.y * at.y;
        if (!blocks)
            continue;
        best = length;
        found = true;
        detour.obstacle = i;
        local = at;
        extent = c;
    }
    if (!found)
        return false;
    const tVector& d = obstacles[detour.obstacle].offset;
    // Points from the body towards the path. The small x term picks a side when the body lies
    // exactly on the path, where the vector would otherwise be zero.
    const tVector side = Unit(tVector(0.0001f - local.x, -local.y, 0));
    const float lateral = std::sqrt(local.x * local.x + local.y * local.y);
    // Inside the kept-clear sphere the ratio passes 1, where asin has no result, so a right angle
    // stands in.
    const float clear_angle = best > extent ? std::asin(extent / best) : half_pi;
    const float off_angle = best > lateral ? std::asin(lateral / best) : half_pi;
    // Distance from the body's centre, at its depth, to the line that just grazes the kept-clear
    // sphere. For a radius of 100 at (0, 0, 1000), extent is 160 and offset about 162.
    const float offset = std::tan(clear_angle - off_angle) * local.z + lateral;
    const float depth = std::max(local.z, least_detour_depth);
    // Carries that place out to the target's depth, then makes it relative to the body. With the
    // target at 5000 the scale is 5: about (810, 0, 5000) from the ship, (810, 0, 4000) from the
    // body. The completion radius of 4000 ends the detour about when the ship draws level with the
    // body.
    detour.point = (qcSteeringLaws::Rotate(frame, side * offset) + d) * (distance / depth) - d;
    detour.completion_radius = distance - local.z;
    return true;
}

// ---- The controller's side ----

bool qcAITarget::IsAvoiding() const
{
    // The answer is worked out once and then reused until F_AvoidingEvaluated is cleared, so
    // callers within that span agree.
    if (!IsFlagSet(F_AvoidingEvaluated)) {
        m_avoiding = EvaluateAvoiding();
        m_flags |= F_AvoidingEvaluated;
    }
    return m_avoiding;
}

// The distance to the target is the one last measured: the obstacle is
// weighed before this tick's vector is.
bool qcAITarget::EvaluateAvoiding() const
{
    if (!IsFlagSet(F_Avoiding) || !m_p_ship || m_p_ship->IsLDSEngaged())
        return false;
    const cData& data = ActiveData();
    if (data.IsFlagSet(cData::F_NoAvoidance) || data.AvoidanceException() == m_avoidance_sim)
        return false;
    KiSim* obstacle = KObjectCast<KiSim>(m_avoidance_sim);
    if (!obstacle)
        return false;
    // An exception that is set but can no longer be found exempts every obstacle, as IsExempt
    // returns true for a null sim.
    if (data.AvoidanceException() && qcAvoidance::IsExempt(KObjectCast<KiSim>(data.AvoidanceException()), obstacle))
        return false;
    if (data.IsFlagSet(cData::F_MissilesOnly) && !KObjectCast<qcMissile>(obstacle))
        return false;
    qcAvoidance::tVector offset;
    KPositionSubtract(obstacle->Position(), m_p_sim->Position(), offset);
    return qcAvoidance::IsContactNearer(offset, m_avoidance_vector, m_distance);
}

KcGenericVector<float> qcAITarget::FactorInAvoidance(const KcGenericVector<float>& distance)
{
    const KiSim* obstacle = KObjectCast<KiSim>(m_avoidance_sim);
    if (!obstacle)
        return distance;
    qcAvoidance::tVector offset;
    KPositionSubtract(obstacle->Position(), m_p_sim->Position(), offset);
    const float radius = AvoidanceFunction(obstacle->BoundsRadius(), m_p_sim->BoundsRadius());
    const qcAvoidance::sSteering steering =
        qcAvoidance::SteerPast(offset, m_avoidance_vector, radius, m_distance, m_p_sim->Orientation());
    m_avoidance_direction = steering.obstacle_direction;
    m_avoidance_steering = steering.steering;
    m_avoidance_extent = steering.extent;
    if (steering.straight_back)
        SetFlag(F_AvoidanceStraightBack);
    return qcAvoidance::FactorInAvoidance(distance, steering);
}

bool qcAITarget::CheckLDSAvoidance()
{
    const qcSolarSystem* system = KObjectCast<qcSolarSystem>(KcWorld::ActiveWorld());
    // A detour already being flown is kept: it is not replaced by a detour from the detour.
    if (!m_p_sim || !system || IsFlagSet(F_AvoidanceTarget))
        return false;
    const KcCompactArray<qcGeography*>& geography = system->LDSObstacles();
    std::vector<qcAvoidance::sLDSObstacle> obstacles;
    obstacles.reserve(geography.Count());
    for (unsigned i = 0; i < geography.Count(); ++i) {
        qcAvoidance::sLDSObstacle obstacle;
        KPositionSubtract(geography[i]->Position(), m_p_sim->Position(), obstacle.offset);
        obstacle.radius = geography[i]->Radius();
        obstacles.push_back(obstacle);
    }
    qcAvoidance::sDetour detour;
    if (!qcAvoidance::FindLDSDetour(m_p_sim->ToWorldFrame(m_vector_to_target), obstacles, detour))
        return false;
    // Must come before the new record is stored, since it destroys the auxiliary record held so
    // far and drops any jump state with it.
    CleanAuxiliaryTarget();
    std::unique_ptr<cData> record = std::make_unique<cData>();
    record->SetTargetSim(geography[static_cast<unsigned>(detour.obstacle)]->ID());
    record->SetTargetVector(detour.point);
    record->SetFlag(cData::F_TargetVector);
    record->SetCompletionRadius(detour.completion_radius);
    record->SetCompletionVelocity(-1);
    record->SetCombinedTarget();
    record->SetFlag(cData::F_CompleteWithinRadius);
    m_p_auxiliary = std::move(record);
    // m_p_auxiliary owns the record; m_p_active_data only points at it and has to be set again
    // whenever the owner changes.
    m_p_active_data = m_p_auxiliary.get();
    SetFlag(F_AvoidanceTarget);
    return true;
}
