#include "game/hud/Director.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>

#include "engine/app/ForceFeedback.h"
#include "engine/app/InputDevice.h"
#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/app/SoundDevice.h"
#include "engine/render/SceneNode.h"
#include "engine/resources/LocalisedText.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "engine/utils/Registry.h"
#include "engine/utils/Statistic.h"
#include "engine/world/World.h"
#include "game/core/Ship.h"
#include "game/frontend/SpaceFlightScreenOverlay.h"
#include "game/hud/Camera.h"
#include "game/hud/HUD.h"
#include "game/hud/HUDElement.h"
#include "game/hud/HUDInterface.h"
#include "game/player/Comms.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "game/universe/CapsuleSpace.h"

template<>
qcDirector* qcSingleton<qcDirector>::m_p_instance = nullptr;

float qcDirector::m_pan_per_mickey = 0.01f;
float qcDirector::m_tilt_per_mickey = 0.01f;
float qcDirector::m_roll_per_mickey = 0.01f;
float qcDirector::m_zoom_per_mickey = 0.025f;
float qcDirector::m_input_acceleration = 2.7f;
float qcDirector::m_letterbox_transition_time = 1.0f;
float qcDirector::m_min_cut_time = 1.0f;
float qcDirector::m_feedback_scale = 1.0f;
KcString qcDirector::m_feedback_url = "ini:/forcefeedback/shake";

KM_DEFINE_CLASS(qcDirector, KcObject);
KM_BEGIN_PROPERTIES(qcDirector)
KM_STATIC_PROPERTY(qcDirector::m_pan_per_mickey, "pan_per_mickey", KtFloat),
    KM_STATIC_PROPERTY(qcDirector::m_tilt_per_mickey, "tilt_per_mickey", KtFloat),
    KM_STATIC_PROPERTY(qcDirector::m_roll_per_mickey, "roll_per_mickey", KtFloat),
    KM_STATIC_PROPERTY(qcDirector::m_zoom_per_mickey, "zoom_per_mickey", KtFloat),
    KM_STATIC_PROPERTY(qcDirector::m_input_acceleration, "input_acceleration", KtFloat),
    KM_STATIC_PROPERTY(qcDirector::m_letterbox_transition_time, "letterbox_transition_time", KtFloat),
    KM_STATIC_PROPERTY(qcDirector::m_min_cut_time, "min_cut_time", KtFloat),
    KM_STATIC_PROPERTY(qcDirector::m_feedback_scale, "feedback_scale", KtFloat),
    KM_STATIC_PROPERTY(qcDirector::m_feedback_url, "feedback_url", KtString), KM_END_PROPERTIES(qcDirector, KcObject);

const qcDirector::sEventRow qcDirector::m_events[event_count] = {
    {{11, 11, 11}, 0, 0, false, false}, {{6, 4, 11}, 1, 5, false, false},     {{11, 11, 13}, 7, 7, true, false},
    {{13, 13, 11}, 7, 3, true, false},  {{20, 13, 11}, 3, 4, false, false},   {{20, 13, 14}, 5, 4, false, false},
    {{11, 13, 14}, 3, 4, false, false}, {{6, 14, 9}, 3, 2, false, false},     {{6, 14, 9}, 4, 2.5f, false, false},
    {{6, 14, 9}, 4, 2, false, false},   {{6, 13, 15}, 3, 3.5f, false, false}, {{6, 11, 4}, 6, 4, false, false},
    {{4, 11, 11}, 6, 4, false, false},  {{11, 11, 11}, 6, 4, false, false},   {{12, 12, 12}, 7, -2, true, true},
    {{21, 11, 3}, 8, -7, true, true},   {{11, 21, 11}, 9, 2, true, true},     {{6, 11, 6}, 10, -10000, true, false},
};

