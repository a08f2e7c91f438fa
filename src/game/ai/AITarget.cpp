/*
 * Steers one thruster-driven sim: a target description becomes a measured vector, from which the
 * control laws make lateral and angular yoke. SetData installs a description, and Think then runs
 * one step on it: clear the tick's flags, check or replace the target, steer sideways and then in
 * angle, drop the recorded obstacle and move a finished auxiliary stage on. The steering reads
 * ActiveData, which is either m_data or a temporary auxiliary record, so a reference to it must
 * not be kept across calls that may change the record. Progress is kept in m_flags, where some
 * bits last one tick and others stay until the position or orientation information is reset.
 */
#include "game/ai/AITarget.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/Random.h"
#include "engine/utils/Registry.h"
#include "engine/world/Group.h"
#include "engine/world/World.h"
#include "game/ai/AIPilot.h"
#include "game/ai/AIServices.h"
#include "game/core/ContactList.h"
#include "game/core/Ship.h"
#include "game/core/SimFrame.h"
#include "game/systems/Capacitor.h"
#include "game/systems/LDSDrive.h"
#include "game/systems/Sensor.h"
#include "game/universe/Planet.h"

namespace
{
typedef KcGenericVector<float> tVector;
typedef qcAITarget::cData tData;

// Upper end of the clamp in SetData: a description asking for 5000 gets 3000.
constexpr float largest_completion_radius = 3000.0f;
// Keeps the direction off the exact backward axis after shortening.
constexpr float forward_bias = 0.001f;
// Outside the active world a sim this near its target is put there at once.
constexpr float off_world_snap_distance = 100.0f;
// Nobody targets a member this often.
constexpr unsigned count_bound = 1000;
// Of the developer circle round an obstacle.
constexpr unsigned circle_segments = 24;

// The length must be that of the vector; callers pass it because they have it already. A vector of
// almost no length gives the forward axis, so nothing is divided by zero.
tVector DirectionOf(const tVector& vector, float length)
{
    return length < 0.000001f ? tVector(0, 0, 1) : vector / length;
}

// Takes a copy, so the caller's vector keeps its length. A zero vector comes out as plain forward:
// the bias alone makes it 0.001 long, which is above the limit in DirectionOf.
tVector BiasedDirection(tVector vector)
{
    vector.z += forward_bias;
    return DirectionOf(vector, vector.Length());
}

// Through the leader's place, the only one the group swaps with.
void SwapMembers(KcGroup& group, unsigned a, unsigned b)
{
    if (a == b)
        return;
    // With members L, A and B at places 0, 2 and 5, the first promotion puts A at 0 and L at 2,
    // the second B at 0 and A at 5, and the third L back at 0 and B at 2.
    if (a != 0)
        group.PromoteSim(a);
    group.PromoteSim(b);
    if (a != 0)
        group.PromoteSim(a);
}
}  // namespace

float qcAITarget::m_lds_approach_distance = 25000.0f;
float qcAITarget::m_lateral_damping_distance = 6.0f;
float qcAITarget::m_min_completion_radius = 0.01f;
float qcAITarget::m_min_completion_velocity = 0.01f;
float qcAITarget::m_distance_angle_clamp = 0.0001f;
float qcAITarget::m_minimum_roll_angle = 0.08726f;
float qcAITarget::m_default_roll_to_pitch_angle = 2.09f;
float qcAITarget::m_angular_completion_velocity = 0.017f;
float qcAITarget::m_angular_completion_distance = 0.001f;
float qcAITarget::m_angular_damping_distance = 0.05f;
float qcAITarget::m_angle_to_roll_normal = 0.035f;
float qcAITarget::m_lds_minimum_dot = 0.9f;
float qcAITarget::m_lds_maximum_speed_dot = 0.9999f;
float qcAITarget::m_lds_time_step_multiplier = 50.0f;
float qcAITarget::m_lds_approach_completion_distance = 1000.0f;
float qcAITarget::m_orientation_free_distance = 10.0f;
float qcAITarget::m_min_avoidance_factor = 0.4f;
float qcAITarget::m_minimum_avoidance_radius = 20.0f;
float qcAITarget::m_max_avoidance_time = 8.0f;
float qcAITarget::m_emergency_avoidance_time = 2.0f;
// The square of 8000, to be compared with squared distances.
float qcAITarget::m_avoidance_range_squared = 64000000.0f;
float qcAITarget::m_avoidance_seperation_safety_increase_factor = 1.25f;
float qcAITarget::m_avoidance_vector_anchor_position_ratio = 0.5f;
float qcAITarget::m_maximum_standard_completion_radius = 0.5f;
// Worked out once at start-up, so a later change of the planet's multiplier does not reach it.
float qcAITarget::m_planet_radius_avoidance_distance_ratio = qcPlanet::HeatDistanceAsRadiusMultiplier() + 1.4f;
float qcAITarget::m_capsule_space_jump_offset = -4000.0f;
float qcAITarget::m_minimum_poll_time = 0.5f;
float qcAITarget::m_waypoint_approach_distance = 20.0f;

