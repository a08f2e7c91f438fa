// Jump routing: a target in another star system is reached through capsule
// jumps between Lagrange points, flown as stages of an auxiliary record.
#include "game/ai/AITarget.h"
#include "game/core/WorldCues.h"

#include <memory>

#include "engine/utils/Random.h"
#include "engine/world/World.h"
#include "game/core/LogEvents.h"
#include "game/core/Ship.h"
#include "game/systems/Capacitor.h"
#include "game/universe/CapsuleSpace.h"
#include "game/universe/Cluster.h"
#include "game/universe/LagrangePoint.h"
#include "game/universe/SolarSystem.h"

namespace
{
typedef KcGenericVector<float> tVector;
typedef qcAITarget::cData tData;

// The record's order flags hold the stage.
enum eStage : unsigned
{
    // Flying to the entry point; when done, the ship joins its queue.
    S_ToEntry = 1,
    // In the queue, until a poll has given it a place.
    S_Joining = 2,
    // Holding at the waiting place, aligned with the point, until first in the queue with a
    // charged drive.
    S_LiningUp = 3,
    // Running through the point. This stage completes only when the run has missed, as a
    // successful jump moves the record on to S_Arrived.
    S_JumpRun = 4,
    S_Arrived = 5,
    // Flying clear of the exit. Completing it falls to the default case, which restores the speed
    // limit and ends the sequence.
    S_ClearingExit = 6
};

constexpr float entry_radius = 10000.0f;
constexpr float entry_completion_radius = 20.0f;
constexpr float entry_completion_velocity = 0.5f;
constexpr float waiting_completion_radius = 10.0f;
// The run aims a little past the point, so that it goes through the gate.
constexpr float jump_run_lead = 100.0f;
// Farther off the line than this the run has missed.
constexpr float jump_run_error = 0.7f;
constexpr float exit_side = 500.0f;
constexpr float exit_ahead = 4000.0f;
constexpr float exit_completion_radius = 2.0f;
// The side taken at the exit is spread a little, with a bias that keeps it
// off the exact axis.
constexpr float exit_spread = 0.01f;
constexpr float exit_bias = 0.0001f;
// A wingman nearer than this to its place goes through with its leader.
constexpr float wingman_jump_distance = 1500.0f;

// One of these is set at a time, in the order queueing, jumping, world change; each hands over to
// the next.
constexpr unsigned poll_flags =
    qcAITarget::F_PollLPQueuing | qcAITarget::F_PollWorldChange | qcAITarget::F_PollForJumping;
constexpr unsigned complete_flags = qcAITarget::F_PositionComplete | qcAITarget::F_OrientationComplete;

void LogForPlayer(const qcShip& ship, qsLogEvent::eEvent event)
{
    // Other ships go through the same routing, but their failures are not told to the player.
    if (ship.IsPlayerShip())
        qcWorldCues::Log(event);
}

bool IsDriveWorking(const qcCapsuleDrive* drive)
{
    return drive && !drive->IsDestroyed();
}
}  // namespace

qcLagrangePointWaypoint* qcAITarget::TargetLP() const
{
    return KObjectCast<qcLagrangePointWaypoint>(m_target_lp);
}

// Returns true when the target needs no jump or a jump has been started, and false when it cannot
// be reached. It never replaces an auxiliary record in progress.
bool qcAITarget::ComputeLPRouting()
{
    if (IsAuxiliaryTarget() || !m_p_ship || !TargetSim())
        return true;
    if (!IsDriveWorking(m_p_ship->CapsuleDrive())) {
        ValidateTargetSim(true);
        // Fetched again after the validation, which may have changed the target. Without a working
        // drive only a target in the ship's own world can be reached.
        const qiSim* target = TargetSim();
        return target && target->World() == m_p_ship->World();
    }
    const qiSim* target = TargetSim();
    if (!IsLive(target))
        return true;
    qcLagrangePointWaypoint* entry = nullptr;
    qcLagrangePointWaypoint* exit = nullptr;
    // Without a cluster nothing joins the worlds.
    const qcCluster* cluster = qcCluster::Instance();
    const bool routed =
        cluster ? cluster->GetLPointRoute(m_p_ship, target, entry, exit, true) : target->World() == m_p_ship->World();
    if (!routed) {
        LogForPlayer(*m_p_ship, qsLogEvent::E_NoLPointRoute);
        return false;
    }
    // A route without both points needs no jump, and the ship flies straight to the target.
    if (entry && exit)
        StartCapsuleJump(*entry, exit);
    return true;
}

