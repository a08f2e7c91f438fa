/*
 * Brings a ship to its target and docks it, one state per stage: choose ports, approach the
 * target, take up a stand-off in front of the port, line up, creep in. Think checks both ports
 * before the state runs, and ports that had to be found again send a later stage back to the
 * approach. WorldTargetPositionOffset works out the steering offset and records alignment,
 * separation and offset length, which the stages test. Its result depends on the state, the
 * stand-off and the height, so those must be set before it is called.
 */
#include "game/ai/AIDockAgent.h"

#include <algorithm>
#include <cmath>

#include "game/ai/AIPilot.h"
#include "game/ai/AIServices.h"
#include "game/ai/SteeringLaws.h"
#include "game/core/LogEvents.h"
#include "game/core/Ship.h"
#include "game/core/WorldCues.h"
#include "game/systems/DockPort.h"
#include "game/universe/Station.h"

namespace
{
typedef qcAITarget::cData tData;
typedef KcGenericVector<float> tVector;

constexpr unsigned most_attempts = 2;
constexpr float approach_completion_share = 0.1f;
constexpr float final_completion_share = 0.05f;
constexpr float completion_velocity = 1;
constexpr float line_up_completion_radius = 2;
constexpr float creep_completion_velocity = 0.05f;
constexpr float stand_off_factor = 1.2f;
constexpr float least_line_up_stand_off = 200;
constexpr float most_line_up_stand_off = 300;
// These are cosines of the angle to the port's axis: lining up starts within about 26 degrees and
// is given up beyond about 78, a gap that keeps the agent from switching back and forth.
constexpr float lined_up = 0.9f;
constexpr float out_of_line = 0.2f;
constexpr float full_alignment = 0.99f;
// Added to the axial offset, so that ports about to meet count as aligned.
constexpr float axial_bias = 3;
constexpr float least_pod_height = 500;

const unsigned docking_manoeuvre_flags =
    tData::F_PositionComponent | tData::F_OrientationComponent | tData::F_ShipOrientation | tData::F_TargetOrientation |
    tData::F_RelativeTargetOrientation | tData::F_AngularVelocity | tData::F_NoAvoidance | tData::F_OrientForDirection |
    tData::F_OrientForNormal | tData::F_OrientFlipForDirection | tData::F_OrientFlipForNormal;

qcDockPort* PortOf(unsigned id)
{
    return KObjectCast<qcDockPort>(id);
}

// Free, or already paired with the other port.
bool IsFreeFor(const qcDockPort& port, unsigned other)
{
    return port.IsAvailable() || (port.ReservedPort() && port.ReservedPort()->ID() == other);
}
}  // namespace

const KcString qcAIDockAgent::m_name("Dock");

qcAIDockAgent::qcAIDockAgent(const qcAIOrder& order, qcAIPilot* pilot)
{
    SetPilot(pilot);
    const tData& data = order.Data();
    m_target = data.IsFlagSet(tData::F_Sim) ? data.TargetSim() : 0;
    m_order_flags = data.OrderFlags();
    m_given_sides = data.Flags() & (SD_Own | SD_Target);
    m_given_own_port = data.ShipGroup();
    m_given_target_port = data.TargetGroup();
    // Creep switches collisions off; remembering the first setting lets ResetCollideFlag leave
    // them off for a ship that had none to begin with.
    if (const qcShip* ship = OwnShip())
        m_was_collidable = !ship->IsSimFlagSet(KiSim::sim_no_collision);
    if (pilot)
        pilot->Target().SetData(data);
}

// Without its ship the pilot is going with it, and the ship's ports free
// their partners themselves.
qcAIDockAgent::~qcAIDockAgent()
{
    if (!OwnShip())
        return;
    ResetCollideFlag();
    qcDockPort* own = OwnPort();
    if (own && !own->IsDocked())
        own->Free(false);
}

qcShip* qcAIDockAgent::OwnShip() const
{
    return Pilot() ? Pilot()->Ship() : nullptr;
}

qcDockPort* qcAIDockAgent::OwnPort() const
{
    return PortOf(m_own_port);
}

qcDockPort* qcAIDockAgent::TargetPort() const
{
    return PortOf(m_target_port);
}

qiSim* qcAIDockAgent::TargetPortSim() const
{
    const qcDockPort* port = TargetPort();
    return port ? KObjectCast<qiSim>(port->Sim()) : nullptr;
}