KM_DEFINE_CLASS(qcAITarget, KcObject);
// The tunables are static, so a value set through any of these properties holds for every sim. The
// strings, spelling included, are the names by which they are known outside the code.
KM_BEGIN_PROPERTIES(qcAITarget)
KM_STATIC_PROPERTY(qcAITarget::m_lds_approach_distance, "lds_approach_distance", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_lateral_damping_distance, "lateral_damping_distance", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_min_completion_radius, "min_completion_radius", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_min_completion_velocity, "min_completion_velocity", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_distance_angle_clamp, "distance_angle_clamp", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_minimum_roll_angle, "minimum_roll_angle", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_default_roll_to_pitch_angle, "default_roll_to_pitch_angle", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_angular_completion_velocity, "angular_completion_velocity", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_angular_completion_distance, "angular_completion_distance", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_angular_damping_distance, "angular_damping_distance", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_angle_to_roll_normal, "angle_to_roll_normal", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_lds_minimum_dot, "lds_minimum_dot", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_lds_maximum_speed_dot, "lds_maximum_speed_dot", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_lds_time_step_multiplier, "lds_time_step_multiplier", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_lds_approach_completion_distance, "lds_approach_completion_distance", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_orientation_free_distance, "orientation_free_distance", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_min_avoidance_factor, "min_avoidance_factor", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_minimum_avoidance_radius, "minimum_avoidance_radius", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_max_avoidance_time, "max_avoidance_time", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_emergency_avoidance_time, "emergency_avoidance_time", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_avoidance_range_squared, "avoidance_range_squared", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_avoidance_seperation_safety_increase_factor,
                       "avoidance_seperation_safety_increase_factor", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_avoidance_vector_anchor_position_ratio, "avoidance_vector_anchor_position_ratio",
                       KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_maximum_standard_completion_radius, "maximum_standard_completion_radius", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_planet_radius_avoidance_distance_ratio, "planet_radius_avoidance_distance_ratio",
                       KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_capsule_space_jump_offset, "capsule_space_jump_offset", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_minimum_poll_time, "minimum_poll_time", KtFloat),
    KM_STATIC_PROPERTY(qcAITarget::m_waypoint_approach_distance, "waypoint_approach_distance", KtFloat),
    KM_END_PROPERTIES(qcAITarget, KcObject);

qcAITarget::qcAITarget() = default;

// The members take their initial values first, which leaves the copy without an auxiliary record;
// the assignment then fills in the rest.
qcAITarget::qcAITarget(const qcAITarget& other) : KcObject(other)
{
    *this = other;
}

// The active data of a copy is its own main data: auxiliary records belong to
// the controller that made them.
qcAITarget& qcAITarget::operator=(const qcAITarget& other)
{
    // Not just a short cut: going on would point the active data back at m_data and drop the jump
    // and detour flags while their auxiliary record is still in force.
    if (this == &other)
        return *this;
    m_data = other.m_data;
    m_p_active_data = &m_data;
    // These bits describe a jump stage or detour held in the other object's auxiliary record. If
    // F_CapsuleJumping came along, CapsuleJumpStage would read the main data's order flags as a
    // stage number.
    m_flags = other.m_flags &
              ~(F_AvoidanceTarget | F_CapsuleJumping | F_PollLPQueuing | F_PollWorldChange | F_PollForJumping);
    m_p_sim = other.m_p_sim;
    m_p_ship = other.m_p_ship;
    m_angular_efficiency = other.m_angular_efficiency;
    m_lateral_efficiency = other.m_lateral_efficiency;
    m_vector_to_target = other.m_vector_to_target;
    m_direction = other.m_direction;
    m_target_velocity = other.m_target_velocity;
    m_distance = other.m_distance;
    m_direction_error = other.m_direction_error;
    m_lateral_velocity_request = other.m_lateral_velocity_request;
    m_lateral_yoke = other.m_lateral_yoke;
    m_angles = other.m_angles;
    m_angular_velocity_request = other.m_angular_velocity_request;
    m_angular_yoke = other.m_angular_yoke;
    m_target_orientation = other.m_target_orientation;
    m_poll_timer = other.m_poll_timer;
    // The copy has no place in any entry point's queue, whatever the original holds.
    m_queue_position = -1;
    m_target_lp = other.m_target_lp;
    m_avoidance_sim = other.m_avoidance_sim;
    m_avoidance_vector = other.m_avoidance_vector;
    m_collision_time = other.m_collision_time;
    m_urgency = other.m_urgency;
    m_trolley_position = other.m_trolley_position;
    // A hold belongs to a cTargetHold scope on one object. The copy starts without one and looks
    // its target up on each call.
    m_holding_target = false;
    return *this;
}