// The missing route itself was logged by the routing: only the drive's
// faults are told here.
void qcAITarget::InformNoLPRoute()
{
    const qcCapsuleDrive* drive = m_p_ship ? m_p_ship->CapsuleDrive() : nullptr;
    if (m_p_ship && !IsDriveWorking(drive))
        LogForPlayer(*m_p_ship, drive ? qsLogEvent::E_CapsuleDriveDestroyed : qsLogEvent::E_NoCapsuleDrive);
    // The abortion request and the completion flags set by RouteOrGiveUp end an order that has no
    // way to its target.
    SetFlag(F_RequestAbortion);
    ValidateTargetSim(true);
}

void qcAITarget::RouteOrGiveUp()
{
    if (ComputeLPRouting())
        return;
    InformNoLPRoute();
    SetFlag(static_cast<eFlags>(complete_flags));
}

bool qcAITarget::ForceLPUse(qcLagrangePointWaypoint* entry, qcLagrangePointWaypoint* exit)
{
    // The entry must lie in the ship's present world, as the first stage is flown there. The exit
    // may be null.
    if (!entry || !m_p_ship || entry->World() != m_p_ship->World() || !m_p_ship->CapsuleDrive())
        return false;
    // Takes the ship out of the queue of a jump already under way before a new one begins.
    CleanAuxiliaryTarget();
    StartCapsuleJump(*entry, exit);
    return true;
}

void qcAITarget::StartCapsuleJump(qcLagrangePointWaypoint& entry, const qcLagrangePointWaypoint* exit)
{
    // With F_CapsuleJumping cleared, GetNewCapsuleJumpStage builds a fresh record instead of
    // advancing the old stage.
    ClearFlag(static_cast<eFlags>(F_AvoidanceTarget | F_CapsuleJumping | poll_flags));
    GetNewCapsuleJumpStage(&entry, m_queue_position);
    // Kept as an ID and looked up on each use by TargetLP, so an exit that vanishes during the
    // jump reads as null rather than as a stale pointer.
    m_target_lp = exit ? exit->ID() : 0;
}