namespace
{
typedef KcGenericVector<float> tVector;

constexpr unsigned pressed = KcInputMapper::event_pressed;
constexpr unsigned released = KcInputMapper::event_released;
constexpr unsigned axis = KcInputMapper::event_axis;
constexpr unsigned pointer = KcInputMapper::event_position;

const KcInputMapper::sRegistration commands[] = {
    {"qcDirector.InternalCamera", 0, pressed},
    {"qcDirector.TacticalCamera", 1, pressed},
    {"qcDirector.ExternalCamera", 2, pressed},
    {"qcDirector.DropCamera", 3, pressed},
    {"qcDirector.DevCycleAllCameras", 4, pressed},
    {"qcDirector.Pan", 6, axis},
    {"qcDirector.Tilt", 7, axis},
    {"qcDirector.Roll", 8, axis},
    {"qcDirector.Zoom", 9, axis},
    {"qcDirector.ZoomToFit", 10, pressed},
    {"qcDirector.MouseDeltaPan", 11, pointer},
    {"qcDirector.MouseDeltaTilt", 12, pointer},
    {"qcDirector.MouseDeltaZoom", 13, pointer},
    {"qcDirector.MouseRollModifier", 14, pressed | released},
    {"qcDirector.MouseZoomModifier", 15, pressed | released},
    {"qcDirector.AutoMode", 16, pressed},
    {"qcDirector.Skip", 17, pressed | released},
};

const char* const text_table = "csv:/text/director";
const char* const hide_channel = "hide";
constexpr float least_focus_radius = 20.0f;
constexpr float lost_coast_time = 3.0f;
constexpr float fade_least_time = 1e-6f;
constexpr float input_least = 1e-6f;
constexpr unsigned skip_delay_ms = 500;
constexpr float shake_angle = 0.0069813174f;
constexpr float letterbox_share = 0.125f;
constexpr float caption_share = 0.75f;
constexpr float caption_margin = 4.0f;
constexpr int caption_level = 1;
constexpr float listener_least_determinant = 0.01f;
constexpr float cockpit_shake = 0.4f;
constexpr float cockpit_shake_low = 0.8f;
constexpr float cockpit_shake_high = 4.0f;
constexpr unsigned all_cameras_cycle = 4;

// The effect the shake plays; one for whichever director exists.
KcForceFeedback* g_p_shake_effect = nullptr;

KcStatisticTimer g_tick_timer("Director Tick", KcStatisticRegistry::Instance().UserTimer());

qcDirector::tCueListener g_cue_listener = nullptr;

const qiSim* FindSim(unsigned id)
{
    KcObject* object = id ? KcRegistry::Instance().FindInstance(id) : nullptr;
    return object && object->IsKindOf(qiSim::StaticClass()) ? static_cast<const qiSim*>(object) : nullptr;
}

qcShip* PlayerShip()
{
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    return pilot ? pilot->Ship() : nullptr;
}

float FrameTime()
{
    return KnTimeWin32::GameDeltaTimeSeconds();
}

// Moves the value towards the goal by the rate's share of the way, never past.
float Damped(float previous, float current, float share)
{
    const float step = (current - previous) * share;
    float value = previous + step;
    if ((step > 0 && value > current) || (step < 0 && value < current)) {
        value = current;
    }
    return std::fabs(value) < input_least ? 0.0f : value;
}

void SetHidden(const qiSim* sim, float hidden, bool add)
{
    KiSceneNode* avatar = sim ? sim->Avatar() : nullptr;
    if (!avatar) {
        return;
    }
    if (add) {
        avatar->AddChannel(hide_channel, hidden);
    } else {
        avatar->SetChannelValue(hide_channel, hidden);
    }
}

// Turns the three axes of a camera record about its right axis and its up axis.
void Shaken(KcGraphicsEngine::sCamera& camera, float pitch, float yaw)
{
    KcGenericMatrix3x3<float> about_right;
    about_right.SetAxisAngle(camera.m_right, pitch);
    KcGenericMatrix3x3<float> about_up;
    about_up.SetAxisAngle(camera.m_up, yaw);
    const KcGenericMatrix3x3<float> turn = about_right * about_up;
    camera.m_right *= turn;
    camera.m_up *= turn;
    camera.m_forward *= turn;
}

qiWorldCueListener* DirectorListener()
{
    return qcDirector::Instance();
}

const bool director_subscribed = (qcWorldCues::Subscribe(qcWorldCues::L_Director, &DirectorListener), true);
}  // namespace

qcDirector::tCueListener qcDirector::SetCueListener(tCueListener listener)
{
    const tCueListener previous = g_cue_listener;
    g_cue_listener = listener;
    return previous;
}

// ---- Life ----

qcDirector::qcDirector()
{
    RegisterCommands();
    KcLocalisedText& texts = KcLocalisedText::Instance();
    texts.Add(text_table);
    m_automatic_caption = texts.Field("cam_director_mode", 0);
    m_unknown_focus = texts.Field("cam_unknown_focus", 0);
    for (unsigned c = CAM_Internal; c < camera_count; ++c) {
        m_cameras[c] = MakeCamera(static_cast<eCamera>(c));
    }
    const std::initializer_list<eCamera> cycles[] = {{CAM_Internal, CAM_InternalNoCockpit, CAM_Arcade},
                                                     {CAM_Tactical, CAM_TacticalInverse},
                                                     {CAM_External, CAM_ExternalTarget},
                                                     {CAM_Drop}};
    for (unsigned cycle = 0; cycle < all_cameras_cycle; ++cycle) {
        for (eCamera c : cycles[cycle]) {
            m_cycles[cycle].Add(c);
        }
    }
    for (unsigned c = CAM_Internal; c <= CAM_Dolly; ++c) {
        m_cycles[all_cameras_cycle].Add(static_cast<eCamera>(c));
    }
    FadeIn(1.0f, KcColour(0.0f, 0.0f, 0.0f));
    if (KiInputDevice::Instance()) {
        delete g_p_shake_effect;
        g_p_shake_effect = KcForceFeedback::Create(m_feedback_url);
    }
}