qcAITarget::~qcAITarget()
{
    // Otherwise a target destroyed in the middle of a jump would keep its place in the queue.
    CleanAuxiliaryTarget();
}

bool qcAITarget::IsLive(const qiSim* sim)
{
    // A killed sim can still exist as an object, so a successful look-up by id is not enough to
    // call a target live.
    return sim && !sim->IsKilled() && !sim->IsSimFlagSet(KiSim::sim_hidden);
}

float qcAITarget::AvoidanceFunction(float obstacle_radius, float own_radius)
{
    // An obstacle of radius 100 and an own radius of 20 give 110 + 25 = 135. Radii of 5 and 4 give
    // 10.5, which is raised to the least room of 20; an obstacle of size 0 with an own radius of 4
    // keeps its 5.
    const float radius = 1.1f * obstacle_radius + 1.25f * own_radius;
    if (std::fabs(obstacle_radius) < 1e-6f)
        return radius;
    return std::max(radius, m_minimum_avoidance_radius);
}

// A jump stage is the old sim's: it leaves its queue.
void qcAITarget::SetSim(qiThrusterSim* sim)
{
    if (sim != m_p_sim)
        CleanAuxiliaryTarget();
    m_p_sim = sim;
    // Stays null for a sim that is not a ship, so ship equipment may only be reached after a check
    // of m_p_ship.
    m_p_ship = KObjectCast<qcShip>(sim);
    if (sim)
        m_target_orientation = sim->Orientation();
}

// Makes the once-a-tick work run again: without this the target vector would not be measured
// afresh nor the avoidance decision renewed. F_Avoiding is left alone, because the obstacle may
// have been recorded since the last step and is still to be steered round in this one.
void qcAITarget::Reset()
{
    ClearFlag(static_cast<eFlags>(F_PositionComplete | F_OrientationComplete | F_LateralControl | F_AngularControl |
                                  F_VelocityMatched | F_TargetVectorComputed | F_AvoidingEvaluated | F_RequestAbortion |
                                  F_AvoidanceStraightBack));
}

// With with_data false only the measured and requested values go and the description stays, which
// SetData needs when it is handed m_data itself.
void qcAITarget::ResetPositionInformation(bool with_data)
{
    CleanAuxiliaryTarget();
    if (with_data)
        m_data.ResetPositionInformation();
    // Even when the data stays: the flag goes below, and a rider left attached
    // without it would be held fast by its leader.
    if (m_p_sim)
        ClearLDSTrolley();
    const tVector zero(0, 0, 0);
    m_vector_to_target = zero;
    m_direction = zero;
    m_target_velocity = zero;
    m_lateral_yoke = zero;
    m_lateral_velocity_request = zero;
    m_trolley_position = KcGenericVector<double>(0, 0, 0);
    m_distance = 0;
    m_direction_error = 0;
    m_queue_position = -1;
    ActiveData().SetAvoidanceException(0);
    m_avoidance_sim = 0;
    ClearFlag(F_Avoiding);
    if (m_p_sim)
        m_p_sim->SetIgnoreSpeedLimit(false);
    // F_LDS is not among these bits, so this line does not end LDS travel; Think decides on that
    // at its next step.
    ClearFlag(static_cast<eFlags>(F_PositionComplete | F_LateralControl | F_PollLPQueuing | F_PollWorldChange |
                                  F_PollForJumping | F_LDSTrolley));
}

// The orientation to hold, m_target_orientation, is kept; only the angles, the requests and the
// progress flags start afresh.
void qcAITarget::ResetOrientationInformation(bool with_data)
{
    if (with_data)
        m_data.ResetOrientationInformation();
    m_angles = qcEuler();
    m_angular_velocity_request = qcEuler();
    m_angular_yoke = qcEuler();
    ClearFlag(static_cast<eFlags>(F_OrientationComplete | F_AngularControl | F_SettingPitch | F_SettingYaw));
}