// The record's target is the entry point until the exit is to be cleared.
bool qcAITarget::GetNewCapsuleJumpStage(qcLagrangePointWaypoint* entry, int queue_position)
{
    qcCapsuleDrive* drive = m_p_ship ? m_p_ship->CapsuleDrive() : nullptr;
    // The first call builds the record; each later one moves it on by at most one stage. True
    // means that the record is still in use, false that CheckAuxiliaryTarget is to drop it and
    // route again.
    if (!IsCapsuleJumping()) {
        if (!entry)
            return false;
        SetFlag(F_CapsuleJumping);
        auto record = std::make_unique<cData>();
        record->SetTargetSim(entry->ID());
        record->SetRadius(entry_radius);
        record->SetOrderFlags(S_ToEntry);
        record->SetCombinedTarget();
        record->SetCompletionRadius(entry_completion_radius);
        record->SetFlag(tData::F_CompleteWithinRadius);
        record->SetCompletionVelocity(entry_completion_velocity);
        record->ClearFlag(tData::F_NoAvoidance);
        m_p_auxiliary = std::move(record);
        m_p_active_data = m_p_auxiliary.get();
        // Switched on at the start, so that the drive can charge on the way; the run does not
        // begin until it has.
        if (drive)
            drive->TurnOn();
        return true;
    }
    cData& record = ActiveData();
    switch (record.OrderFlags()) {
    case S_ToEntry:
        if (entry)
            entry->AddJumper(m_p_sim);
        SetFlag(F_PollLPQueuing);
        record.SetOrderFlags(S_Joining);
        return true;
    case S_Joining:
        // Without a place in the queue the stage stays as it is and is tried again at the next
        // completion.
        if (queue_position >= 0)
            LineUpForJump(record);
        return true;
    case S_LiningUp:
        // Both are needed: first place and a charged drive. Otherwise the ship goes on holding its
        // waiting place.
        if (queue_position == 0 && drive && drive->IsCharged())
            StartJumpRun(record);
        return true;
    case S_JumpRun:
        // A missed run gives up its place in the queue; the false return then has the route
        // planned anew, from S_ToEntry.
        if (entry)
            entry->RemoveJumper(m_p_sim);
        record.SetAvoidanceException(0);
        record.ClearFlag(tData::F_NoAvoidance);
        return false;
    case S_Arrived: return ClearExitPoint(record);
    default: m_p_sim->SetIgnoreSpeedLimit(false); return false;
    }
}

// Along the entry point's axis at the waiting place.
void qcAITarget::LineUpForJump(cData& record)
{
    // Position and orientation are set as separate targets here, so that the ship can wait in
    // place while turned along the point's axis.
    record.SetPositionTarget();
    record.SetOrientationTarget();
    record.SetFlag(static_cast<tData::eFlags>(tData::F_OrientForDirection | tData::F_RelativeTargetOrientation));
    record.SetOrderFlags(S_LiningUp);
}

// At jump speed through the point, past every speed limit.
void qcAITarget::StartJumpRun(cData& record)
{
    ClearFlag(F_PollLPQueuing);
    m_queue_position = -1;
    record.SetLocalTargetVector(tVector(0, 0, jump_run_lead));
    // Clears the radius left by the waiting place, so that the run does not count as complete
    // short of the point.
    record.SetCompletionRadius(0);
    record.SetRadius(0);
    record.SetCompletionVelocity(-1);
    // Given in the point's own axes by the flags below, so the run follows the gate however it is
    // turned.
    record.SetTargetVelocity(tVector(0, 0, qcLagrangePointWaypoint::AverageJumpSpeed()));
    record.SetFlag(static_cast<tData::eFlags>(tData::F_TargetVelocity | tData::F_LocalTargetVelocity |
                                              tData::F_RelativeTargetVelocity | tData::F_NoAvoidance));
    m_p_sim->SetIgnoreSpeedLimit(true);
    SetFlag(F_PollForJumping);
    record.SetOrderFlags(S_JumpRun);
}

// Ahead of the exit point and off its axis on the side the ship came out,
// out of the way of the next ship through.
bool qcAITarget::ClearExitPoint(cData& record)
{
    record.SetAvoidanceException(0);
    record.SetCombinedTarget();
    const qcLagrangePointWaypoint* exit = TargetLP();
    record.SetTargetSim(exit ? exit->ID() : 0);
    // With the exit gone there is nothing to clear, and false ends the sequence.
    if (!exit)
        return false;
    tVector offset;
    KPositionSubtract(m_p_sim->Position(), exit->Position(), offset);
    // In the exit's axes x and y are the offset from its axis. A ship at (3, 4, 50) has a length
    // of 5 once z is dropped, so it is scaled by 100 and sent to about (300, 400, 4000).
    offset = exit->ToBodyFrame(offset);
    offset.z = 0;
    offset.x += KRandomRange(-exit_spread, exit_spread) + exit_bias;
    offset.y += KRandomRange(-exit_spread, exit_spread);
    const float length = offset.Length();
    offset = length > 0 ? offset * (exit_side / length) : tVector(exit_side, 0, 0);
    // Set after the scaling, so that the sideways distance stays 500 whatever the distance ahead.
    offset.z = exit_ahead;
    record.SetLocalTargetVector(offset);
    record.SetRadius(0);
    record.SetCompletionRadius(exit_completion_radius);
    record.SetOrderFlags(S_ClearingExit);
    return true;
}

