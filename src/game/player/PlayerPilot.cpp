/*
 * Turns the player's input into the yoke that flies a ship and runs the aids around it, among them
 * the autopilot, zoom, aim assist and missile warnings. OnMessage queues input messages, and Think
 * has them read once a tick by OnButton and OnAxis. Those write m_yoke and flags such as
 * m_fire_held and m_lds_requested; afterwards an engaged autopilot or a running LDS drive may
 * change the yoke. The order inside Think matters: the block counters are brought up to date
 * before the messages they filter, and the zoom's right to stay is checked before it is ramped.
 */
#include "game/player/PlayerPilot.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/world/SimNetwork.h"
#include "engine/world/World.h"
#include "game/ai/AIPilot.h"
#include "game/core/Missile.h"
#include "game/core/Ship.h"
#include "game/hud/HUD.h"
#include "game/player/Comms.h"
#include "game/player/PlayerContactList.h"
#include "game/systems/CPU.h"
#include "game/systems/LDSDrive.h"
#include "game/systems/ShipSystem.h"
#include "game/universe/LagrangePoint.h"

// An explicit specialisation has to be declared before anything in this unit uses the member, so
// it stands ahead of the class's code.
template<>
qcPlayerPilot* qcSingleton<qcPlayerPilot>::m_p_instance = nullptr;

bool qcPlayerPilot::m_toggle_roll_yaw = false;
float qcPlayerPilot::m_max_zoom_factor = 10.0f;
float qcPlayerPilot::m_zoom_time = 0.5f;
float qcPlayerPilot::m_sniper_zoom_delay = 0.5f;

KM_DEFINE_CLASS(qcPlayerPilot, qiPilot);
// The first four properties write class statics, so one value serves the whole class; the last
// belongs to the object.
KM_BEGIN_PROPERTIES(qcPlayerPilot)
KM_STATIC_PROPERTY(qcPlayerPilot::m_toggle_roll_yaw, "toggle_roll_yaw", KtBool),
    KM_STATIC_PROPERTY(qcPlayerPilot::m_max_zoom_factor, "max_zoom_factor", KtFloat),
    KM_STATIC_PROPERTY(qcPlayerPilot::m_zoom_time, "zoom_time", KtFloat),
    KM_STATIC_PROPERTY(qcPlayerPilot::m_sniper_zoom_delay, "sniper_zoom_delay", KtFloat),
    KM_RW_PROPERTY(qcPlayerPilot, m_rem_distance_squared, "rem_distance_squared", KtFloat),
    KM_END_PROPERTIES(qcPlayerPilot, qiPilot);

namespace
{
constexpr unsigned pressed = KcInputMapper::event_pressed;
constexpr unsigned pressed_released = KcInputMapper::event_pressed | KcInputMapper::event_released;
constexpr unsigned repeating = KcInputMapper::event_pressed | KcInputMapper::event_repeat;
constexpr unsigned axis = KcInputMapper::event_axis;

// A block outlasts its cause by one tick: UpdateBlocks sets 2 while the cause lasts, the next tick
// counts down to 1 and still refuses fire, and the one after reaches 0.
constexpr unsigned block_ticks = 2;
constexpr float throttle_rate = 0.33333334f;
constexpr float hull_critical_share = 0.105f;
constexpr float brightness_critical = 0.8f;
constexpr float port_speed_margin = 1.5f;
constexpr float lds_throttle_offset = 1000.0f;
constexpr float zoom_epsilon = 1e-6f;
constexpr float self_damage_share = 0.5f;
constexpr float self_damage_least = 10.0f;
constexpr float face_epsilon = 1e-6f;

qcLog* EventLog()
{
    return qcLog::Instance();
}

bool InClientSession()
{
    return KiSimNetwork::Instance().IsClientSession();
}

KcObject* FindObject(unsigned id)
{
    // An id of 0 means no object and is answered without a search.
    return id ? KcRegistry::Instance().FindInstance(id) : nullptr;
}

// The turn taking (0, 0, 1) onto the unit direction.
KiSim::tQuaternion FacingRotation(const KcGenericVector<float>& d)
{
    const float cosine = d.z;
    // Close to either pole the cross product below shrinks to nothing and could not be scaled to
    // unit length. Both cases are therefore answered directly: no turn here, and a half turn about
    // y for the opposite direction.
    if (std::fabs(cosine - 1.0f) <= face_epsilon)
        return KiSim::tQuaternion(1, 0, 0, 0);
    if (std::fabs(cosine + 1.0f) <= face_epsilon)
        return KiSim::tQuaternion(0, 0, 1, 0);
    const float angle = std::acos(std::clamp(cosine, -1.0f, 1.0f));
    // (0, 0, 1) x d
    KcGenericVector<float> axis(-d.y, d.x, 0);
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y);
    axis = axis * (1.0f / length);
    // The quaternion is built from the half angle, scalar first. For d = (1, 0, 0) the cosine is
    // 0, the angle 90 degrees and the axis (0, 1, 0), which gives about (0.707, 0, 0.707, 0).
    const float s = std::sin(angle * 0.5f);
    return KiSim::tQuaternion(std::cos(angle * 0.5f), axis.x * s, axis.y * s, axis.z * s);
}
// The world below asks for the player's seat through the lookup, never by
// this class's name.
qiPlayerSeat* PlayerSeat()
{
    return qcPlayerPilot::Instance();
}