void qcAITarget::SetData(const cData& data)
{
    // The caller may pass this object's own m_data. The two resets must then spare it, or they
    // would wipe the description before it is read below.
    const bool with_data = &data != &m_data;
    ResetPositionInformation(with_data);
    ResetOrientationInformation(with_data);
    m_data.SetTargetSim(0);
    ValidateTargetSim(false);
    m_data = data;

    // Radii of -1 and -2 are not distances but requests for the inner or outer marker radius of
    // the target. Both values are exact in a float, so comparing for equality works.
    const float radius = m_data.Radius();
    ClearFlag(static_cast<eFlags>(F_InnerMarkerRadius | F_OuterMarkerRadius));
    if (radius == -1.0f)
        SetFlag(F_InnerMarkerRadius);
    else if (radius == -2.0f)
        SetFlag(F_OuterMarkerRadius);
    // With a target group the member is not chosen yet, so there is nothing to measure; the radii
    // follow in RecomputeTargetParametersForNewSim once one is picked.
    if (IsFlagSet(static_cast<eFlags>(F_InnerMarkerRadius | F_OuterMarkerRadius)) &&
        !m_data.IsFlagSet(cData::F_TargetGroup))
        RecomputeRadii();

    // Arrival is tested as distance less than this radius, so a radius of 0 could not be met by a
    // distance of 0. The lower limit turns it into 0.01.
    m_data.SetCompletionRadius(
        std::clamp(m_data.CompletionRadius(), m_min_completion_radius, largest_completion_radius));
    // A negative completion velocity passes through unchanged and is not raised to the minimum.
    if (m_data.CompletionVelocity() >= 0)
        m_data.SetCompletionVelocity(std::max(m_data.CompletionVelocity(), m_min_completion_velocity));

    m_poll_timer = 0;
    // The random first wait keeps ships that get the same order at once from polling in the same
    // tick. It is drawn before the interval is raised: a poll time of 0.2 waits up to 0.2 first
    // and 0.5 from then on. A poll time of 0 skips this block, and Think then polls at each step.
    if (m_data.PollTime() != 0 && m_data.IsFlagSet(cData::FX_PollingTimer)) {
        m_poll_timer = KRandomRange(0, m_data.PollTime());
        m_data.SetPollTime(std::max(m_data.PollTime(), m_minimum_poll_time));
    }
    RouteOrGiveUp();
}

// Null also when the description does not use a sim, even if an id is still stored in it. Under a
// hold the answer is kept, null included, until the active data names another id, as happens when
// a replacement is chosen in mid-step.
qiSim* qcAITarget::TargetSim() const
{
    const cData& data = ActiveData();
    if (!data.IsFlagSet(cData::F_Sim))
        return nullptr;
    if (!m_holding_target)
        return LookUpTargetSim(data.TargetSim());
    if (!m_held || m_held_id != data.TargetSim()) {
        m_held_id = data.TargetSim();
        m_p_held_target = LookUpTargetSim(m_held_id);
        m_held = true;
    }
    return m_p_held_target;
}

qcAITarget::cTargetHold::cTargetHold(const qcAITarget& target)
    : m_target(target), m_was_holding(target.m_holding_target)
{
    // Only the outermost hold starts afresh. It must forget the pointer kept from an earlier hold,
    // since that sim may have been deleted in between.
    if (!m_was_holding) {
        m_target.m_holding_target = true;
        m_target.m_held = false;
    }
}

qcAITarget::cTargetHold::~cTargetHold()
{
    // Restoring the old state, not clearing it, lets an inner hold end without ending the outer
    // one.
    m_target.m_holding_target = m_was_holding;
}

// The registry's class test: asked several times a tick per ship, where a
// dynamic_cast compares type names across libraries.
qiSim* qcAITarget::LookUpTargetSim(unsigned id) const
{
    return KObjectCast<qiSim>(id);
}

// Ids are never reused, so a live sim's own id names it: no look-up.
bool qcAITarget::IsTargeting(const qiSim& sim) const
{
    const cData& data = ActiveData();
    return data.IsFlagSet(cData::F_Sim) && data.TargetSim() == sim.ID();
}

bool qcAITarget::ValidateTargetSim(bool no_routing)
{
    cData& data = ActiveData();
    // A description without a sim, such as a fixed point in space, cannot lose its target.
    if (!data.IsFlagSet(cData::F_Sim))
        return true;
    if (IsLive(TargetSim()))
        return true;
    // The group goes before polling: a description with both is not polled here.
    if (data.IsFlagSet(cData::F_TargetGroup))
        return ResolveFromGroup(no_routing);
    if (data.IsFlagSet(cData::FX_PollingTimer)) {
        Poll();
        m_poll_timer = data.PollTime();
    }
    if (!IsLive(TargetSim())) {
        // No target is left, so the exemption from avoidance goes too and cannot carry over to a
        // later target.
        data.SetAvoidanceException(0);
        return false;
    }
    return !no_routing && ComputeLPRouting();
}

