/*
 * Carries sims between places by capsule jump, with a visual effect at the ends and a tunnel ride
 * for the player's ship. RegisterJump puts a record in a list, and each PerformJumps call moves
 * every record on through Advance, a state machine whose steps attach the effect, change the sim's
 * world, place it at the destination and remove the effect. While a record is worked on,
 * m_p_current_sim names its sim for the effect callbacks. The tunnel is a solar system of its own
 * that takes in only the player's ship and its descendants and passes other sims to the world the
 * ship left.
 */
#include "game/universe/CapsuleSpace.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "engine/utils/Registry.h"
#include "engine/world/SimNetwork.h"
#include "engine/world/Subsim.h"
#include "game/core/ContactList.h"
#include "game/core/LogEvents.h"
#include "game/core/PlayerSeat.h"
#include "game/core/Ship.h"
#include "game/core/WorldCues.h"
#include "game/systems/CPU.h"
#include "game/universe/Cluster.h"
#include "game/visuals/CapsuleEffect.h"
#include "game/visuals/CapsuleSpaceAvatar.h"
#include "game/visuals/DirectorView.h"
#include "game/visuals/SceneryAvatars.h"

#include <algorithm>
#include <cmath>

template<>
qcCapsuleSpace* qcSingleton<qcCapsuleSpace>::m_p_instance = nullptr;

KM_DEFINE_CLASS(qcCapsuleSpace, KcObject);
KM_DEFINE_CLASS(qcCapsuleSpaceSystem, qcSolarSystem);