// The constant exists for its initialiser: the comma expression registers the lookup during static
// initialisation and then yields true.
const bool seat_lookup_set = (qiPlayerSeat::SetLookup(&PlayerSeat), true);
}  // namespace

// Each row ties an input name to the code that OnAxis or OnButton switches on and to the events it
// wants. Commands that act while held ask for the release as well, because OnButton needs it to
// clear their state. A new command needs a row here, an enum value and a case in a handler.
const qcPlayerPilot::sCommand qcPlayerPilot::m_commands[command_count] = {
    {"qcPlayerPilot.Yaw", AC_Yaw, axis},
    {"qcPlayerPilot.Pitch", AC_Pitch, axis},
    {"qcPlayerPilot.Roll", AC_Roll, axis},
    {"qcPlayerPilot.Throttle", AC_Throttle, axis},
    {"qcPlayerPilot.ThrottleDelta", AC_ThrottleDelta, axis},
    {"qcPlayerPilot.LateralX", AC_LateralX, axis},
    {"qcPlayerPilot.LateralY", AC_LateralY, axis},
    {"qcPlayerPilot.LateralZ", AC_LateralZ, axis},
    {"qcPlayerPilot.FreeHold", BC_FreeHold, pressed_released},
    {"qcPlayerPilot.FreeToggle", BC_FreeToggle, pressed},
    {"qcPlayerPilot.ToggleLDS", BC_ToggleLDS, pressed},
    {"qcPlayerPilot.Undock", BC_Undock, pressed_released},
    {"qcPlayerPilot.CurrentWeaponFire", BC_CurrentWeaponFire, pressed_released},
    {"qcPlayerPilot.ToggleAimAssist", BC_ToggleAimAssist, pressed},
    {"qcPlayerPilot.ToggleZoom", BC_ToggleZoom, pressed},
    {"qcPlayerPilot.ToggleWeaponLinkingMode", BC_ToggleWeaponLinkingMode, pressed},
    {"qcPlayerPilot.CycleContactDown", BC_CycleContactDown, repeating},
    {"qcPlayerPilot.CycleContactUp", BC_CycleContactUp, repeating},
    {"qcPlayerPilot.TargetNearestEnemy", BC_TargetNearestEnemy, pressed},
    {"qcPlayerPilot.TargetNearestShipToDirection", BC_TargetNearestShipToDirection, pressed},
    {"qcPlayerPilot.TargetLastAggressor", BC_TargetLastAggressor, pressed},
    {"qcPlayerPilot.CycleEnemy", BC_CycleEnemy, pressed},
    {"qcPlayerPilot.NextContactFilter", BC_NextContactFilter, pressed},
    {"qcPlayerPilot.PreviousContactFilter", BC_PreviousContactFilter, pressed},
    {"qcPlayerPilot.SubTarget", BC_SubTarget, pressed},
    {"qcPlayerPilot.RemotePilot", BC_RemotePilot, pressed},
    {"qcPlayerPilot.PowerToOffensive", BC_PowerToOffensive, pressed},
    {"qcPlayerPilot.PowerToDefensive", BC_PowerToDefensive, pressed},
    {"qcPlayerPilot.PowerToDrive", BC_PowerToDrive, pressed},
    {"qcPlayerPilot.BalancePower", BC_BalancePower, pressed},
    {"qcPlayerPilot.Skip", BC_Skip, pressed},
    {"qcPlayerPilot.NextWeapon", BC_NextWeapon, pressed},
    {"qcPlayerPilot.NextPrimaryWeapon", BC_NextPrimaryWeapon, pressed},
    {"qcPlayerPilot.NextSecondaryWeapon", BC_NextSecondaryWeapon, pressed},
    {"qcPlayerPilot.AutopilotApproach", BC_AutopilotApproach, pressed},
    {"qcPlayerPilot.AutopilotFormate", BC_AutopilotFormate, pressed},
    {"qcPlayerPilot.AutopilotOff", BC_AutopilotOff, pressed},
    {"qcPlayerPilot.AutopilotDock", BC_AutopilotDock, pressed},
    {"qcPlayerPilot.AutopilotMatchVelocity", BC_AutopilotMatchVelocity, pressed},
    {"qcPlayerPilot.DevAutopilotOrbitingTest", BC_DevAutopilotOrbitingTest, pressed},
    {"qcPlayerPilot.DevShowAllContacts", BC_DevShowAllContacts, pressed},
    {"qcPlayerPilot.DevShowPlayerContact", BC_DevShowPlayerContact, pressed},
    {"qcPlayerPilot.DevIndestructable", BC_DevIndestructable, pressed},
    {"qcPlayerPilot.DevKillCurrentTarget", BC_DevKillCurrentTarget, pressed},
    {"qcPlayerPilot.DevJumpToCurrentTarget", BC_DevJumpToCurrentTarget, pressed},
    {"qcPlayerPilot.DevDamageSelf", BC_DevDamageSelf, pressed},
    {"qcPlayerPilot.DevStopGameClock", BC_DevStopGameClock, pressed},
    {"qcPlayerPilot.DevFreezeAI", BC_DevFreezeAI, pressed},
};