void qcAITarget::PollForCapsuleJump()
{
    if (!IsCapsuleJumping() || !m_p_sim) {
        ClearFlag(static_cast<eFlags>(poll_flags));
        return;
    }
    auto* entry = KObjectCast<qcLagrangePointWaypoint>(ActiveData().TargetSim());
    // Arrival is tested first because it copes with a missing entry point, which the two other
    // polls need.
    if (IsFlagSet(F_PollWorldChange))
        PollArrival(entry);
    else if (!entry)
        return;
    else if (IsFlagSet(F_PollForJumping))
        PollJumpRun(*entry);
    else if (IsFlagSet(F_PollLPQueuing))
        PollQueueing(*entry);
}

// The waiting place lies behind the point, farther back for later places.
void qcAITarget::PollQueueing(qcLagrangePointWaypoint& entry)
{
    float queue_distance = 0;
    // Asked anew on each poll, so that the ship moves up as the queue shortens.
    m_queue_position = entry.FindJumper(m_p_sim, queue_distance);
    cData& record = ActiveData();
    tVector to_point;
    KPositionSubtract(entry.Position(), m_p_sim->Position(), to_point);
    // The ship is behind the point here, with the gate ahead of it. The exemption keeps avoidance
    // from steering it away from the point it waits at.
    if (entry.ToBodyFrame(to_point).z > 0)
        record.SetAvoidanceException(entry.ID());
    // A ship whose queue distance is 300 greater than another's waits 300 farther back along the
    // axis.
    record.SetLocalTargetVector(tVector(0, 0, m_capsule_space_jump_offset - queue_distance));
    record.SetCompletionRadius(waiting_completion_radius);
    record.SetRadius(0);
}

// Let through, the ship waits for its new system; run past the point or
// off the line, it starts the route again.
void qcAITarget::PollJumpRun(qcLagrangePointWaypoint& entry)
{
    qcLagrangePointWaypoint* exit = TargetLP();
    cData& record = ActiveData();
    if (entry.TryToJump(*m_p_sim, exit, false, exit)) {
        ClearFlag(F_PollForJumping);
        record.ClearFlag(static_cast<tData::eFlags>(tData::F_TargetVelocity | tData::F_LocalTargetVelocity |
                                                    tData::F_RelativeTargetVelocity | tData::F_NoAvoidance));
        // Undoes the separate targets of LineUpForJump.
        record.SetCombinedTarget();
        // ComputeLateralControl then leaves F_PositionComplete alone, so that the wait ends
        // through PollArrival and not by nearness to the old aiming point.
        record.SetFlag(tData::F_NeverCompletePosition);
        SetFlag(F_PollWorldChange);
        return;
    }
    // Measured afresh before the tests. The aiming point lies 100 past the gate, so having it
    // behind means that the ship ran through without jumping.
    ComputeTargetVector();
    if (m_distance == 0 || m_vector_to_target.z <= 0 || m_direction_error < jump_run_error)
        SetFlag(static_cast<eFlags>(complete_flags));
}