qcDirector::~qcDirector()
{
    UnregisterCommands();
    for (qiCamera*& camera : m_cameras) {
        delete camera;
        camera = nullptr;
    }
    KcLocalisedText::Instance().Remove(text_table);
    RemoveListener();
    // The effect goes with the flight it shook.
    delete g_p_shake_effect;
    g_p_shake_effect = nullptr;
}

void qcDirector::RegisterCommands()
{
    KcInputMapper::Instance().Register(ID(), commands);
}

void qcDirector::UnregisterCommands()
{
    KcInputMapper::Instance().UnregisterRecipient(ID());
}

unsigned qcDirector::CameraFlags() const
{
    const qiCamera* camera = Camera(m_camera);
    return camera ? camera->Flags() : 0;
}

// ---- The frame ----

void qcDirector::Tick()
{
    g_tick_timer.Start();
    const float dt = FrameTime();
    m_camera_changed_this_frame = false;
    m_cut_timer -= dt;
    if (m_mode == M_Automatic && m_event != C_None && !m_hold && m_cut_timer < 0 && m_cutaway) {
        ChangeMode(M_Player);
    }
    ChooseFoci();
    UpdateFoci();
    ChooseCamera();
    UpdateCameras();
    if (qiCamera* camera = Camera(m_camera)) {
        const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
        const float zoom = pilot ? pilot->ZoomFactor() : 1.0f;
        if (camera->HasFlags(qiCamera::CF_HUD) && zoom > 0 && zoom != 1.0f) {
            camera->CameraRecord().m_field_of_view /= zoom;
        }
        camera->PlaceViewpoint(m_focus[F_Primary], m_focus[F_Secondary]);
    }
    UpdateShake();
    Apply();
    if (g_p_shake_effect) {
        g_p_shake_effect->Play(2, m_shake_output, tVector(0, 0, 0));
    }
    m_input = sInput();
    g_tick_timer.Stop();
}

void qcDirector::ChooseFoci()
{
    const qcComms* comms = qcComms::Instance();
    const qiSim* speaker = comms ? comms->SpeakerShip() : nullptr;
    m_focus[F_Speaker].m_sim = speaker ? speaker->ID() : 0;

    const qcPlayerContactList* contacts = qcPlayerContactList::Instance();
    const qcContact* contact = contacts ? contacts->Target() : nullptr;
    const qiSim* target = contact ? FindSim(contact->m_id) : nullptr;
    m_focus[F_Target].m_sim = target && target->IsSimFlagSet(KiSim::sim_interesting) ? target->ID() : 0;

    if (m_mode == M_Player) {
        SetFocus(PlayerShip());
        if (contacts && contacts->PlayerChangedTarget()) {
            SetSecondaryFocus(target);
        }
    } else if (m_mode == M_Automatic && m_event == C_None) {
        if (const qcShip* ship = PlayerShip()) {
            Cue(C_Ambient, *ship, nullptr);
        }
    }
}

void qcDirector::UpdateFoci()
{
    const float dt = FrameTime();
    if (const qiSim* focus = FindSim(m_focus[F_Primary].m_sim)) {
        SetHidden(focus, (CameraFlags() & qiCamera::CF_HideFocus) ? 1.0f : 0.0f, false);
    }
    for (sFocus& record : m_focus) {
        if (const qiSim* sim = FindSim(record.m_sim)) {
            record.m_radius = std::max(sim->Radius(), least_focus_radius);
            record.m_position = sim->Position();
            record.m_velocity = sim->Velocity();
            record.m_orientation_matrix = sim->OrientationMatrix();
            record.m_orientation = sim->Orientation();
            record.m_lost = false;
            continue;
        }
        if (!record.m_sim) {
            continue;
        }
        // Gone: the record coasts on, then empties.
        record.m_position +=
            KcGenericVector<double>(record.m_velocity.x, record.m_velocity.y, record.m_velocity.z) * dt;
        if (!record.m_lost) {
            record.m_lost = true;
            record.m_lost_time = lost_coast_time;
        }
        record.m_lost_time -= dt;
        if (record.m_lost_time < 0) {
            record.m_sim = 0;
            record.m_lost = false;
        }
    }
}

void qcDirector::ChooseCamera()
{
    switch (m_mode) {
    case M_Player:
    case M_Automatic: {
        const qiCamera* camera = Camera(m_camera);
        if (!camera || !camera->CanFrame(m_focus[F_Primary], m_focus[F_Secondary])) {
            ChangeCamera(m_mode == M_Player ? CAM_Internal : CAM_Drop);
        }
        break;
    }
    case M_Obituary:
        m_hold = true;
        if (!m_score_sheet_shown) {
            if (qcComms* comms = qcComms::Instance()) {
                comms->Abort(true);
            }
            QHUDChangeToScoreSheet();
            m_score_sheet_shown = true;
        } else if (!qcHUD::Instance() || !qcHUD::Instance()->IsScoreSheetOpen()) {
            QuitToPDA();
        }
        break;
    case M_Cutscene: break;
    }
}