qcPlayerPilot::qcPlayerPilot() : m_queue(0), m_p_autopilot_ai(new qcAIPilot())
{
    m_p_autopilot_ai->SetSkillLevel(1.0f);
    RegisterCommands();
    Reset();
}

// Ties are cut before the object goes: the ship lets go of the pilot if it still names this one,
// the owned autopilot drops its ship before it is deleted, and the input mapper forgets this ID.
qcPlayerPilot::~qcPlayerPilot()
{
    if (qcShip* ship = Ship()) {
        if (ship->Pilot() == this)
            ship->DetachPilot();
    }
    m_p_autopilot_ai->SetShip(nullptr);
    delete m_p_autopilot_ai;
    KcInputMapper::Instance().UnregisterRecipient(ID());
    PurgeMessageQueue();
}

void qcPlayerPilot::RegisterCommands()
{
    KcInputMapper::Instance().Register(ID(), m_commands);
}

void qcPlayerPilot::Log(qcLog::eEvent event)
{
    if (qcLog* log = EventLog())
        log->LogEvent(event);
}

// ---- The pilot ----

// A ship the pilot leaves lets it go, so that no ship keeps a pilot that
// flies another.
void qcPlayerPilot::SetShip(qcShip* ship)
{
    // Has to be read before the base class replaces it.
    qcShip* previous = Ship();
    if (previous && previous != ship && previous->Pilot() == this)
        previous->DetachPilot();
    qiPilot::SetShip(ship);
    m_p_autopilot_ai->SetShip(ship);
    if (!ship)
        return;
    RecacheWeapons();
    // Asked just when the ship does not name this pilot yet, so an attach that calls back into
    // SetShip need not go round again.
    if (ship->Pilot() != this)
        ship->AttachPilot(this);
}

qiPilot* qcPlayerPilot::EngagedAutopilot()
{
    return AutopilotEngaged() ? m_p_autopilot_ai : nullptr;
}

// While a remote link is up, Ship() is the vessel being steered, so the player's own ship is
// looked up by the id in m_own_ship. The result is null if that object is gone or is no qcShip,
// and callers must allow for it.
qcShip* qcPlayerPilot::TrueShip() const
{
    if (!m_remote_link)
        return Ship();
    return dynamic_cast<qcShip*>(FindObject(m_own_ship));
}

bool qcPlayerPilot::LDSEngaged() const
{
    // An engaged autopilot has the say over the LDS drive; the player's own request counts once it
    // is off.
    return AutopilotEngaged() ? m_p_autopilot_ai->LDSEngaged() : m_lds_requested;
}

void qcPlayerPilot::OnLDSDriveInhibition()
{
    // Both sources that LDSEngaged can answer from are told, whichever has the ship at the moment.
    m_lds_requested = false;
    m_p_autopilot_ai->OnLDSDriveInhibition();
}

void qcPlayerPilot::OnLDSDriveScrambled()
{
    DisengageAutopilot(AP_Off, nullptr);
}

void qcPlayerPilot::ResetYoke()
{
    m_yoke.Clear();
    m_player_lateral = KcGenericVector<float>(0, 0, 0);
}

void qcPlayerPilot::Reset()
{
    ResetYoke();
    m_throttle = 0;
    // The next throttle reading becomes the new reference, so a lever left halfway does not push
    // the throttle up from the 0 set above.
    m_throttle_axis_unread = true;
    if (qcShip* ship = Ship()) {
        ship->SetVelocity(KiSim::tVector(0, 0, 0));
        ship->SetAngularVelocity(KiSim::tVector(0, 0, 0));
    }
    m_fire_held = false;
}

// A count rather than a flag, so nested callers each undo their own: after two disables the input
// comes back at the second enable. An enable too many is ignored and the count stays at 0.
void qcPlayerPilot::DisableInput(bool disable)
{
    if (disable)
        ++m_input_disabled;
    else if (m_input_disabled > 0)
        --m_input_disabled;
}

void qcPlayerPilot::PurgeMessageQueue()
{
    // Each slot is emptied first, so that no storage the container may keep still points at a
    // message.
    for (KcPtr<KmBase>& message : m_queue)
        message = nullptr;
    m_queue.Clear(false);
}

// ---- Input ----

