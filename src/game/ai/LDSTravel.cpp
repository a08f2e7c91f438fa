/*
 * Flies a ship under LDS, either by itself or carried by a leader that is also using it.
 * ShouldEngageLDS decides on entry, and ComputeLateralLDSControl then sets the drive's speed on
 * each call, until the target is near, the aim is lost or the speed falls too low. When the target
 * itself runs on LDS, the ship is attached to it as a child and only shifted and turned relative
 * to it. F_LDSTrolley and the drive's DF_Carried mark are set and cleared together. Leaving
 * through AbortLDS undoes both, and its variant with a time step also computes conventional
 * control for the same tick.
 */
#include "game/ai/AITarget.h"

#include <algorithm>
#include <limits>

#include "engine/world/World.h"
#include "game/ai/AIPilot.h"
#include "game/core/Ship.h"
#include "game/systems/LDSDrive.h"
#include "game/universe/Factions.h"

namespace
{
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;
typedef qcAITarget::cData tData;

// A leader slower than this may always be closed in on.
constexpr float slow_leader_speed = 1000.0f;
// Nearer than this the rider takes the leader's heading and keeps clear.
constexpr float formation_distance = 2000.0f;
constexpr float arrival_distance = 10.0f;
constexpr float close_in_rate = 0.7f;
constexpr float hold_place_rate = 0.2f;
constexpr float turn_rate = 0.8f;
constexpr float fast_turn_rate = 10.0f;
constexpr float fast_turn_error = 0.9994f;
constexpr float faced_error = 0.985f;

bool IsFleeing(const qcAIPilot* pilot)
{
    // A pilot that is missing or has no order counts as not fleeing.
    const qcAIOrder* order = pilot ? pilot->CurrentOrder() : nullptr;
    return order && order->Agent() == qcAIOrder::A_Flee;
}
}  // namespace

bool qcAITarget::ShouldEngageLDS()
{
    if (IsAvoiding() || !m_p_sim->LDSDrive() || ActiveData().IsFlagSet(cData::FX_DoNotUseLDS) ||
        !m_p_sim->IsLDSAvailable() || m_p_sim->IsLDSInhibited() || m_direction_error < m_lds_minimum_dot)
        return false;
    // Riding a leader is worth it at any distance, so this comes before the distance test.
    if (ShouldUseTrolley()) {
        PutOnTrolley();
        return true;
    }
    return m_distance > m_lds_approach_distance;
}

void qcAITarget::AbortLDS()
{
    // The trolley is undone only while F_LDS is set, so that flag has to be cleared last.
    if (IsFlagSet(F_LDS))
        ClearLDSTrolley();
    ClearFlag(static_cast<eFlags>(F_LDS | F_LDSTrolley));
}

// The vector measured under LDS is shortened by the approach distance, so
// conventional flight measures it again.
void qcAITarget::AbortLDS(float seconds)
{
    AbortLDS();
    ClearFlag(static_cast<eFlags>(F_PositionComplete | F_TargetVectorComputed));
    ComputeLateralControl(seconds);
}

bool qcAITarget::ShouldUseTrolley() const
{
    if (m_p_sim->Type() == qiSim::T_Weapon)
        return false;
    qiThrusterSim* leader = KObjectCast<qiThrusterSim>(TargetSim());
    // Once attached, the ship shares its leader's root, so this turns false and the ride is not
    // begun twice.
    return leader && leader->IsLDSRunningOrWarmingUp() && !ActiveData().IsFlagSet(cData::FX_DoNotUseLDSTrolley) &&
           m_p_sim->Root() != leader->Root();
}

void qcAITarget::PutOnTrolley()
{
    SetFlag(F_LDSTrolley);
    if (qcLDSDrive* drive = m_p_sim->LDSDrive())
        drive->SetLDSDriveFlag(qcLDSDrive::DF_Carried);
}