void qcDirector::ResetCameras()
{
    if (m_mode == M_Automatic && m_event != C_Obituary) {
        SetLocalisedCaption(m_automatic_caption, 0);
    }
    const sFocus& focus = m_focus[F_Primary];
    const sFocus& secondary = m_focus[F_Secondary];
    if ((m_changes & CH_Camera) && Camera(m_camera)) {
        Camera(m_camera)->Reset(focus, secondary);
    }
    for (qiCamera* camera : m_cameras) {
        if (!camera) {
            continue;
        }
        if (((m_changes & CH_Focus) && camera->HasFlags(qiCamera::CF_ResetOnFocus)) ||
            ((m_changes & CH_Secondary) && camera->HasFlags(qiCamera::CF_ResetOnSecondary))) {
            camera->Reset(focus, secondary);
        }
    }
    m_changes = 0;
}

void qcDirector::UpdateCameras()
{
    const float dt = FrameTime();
    if (m_changes) {
        ResetCameras();
    }
    m_fov_blend = std::clamp(m_fov_blend + dt * m_fov_blend_rate, 0.0f, 1.0f);
    if (dt > 0) {
        const sFocus& focus = m_focus[F_Primary];
        const sFocus& secondary = m_focus[F_Secondary];
        if (qiCamera* current = Camera(m_camera)) {
            current->Update(dt, focus, secondary, m_mode == M_Player ? &m_input : nullptr);
        }
        for (unsigned c = CAM_Internal; c < camera_count; ++c) {
            qiCamera* camera = m_cameras[c];
            if (!camera || c == m_camera) {
                continue;
            }
            if (c == CAM_Speaker) {
                camera->Update(dt, m_focus[F_Speaker], m_focus[F_Speaker], nullptr);
            } else if (c == CAM_TargetInset) {
                camera->Update(dt, focus, m_focus[F_Target], nullptr);
            } else {
                camera->Update(dt, focus, secondary, nullptr);
            }
        }
    }
    FocusWorldOnPlayer();
}

void qcDirector::FocusWorldOnPlayer() const
{
    const qcShip* ship = PlayerShip();
    KcWorld* world = KcWorld::ActiveWorld();
    if (ship && world) {
        world->SetPlayerFocus(ship->Position());
    }
}

// ---- Cameras and modes ----

void qcDirector::ChangeCamera(eCamera c)
{
    if (c >= camera_count || (c == m_camera && c != CAM_Drop) || m_event == C_Obituary || c == CAM_Speaker ||
        c == CAM_TargetInset) {
        return;
    }
    const qiCamera* camera = m_cameras[c];
    if (!camera || !camera->CanFrame(m_focus[F_Primary], m_focus[F_Secondary])) {
        return;
    }
    m_camera = c;
    m_changes |= CH_Camera;
    m_camera_changed_this_frame = true;
    m_fov_override = false;
}

bool qcDirector::ChangeMode(eMode mode, bool /*flag*/)
{
    if (mode == m_mode) {
        return true;
    }
    m_event = C_None;
    m_cut_timer = 0;
    m_hold = false;
    if (m_mode == M_Player) {
        m_player_camera = m_camera;
    }
    if (mode == M_Player) {
        ChangeCamera(m_player_camera);
        m_cutaway = false;
        RemoveListener();
    }
    m_mode = mode;
    return true;
}

void qcDirector::Cue(unsigned event, const qiSim* focus, const qiSim* secondary)
{
    if (focus && event < event_count) {
        Cue(static_cast<eEvent>(event), *focus, secondary);
    } else if (g_cue_listener) {
        g_cue_listener(event, focus ? focus->ID() : 0, secondary ? secondary->ID() : 0);
    }
}

void qcDirector::Cue(eEvent e, const qiSim& focus, const qiSim* secondary)
{
    if (g_cue_listener) {
        g_cue_listener(e, focus.ID(), secondary ? secondary->ID() : 0);
    }
    // The obituary runs to its end: no cue replaces it, nor ends its listener.
    if (e >= event_count || m_mode == M_Obituary || m_mode == M_Cutscene || (m_cutaway && !m_hold)) {
        return;
    }
    if (e <= C_LDSBreakout) {
        RemoveListener();
    }
    const sEventRow& current = m_events[m_event];
    const sEventRow& row = m_events[e];
    if (current.m_focus_bound && m_focus[F_Primary].m_sim != focus.ID()) {
        return;
    }
    if (m_mode == M_Player) {
        if (!row.m_player || !focus.IsPlayerShip()) {
            return;
        }
        m_cutaway = true;
        ChangeMode(M_Automatic);
    } else {
        const float t = std::fabs(current.m_cut_time);
        if (e != C_SimKilled && t > 0 && t - m_cut_timer < m_min_cut_time) {
            return;
        }
        if (!m_hold && row.m_priority <= current.m_priority) {
            return;
        }
    }
    SetFocus(&focus);
    SetSecondaryFocus(secondary);
    const unsigned r = static_cast<unsigned>(KRand()) % 3;
    bool framed = false;
    for (unsigned i = 0; i < 3 && !framed; ++i) {
        const eCamera c = static_cast<eCamera>(row.m_cameras[(r + i) % 3]);
        const qiCamera* camera = Camera(c);
        if (camera && camera->CanFrame(m_focus[F_Primary], m_focus[F_Secondary])) {
            ChangeCamera(c);
            framed = true;
        }
    }
    if (!framed) {
        ChangeCamera(CAM_Drop);
    }
    m_event = e;
    m_hold = row.m_cut_time < 0;
    m_cut_timer = (static_cast<float>(KRand()) / 32767.0f + 0.5f) * std::fabs(row.m_cut_time);
    if (e == C_Obituary) {
        InstallListener();
        ChangeMode(M_Obituary);
        m_score_sheet_shown = false;
        m_quit_to_pda = false;
        m_hold = true;
        m_obituary_start = KnTimeWin32::GameTime();
        m_event = C_Obituary;
    }
}