void qcPlayerPilot::OnMessage(KcPtr<KmBase> message)
{
    if (!message)
        return;
    // With the input disabled, a message goes to the comms and is not queued. Messages queued
    // earlier wait, since Think does not read the queue until the input is back.
    if (IsInputDisabled()) {
        if (qcComms* comms = qcComms::Instance())
            comms->OnMessage(message);
        return;
    }
    // Input waits in the queue so that it takes effect at one point of the tick; other messages go
    // straight to the base class.
    if (KcMessageRegistry::Instance().IsDerivedFrom(message->ID(), KmInput::m_KmInput_id)) {
        m_queue.Add(message);
        return;
    }
    KcObject::OnMessage(message);
}

// Messages are handled in queue order, so a press and its release within one tick end as released.
// The handlers must not add to m_queue while it is walked here.
void qcPlayerPilot::HandleMessages()
{
    for (const KcPtr<KmBase>& message : m_queue) {
        const unsigned id = message->ID();
        if (id == KmInputButton::m_KmInputButton_id)
            OnButton(static_cast<const KmInputButton&>(*message));
        else if (id == KmInputAxis::m_KmInputAxis_id)
            OnAxis(static_cast<const KmInputAxis&>(*message));
    }
    PurgeMessageQueue();
}

void qcPlayerPilot::OnAxis(const KmInputAxis& message)
{
    const float v = message.m_value;
    // A value that is no number would reach the flight model as one.
    if (!std::isfinite(v))
        return;
    // A zoomed view turns more slowly: at a factor of 10 a full yaw of 1 becomes 0.1. A factor of
    // 0 or less falls back to a scale of 1, which avoids the division.
    const float s = m_zoom_factor > 0 ? 1.0f / m_zoom_factor : 1.0f;
    switch (message.m_command) {
    case AC_Roll:
        // With the switch set, the roll input drives m_turn[0] and takes the zoom scale, while yaw
        // drives m_turn[2] unscaled. The scale thus belongs to the channel and not to the command.
        if (m_toggle_roll_yaw)
            m_yoke.m_turn[0] = v * s;
        else
            m_yoke.m_turn[2] = v;
        break;
    case AC_Yaw:
        if (m_toggle_roll_yaw)
            m_yoke.m_turn[2] = v;
        else
            m_yoke.m_turn[0] = v * s;
        break;
    case AC_Pitch: m_yoke.m_turn[1] = v * s; break;
    case AC_Throttle:
        // The first reading just sets the reference. Because later ones are compared with it, a
        // lever at rest does not overwrite a throttle set through the delta axis when its value is
        // reported again.
        if (m_throttle_axis_unread) {
            m_last_throttle_axis = v;
            m_throttle_axis_unread = false;
        }
        if (v != m_last_throttle_axis) {
            m_last_throttle_axis = v;
            // Maps the axis from -1..1 to 0..1, so the middle position 0 gives 0.5. m_throttle
            // keeps the player's setting apart from the yoke's copy, which Think may reshape.
            m_throttle = m_yoke.m_throttle = (v + 1) * 0.5f;
        }
        break;
    case AC_ThrottleDelta:
        // Adds up over game time: at full deflection a tick of 0.03 s adds 0.01, so going from 0
        // to 1 takes three seconds. The clamp holds the sum within that range.
        m_throttle = std::clamp(m_throttle + v * KnTimeWin32::GameDeltaTimeSeconds() * throttle_rate, 0.0f, 1.0f);
        m_yoke.m_throttle = m_throttle;
        break;
    case AC_LateralX: m_yoke.m_lateral = m_player_lateral.x = v; break;
    case AC_LateralY: m_yoke.m_vertical = m_player_lateral.y = v; break;
    case AC_LateralZ: m_yoke.m_direct_thrust = m_player_lateral.z = v; break;
    default: break;
    }
}