// A vanished exit point leaves no world to wait for: the ship has arrived
// once the capsule space lets it go.
void qcAITarget::PollArrival(qcLagrangePointWaypoint* entry)
{
    if (const qcLagrangePointWaypoint* exit = TargetLP()) {
        const auto* system = dynamic_cast<const qcSolarSystem*>(exit->World());
        // Being in the right world is not enough: a system still loading keeps the ship waiting.
        if (m_p_sim->World() != exit->World() || (system && system->IsLoading()))
            return;
    } else if (const qcCapsuleSpace* space = qcCapsuleSpace::Instance(); space && space->IsJumping(m_p_sim)) {
        return;
    }
    if (entry)
        entry->RemoveJumper(m_p_sim);
    cData& record = ActiveData();
    record.SetOrderFlags(S_Arrived);
    ClearFlag(F_PollWorldChange);
    // The stages after arrival have to be able to complete again. The flags set next end this one,
    // so that S_Arrived turns into clearing the exit.
    record.ClearFlag(tData::F_NeverCompletePosition);
    SetFlag(static_cast<eFlags>(complete_flags));
    record.SetAvoidanceException(0);
}

// Lets a wingman keep up with a leader that jumps. It goes through beside the leader when close,
// or stays behind, and in both cases plans its own route once the leader's jump is over.
void qcAITarget::FollowJumpingLeader(const qcAITarget& leader)
{
    if (leader.IsFlagSet(static_cast<eFlags>(F_JumpLeadFrame1 | F_JumpLeadFrame2)))
        SetFlag(F_PollLeadFinishJump);
    const bool leader_busy = leader.IsCapsuleJumping() || leader.IsFlagSet(F_PollWorldChange);
    const bool busy = IsCapsuleJumping() || IsFlagSet(F_PollWorldChange);
    // Waits until neither ship is jumping, so that the route starts from the worlds both have
    // ended in.
    if (IsFlagSet(F_PollLeadFinishJump) && !leader_busy && !busy) {
        ClearFlag(F_PollLeadFinishJump);
        RouteOrGiveUp();
    }
    // Acts just after the leader has been let through. F_PollLeadFinishJump, set at the end, keeps
    // this from being repeated on every call of the same jump.
    if (!leader.IsCapsuleJumping() || !leader.IsFlagSet(F_PollWorldChange) || IsFlagSet(F_PollLeadFinishJump))
        return;
    if (m_distance >= wingman_jump_distance) {
        AbortLDS();
        ActiveData().SetFlag(tData::FX_HoldPosition);
    } else {
        auto* entry = KObjectCast<qcLagrangePointWaypoint>(leader.ActiveData().TargetSim());
        qcLagrangePointWaypoint* exit = leader.TargetLP();
        // The mark set here is the one read from a leader above, so this ship's own followers
        // learn of the jump as well.
        if (entry && entry->TryToJump(*m_p_sim, exit, true, exit))
            SetFlag(F_JumpLeadFrame1);
    }
    SetFlag(F_PollLeadFinishJump);
}

// Moves on from a finished auxiliary record. A jump goes to its next stage; a detour, or a jump
// with no stage left, is dropped and the way to the ordered target is worked out again.
void qcAITarget::CheckAuxiliaryTarget()
{
    if (!IsFlagSet(static_cast<eFlags>(F_AvoidanceTarget | F_CapsuleJumping | poll_flags)))
        return;
    Reset();
    if (IsCapsuleJumping() &&
        GetNewCapsuleJumpStage(KObjectCast<qcLagrangePointWaypoint>(ActiveData().TargetSim()), m_queue_position))
        return;
    CleanAuxiliaryTarget();
    RouteOrGiveUp();
}

void qcAITarget::CleanAuxiliaryTarget()
{
    if (m_p_auxiliary) {
        // The queue is left while the record still exists, as its target is what names the point.
        if (auto* point = KObjectCast<qcLagrangePointWaypoint>(m_p_auxiliary->TargetSim())) {
            m_queue_position = -1;
            point->RemoveJumper(m_p_sim);
        }
    }
    m_p_auxiliary.reset();
    // Back to the ship's own order; otherwise the pointer would still refer to the record just
    // destroyed.
    m_p_active_data = &m_data;
    ClearFlag(static_cast<eFlags>(F_AvoidanceTarget | F_CapsuleJumping | poll_flags));
}