// The own sim takes no part in the choice among its own group, and goes
// back to the place it had, so that a leader stays the leader.
bool qcAITarget::ResolveFromGroup(bool no_routing)
{
    cData& data = ActiveData();
    KcGroup* group = KObjectCast<KcGroup>(data.TargetGroup());
    KcGroup* own_group = m_p_sim ? m_p_sim->Group() : nullptr;
    const int place = group && own_group == group ? group->FindSim(m_p_sim) : -1;
    // From here until the sim is added again nothing may return early, or it would be left out of
    // its group.
    const bool taken_out = place >= 0;
    if (taken_out)
        group->RemoveSim(static_cast<unsigned>(place));
    unsigned member = 0;
    if (group) {
        // Random choice goes before equalised choice, and that before the leader. With none of the
        // three set, or no group, member stays 0, the old target id is kept and the answer is
        // false.
        if (data.IsFlagSet(cData::F_RandomTargetFromGroup))
            member = GetRandomTarget(data);
        else if (data.IsFlagSet(cData::F_EqualiseTargetFromGroup))
            member = GetEqualisedTarget(data);
        else if (data.IsFlagSet(cData::FX_TargetLeaderOfGroup) && group->Leader())
            member = group->Leader()->ID();
    }
    if (member)
        RecomputeTargetParametersForNewSim(member);
    if (taken_out) {
        group->AddSim(m_p_sim);
        // Relies on AddSim putting the sim last. If S had place 1 in L S C D, the group is L C D
        // after the removal and L C D S after the addition; the swap gives L S D C. S has its
        // place again, but the order of the others may change.
        SwapMembers(*group, static_cast<unsigned>(place), group->SimCount() - 1);
    }
    return member && !no_routing && ComputeLPRouting();
}

// Gives 0 when the group is gone or empty; ResolveFromGroup takes that as no choice.
unsigned qcAITarget::GetRandomTarget(const cData& data) const
{
    const KcGroup* group = KObjectCast<KcGroup>(data.TargetGroup());
    if (!group || group->SimCount() == 0)
        return 0;
    const unsigned count = group->SimCount();
    // The upper limit matters if the random number equals the end of its range: with 4 members a
    // draw of 4.0 would index past the last one, and gives 3 instead.
    const unsigned index = std::min(static_cast<unsigned>(KRandomRange(0, static_cast<float>(count))), count - 1);
    return group->Sim(index)->ID();
}

// Spreads the ships of a group over the targets: counts how many mates aim at each and picks the
// member with the fewest.
unsigned qcAITarget::GetEqualisedTarget(cData& data) const
{
    if (!data.IsFlagSet(cData::F_ShipGroup))
        return GetRandomTarget(data);
    const KcGroup* ships = KObjectCast<KcGroup>(data.ShipGroup());
    if (!ships) {
        // Without a usable ship group the sim's own group stands in, and its id is stored so that
        // later calls find it directly. Without that either, the flag is cleared and later choices
        // are random.
        ships = m_p_sim ? m_p_sim->Group() : nullptr;
        if (!ships) {
            data.ClearFlag(cData::F_ShipGroup);
            return GetRandomTarget(data);
        }
        data.SetShipGroup(ships->ID());
    }
    std::unordered_map<unsigned, unsigned> counts(17);
    for (const KiSim* mate : ships->Sims())
        if (const qcAIPilot* pilot = qcAIPilot::Of(mate))
            ++counts[pilot->Target().Data().TargetSim()];
    const KcGroup* targets = KObjectCast<KcGroup>(data.TargetGroup());
    if (!targets)
        return 0;
    unsigned best = 0;
    unsigned best_count = count_bound;
    for (const KiSim* member : targets->Sims()) {
        const auto found = counts.find(member->ID());
        const unsigned count = found == counts.end() ? 0 : found->second;
        // Nobody aims at this one, so no later member can be better. Otherwise the lowest count
        // wins and the first in group order on a tie: counts of 2, 1 and 1 give the second member.
        if (count == 0)
            return member->ID();
        if (count < best_count) {
            best = member->ID();
            best_count = count;
        }
    }
    return best;
}

void qcAITarget::RecomputeTargetParametersForNewSim(unsigned sim)
{
    cData& data = ActiveData();
    // Must come before the new id is stored, as it compares with the old one. If the old target
    // was exempt from avoidance, its successor is too; an exemption for another sim stays as it
    // is.
    if (data.AvoidanceException() == data.TargetSim())
        data.SetAvoidanceException(sim);
    data.SetTargetSim(sim);
    RecomputeRadii();
}

// A marker stands until there is a target to measure.
void qcAITarget::RecomputeRadii()
{
    cData& data = ActiveData();
    const qiSim* target = TargetSim();
    if (!target || !m_p_sim)
        return;
    if (IsFlagSet(static_cast<eFlags>(F_InnerMarkerRadius | F_OuterMarkerRadius))) {
        const float radius = IsFlagSet(F_InnerMarkerRadius) ? qcAIServices::InnerMarkerRadius(m_p_sim, target)
                                                            : qcAIServices::OuterMarkerRadius(m_p_sim, target);
        data.SetRadius(radius);
        // A twentieth of the radius, up to the standard maximum: a radius of 6 gives 0.3, while
        // one of 40 would give 2 and is held at 0.5.
        data.SetCompletionRadius(std::min(0.05f * radius, m_maximum_standard_completion_radius));
        return;
    }
    if (!data.IsFlagSet(cData::F_LocalTargetVector) || target->BoundsRadius() == 0)
        return;
    const tVector vector = data.TargetVector();
    const float length = vector.Length();
    const float room = AvoidanceFunction(target->BoundsRadius(), m_p_sim->BoundsRadius());
    // Lengthens an offset in the target's own axes so that the point lies clear of its hull. For
    // the offset (0, 0, -100), a target of radius 100 and an own radius of 20, the room is 135 and
    // the offset becomes (0, 0, -235).
    data.SetTargetVector(vector + DirectionOf(vector, length) * room);
}