void qcPlayerPilot::OnButton(const KmInputButton& message)
{
    const unsigned command = message.Command();
    const bool is_pressed = (message.Event() & KcInputMapper::event_pressed) != 0;
    const bool is_released = (message.Event() & KcInputMapper::event_released) != 0;
    switch (command) {
    case BC_FreeHold:
        // The hold and the toggle share m_direct_mode. The test of m_free_hold logs each change
        // once, and letting go sets the mode to 0 even if the toggle had switched it on before.
        if (is_released && m_free_hold) {
            m_free_hold = false;
            Log(qcLog::E_FlightAssistEngaged);
        } else if (is_pressed && !m_free_hold) {
            m_free_hold = true;
            Log(qcLog::E_FlightAssistDisengaged);
        }
        m_yoke.m_direct_mode = m_free_hold ? 1 : 0;
        return;
    case BC_FreeToggle:
        // A press of the toggle during a hold is ignored, so the hold decides until it is
        // released.
        if (!is_pressed || m_free_hold)
            return;
        if (m_yoke.m_direct_mode == 1) {
            m_yoke.m_direct_mode = 0;
            Log(qcLog::E_FlightAssistEngaged);
        } else {
            m_yoke.m_direct_mode = 1;
            Log(qcLog::E_FlightAssistDisengaged);
        }
        return;
    case BC_Undock:
        if (is_pressed)
            m_yoke.m_undock = true;
        else if (is_released)
            m_yoke.m_undock = false;
        return;
    case BC_CurrentWeaponFire:
        // A press is refused while either block counter runs. The release is honoured regardless,
        // so a block cannot leave the trigger held down.
        if (is_pressed && m_comms_block == 0 && m_menu_block == 0)
            m_fire_held = true;
        else if (is_released)
            m_fire_held = false;
        return;
    default: break;
    }
    // The commands above track their own releases; from here on a message without a press has
    // nothing to do.
    if (!is_pressed)
        return;
    switch (command) {
    case BC_ToggleLDS: ToggleLDS(); return;
    case BC_NextWeapon: CycleWeapon(); return;
    case BC_NextPrimaryWeapon: CyclePrimaryWeapon(); return;
    case BC_NextSecondaryWeapon: CycleSecondaryWeapon(); return;
    case BC_ToggleWeaponLinkingMode: ToggleWeaponLinking(); return;
    case BC_ToggleAimAssist: EnableAimAssist(!m_aim_assist); return;
    // The zoom counts as off at a factor of exactly 1.0, which is the value EnableZoom assigns
    // when it switches off.
    case BC_ToggleZoom: EnableZoom(m_zoom_factor == 1.0f); return;
    case BC_RemotePilot:
        if (m_remote_link)
            SeverRemoteLink();
        else
            RemoteLink(TargetShip());
        return;
    case BC_PowerToOffensive:
    case BC_PowerToDefensive:
    case BC_PowerToDrive:
    case BC_BalancePower: DistributePower(static_cast<eButtonCommand>(command)); return;
    // The flag lasts until ThinkAutopilot has run in the next tick, after which Think clears it.
    case BC_Skip: m_skipping = true; return;
    case BC_AutopilotFormate: SetAutopilot(AP_Formate); return;
    case BC_AutopilotApproach: SetAutopilot(AP_Approach); return;
    case BC_AutopilotOff:
        SetAutopilot(AP_Off);
        m_yoke.m_autopilot_cancelled = true;
        return;
    case BC_AutopilotDock: SetAutopilot(AP_Dock); return;
    case BC_AutopilotMatchVelocity: SetAutopilot(AP_MatchVelocity); return;
    case BC_DevAutopilotOrbitingTest: SetAutopilot(AP_OrbitingTest); return;
    default: break;
    }
    // What no case above took goes to both handlers, and each ignores the codes it does not know.
    OnTargetingButton(command);
    OnDeveloperButton(command);
}

void qcPlayerPilot::OnTargetingButton(unsigned command)
{
    qcPlayerContactList* contacts = qcPlayerContactList::Instance();
    if (!contacts)
        return;
    switch (command) {
    case BC_CycleContactDown: contacts->TargetNextContact(); break;
    case BC_CycleContactUp: contacts->TargetPreviousContact(); break;
    case BC_TargetNearestEnemy: contacts->TargetNearestHostile(); break;
    case BC_TargetNearestShipToDirection: contacts->TargetNearestCentre(false); break;
    case BC_TargetLastAggressor: contacts->TargetLastAggressor(); break;
    case BC_CycleEnemy: contacts->TargetNextHostile(); break;
    case BC_SubTarget: contacts->CycleSubTarget(); break;
    default: break;
    }
}

void qcPlayerPilot::OnDeveloperButton(unsigned command)
{
    qcShip* ship = Ship();
    switch (command) {
    case BC_DevShowAllContacts: m_show_all_contacts = !m_show_all_contacts; break;
    case BC_DevShowPlayerContact: m_show_player_contact = !m_show_player_contact; break;
    case BC_DevIndestructable:
        // A client in a network session may not change this; the same test guards the destroy and
        // jump commands.
        if (ship && !InClientSession())
            ship->SetIndestructible(!ship->IsIndestructible());
        break;
    case BC_DevKillCurrentTarget: DestroyCurrentTarget(); break;
    case BC_DevJumpToCurrentTarget: JumpToCurrentTarget(); break;
    case BC_DevDamageSelf:
        // Takes half of the present hit points but at least 10, so repeated presses do not just
        // halve them for ever: at 100 it takes 50, at 15 it takes 10 instead of 7.5.
        if (ship)
            ship->ApplyDamage(std::max(self_damage_share * ship->HitPoints(), self_damage_least),
                              qiSim::DS_Catastrophic);
        break;
    case BC_DevStopGameClock:
        if (KnTimeWin32::IsGameTimerRunning())
            KnTimeWin32::GameTimerStop();
        else
            KnTimeWin32::GameTimerStart();
        break;
    case BC_DevFreezeAI: m_ai_frozen = !m_ai_frozen; break;
    default: break;
    }
}