namespace
{
using tVector = KiSim::tVector;
using tPosition = KiSim::tPosition;

// The states of a jump.
enum eState : unsigned
{
    // The player's ship goes through 0, 1, 4, 5, 6, 7. Another sim takes 0, 4, 5, 6, 7 when both
    // ends lie in the player's world, 0 then 2 when it only leaves it, and 0 then 3 when it only
    // arrives there. With neither end there it stays at 0 and is looked at again on the next call.
    S_MakeEffect = 0,
    S_PlayerWaits = 1,
    S_Leaving = 2,
    S_Entering = 3,
    S_FullEffect = 4,
    S_Tunnel = 5,
    S_Arrived = 6,
    S_Settling = 7
};

// How long the player's jump waits before the full effect starts.
constexpr float player_delay = 2.0f;
constexpr float max_full_effect_delay = 5.0f;
constexpr float min_ride = 8.0f;
constexpr float max_ride = 12.0f;

bool IsPlayerOrDescendant(const KiSim* sim)
{
    const qcShip* player = qiPlayerSeat::FlownShip();
    for (; player && sim; sim = sim->Parent()) {
        if (sim == player) {
            return true;
        }
    }
    return false;
}

qiSim* FindSim(unsigned id)
{
    // Jumps keep ids, not pointers, because a sim may die between two ticks; null means it is gone
    // or is no qiSim.
    return dynamic_cast<qiSim*>(KcRegistry::Instance().FindInstance(id));
}

tVector Forward(const KiSim& sim)
{
    const KiSim::tMatrix& m = sim.OrientationMatrix();
    return tVector(m.m20, m.m21, m.m22);
}

tPosition Widened(const tVector& v)
{
    return tPosition(v.x, v.y, v.z);
}

KiSim::tQuaternion Unturned()
{
    KiSim::tQuaternion identity;
    identity.Identity();
    return identity;
}

void Cue(unsigned event, const qiSim& sim)
{
    qcWorldCues::DirectorCue(event, &sim, nullptr);
}

void Log(qsLogEvent::eEvent event, const qiSim& sim)
{
    qcWorldCues::Log(event, sim, 0);
}

void SetHUDCapsuleJump(bool jumping)
{
    qcWorldCues::HUDMenuLocked(jumping);
}

void EndDrift(KiSim& sim)
{
    if (auto* ship = dynamic_cast<qcShip*>(&sim)) {
        ship->EnableDrift(false);
    }
}

// A ship drifts through a jump and does not turn.
void Drift(KiSim& sim)
{
    if (auto* ship = dynamic_cast<qcShip*>(&sim)) {
        ship->EnableDrift(true);
        ship->SetAngularVelocity(tVector(0, 0, 0));
    }
}

void SpeedUp(qcShip& ship)
{
    const float speed = ship.Velocity().Length();
    if (speed >= qcCapsuleSpace::min_entry_speed) {
        return;
    }
    // A velocity this small gives no dependable direction to scale, and zero would divide by zero,
    // so the ship's nose decides. A faster ship keeps its heading: at half the minimum its
    // velocity is doubled.
    if (speed <= 1.0f) {
        ship.SetVelocity(Forward(ship) * qcCapsuleSpace::min_entry_speed);
    } else {
        ship.SetVelocity(ship.Velocity() * (qcCapsuleSpace::min_entry_speed / speed));
    }
}

// The sim leaves its world with its children before it joins the other, so
// that the world it leaves has none of them left to clear away.
void MoveToWorld(KiSim& sim, KcWorld& world)
{
    if (sim.World() == &world) {
        return;
    }
    // A sim that is in no world yet has nothing to leave and is simply added.
    if (KcWorld* from = sim.World()) {
        from->RemoveSim(&sim);
    }
    world.AddSim(&sim);
}

void SetCapsuleJumping(KiSim& sim, bool jumping)
{
    if (auto* game_sim = dynamic_cast<qiSim*>(&sim)) {
        game_sim->SetCapsuleJumping(jumping);
    }
    // Only direct children are marked, the same level that the effect wraps and unwraps.
    for (KiSim* child : sim.Children()) {
        if (auto* game_child = dynamic_cast<qiSim*>(child)) {
            game_child->SetCapsuleJumping(jumping);
        }
    }
}

// The avatars of the sim's children and subsims follow the clip plane of
// the sim's own wrapper.
template<class tOwner>
void WrapAvatar(const KiSim& sim, tOwner& owner, const KcSubsim* subsim)
{
    if (KiSceneNode* wrapper = qcCapsuleEffectNode::AttachToSubsim(sim, owner.Avatar(), subsim)) {
        owner.AttachAvatar(wrapper);
    }
}

void AttachEffect(qiSim& sim)
{
    SetCapsuleJumping(sim, true);
    if (KiSceneNode* wrapper = qcCapsuleEffectNode::Attach(sim)) {
        sim.AttachAvatar(wrapper);
    }
    // The sim's own wrapper has to be in place first, because those of the children and subsims
    // follow its clip plane.
    for (KiSim* child : sim.Children()) {
        WrapAvatar(sim, *child, nullptr);
    }
    for (KiSim::tSubsimIterator it = sim.Subsims(); !it.IsDone(); it.Next()) {
        WrapAvatar(sim, *it.Current(), it.Current());
    }
    // This hides whether the sim collided before, so the jump must have noted that earlier for
    // DetachEffect to restore.
    sim.SetSimFlag(KiSim::sim_no_collision);
}

void DetachEffect(qiSim& sim, bool collides)
{
    // A sim that had collisions off before its jump keeps them off.
    if (collides) {
        sim.ClearSimFlag(KiSim::sim_no_collision);
    }
    SetCapsuleJumping(sim, false);
    qcCapsuleEffectNode::Detach(sim);
    for (KiSim* child : sim.Children()) {
        qcCapsuleEffectNode::UnwrapAvatar(*child);
    }
    for (KiSim::tSubsimIterator it = sim.Subsims(); !it.IsDone(); it.Next()) {
        qcCapsuleEffectNode::UnwrapAvatar(*it.Current());
    }
}

void SetEntryBlankState(const qiSim& sim, unsigned state)
{
    qcCapsuleEffectNode::SetEntryBlankState(sim.Avatar(), state);
}

// Still, unturned and straight down the tunnel; its children ride along.
void SendShipDownTunnel(KiSim& ship)
{
    ship.SetVelocity(tVector(0, 0, qcCapsuleSpace::tunnel_speed));
    ship.SetAngularVelocity(tVector(0, 0, 0));
    ship.SetOrientation(Unturned());
    for (KiSim* child : ship.Children()) {
        child->SetVelocity(tVector(0, 0, 0));
        child->SetAngularVelocity(tVector(0, 0, 0));
        child->SetOrientation(Unturned());
    }
}

// Out of the destination's front at the jump's offset and speed, set back
// by the sim's radius.
void DoCapsuleJump(qiSim& sim, const qiSim& destination, const qcCapsuleSpace::sJump& jump)
{
    sim.SetSimFlag(KiSim::sim_keep_position);
    if (KcWorld* world = destination.World()) {
        MoveToWorld(sim, *world);
    }
    Drift(sim);
    sim.SetOrientation(destination.Orientation());
    // An exit speed of 0 asks for one by size: a radius of 100 gives 400 before the limits are
    // applied.
    const float speed = jump.m_exit_speed != 0 ? jump.m_exit_speed
                                               : std::clamp(4 * sim.Radius(), qcCapsuleSpace::min_exit_speed,
                                                            qcCapsuleSpace::max_exit_speed);
    const tVector forward = Forward(destination);
    sim.SetVelocity(forward * speed);
    // For an unturned destination at the origin, an offset of (30, 0, 0) and a radius of 50 put
    // the sim at (30, 0, -50), so that its sphere just touches the destination's plane from
    // behind.
    sim.SetPosition(destination.Position() + Widened(destination.ToWorldFrame(jump.m_lateral_offset)) -
                    Widened(forward * sim.Radius()));
    Cue(qsDirectorCue::C_CapsuleArrival, sim);
}
}  // namespace