void qcAIDockAgent::ResetCollideFlag() const
{
    qcShip* ship = OwnShip();
    if (!ship)
        return;
    if (m_was_collidable)
        ship->ClearSimFlag(KiSim::sim_no_collision);
    else
        ship->SetSimFlag(KiSim::sim_no_collision);
}

qcAIAgent::eAgentReturnCode qcAIDockAgent::Finish() const
{
    // Each way to RC_Finished in this agent passes here, so a dock or a failure while creeping
    // restores the collision flag at once.
    ResetCollideFlag();
    return RC_Finished;
}

// ---- Ports ----

unsigned qcAIDockAgent::GivenPort(eSide side) const
{
    if (!HasGivenPorts() || !(m_given_sides & side))
        return 0;
    const unsigned id = side == SD_Own ? m_given_own_port : m_given_target_port;
    return PortOf(id) ? id : 0;
}

bool qcAIDockAgent::ValidatePortInformation(eSide side, qiSim* sim, unsigned& port, unsigned& other_port,
                                            qiSim* other_sim)
{
    if (!sim || sim == other_sim)
        return false;
    // A port reserved for the partner still counts as good, so the agent's own reservation does
    // not make it look for another.
    if (const qcDockPort* known = PortOf(port); known && IsFreeFor(*known, other_port))
        return true;
    // A named port is never swapped for another. The attempts are counted for both sides together,
    // so taking up two named ports costs two.
    if (HasGivenPorts() && (m_given_sides & side)) {
        if (m_attempts >= most_attempts)
            return false;
        ++m_attempts;
        port = GivenPort(side);
        return port != 0;
    }
    qcDockPort* found = nullptr;
    // A port the order names on the other side is the one to match.
    const eSide other_side = side == SD_Own ? SD_Target : SD_Own;
    qcDockPort* other = PortOf(other_port ? other_port : GivenPort(other_side));
    if (other) {
        found = sim->FindFreeDockPort(other);
    } else if (other_sim) {
        qcDockPort* theirs = nullptr;
        // Finding a pair fills in both ids, so when ValidatePorts goes on to the other side it
        // meets a port already known.
        if (sim->FindFreeDockPorts(*other_sim, &found, &theirs, m_may_retry))
            other_port = theirs->ID();
        else
            found = nullptr;
    }
    if (!found) {
        if (!m_may_retry)
            return false;
        // Clearing both ids makes the next tick look for a new pair instead of a match for a port
        // found earlier; the call still returns false.
        port = other_port = 0;
    } else {
        port = found->ID();
    }
    // Ports found again start the approach again; the choice of state 0
    // still comes first.
    if (State() > S_SetUpApproach)
        SetState(S_SetUpApproach);
    return port != 0;
}

bool qcAIDockAgent::ValidatePorts()
{
    qiSim* target = KObjectCast<qiSim>(m_target);
    qcShip* ship = OwnShip();
    // The ids change places between the two calls, and the second sees what the first wrote; if
    // the own side fails, the target side is not tried.
    return ValidatePortInformation(SD_Own, ship, m_own_port, m_target_port, target) &&
           ValidatePortInformation(SD_Target, target, m_target_port, m_own_port, ship);
}

// A port paired with the other one already counts as free.
bool qcAIDockAgent::IsGivenPortFree(eSide side, unsigned port, unsigned other_port) const
{
    if (!(m_given_sides & side))
        return true;
    const qcDockPort* given = PortOf(port);
    return given && IsFreeFor(*given, other_port);
}

void qcAIDockAgent::ReservePorts() const
{
    qcDockPort* own = OwnPort();
    qcDockPort* theirs = TargetPort();
    if (own && theirs)
        own->Reserve(theirs);
}

// ---- Thinking ----

qcAIAgent::eAgentReturnCode qcAIDockAgent::Think(float /*seconds*/)
{
    if (IsRouting())
        return RC_Running;
    // An order without a target would wait for ports for ever.
    if (Steering().IsFlagSet(qcAITarget::F_RequestAbortion) || !Steering().ValidateTargetSim(false) ||
        !KObjectCast<qiSim>(m_target))
        return Finish();
    // Success means that both ids lead to a port, on which ApproachStandOff and Creep rely; it can
    // also have set the state back, so the state is read only afterwards.
    if (!ValidatePorts()) {
        const qcShip* ship = OwnShip();
        if (ship && ship->IsPlayerShip()) {
            qcWorldCues::Log(qsLogEvent::E_NoCompatiblePorts);
            return Finish();
        }
        return m_may_retry ? RC_Running : Finish();
    }
    switch (State()) {
    case S_ChoosePorts: return ChoosePorts();
    case S_SetUpApproach: return SetUpApproach();
    case S_Approach:
        if (Steering().IsPositionComplete())
            SetState(S_SetUpFinalApproach);
        return RC_Running;
    case S_SetUpFinalApproach: return SetUpFinalApproach();
    case S_StandOff: ApproachStandOff(); return RC_Running;
    case S_LineUp: LineUp(); return RC_Running;
    case S_Creep: return Creep();
    default: return RC_Running;
    }
}