void qcPlayerPilot::ToggleLDS()
{
    // The request is flipped first and withdrawn below if the ship cannot follow it. When
    // switching off, or without a ship, the flip stands.
    m_lds_requested = !m_lds_requested;
    qcShip* ship = Ship();
    if (!m_lds_requested || !ship)
        return;
    const bool inhibited = ship->IsLDSInhibited();
    if (!inhibited && !ship->Parent())
        return;
    m_lds_requested = false;
    // Inhibition goes first: a ship that is both inhibited and attached to a parent logs
    // E_LDSInhibited.
    Log(inhibited ? qcLog::E_LDSInhibited : qcLog::E_ControlOverrideDocked);
}

// ---- Actions ----

void qcPlayerPilot::DistributePower(eButtonCommand command)
{
    // SetTRIPosition takes the shares of drive, offence and defence in that order, and in each
    // case here they add up to 1.
    constexpr float third = 1.0f / 3.0f;
    switch (command) {
    case BC_PowerToOffensive:
        qiShipSystem::SetTRIPosition(0, 1, 0);
        Log(qcLog::E_TRIOffensive);
        break;
    case BC_PowerToDefensive:
        qiShipSystem::SetTRIPosition(0, 0, 1);
        Log(qcLog::E_TRIDefensive);
        break;
    case BC_PowerToDrive:
        qiShipSystem::SetTRIPosition(1, 0, 0);
        Log(qcLog::E_TRIPropulsion);
        break;
    case BC_BalancePower:
        qiShipSystem::SetTRIPosition(third, third, third);
        Log(qcLog::E_TRICentre);
        break;
    default: break;
    }
}

void qcPlayerPilot::EnableAimAssist(bool on)
{
    qcShip* ship = Ship();
    if (on == m_aim_assist || !ship)
        return;
    if (!on) {
        m_aim_assist = false;
        Log(qcLog::E_AimAssistDisabled);
    } else {
        const qcCPU* cpu = ship->CPU();
        // Under a remote link no computer is asked for; otherwise the ship's own has to be present
        // and working.
        if (m_remote_link || (cpu && cpu->IsWorking())) {
            m_aim_assist = true;
            Log(qcLog::E_AimAssistEnabled);
        } else {
            Log(cpu ? qcLog::E_CPUOffline : qcLog::E_NoCPU);
        }
    }
    // The wish follows the outcome, so a refused request is forgotten too: if an outage has
    // switched the assist off, a press before the computer recovers clears the wish that FollowCPU
    // had kept.
    m_aim_assist_wanted = m_aim_assist;
}

void qcPlayerPilot::EnableZoom(bool on)
{
    qcShip* ship = Ship();
    if (on == (m_zoom_factor > 1.0f) || !ship)
        return;
    if (!on) {
        // Switching off sets both values, so the view snaps back and RampZoom finds no gap to
        // close. Switching on moves just the target, and the ramp follows it.
        m_target_zoom_factor = m_zoom_factor = 1.0f;
        Log(qcLog::E_ZoomDisabled);
        return;
    }
    const qcCPU* cpu = ship->CPU();
    // The checks run from a missing computer to a missing program to a computer that is not
    // working, and the first that fails names the reason. The value event_count stands for no
    // refusal.
    qcLog::eEvent refusal = qcLog::E_NoCPU;
    if (cpu) {
        if (!cpu->IsInstalled(qcCPU::P_Zoom))
            refusal = qcLog::E_NoZoomProgram;
        else if (!cpu->IsWorking())
            refusal = qcLog::E_CPUOffline;
        else
            refusal = qcLog::event_count;
    }
    // A sniper weapon grants the zoom when the computer cannot. It is not asked about if the
    // computer already allows the zoom, as the first test cuts the call short.
    if (refusal == qcLog::event_count || m_weapon_selection.GotSniperWeapon(refusal)) {
        m_target_zoom_factor = m_max_zoom_factor;
        Log(qcLog::E_ZoomEnabled);
        return;
    }
    Log(refusal);
}

// The five methods of this group each end with TakeSelection, so that the pilot picks up what the
// selection now holds; a new way of cycling needs the same pair of calls.
void qcPlayerPilot::RecacheWeapons()
{
    m_weapon_selection.RecacheWeapons(Ship());
    TakeSelection();
}

void qcPlayerPilot::CycleWeapon()
{
    m_weapon_selection.CycleWeapon();
    TakeSelection();
}

void qcPlayerPilot::CyclePrimaryWeapon()
{
    m_weapon_selection.CyclePrimaryWeapon();
    TakeSelection();
}

void qcPlayerPilot::CycleSecondaryWeapon()
{
    m_weapon_selection.CycleSecondaryWeapon();
    TakeSelection();
}

void qcPlayerPilot::CycleToBestWeapon()
{
    m_weapon_selection.CycleToBestWeapon();
    TakeSelection();
}