void qcCapsuleSpace::RegisterJump(qiSim& sim, const qiSim& destination)
{
    RegisterJump(sim, destination, false, 0);
}

// The random pair is scaled to a unit direction, for example (0.3, 0.4) to (0.6, 0.8), and the
// overload below multiplies it by a random distance up to max_offset. The small push on x keeps
// the length from being zero. Without a random offset the pair stays (0, 0) and the sim comes out
// on the destination's axis.
void qcCapsuleSpace::RegisterJump(qiSim& sim, const qiSim& destination, bool random_offset, float exit_speed)
{
    float x = 0;
    float y = 0;
    if (random_offset) {
        x = KRandomRange(0, 1) - 0.5f;
        if (std::fabs(x) < 1e-6f) {
            x += 0.0001f;
        }
        y = KRandomRange(0, 1) - 0.5f;
        const float length = std::sqrt(x * x + y * y);
        if (length >= 1e-6f) {
            x /= length;
            y /= length;
        }
    }
    RegisterJump(sim, destination, x, y, exit_speed, false);
}

void qcCapsuleSpace::RegisterJump(qiSim& sim, const qiSim& destination, float x, float y, float exit_speed,
                                  bool no_tunnel)
{
    // A sim has at most one jump. Registering it again only changes where it is going; its state,
    // timer, offset and exit speed stay, and the new arguments for them are ignored.
    for (sJump& jump : m_jumps) {
        if (jump.m_sim == sim.ID()) {
            jump.m_destination = destination.ID();
            return;
        }
    }
    sJump jump;
    jump.m_sim = sim.ID();
    jump.m_destination = destination.ID();
    const float r = KRandomRange(0, max_offset);
    jump.m_lateral_offset = KcGenericVector<float>(r * x, r * y, 0);
    jump.m_exit_speed = exit_speed;
    jump.m_no_tunnel = no_tunnel;
    if (auto* ship = dynamic_cast<qcShip*>(&sim)) {
        Drift(*ship);
        SpeedUp(*ship);
    }
    TrackJump(sim, destination);
    // Read before any effect is attached, since AttachEffect turns collisions off and the old
    // setting would be lost.
    jump.m_collides = !sim.IsSimFlagSet(KiSim::sim_no_collision);
    m_jumps.Add(jump);
}

// The player's hyperspace tracker follows the target it has locked.
void qcCapsuleSpace::TrackJump(qiSim& sim, const qiSim& destination) const
{
    const qcShip* player = qiPlayerSeat::FlownShip();
    const qiPlayerContacts* contacts = qiPlayerSeat::Contacts();
    const qcContact* target = contacts ? contacts->Target() : nullptr;
    if (!player || !player->CPU() || !target || target->m_id != sim.ID() ||
        !player->CPU()->HasProgram(qcCPU::P_ContactList)) {
        return;
    }
    player->CPU()->TrackJump(sim.ID(), destination.ID());
    Log(qsLogEvent::E_HyperSpaceTracker, destination);
    sim.SetSimFlag(KiSim::sim_non_cullable);
}