// Ports the order names must be free now; others are found here.
qcAIAgent::eAgentReturnCode qcAIDockAgent::ChoosePorts()
{
    const qiSim* target = KObjectCast<qiSim>(m_target);
    qcShip* ship = OwnShip();
    if (!target || !ship)
        return Finish();
    if (HasGivenPorts()) {
        if (!IsGivenPortFree(SD_Own, m_own_port, m_target_port) ||
            !IsGivenPortFree(SD_Target, m_target_port, m_own_port))
            return Finish();
        ReservePorts();
    } else {
        qcDockPort* own = nullptr;
        qcDockPort* theirs = nullptr;
        bool compatible = false;
        // The pair found here replaces the ids from ValidatePorts. Without OF_ReservePorts it
        // stays unreserved until SetUpFinalApproach, and if it is taken before then, ValidatePorts
        // looks for another.
        ship->FindFreeDockPorts(*target, &own, &theirs, compatible);
        if (!own || !theirs)
            return Finish();
        m_own_port = own->ID();
        m_target_port = theirs->ID();
        if (m_order_flags & OF_ReservePorts)
            ReservePorts();
    }
    SetState(S_SetUpApproach);
    return RC_Running;
}

qcAIAgent::eAgentReturnCode qcAIDockAgent::SetUpApproach()
{
    const qiSim* target = KObjectCast<qiSim>(m_target);
    if (!target)
        return Finish();
    const float radius = qcAIServices::OuterMarkerRadius(OwnShip(), target);
    tData data;
    data.SetTargetSim(m_target);
    data.SetRadius(radius);
    data.SetCompletionRadius(radius * approach_completion_share);
    data.SetCompletionVelocity(completion_velocity);
    data.SetCombinedTarget();
    data.SetFlag(tData::F_CompleteWithinRadius);
    Steering().SetData(data);
    SetState(S_Approach);
    return RC_Running;
}

qcAIAgent::eAgentReturnCode qcAIDockAgent::SetUpFinalApproach()
{
    qiSim* port_sim = TargetPortSim();
    qcShip* ship = OwnShip();
    if (!port_sim || !ship)
        return Finish();
    ReservePorts();
    // The height, the stand-off and the present state all feed WorldTargetPositionOffset below, so
    // both values come first and SetState last.
    SetBeanstalkHeight();
    m_stand_off = stand_off_factor *
                  qcAITarget::AvoidanceFunction(port_sim->Root()->BoundsRadius(), ship->Root()->BoundsRadius());
    tData data;
    data.SetTargetSim(port_sim->ID());
    data.SetLocalTargetVector(WorldTargetPositionOffset());
    data.SetCombinedTarget();
    data.SetCompletionVelocity(completion_velocity);
    // m_offset_length holds the square of the length, written by WorldTargetPositionOffset just
    // above: an offset of 400 is stored as 160000 and gives a completion radius of 20.
    data.SetCompletionRadius(final_completion_share * std::sqrt(m_offset_length));
    Steering().SetData(data);
    SetState(S_StandOff);
    return RC_Running;
}

// In front of the port and lined up with it: the docking manoeuvre turns
// the own port to face the target's and closes in.
void qcAIDockAgent::ApproachStandOff()
{
    RefreshOffset();
    // Both lengths are squares, so 3 stands for a factor of about 1.73: with an offset of 100, the
    // ports may be up to 173 apart.
    if (m_alignment < lined_up || 3 * m_offset_length < m_separation)
        return;
    const qcDockPort* own = OwnPort();
    const qcDockPort* theirs = TargetPort();
    const qiSim* port_sim = TargetPortSim();
    qcShip* ship = OwnShip();
    SetBeanstalkHeight();
    tData& data = Steering().Data();
    data.ClearFlag(tData::F_CombinedTarget);
    data.SetFlag(static_cast<tData::eFlags>(docking_manoeuvre_flags));
    data.SetTargetOrientation(theirs->Orientation());
    data.SetShipOrientation(own->Orientation());
    RefreshOffset();
    data.SetCompletionVelocity(completion_velocity);
    data.SetCompletionRadius(line_up_completion_radius);
    // The ship has to go right up to this sim, so avoidance must not steer it away.
    data.SetAvoidanceException(port_sim->ID());
    data.SetTargetSim(port_sim->ID());
    qcWorldCues::DirectorCue(qsDirectorCue::C_Docking, ship, port_sim);
    SetState(S_LineUp);
}