void qcDirector::SetFocus(const qiSim* sim)
{
    const unsigned id = sim ? sim->ID() : 0;
    sFocus& record = m_focus[F_Primary];
    if (id == record.m_sim) {
        return;
    }
    SetHidden(FindSim(record.m_sim), 0, false);
    record.m_sim = id;
    SetHidden(sim, 0, true);
    record.m_name = sim ? KcLocalisedText::Instance().Field(sim->Name(), 0) : m_unknown_focus;
    m_changes |= CH_Focus;
}

void qcDirector::SetSecondaryFocus(const qiSim* sim)
{
    const unsigned id = sim ? sim->ID() : 0;
    sFocus& record = m_focus[F_Secondary];
    if (id == record.m_sim) {
        return;
    }
    record.m_sim = id;
    record.m_name = sim ? KcLocalisedText::Instance().Field(sim->Name(), 0) : m_unknown_focus;
    m_changes |= CH_Secondary;
}

void qcDirector::BeginCutscene()
{
    if (m_mode == M_Cutscene) {
        return;
    }
    m_saved_mode = m_mode;
    ChangeMode(M_Cutscene);
    if (qcPlayerPilot* pilot = qcPlayerPilot::Instance()) {
        pilot->DisableInput(true);
        pilot->Reset();
    }
    m_fade = 0;
    m_fade_rate = 0;
}

void qcDirector::EndCutscene()
{
    if (m_mode != M_Cutscene) {
        return;
    }
    if (qcPlayerPilot* pilot = qcPlayerPilot::Instance()) {
        pilot->DisableInput(false);
    }
    m_fade = 0;
    m_fade_rate = 0;
    ChangeMode(m_saved_mode);
}

void qcDirector::QuitToPDA()
{
    // Once an obituary: the skip and the closed score sheet may both ask.
    if (m_mode == M_Obituary) {
        if (m_quit_to_pda) {
            return;
        }
        m_quit_to_pda = true;
    }
    if (qcComms* comms = qcComms::Instance()) {
        comms->AbortEnd();
    }
    qcSpaceFlightScreenOverlay::QuitToPDA();
}

// ---- Input ----

void qcDirector::OnMessage(KcPtr<KmBase> message)
{
    if (!message) {
        return;
    }
    KcMessageRegistry& messages = KcMessageRegistry::Instance();
    const unsigned id = message->ID();
    if (messages.IsDerivedFrom(id, KmInputButton::m_KmInputButton_id)) {
        const KmInputButton& button = static_cast<const KmInputButton&>(*message);
        if (!button.Event()) {
            return;
        }
        OnButton(button.Command(), button.Event());
    } else if (messages.IsDerivedFrom(id, KmInputAxis::m_KmInputAxis_id)) {
        const KmInputAxis& input = static_cast<const KmInputAxis&>(*message);
        OnAxis(input.m_command, input.m_value);
    } else if (messages.IsDerivedFrom(id, KmInputPosition::m_KmInputPosition_id)) {
        const KmInputPosition& input = static_cast<const KmInputPosition&>(*message);
        OnPointer(input.m_command, input.m_value);
    } else {
        KcObject::OnMessage(message);
        return;
    }
    if (m_mode != M_Cutscene && m_event != C_Obituary) {
        DampInput();
    }
}