// A missile is listed once by its id, however often it is announced, but the warning is logged
// each time. The nearest range can just shrink here; UpdateMissiles works it out afresh in the
// tick.
void qcPlayerPilot::OnIncomingMissile(const qcMissile& missile)
{
    bool listed = false;
    for (unsigned id : m_incoming_missiles)
        listed = listed || id == missile.ID();
    if (!listed)
        m_incoming_missiles.Add(missile.ID());
    if (const qcShip* ship = Ship()) {
        const float range = ApproximateDistance(KNarrowed(missile.Position() - ship->Position()));
        m_nearest_missile_range = std::min(m_nearest_missile_range, range);
    }
    Log(qcLog::E_WarningIncomingMissile);
}

float qcPlayerPilot::ApproximateDistance(const KcGenericVector<float>& v)
{
    return QApproximateDistance(v);
}

void qcPlayerPilot::DestroyCurrentTarget() const
{
    const qcPlayerContactList* contacts = qcPlayerContactList::Instance();
    if (InClientSession() || !contacts)
        return;
    const qcContact* target = contacts->Target();
    // A chosen subtarget goes before the target itself. With neither, the id is 0 and FindObject
    // answers null, so both casts below fail and nothing happens.
    const unsigned id = contacts->SubTarget() ? contacts->SubTarget() : (target ? target->m_id : 0);
    KcObject* victim = FindObject(id);
    if (qiSim* sim = dynamic_cast<qiSim*>(victim)) {
        if (const qcShip* ship = Ship())
            sim->SetLastAggressor(ship->ID());
        // Lifted before the damage is dealt, so that the flag cannot stand in its way; twice the
        // maximum hit points is more than a full hull holds.
        sim->SetIndestructible(false);
        sim->ApplyDamage(2 * sim->MaxHitPoints(), qiSim::DS_Catastrophic);
    } else if (qiShipSystem* system = dynamic_cast<qiShipSystem*>(victim)) {
        if (id == contacts->SubTarget())
            system->InflictDamage(2 * system->MaxHitPoints(), false);
    }
}

void qcPlayerPilot::JumpToCurrentTarget() const
{
    qcShip* ship = Ship();
    const qcPlayerContactList* contacts = qcPlayerContactList::Instance();
    KcWorld* world = KcWorld::ActiveWorld();
    if (InClientSession() || !ship || !contacts || !world || !contacts->Target())
        return;
    const KiSim* target = dynamic_cast<const KiSim*>(FindObject(contacts->Target()->m_id));
    if (!target)
        return;
    // A ship that is still in another world is taken out of it first, so that two worlds do not
    // hold it.
    if (ship->World() && ship->World() != world)
        ship->World()->RemoveSim(ship);
    // The ship first lands on the target's own position and the world then adjusts it. The facing
    // has to be worked out afterwards, from where the ship has ended up.
    world->PlaceSim(ship, target->Position());
    world->MakeSimPositionSafe(*ship);
    ship->SetVelocity(KiSim::tVector(0, 0, 0));
    ship->SetAngularVelocity(KiSim::tVector(0, 0, 0));
    KcGenericVector<float> d = KNarrowed(target->Position() - ship->Position());
    // The nudge gives a direction even where both positions coincide: an offset of (0, 0, 0)
    // becomes (0, 0, 0.01), scales to (0, 0, 1) and yields no turn.
    d.z += 0.01f;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length >= face_epsilon)
        d = d * (1.0f / length);
    ship->SetOrientation(FacingRotation(d));
}

// ---- The tick ----

void qcPlayerPilot::Think(float seconds)
{
    // These three steps run even without a ship and ahead of the new input, so an autopilot
    // command read in this tick reaches ThinkAutopilot in the next.
    ReportAutopilot(seconds);
    CheckRemoteRange();
    ThinkAutopilot(seconds);
    m_skipping = false;
    UpdateBlocks();
    if (!IsInputDisabled())
        HandleMessages();
    qcShip* ship = Ship();
    if (!ship)
        return;
    const qcPlayerContactList* contacts = qcPlayerContactList::Instance();
    const qcContact* lagrange = contacts ? contacts->NearestLagrangePoint() : nullptr;
    // The nearest Lagrange point is offered the ship on each tick. The cast also covers a contact
    // whose object has gone, which is passed over.
    if (auto* point = lagrange ? dynamic_cast<qcLagrangePointWaypoint*>(FindObject(lagrange->m_id)) : nullptr)
        point->TryToJump(*ship, false, nullptr);
    UpdateMissiles(*ship);
    LogCaution(*ship);
    if (AutopilotEngaged())
        TakeAutopilotYoke();
    const qcLDSDrive* drive = ship->LDSDrive();
    if (drive && drive->State() == qcLDSDrive::S_Running && !AutopilotEngaged()) {
        // A drive no faster than the offset has no curve; its throttle stays.
        const float t = drive->MaximumSpeed() - lds_throttle_offset;
        // Makes the throttle exponential, which leaves fine control at the low end: with t = 10000
        // a setting of 0.5 gives 100 / 10000 = 0.01, and 1 gives 1. The curve starts from
        // m_throttle and not from the yoke's value, or it would be applied again on each tick.
        if (t > 0)
            m_yoke.m_throttle = std::pow(t, m_throttle) / t;
    }
    FollowCPU(*ship);
    RampZoom();
}