void qcAIDockAgent::LineUp()
{
    RefreshOffset();
    if (m_alignment < out_of_line) {
        SetState(S_SetUpFinalApproach);
        return;
    }
    // Only the turn has to be complete; the position is left to the creep, which ends by TryToDock
    // and not by the steering's completion.
    if (!Steering().IsOrientationComplete())
        return;
    tData& data = Steering().Data();
    data.SetCompletionRadius(0);
    data.SetCompletionVelocity(creep_completion_velocity);
    SetState(S_Creep);
}

// The hulls may touch as the ports meet.
qcAIAgent::eAgentReturnCode qcAIDockAgent::Creep()
{
    OwnShip()->SetSimFlag(KiSim::sim_no_collision);
    RefreshOffset();
    return TargetPort()->TryToDock() ? Finish() : RC_Running;
}

// ---- Geometry ----

tVector qcAIDockAgent::WorldTargetPositionOffset()
{
    const qcDockPort* own = OwnPort();
    const qcDockPort* theirs = TargetPort();
    const qiSim* port_sim = TargetPortSim();
    const qcShip* ship = OwnShip();
    if (!own || !theirs || !port_sim || !ship)
        return tVector(0, 0, 0);
    tVector between;
    KPositionSubtract(own->WorldPosition(), theirs->WorldPosition(), between);
    m_separation = between.Dot(between);
    // In the target port's own frame z is the distance along its axis, so after normalising it is
    // the cosine of the angle off that axis.
    tVector axial = qcSteeringLaws::Rotate(theirs->WorldOrientation().Inverse(), between);
    axial.z += axial_bias;
    axial.Normalise();
    // Snapping to 1 makes the alignment part of the distance below exactly 0, so a creeping ship
    // is led right to the port.
    m_alignment = axial.z > full_alignment ? 1.0f : axial.z;
    // No stand-off applies in S_Creep. When lining up, ship radii of 80, 120 and 400 give 200, 240
    // and 300.
    float stand_off = 0;
    if (State() == S_SetUpFinalApproach || State() == S_StandOff)
        stand_off = m_stand_off;
    else if (State() == S_LineUp)
        stand_off = std::clamp(2 * ship->BoundsRadius(), least_line_up_stand_off, most_line_up_stand_off);
    // A ship off the axis is led to a point farther out: alignment 0.5 and height 1000 give 0.5 *
    // 0.5 * 1000 = 250, which beats a stand-off of 200.
    const float out = std::max(stand_off, (1 - m_alignment) * 0.5f * m_height);
    // The offset steers the ship's own position, so the place of its port is taken off to bring
    // the port to the point instead.
    const tVector own_offset = port_sim->ToBodyFrame(ship->ToWorldFrame(own->Position()));
    const tVector offset =
        qcSteeringLaws::Rotate(theirs->Orientation(), tVector(0, 0, out)) + theirs->Position() - own_offset;
    m_offset_length = offset.Dot(offset);
    return offset;
}

void qcAIDockAgent::RefreshOffset()
{
    // Besides the steering vector this renews m_alignment, m_separation and m_offset_length, so
    // the stages call it before testing them.
    Steering().Data().SetLocalTargetVector(WorldTargetPositionOffset());
}

// A station's size, or twice the way still to go; a cargo pod keeps
// a long approach.
void qcAIDockAgent::SetBeanstalkHeight()
{
    const qcDockPort* theirs = TargetPort();
    const qiSim* port_sim = TargetPortSim();
    const qcShip* ship = OwnShip();
    if (!theirs || !ship)
        return;
    float height = 0;
    if (const qcStation* station = KObjectCast<qcStation>(port_sim)) {
        height = 2 * station->BoundsRadius();
    } else {
        tVector way;
        KPositionSubtract(theirs->WorldPosition(), ship->Position(), way);
        height = 2 * way.Length();
        // For a pod 150 away, twice the way is 300 and the minimum makes it 500; the clamp at the
        // end applies to that too.
        if (ship->Type() == qiSim::T_CargoPod)
            height = std::max(height, least_pod_height);
    }
    m_height = std::clamp(height, least_height, most_height);
}