void qcDirector::OnButton(unsigned command, unsigned events)
{
    switch (command) {
    case CMD_InternalCamera:
    case CMD_TacticalCamera:
    case CMD_ExternalCamera:
    case CMD_DropCamera:
    case CMD_DevCycleAllCameras:
        if (events & pressed) {
            OnCameraCommand(command);
        }
        break;
    case CMD_MouseRollModifier:
        m_roll_modifier = (events & pressed) != 0 || ((events & released) == 0 && m_roll_modifier);
        break;
    case CMD_MouseZoomModifier:
        m_zoom_modifier = (events & pressed) != 0 || ((events & released) == 0 && m_zoom_modifier);
        break;
    case CMD_AutoMode:
        if (events & pressed) {
            ChangeMode(M_Automatic);
            SetFocus(PlayerShip());
            SetSecondaryFocus(nullptr);
            ChangeCamera(CAM_Drop);
        }
        break;
    case CMD_Skip:
        if (m_mode == M_Obituary) {
            if (KnTimeWin32::GameTime() - m_obituary_start > skip_delay_ms) {
                RemoveListener();
                QuitToPDA();
            }
        } else if (qcCapsuleSpace* space = qcCapsuleSpace::Instance()) {
            space->Skip();
        }
        break;
    default: break;
    }
}

void qcDirector::OnAxis(unsigned command, float value)
{
    if (!std::isfinite(value)) {
        return;
    }
    switch (command) {
    case CMD_Pan: m_input.m_pan = value; break;
    case CMD_Tilt: m_input.m_tilt = value; break;
    case CMD_Roll: m_input.m_roll = value; break;
    case CMD_Zoom: m_input.m_zoom = value; break;
    default: break;
    }
}

void qcDirector::OnPointer(unsigned command, int delta)
{
    const float d = static_cast<float>(delta);
    switch (command) {
    case CMD_MouseDeltaPan:
        if (m_roll_modifier) {
            m_input.m_roll += d * m_roll_per_mickey;
        } else {
            m_input.m_pan += d * m_pan_per_mickey;
        }
        break;
    case CMD_MouseDeltaTilt:
        if (m_zoom_modifier) {
            m_input.m_zoom += d * m_zoom_per_mickey * 0.03f;
        } else {
            m_input.m_tilt += d * m_tilt_per_mickey;
        }
        break;
    case CMD_MouseDeltaZoom: m_input.m_zoom += d * m_zoom_per_mickey; break;
    default: break;
    }
}

// The first cycle holding the current camera decides: its own command moves
// along it, any other command starts its own cycle.
void qcDirector::OnCameraCommand(unsigned command)
{
    if (m_mode == M_Cutscene || m_event == C_Obituary) {
        return;
    }
    if (m_mode == M_Automatic) {
        ChangeMode(M_Player);
    }
    const KcArray<eCamera>& own = m_cycles[command];
    eCamera choice = own.Count() ? own[0] : CAM_None;
    const unsigned first = command == all_cameras_cycle ? all_cameras_cycle : 0;
    for (unsigned n = 0; n < cycle_count; ++n) {
        const unsigned cycle = (first + n) % cycle_count;
        const KcArray<eCamera>& cameras = m_cycles[cycle];
        unsigned index = 0;
        while (index < cameras.Count() && cameras[index] != m_camera) {
            ++index;
        }
        if (index == cameras.Count()) {
            continue;
        }
        if (cycle == command) {
            choice = cameras[(index + 1) % cameras.Count()];
        }
        break;
    }
    ChangeCamera(choice);
}

void qcDirector::DampInput()
{
    const float share = m_input_acceleration * FrameTime();
    m_input.m_pan = Damped(m_previous_input.m_pan, m_input.m_pan, share);
    m_input.m_tilt = Damped(m_previous_input.m_tilt, m_input.m_tilt, share);
    m_input.m_roll = Damped(m_previous_input.m_roll, m_input.m_roll, share);
    m_input.m_zoom = Damped(m_previous_input.m_zoom, m_input.m_zoom, share);
    m_previous_input = m_input;
}

// ---- The obituary's listener ----

void qcDirector::InstallListener()
{
    if (m_listening) {
        return;
    }
    KcRegistry::Instance().MessageListenerAdd(&ListenMessage, nullptr);
    m_listening = true;
}

void qcDirector::RemoveListener()
{
    if (!m_listening) {
        return;
    }
    KcRegistry::Instance().MessageListenerRemove(&ListenMessage);
    m_listening = false;
}

// Only the director hears anything while it listens. The director is found
// afresh: a listener left installed (the engine removes only the newest)
// lets every message pass once no director listens.
bool qcDirector::ListenMessage(KcPtr<KmBase> message, KcObject* target, void* /*user*/)
{
    qcDirector* director = Instance();
    if (!director || !director->m_listening) {
        return true;
    }
    if (target == director) {
        director->OnMessage(message);
    }
    return false;
}

// ---- Dressing ----

void qcDirector::SetCaption(const KcString& key, float time)
{
    SetLocalisedCaption(KcLocalisedText::Instance().Field(key, 0), time);
}

void qcDirector::SetLocalisedCaption(const KcString& text, float time)
{
    StartCaption(m_caption, text, time);
}

void qcDirector::StartCaption(qcHUDTypedText& caption, const KcString& text, float time)
{
    caption.SetDisplayTime(time);
    caption.SetWidth(caption_share * static_cast<float>(KcGraphicsEngine::Instance().Viewport().m_width));
    caption.SetText(text);
}