// The drive's mark goes in every case: it keeps inhibition from stopping
// the drive, which only a carried ship may ignore.
void qcAITarget::ClearLDSTrolley()
{
    // Zero means that no place has been noted; the formation code tests for it before pulling the
    // ship back.
    m_trolley_position = tPosition(0, 0, 0);
    if (!m_p_sim)
        return;
    KiSim* parent = m_p_sim->Parent();
    // Must run before the flag is cleared, since IsOnTrolley decides whether the parent is one
    // that the ride attached.
    if (parent && IsOnTrolley() && KObjectCast<qiThrusterSim>(parent))
        parent->DetachChild(m_p_sim);
    ClearFlag(F_LDSTrolley);
    if (qcLDSDrive* drive = m_p_sim->LDSDrive())
        drive->ClearLDSDriveFlag(qcLDSDrive::DF_Carried);
}

void qcAITarget::ComputeLateralLDSControl(float seconds)
{
    m_lateral_velocity_request = tVector(0, 0, 0);
    if (IsOnTrolley()) {
        ComputeLateralLDSControlInFormation(seconds);
        return;
    }
    // Takes effect on the next call; this one still finishes as solo flight.
    if (ShouldUseTrolley())
        PutOnTrolley();
    if (m_direction_error < m_lds_minimum_dot && !ActiveData().IsFlagSet(cData::FX_IgnoreLDSDotCheck)) {
        AbortLDS();
        return;
    }
    if (ComputeTargetVector()) {
        // At the end of a detour the ship stays in LDS and goes on to its next record; at the real
        // target it drops out.
        if (IsAuxiliaryTarget())
            SetFlag(F_PositionComplete);
        else
            AbortLDS(seconds);
        return;
    }
    // A detour found here only changes the record. The speed below still follows the vector
    // measured above.
    if (!IsFlagSet(F_AvoidanceTarget))
        CheckLDSAvoidance();

    const qcLDSDrive* drive = m_p_sim->LDSDrive();
    const float step = seconds * m_lds_time_step_multiplier;
    // The speed that would cover the rest of the way in one step: 50000 ahead with a step of 2
    // gives 25000. It falls as the distance does, so the approach slows by itself. A zero step
    // asks for the highest speed, limited below.
    float speed = step > 0 ? m_vector_to_target.z / step : std::numeric_limits<float>::max();
    if (const qiSim* target = TargetSim())
        speed += m_p_sim->ToBodyFrame(target->Velocity()).z;
    if (!drive || speed < qcLDSDrive::min_speed) {
        AbortLDS(seconds);
        return;
    }
    // Slows a ship that is not well lined up: at 0.9 it keeps 0.81 of the speed.
    if (m_direction_error < m_lds_maximum_speed_dot)
        speed *= m_direction_error * m_direction_error;
    const float maximum = drive->MaximumSpeed();
    // Written so that the drive's maximum wins even if it lies below the minimum speed.
    speed = std::min(std::max(speed, qcLDSDrive::min_speed), maximum);
    m_lateral_yoke = tVector(0, 0, maximum > 0 ? speed / maximum : 0);
    SetFlag(F_LateralControl);
}