void qcAITarget::Poll()
{
    cData& data = ActiveData();
    // Only a generic target is looked for again; for others the timer is switched off, so Think
    // stops calling.
    if (!data.IsFlagSet(cData::FX_GenericTarget)) {
        m_poll_timer = 0;
        data.ClearFlag(cData::FX_PollingTimer);
        return;
    }
    qcSensor* sensor = m_p_ship ? m_p_ship->Sensor() : nullptr;
    const qiContactList* contacts = m_p_ship ? m_p_ship->ContactList() : nullptr;
    if (!sensor || !contacts) {
        // A sim without sensor or contact list cannot find targets. With the flag gone, the next
        // poll takes the branch above and stops the timer as well.
        data.ClearFlag(cData::FX_GenericTarget);
        return;
    }
    // Brings the contacts up to date first, so that the target read next is not that of an earlier
    // update.
    sensor->UpdateContacts();
    const qcContact* contact = contacts->Target();
    data.SetTargetSim(contact ? contact->m_id : 0);
}

bool qcAITarget::ComputeTargetVector()
{
    // The vector, distance and direction of the first call stay valid for the tick, but its answer
    // is not repeated: a second call returns false even if the first reported arrival.
    if (IsFlagSet(F_TargetVectorComputed))
        return false;
    SetFlag(F_TargetVectorComputed);
    const cData& data = ActiveData();
    // A description with a velocity component counts as reached in position wherever the sim is.
    bool reached = data.IsFlagSet(cData::F_VelocityComponent);

    tVector vector(0, 0, 0);
    if (const qiSim* target = TargetSim()) {
        KPositionSubtract(target->Position(), m_p_sim->Position(), vector);
        if (data.IsFlagSet(cData::F_TargetVector))
            vector += data.IsFlagSet(cData::F_LocalTargetVector) ? target->ToWorldFrame(data.TargetVector())
                                                                 : data.TargetVector();
    } else if (data.IsFlagSet(cData::F_TargetVector)) {
        // With no target sim the target vector is itself a point in the world, not an offset. With
        // neither, the vector stays zero.
        const KiSim::tPosition point(data.TargetVector().x, data.TargetVector().y, data.TargetVector().z);
        KPositionSubtract(point, m_p_sim->Position(), vector);
    }
    const bool ship_vector = data.IsFlagSet(cData::F_ShipVector);
    const bool local_ship_vector = data.IsFlagSet(cData::F_LocalShipVector);
    // A ship vector in world axes must be taken off before the turn into the sim's axes, and one
    // in the sim's own axes after it.
    if (ship_vector && !local_ship_vector)
        vector -= data.ShipVector();
    vector = m_p_sim->ToBodyFrame(vector);
    if (ship_vector && local_ship_vector)
        vector -= data.ShipVector();

    m_distance = vector.Length();
    m_direction = DirectionOf(vector, m_distance);
    if (data.IsFlagSet(cData::F_Radius) || IsFlagSet(F_LDS))
        reached = ApplyRadius(vector) || reached;
    m_vector_to_target = vector;
    // The distance is negative when ApplyRadius found the sim inside a radius that counts as
    // arrival, so this test holds then too.
    if (m_distance < data.CompletionRadius())
        reached = true;
    // The direction is in the sim's axes with z forward, so its z component is already the dot
    // product with the forward axis.
    m_direction_error = m_direction.z;
    SnapOutsideActiveWorld();
    return reached;
}