void qcDirector::DrawCaption(qcHUDTypedText& caption, float screen_height)
{
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetColour(qiHUDElement::hud_colour);
    engine.SetBlend(KcGraphicsEngine::B_AlphaPlusOne);
    caption.Draw(caption_level, caption_margin,
                 screen_height - letterbox_share * screen_height - caption_margin - caption.TextHeight());
}

void qcDirector::FadeIn(float time, const KcColour& colour)
{
    if (std::fabs(time) >= fade_least_time) {
        m_fade = 1;
        m_fade_rate = -1.0f / time;
    } else {
        m_fade = 0;
        m_fade_rate = 0;
    }
    m_fade_colour = colour;
}

void qcDirector::FadeOut(float time, const KcColour& colour)
{
    if (std::fabs(time) >= fade_least_time) {
        m_fade = 0;
        m_fade_rate = 1.0f / time;
    } else {
        m_fade = 1;
        m_fade_rate = 0;
    }
    m_fade_colour = colour;
}

void qcDirector::SetFieldOfView(float start, float end, float time)
{
    m_fov_override = true;
    m_fov_start = start;
    m_fov_end = end;
    if (std::fabs(time) >= fade_least_time) {
        m_fov_blend = 0;
        m_fov_blend_rate = 1.0f / time;
    } else {
        m_fov_blend = 1;
        m_fov_blend_rate = 0;
    }
}

bool qcDirector::FieldOfView(float& out) const
{
    if (!m_fov_override) {
        return false;
    }
    out = m_fov_start + (m_fov_end - m_fov_start) * m_fov_blend;
    return true;
}

// ---- Shake ----

float qcDirector::ShakeWeight(const sShake& shake, const KcGenericVector<float>& point)
{
    if (!(shake.m_strength > 0) || !(shake.m_radius > 0)) {
        return 0;
    }
    const tVector d = shake.m_position - point;
    const float r = shake.m_radius;
    if (std::fabs(d.x) > r || std::fabs(d.y) > r || std::fabs(d.z) > r || d.LengthSquared() > r * r) {
        return 0;
    }
    const float falloff = 1.0f - QApproximateDistance(d) / r;
    return shake.m_strength * std::min(1.0f, falloff * falloff);
}

void qcDirector::OnPlayerShipShaken(unsigned camera, float amount)
{
    if (m_camera == camera)
        ShakeCameraAmbient(amount);
}

void qcDirector::OnPlayerJumpFinished()
{
    if (m_mode != M_Cutscene)
        ChangeMode(M_Player, false);
}

void qcDirector::ShakeCamera(float strength, float duration, const KcGenericVector<float>& position, float radius)
{
    ShakeCamera(strength, duration, KcGenericVector<double>(position.x, position.y, position.z), radius);
}

void qcDirector::ShakeCamera(float strength, float duration, const KcGenericVector<double>& position, float radius)
{
    if (!std::isfinite(strength) || !std::isfinite(duration) || !std::isfinite(position.x) ||
        !std::isfinite(position.y) || !std::isfinite(position.z) || !std::isfinite(radius)) {
        return;
    }
    // The slots keep their place from the viewpoint, where the eye is.
    const KcWorld* world = KcWorld::ActiveWorld();
    sShake shake{strength, duration, tVector(0, 0, 0), radius};
    KPositionSubtract(position, world ? world->GraphicsFocus() : KcGenericVector<double>(0, 0, 0), shake.m_position);
    const qiCamera* camera = Camera(m_camera);
    const tVector eye = camera ? camera->CameraRecord().m_eye : tVector(0, 0, 0);
    const float weight = ShakeWeight(shake, eye);
    if (!(weight > 0)) {
        return;
    }
    sShake* weakest = nullptr;
    float least = weight;
    for (sShake& slot : m_shakes) {
        const float w = ShakeWeight(slot, eye);
        if (w < least) {
            least = w;
            weakest = &slot;
        }
    }
    if (weakest) {
        *weakest = shake;
    }
}

void qcDirector::UpdateShake()
{
    const float dt = FrameTime();
    const qcShip* ship = PlayerShip();
    if ((m_camera == CAM_Internal || m_camera == CAM_InternalNoHUD) && ship && !ship->IsLDSEngaged()) {
        const float s = ship->Velocity().Length();
        const float m = ship->BaseSpeed().z;
        float g = 0;
        if (s > cockpit_shake_high * m) {
            g = 1;
        } else if (s > cockpit_shake_low * m) {
            g = (s - cockpit_shake_low * m) / ((cockpit_shake_high - cockpit_shake_low) * m);
        }
        m_ambient_gathered += cockpit_shake * g;
    }
    const KcWorld* world = KcWorld::ActiveWorld();
    const tVector moved = world ? world->GraphicsDeltaFocus() : tVector(0, 0, 0);
    for (sShake& slot : m_shakes) {
        if (!(slot.m_strength > 0)) {
            continue;
        }
        // A shake of no duration ends at once.
        slot.m_strength = slot.m_duration > 0 ? slot.m_strength - dt / slot.m_duration : 0.0f;
        slot.m_position += moved;
    }
    m_ambient = m_ambient_gathered;
    m_ambient_gathered = 0;
}