bool qcCapsuleSpace::IsJumping(const qiSim* sim) const
{
    if (!sim) {
        return false;
    }
    for (const sJump& jump : m_jumps) {
        if (jump.m_sim == sim->ID()) {
            return true;
        }
    }
    return false;
}

void qcCapsuleSpace::PerformJumps()
{
    unsigned index = 0;
    // When Advance returns true the jump has been removed and another may have taken its index, so
    // the index stays. The count is read afresh each time, which also takes in jumps registered
    // during the loop.
    while (index < m_jumps.Count()) {
        if (!Advance(index)) {
            ++index;
        }
    }
    // Outside this loop no sim is current, so the effect callbacks do nothing and return false.
    m_p_current_sim = nullptr;
}

// The jump is worked on as a copy: a script run by a system the player's
// ship enters may register jumps and move the list.
bool qcCapsuleSpace::Advance(unsigned index)
{
    sJump jump = m_jumps[index];
    qiSim* sim = FindSim(jump.m_sim);
    const qiSim* destination = FindSim(jump.m_destination);
    if (!sim || !destination) {
        Remove(index);
        return true;
    }
    m_p_current_sim = sim;
    // The timer runs down in every state, but only the player's wait, the tunnel and the settling
    // act on it.
    jump.m_timer -= KnTimeWin32::GameDeltaTimeSeconds();
    bool done = false;
    switch (jump.m_state) {
    case S_MakeEffect: MakeEffect(jump, *sim, *destination); break;
    case S_PlayerWaits:
        if (jump.m_timer < 0) {
            FullEffect(jump, *sim);
        }
        break;
    case S_Leaving:
        // The sim stays in the player's world until the effect has played out, and only then moves
        // to its destination.
        if (!EffectRunning(*sim)) {
            DoCapsuleJump(*sim, *destination, jump);
            DetachEffect(*sim, jump.m_collides);
            done = true;
        }
        break;
    case S_Entering:
        if (!EffectRunning(*sim)) {
            DetachEffect(*sim, jump.m_collides);
            done = true;
        }
        break;
    case S_FullEffect:
        if (!EffectRunning(*sim)) {
            EnterTunnel(jump, *sim);
        }
        break;
    case S_Tunnel: RideTunnel(jump, *sim, *destination); break;
    case S_Arrived:
        if (!EffectRunning(*sim)) {
            DetachEffect(*sim, jump.m_collides);
            // Settling ends when the timer drops below zero, so a timer of 0 finishes the jump on
            // the next tick in which game time has moved, not on this one.
            jump.m_timer = 0;
            jump.m_state = S_Settling;
        }
        break;
    default:
        done = jump.m_timer < 0;
        if (done) {
            FinishJump(*sim);
        }
        break;
    }
    if (done) {
        Remove(index);
        return true;
    }
    // RegisterJump may have changed the destination in the list during this step, and writing the
    // copy back whole would undo that. The index must still mean the same jump, so nothing called
    // from a step may remove one.
    jump.m_destination = m_jumps[index].m_destination;
    m_jumps[index] = jump;
    return false;
}

void qcCapsuleSpace::Remove(unsigned index)
{
    if (qiSim* sim = FindSim(m_jumps[index].m_sim)) {
        EndDrift(*sim);
    }
    m_jumps.RemoveAt(index);
}