void qcPlayerPilot::UpdateBlocks()
{
    const qcComms* comms = qcComms::Instance();
    if (comms && comms->IsResponding())
        m_comms_block = block_ticks;
    else if (m_comms_block > 0)
        --m_comms_block;
    const qcHUD* hud = qcHUD::Instance();
    if (hud && hud->IsMenuOpen())
        m_menu_block = block_ticks;
    else if (m_menu_block > 0)
        --m_menu_block;
}

void qcPlayerPilot::UpdateMissiles(qcShip& ship)
{
    // Starts from the largest float, so with no missile left the range reads as out of reach.
    m_nearest_missile_range = FLT_MAX;
    for (unsigned i = 0; i < m_incoming_missiles.Count();) {
        const qcMissile* missile = dynamic_cast<const qcMissile*>(FindObject(m_incoming_missiles[i]));
        // An entry goes when its missile no longer exists or has another target. The index stays
        // put after a removal, as the slot then holds an entry not yet looked at.
        if (missile && missile->Target() == ship.ID()) {
            const float range = ApproximateDistance(KNarrowed(missile->Position() - ship.Position()));
            m_nearest_missile_range = std::min(m_nearest_missile_range, range);
            ++i;
        } else {
            m_incoming_missiles.RemoveAt(i);
        }
    }
}

// Logs at most one caution a tick: the chain stops at the first condition that holds, so its order
// is the priority. A hull of 1000 points is critical below 105, and with a speed limit of 100 the
// port warning starts above 150.
void qcPlayerPilot::LogCaution(const qcShip& ship)
{
    qcLog* log = EventLog();
    if (!log)
        return;
    if (m_remote_link) {
        log->LogEvent(qcLog::E_REMLinkActive);
    } else if (hull_critical_share * ship.MaxHitPoints() > ship.HitPoints()) {
        log->LogEvent(qcLog::E_HullCritical);
    } else if (ship.InternalHeat() + ship.ExternalHeat() >= qcShip::HeatDamageThreshold()) {
        const qcLDSDrive* drive = ship.LDSDrive();
        // Overheating while the drive runs also withdraws the player's own LDS request.
        if (drive && drive->State() == qcLDSDrive::S_Running)
            m_lds_requested = false;
        log->LogEvent(qcLog::E_TemperatureCritical);
    } else if (ship.Brightness() > brightness_critical) {
        log->LogEvent(qcLog::E_BrightnessCritical);
    } else if (!ship.IgnoreSpeedLimit() && ship.IsSpeedLimited() &&
               ApproximateDistance(ship.Velocity()) > port_speed_margin * ship.SpeedLimit()) {
        log->LogEvent(qcLog::E_ExceedingPortSpeed);
    }
}

// Aim assist and the zoom last only while the computer that runs them does.
void qcPlayerPilot::FollowCPU(const qcShip& ship)
{
    const qcCPU* cpu = ship.CPU();
    const bool working = cpu && cpu->IsWorking();
    if (!m_remote_link) {
        if (!working) {
            if (m_aim_assist) {
                // EnableAimAssist clears the wish along with the assist, so the wish is set again
                // afterwards. That lets the branch below switch the assist back on once the
                // computer works.
                EnableAimAssist(false);
                m_aim_assist_wanted = true;
            }
        } else if (m_aim_assist_wanted && !m_aim_assist) {
            EnableAimAssist(true);
        }
    }
    // If working holds, cpu is not null, so the call after it needs no test of its own.
    if (m_zoom_factor == 1.0f || (working && cpu->IsInstalled(qcCPU::P_Zoom)))
        return;
    qcLog::eEvent event = qcLog::event_count;
    if (m_weapon_selection.GotSniperWeapon(event))
        return;
    EnableZoom(false);
    // If event still reads event_count there is no further reason to give, and the message that
    // the zoom is off stands alone.
    if (event != qcLog::event_count)
        Log(event);
}

void qcPlayerPilot::RampZoom()
{
    const float gap = m_target_zoom_factor - m_zoom_factor;
    if (std::fabs(gap) < zoom_epsilon)
        return;
    // The speed is the full factor over the zoom time: 10 / 0.5 is 20 a second, so going from 1 to
    // 10 takes 9 / 20 = 0.45 s. The last step lands exactly on the target instead of overshooting
    // and swinging back.
    const float step = m_max_zoom_factor / m_zoom_time * KnTimeWin32::GameDeltaTimeSeconds();
    if (std::fabs(gap) <= step)
        m_zoom_factor = m_target_zoom_factor;
    else
        m_zoom_factor += gap > 0 ? step : -step;
}