bool qcAITarget::ApplyRadius(tVector& vector)
{
    const cData& data = ActiveData();
    const tVector unshortened = vector;
    float distance = m_distance - data.Radius();
    // Under engaged LDS and off the trolley the aim lies a further 25000 - 5 * 1000 = 20000 short
    // of the target. At a distance of 50000 with a radius of 1000, 29000 are left to fly.
    if (IsFlagSet(F_LDS) && !IsFlagSet(F_LDSTrolley) && m_p_sim->LDSDrive() && m_p_sim->LDSDrive()->IsEngaged())
        distance -= m_lds_approach_distance - 5 * m_lds_approach_completion_distance;
    vector = m_direction * distance;
    m_direction = BiasedDirection(vector);
    const bool inside_counts =
        data.IsFlagSet(cData::F_CompleteWithinRadius) || (IsFlagSet(F_LDS) && !data.IsFlagSet(cData::FX_Fleeing));
    if (inside_counts && distance < 0) {
        m_distance = distance;
        // The shortened vector points away from the target once the distance is negative, so the
        // direction is taken from the full one and still faces the target.
        m_direction = BiasedDirection(unshortened);
        return true;
    }
    // Inside a radius that must be kept, the vector points outwards: at distance 30 with radius 50
    // it is 20 long and leads away from the target, so the sim is steered back out.
    m_distance = std::fabs(distance);
    return false;
}

// Moves by the vector as shortened by ApplyRadius, so the stand-off is kept. The caller has tested
// for arrival already: a sim put there from 50 away reports it only when the next step measures
// the distance again.
void qcAITarget::SnapOutsideActiveWorld()
{
    if (m_p_sim->World() == KcWorld::ActiveWorld() || m_distance >= off_world_snap_distance)
        return;
    const KiSim::tVector offset = m_p_sim->ToWorldFrame(m_vector_to_target);
    KiSim::tPosition position = m_p_sim->Position();
    position.x += offset.x;
    position.y += offset.y;
    position.z += offset.z;
    m_p_sim->SetPosition(position);
    m_vector_to_target = tVector(0, 0, 0);
    m_distance = 0;
}

bool qcAITarget::Think(float seconds)
{
    qcAIServices* services = qcAIServices::Instance();
    // The services are one shared instance. Resetting them before the early returns keeps an
    // earlier user's sim and target from staying in them.
    services->Reset();
    if (!m_p_sim || (m_p_ship && !m_p_ship->Pilot()))
        return true;
    if (m_p_sim->Parent() && !m_p_sim->IsWeaklyParented())
        return true;
    Reset();
    // The target is asked for many times below; the hold makes that one look-up for each id until
    // Think returns.
    const cTargetHold hold(*this);
    if (IsFlagSet(static_cast<eFlags>(F_PollLPQueuing | F_PollWorldChange | F_PollForJumping)))
        PollForCapsuleJump();
    if (!ValidateTargetSim(false)) {
        // Marking both parts as complete lets an order end whose target is gone for good. The
        // obstacle is cleared here because this return skips the clearing at the end of the step.
        SetFlag(static_cast<eFlags>(F_PositionComplete | F_OrientationComplete));
        ClearAvoidance();
        return true;
    }
    services->SetSim(m_p_sim);
    // Only now, since the validation above may have put another target in place.
    services->SetTarget(TargetSim());
    UpdateThrusterEfficiency();
    // The mark lasts two steps: the first adds frame 2 and the second clears both. Tested the
    // other way round, frame 1 would win at each step and the pair would never be cleared.
    if (IsFlagSet(F_JumpLeadFrame2))
        ClearFlag(static_cast<eFlags>(F_JumpLeadFrame1 | F_JumpLeadFrame2));
    else if (IsFlagSet(F_JumpLeadFrame1))
        SetFlag(F_JumpLeadFrame2);
    const qcShip* leader = KObjectCast<qcShip>(TargetSim());
    if (const qcAIPilot* leader_pilot = leader ? leader->GameAIPilot() : nullptr)
        FollowJumpingLeader(leader_pilot->Target());

    if (IsFlagSet(F_LDS)) {
        if (!m_p_sim->IsLDSAvailable())
            AbortLDS();
    } else if (ShouldEngageLDS()) {
        EngageLDS();
    }

    // Avoiding calls for lateral control even when the order is about orientation alone.
    if (ActiveData().IsFlagSet(static_cast<cData::eFlags>(cData::F_PositionComponent | cData::F_CombinedTarget |
                                                          cData::F_TargetVelocity)) ||
        IsAvoiding()) {
        if (IsFlagSet(F_LDS))
            ComputeLateralLDSControl(seconds);
        else
            ComputeLateralControl(seconds);
    }
    // Read afresh: a detour made under LDS replaces a jump stage's record.
    if (ActiveData().IsFlagSet(static_cast<cData::eFlags>(cData::F_OrientationComponent | cData::F_CombinedTarget)))
        ComputeAngularControl(seconds);
    // An obstacle counts for one step; it must be reported again through SetAvoidanceParameters to
    // be avoided in the next.
    ClearAvoidance();
    // Asks with the auxiliary record included, as it is the end of a jump stage or detour that has
    // to be noticed here.
    if (IsComplete(true))
        CheckAuxiliaryTarget();

    if (ActiveData().IsFlagSet(cData::FX_PollingTimer)) {
        m_poll_timer -= seconds;
        if (m_poll_timer < 0) {
            Poll();
            m_poll_timer = ActiveData().PollTime();
        }
    }
    return false;
}