void qcCapsuleSpace::MakeEffect(sJump& jump, qiSim& sim, const qiSim& destination)
{
    qcShip* player = qiPlayerSeat::FlownShip();
    // Without a player's ship there is no world to judge the jump by, so it waits in its first
    // state.
    if (!player) {
        return;
    }
    if (&sim == player) {
        jump.m_state = S_PlayerWaits;
        jump.m_timer = player_delay;
        qiPlayerSeat::Current()->ClearControlInputs();
        SetHUDCapsuleJump(true);
        Cue(qsDirectorCue::C_CapsuleJumpBegins, sim);
        return;
    }
    jump.m_timer = 0;
    // The player's world decides how much of the jump is played: both ends there give the full
    // effect, one end gives only the departure or the arrival, and neither leaves the state as it
    // is.
    const KcWorld* here = player->World();
    const bool leaves_here = here && sim.World() == here;
    const bool ends_here = here && destination.World() == here;
    if (leaves_here && ends_here) {
        FullEffect(jump, sim);
        Log(qsLogEvent::E_VesselJumpedIn, sim);
    } else if (leaves_here) {
        AttachEffect(sim);
        jump.m_state = S_Leaving;
        Log(qsLogEvent::E_VesselJumpedOut, sim);
    } else if (ends_here) {
        AttachEffect(sim);
        // The disc is set to its exit state before the sim appears, because this sim plays only
        // the arrival half.
        SetEntryBlankState(sim, qcCapsuleEntryBlankAvatar::S_Exit);
        DoCapsuleJump(sim, destination, jump);
        jump.m_state = S_Entering;
        Log(qsLogEvent::E_VesselJumpedIn, sim);
    }
}

void qcCapsuleSpace::FullEffect(sJump& jump, qiSim& sim)
{
    AttachEffect(sim);
    jump.m_state = S_FullEffect;
    m_effect_state = ES_None;
    jump.m_timer = &sim == qiPlayerSeat::FlownShip() ? KRandomRange(0, max_full_effect_delay) : 0;
}

// The player's ship leaves its system for the tunnel; the sims it leaves
// behind stay where they are.
void qcCapsuleSpace::EnterTunnel(sJump& jump, qiSim& sim)
{
    jump.m_state = S_Tunnel;
    SetEntryBlankState(sim, qcCapsuleEntryBlankAvatar::S_Transit);
    const bool player = &sim == qiPlayerSeat::FlownShip();
    const qcCluster* cluster = qcCluster::Instance();
    qcCapsuleSpaceSystem* tunnel = cluster ? cluster->CapsuleSpaceSystem() : nullptr;
    // Only the player's ship changes world here; another sim stays where it is until RideTunnel
    // places it. The tunnel must know the world being left before the ship joins, as it sends sims
    // that are not the player's there.
    if (player && sim.World() && tunnel) {
        tunnel->SetNonPlayerWorld(sim.World());
        MoveToWorld(sim, *tunnel);
        SendShipDownTunnel(sim);
    }
    // The player rides for 8 to 12 seconds. Zero, for other sims and for jumps without a tunnel,
    // lets RideTunnel end the ride on the next tick.
    jump.m_timer = player && !jump.m_no_tunnel ? KRandomRange(min_ride, max_ride) : 0;
}

void qcCapsuleSpace::RideTunnel(sJump& jump, qiSim& sim, const qiSim& destination)
{
    Cue(qsDirectorCue::C_CapsuleTunnel, sim);
    if (&sim == qiPlayerSeat::FlownShip()) {
        if (jump.m_timer > 0) {
            return;
        }
        // DoCapsuleJump then finds the ship already in the destination's world and only has to
        // place it.
        if (KcWorld* world = destination.World()) {
            MoveToWorld(sim, *world);
        }
    }
    DoCapsuleJump(sim, destination, jump);
    // For a sim other than the player's ship this call changes nothing.
    OnEffectExit();
    SetEntryBlankState(sim, qcCapsuleEntryBlankAvatar::S_Exit);
    jump.m_state = S_Arrived;
}

// More than a question: it updates the disc before asking, so that the answer belongs to this
// tick. Advance calls it at most once for a jump in each step.
bool qcCapsuleSpace::EffectRunning(qiSim& sim)
{
    if (qcCapsuleEntryBlankAvatar* disc = qcCapsuleEffectNode::EntryBlank(sim.Avatar())) {
        disc->Update();
    }
    return qcCapsuleEffectNode::IsRunning(sim.Avatar());
}

void qcCapsuleSpace::FinishJump(const qiSim& sim) const
{
    if (&sim == qiPlayerSeat::FlownShip())
        qcWorldCues::PlayerJumpFinished();
    SetHUDCapsuleJump(false);
}