void qcDirector::ApplyShake(KcGraphicsEngine::sCamera& camera)
{
    float total = m_ambient;
    for (const sShake& slot : m_shakes) {
        total += ShakeWeight(slot, camera.m_eye);
    }
    m_shake_output = 0;
    if (!(total > 0)) {
        return;
    }
    const float amount = std::min(total, 1.0f);
    const float a = amount * shake_angle;
    const float pitch = KRandomRange(-a, a);
    const float yaw = KRandomRange(-a, a);
    Shaken(camera, pitch, yaw);
    m_shake_output = m_feedback_scale * amount;
}

// ---- The view ----

void qcDirector::Apply(eCamera c)
{
    const qiCamera* camera = Camera(c);
    if (!camera) {
        return;
    }
    KcGraphicsEngine::sCamera record = camera->CameraRecord();
    if (c == m_camera) {
        ApplyShake(record);
    } else {
        m_shake_output = 0;
    }
    KcGraphicsEngine::Instance().SetCamera(record);
}

void qcDirector::Apply()
{
    Apply(m_camera);
    if (KiSoundDevice::Instance()) {
        SetListener();
    }
}

// The listener stands at the eye, turned as the view, moving with the
// viewpoint.
void qcDirector::SetListener()
{
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    const KcGenericMatrix3x3<float> rotation = engine.WorldToCamera().Rotation();
    const float determinant = rotation.m00 * (rotation.m11 * rotation.m22 - rotation.m12 * rotation.m21) -
                              rotation.m01 * (rotation.m10 * rotation.m22 - rotation.m12 * rotation.m20) +
                              rotation.m02 * (rotation.m10 * rotation.m21 - rotation.m11 * rotation.m20);
    const KcGenericMatrix3x3<float> orientation =
        determinant > listener_least_determinant ? rotation.Inverse() : KcGenericMatrix3x3<float>(KIdentity);
    const float dt = FrameTime();
    tVector velocity(0, 0, 0);
    const KcWorld* world = KcWorld::ActiveWorld();
    if (world && !m_camera_changed_this_frame && dt > 0) {
        // The world's movement is the old viewpoint less the new one.
        velocity = world->GraphicsDeltaFocus() * (-1.0f / dt);
    }
    KiSoundDevice::Instance()->SetListener(engine.Camera().m_eye, orientation, velocity);
}

void qcDirector::RenderOverlay()
{
    const float dt = FrameTime();
    m_letterbox_direction = m_mode == M_Player ? -1.0f : 1.0f;
    const float transition = m_letterbox_transition_time > 0 ? m_letterbox_transition_time : FLT_MIN;
    m_letterbox = std::clamp(m_letterbox + m_letterbox_direction * dt / transition, 0.0f, 1.0f);
    m_fade = std::clamp(m_fade + m_fade_rate * dt, 0.0f, 1.0f);

    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    const float width = static_cast<float>(engine.Viewport().m_width);
    const float height = static_cast<float>(engine.Viewport().m_height);
    const bool fade = m_fade > 0;
    const bool letterbox = m_letterbox > 0 && m_mode != M_Obituary;
    const bool caption = !m_caption.Text().IsEmpty() && m_letterbox == 1.0f;
    if (!fade && !letterbox && !caption) {
        return;
    }
    // The colour and alpha are no pushed state: what is drawn after the
    // overlay (comms over a camera without the HUD) must find them as they
    // were.
    const KcColour colour = engine.Colour();
    const float alpha = engine.State().m_vertex.m_alpha;
    engine.Push(KcGraphicsEngine::D_All);
    engine.SetPixelState();
    engine.SetTextureImage(nullptr);
    const float global_alpha = engine.GlobalAlpha();
    // Blended by the amount while below 1, opaque at 1.
    const auto blend = [&engine, global_alpha](float amount) {
        engine.SetBlend(amount < 1 ? KcGraphicsEngine::B_AlphaPlusInvAlpha : KcGraphicsEngine::B_None);
        engine.SetAlpha(amount < 1 ? amount * global_alpha : 1.0f);
    };
    if (fade) {
        engine.SetColour(m_fade_colour);
        blend(m_fade);
        engine.DrawFilledRect(0, 0, width, height);
    }
    if (letterbox) {
        const float bar = letterbox_share * height * m_letterbox;
        engine.SetColour(0, 0, 0);
        blend(m_letterbox);
        engine.DrawFilledRect(0, 0, width, bar);
        engine.DrawFilledRect(0, height - bar, width, height);
    }
    if (caption) {
        DrawCaption(m_caption, height);
    }
    engine.Pop();
    engine.SetColour(colour);
    engine.SetAlpha(alpha);
}