void qcAITarget::ClearAvoidance()
{
    m_collision_time = m_max_avoidance_time;
    m_urgency = 0;
    m_avoidance_sim = 0;
    m_avoidance_vector = tVector(0, 0, 0);
    ClearFlag(static_cast<eFlags>(F_Avoiding | F_AvoidingEvaluated));
}

// Keeps one obstacle only, and a later call replaces an earlier one. The record lasts until the
// end of the next step.
void qcAITarget::SetAvoidanceParameters(const tVector& vector, float collision_time, float urgency, unsigned obstacle)
{
    m_avoidance_vector = vector;
    m_collision_time = collision_time;
    m_urgency = urgency;
    m_avoidance_sim = obstacle;
    SetFlag(F_Avoiding);
    // Whether to avoid is weighed again for the new obstacle.
    ClearFlag(F_AvoidingEvaluated);
}

// While an auxiliary record is in force the order as a whole is not complete, unless the caller
// asks about the record itself. A combined target is judged by position alone, and a description
// with neither component is complete at once.
bool qcAITarget::IsComplete(bool include_auxiliary) const
{
    if (IsAuxiliaryTarget() && !include_auxiliary)
        return false;
    const cData& data = ActiveData();
    if (data.IsFlagSet(cData::F_CombinedTarget))
        return IsFlagSet(F_PositionComplete);
    if (data.IsFlagSet(cData::F_PositionComponent) && !IsFlagSet(F_PositionComplete))
        return false;
    return !data.IsFlagSet(cData::F_OrientationComponent) || IsFlagSet(F_OrientationComplete);
}

// A target velocity counts as a positional part here. A description with no such part has nothing
// to reach and is complete, but during a detour or jump stage the answer is false.
bool qcAITarget::IsPositionComplete() const
{
    if (IsAuxiliaryTarget())
        return false;
    const bool positional = ActiveData().IsFlagSet(
        static_cast<cData::eFlags>(cData::F_PositionComponent | cData::F_CombinedTarget | cData::F_TargetVelocity));
    return !positional || IsFlagSet(F_PositionComplete);
}

bool qcAITarget::IsCapsuleDriveCharging() const
{
    const qcCapsuleDrive* drive = m_p_ship ? m_p_ship->CapsuleDrive() : nullptr;
    return IsCapsuleJumpQueueing() && drive && !drive->IsCharged();
}

void qcAITarget::DebugRender() const
{
    if (!m_p_sim)
        return;
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    // Everything below is drawn in the sim's own axes, which is why the velocity and the offset to
    // the obstacle are turned into them first.
    engine.SetTransform(QSimRenderFrame(*m_p_sim));
    engine.SetTextureImage(nullptr);
    const tVector origin(0, 0, 0);
    engine.Begin(KcGraphicsEngine::PT_LineList);
    engine.SetColour(0, 0, 1);
    engine.AddVertex(origin);
    engine.AddVertex(m_vector_to_target);
    engine.SetColour(1, 1, 0);
    engine.AddVertex(origin);
    engine.AddVertex(m_p_sim->ToBodyFrame(m_p_sim->Velocity()));
    engine.End();
    // Looked up by id at each drawing, as the obstacle may be gone by now; its circle and vectors
    // are then left out.
    const KiSim* obstacle = IsFlagSet(F_Avoiding) ? KObjectCast<KiSim>(m_avoidance_sim) : nullptr;
    if (!obstacle)
        return;
    tVector offset;
    KPositionSubtract(obstacle->Position(), m_p_sim->Position(), offset);
    const tVector centre = m_p_sim->ToBodyFrame(offset);
    const float radius = AvoidanceFunction(obstacle->BoundsRadius(), m_p_sim->BoundsRadius());
    engine.Begin(KcGraphicsEngine::PT_LineStrip);
    engine.SetColour(1, 1, 1);
    // One vertex more than there are segments: the last, at a full turn, falls on the first and
    // closes the strip.
    for (unsigned i = 0; i <= circle_segments; ++i) {
        const float angle = 2 * 3.14159265f * static_cast<float>(i) / circle_segments;
        engine.AddVertex(centre + tVector(std::cos(angle), std::sin(angle), 0) * radius);
    }
    engine.End();
    engine.Begin(KcGraphicsEngine::PT_LineList);
    engine.SetColour(1, 0, 0);
    engine.AddVertex(origin);
    engine.AddVertex(m_avoidance_direction);
    engine.SetColour(0, 1, 0);
    engine.AddVertex(origin);
    engine.AddVertex(m_avoidance_steering);
    engine.SetColour(1, 0, 0);
    engine.AddVertex(centre);
    engine.AddVertex(centre + m_avoidance_extent);
    engine.End();
}