bool qcCapsuleSpace::OnEffectEnter()
{
    // Works only while Advance is handling the player's ship; an effect on another sim must not
    // change the state or move the camera.
    if (!m_p_current_sim || m_p_current_sim != qiPlayerSeat::FlownShip()) {
        return false;
    }
    m_effect_state = ES_Entered;
    Cue(qsDirectorCue::C_CapsuleTunnel, *m_p_current_sim);
    return true;
}

bool qcCapsuleSpace::OnEffectExit()
{
    if (!m_p_current_sim || m_p_current_sim != qiPlayerSeat::FlownShip()) {
        return false;
    }
    Cue(qsDirectorCue::C_CapsuleArrival, *m_p_current_sim);
    m_effect_state = ES_Left;
    return true;
}

// Cuts the ride short by letting RideTunnel go on at the next step. Jumps in other states are not
// touched, so nothing is skipped before the tunnel is reached.
void qcCapsuleSpace::Skip()
{
    for (sJump& jump : m_jumps) {
        if (jump.m_state == S_Tunnel) {
            jump.m_timer = 0;
        }
    }
}

void qcCapsuleSpaceSystem::AddSim(KiSim* sim)
{
    if (!sim) {
        return;
    }
    // The test climbs the parent chain, so a child must have its parent set before it is added.
    // Other sims go to the world the ship left, and the comparison with this keeps the call from
    // recursing for ever; without such a world they are added nowhere.
    if (!IsPlayerOrDescendant(sim)) {
        if (m_p_non_player_world && m_p_non_player_world != this) {
            m_p_non_player_world->AddSim(sim);
        }
        return;
    }
    qcSolarSystem::AddSim(sim);
    sim->SetAngularVelocity(tVector(0, 0, 0));
    sim->SetOrientation(Unturned());
    if (auto* ship = dynamic_cast<qcShip*>(sim)) {
        ship->EnableDrift(true);
    }
    // Only the top sim gets the tunnel speed; a child with a velocity of its own would drift away
    // from its parent.
    sim->SetVelocity(sim->Parent() ? tVector(0, 0, 0) : tVector(0, 0, qcCapsuleSpace::tunnel_speed));
}

void qcCapsuleSpaceSystem::RemoveSim(KiSim* sim)
{
    // A sim that is not in this system is left alone, so its drift is not ended by mistake.
    if (!sim || !ContainsSim(sim)) {
        return;
    }
    qcSolarSystem::RemoveSim(sim);
    if (IsPlayerOrDescendant(sim)) {
        EndDrift(*sim);
    }
}

qcCapsuleSpaceSystem::qcCapsuleSpaceSystem()
{
    // A server session makes no tunnel avatar, which is why Render tests for one.
    if (!KiSimNetwork::Instance().IsServerSession()) {
        m_p_tunnel = new qcCapsuleSpaceAvatar();
    }
}

qcCapsuleSpaceSystem::~qcCapsuleSpaceSystem()
{
    delete m_p_tunnel;
}

// The tunnel is near and goes with the camera; the player's ship and what it
// carries are all there is to draw, unless the camera sits inside the ship.
void qcCapsuleSpaceSystem::Render(KiSim* /*viewpoint*/)
{
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetClipPlanes(near_plane, far_plane);
    KcSceneGraph& graph = SceneGraph();
    graph.Begin();
    bool tunnel_only = false;
    if (m_p_tunnel) {
        // Placed at the camera's eye in every frame, so the viewer never gets nearer to its end.
        m_p_tunnel->SetTransform(engine.Camera().m_eye, KiSceneNode::tMatrix(KIdentity), KiSceneNode::tVector(1, 1, 1));
        graph.Add(m_p_tunnel);
        qsDirectorView view;
        const qiPlayerSeat* seat = qiPlayerSeat::Current();
        // Being inside the ship is not enough: while the player pilots remotely, the ship is drawn
        // even from an internal camera.
        tunnel_only = qcDirectorView::Current(view) &&
                      (view.m_camera_flags & qcCockpitAvatar::internal_camera_flag) != 0 &&
                      !(seat && seat->IsRemotePiloting());
    }
    graph.Add(qcCockpitAvatar::Instance());
    qcShip* player = qiPlayerSeat::FlownShip();
    if (player && !tunnel_only) {
        KcWorld::Render(player);
    } else {
        graph.Render();
    }
    graph.End();
}