void qcAITarget::ComputeLateralLDSControlInFormation(float seconds)
{
    m_lateral_velocity_request = tVector(0, 0, 0);
    qiSim* target = TargetSim();
    if (!target) {
        AbortLDS(seconds);
        return;
    }
    const qiThrusterSim* leader = KObjectCast<qiThrusterSim>(target);
    if (!leader || !leader->IsLDSRunningOrWarmingUp()) {
        // Measured as conventional flight would, to know whether to stay in LDS.
        ClearFlag(static_cast<eFlags>(F_PositionComplete | F_OrientationComplete | F_LDS));
        ComputeTargetVector();
        // Restored before AbortLDS, which would otherwise leave the trolley in place. Far from the
        // target only the trolley goes, and the ship flies on under its own LDS.
        SetFlag(F_LDS);
        if (m_distance <= m_lds_approach_distance)
            AbortLDS(seconds);
        else
            ClearLDSTrolley();
        return;
    }
    if (leader->IsLDSWarmingUp())
        return;

    ComputeTargetVector();
    // Runs from the call after the attachment, as the ship is made a child at the end of this
    // method.
    if (m_p_sim->Parent() == target) {
        TurnOnTrolley(seconds, *target);
        if (MayCloseIn(*target)) {
            // Closes a share of the gap on each tick: at 0.1 seconds, 7 percent of the remaining
            // vector.
            const tVector offset = m_p_sim->ToWorldFrame(m_vector_to_target * (close_in_rate * seconds));
            MoveBy(tPosition(offset.x, offset.y, offset.z));
        } else if (m_trolley_position != tPosition(0, 0, 0)) {
            MoveBy((m_trolley_position - m_p_sim->Position()) * (hold_place_rate * seconds));
        }
        if (m_distance < formation_distance && m_p_sim->World())
            m_p_sim->World()->MakeSimPositionSafe(*m_p_sim);
        // Noted after the position has been made safe, so that the pull back does not lead into
        // the spot just left.
        m_trolley_position = m_p_sim->Position();
        if (m_distance < arrival_distance)
            SetFlag(F_PositionComplete);
    }
    // Comparing roots keeps a ship from being attached to something already in its own tree.
    if (m_p_sim->Root() != target->Root()) {
        tVector offset;
        KPositionSubtract(m_p_sim->Position(), target->Position(), offset);
        // Offset and orientation are converted to the leader's axes, so the ship keeps its place
        // and heading in the world when attached.
        target->AttachChild(m_p_sim, target->ToBodyFrame(offset),
                            target->Orientation().Inverse() * m_p_sim->Orientation());
    }
}

// Far off the rider faces the leader; near it, it takes the leader's heading.
void qcAITarget::TurnOnTrolley(float seconds, const qiSim& target)
{
    const bool near = m_distance < formation_distance;
    const tVector heading = near ? m_p_sim->ToBodyFrame(target.ToWorldFrame(tVector(0, 0, 1))) : m_direction;
    // The heading is in ship axes, so its z part is the cosine of the angle to the nose: 0.9994 is
    // about 2 degrees, 0.985 about 10.
    const float error = heading.z;
    const float rate = near && error > fast_turn_error ? fast_turn_rate : turn_rate;
    // A tick of 0.05 seconds turns 4 percent of the way, or half at the fast rate; the limit keeps
    // a long tick from overshooting.
    const float fraction = std::clamp(seconds * rate, 0.0f, 1.0f);
    KcGenericUnitQuaternion<float> identity;
    identity.Identity();
    const KcGenericUnitQuaternion<float> turn = KSlerp(identity, KRotationBetween(tVector(0, 0, 1), heading), fraction);
    // Multiplied on the right because the turn is expressed in the ship's own axes.
    m_p_sim->SetOrientation(m_p_sim->Orientation() * turn);
    if (error > faced_error)
        SetFlag(F_OrientationComplete);
}

// A ship and its pursuer, one of them fleeing, are not pulled together.
bool qcAITarget::MayCloseIn(const qiSim& target) const
{
    const qcFaction* own = m_p_sim->Faction();
    const qcFaction* theirs = target.Faction();
    // Any one of three will do: a slow leader, the same faction, or a leader's faction that feels
    // better than neutral towards ours.
    bool may = target.Velocity().LengthSquared() < slow_leader_speed * slow_leader_speed || (own && own == theirs) ||
               (own && theirs && qcFactions::FeelingType(theirs->Feeling(own->FactionID())) > qcFactions::FT_Neutral);
    const qcShip* ship = KObjectCast<qcShip>(&target);
    const qcAIPilot* their_pilot = ship ? ship->GameAIPilot() : nullptr;
    // The fleeing test can only take the permission away, and only when the leader's pilot is
    // targeting this ship.
    if (their_pilot && their_pilot->Target().IsTargeting(*m_p_sim))
        may = may && !IsFleeing(their_pilot) && !IsFleeing(m_p_ship ? m_p_ship->GameAIPilot() : nullptr);
    return may;
}

void qcAITarget::MoveBy(const tPosition& offset)
{
    tPosition position = m_p_sim->Position();
    position += offset;
    m_p_sim->SetPosition(position);
}
