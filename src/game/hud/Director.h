#pragma once

#include "game/core/Singleton.h"
#include "game/core/WorldCues.h"
#include "game/hud/HUDTicker.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/Array.h"
#include "engine/utils/Colour.h"
#include "engine/utils/Matrix.h"
#include "engine/utils/Message.h"
#include "engine/utils/Object.h"
#include "engine/utils/Quaternion.h"
#include "engine/utils/String.h"
#include "engine/utils/Vector.h"

class KcForceFeedback;
class qiCamera;
class qiSim;

// Decides every frame of flight from where the world is seen: it owns one
// camera of every kind, keeps one current, hands each camera the sims it is
// to show (as focus records, never the sims), steers the current camera by
// the player's camera input, and gives the view to the graphics engine and
// the sound listener. Around that it cuts between shots cued by the game,
// runs scripted cut-scenes, fades, letterbox and captions, shakes the view,
// and shows the obituary after the player's death. One per flight world.
class qcDirector : public KcObject, public qcSingleton<qcDirector>, public qiWorldCueListener
{
    KM_DECLARE_CLASS(qcDirector);
    KM_DECLARE_PROPERTIES()

public:
    using qcSingleton::Create;

    enum eMode : unsigned
    {
        M_Player,
        M_Cutscene,
        M_Automatic,
        M_Obituary
    };

    // Index into the camera array; 0 stays empty.
    enum eCamera : unsigned
    {
        CAM_None,
        CAM_Internal,
        CAM_InternalNoCockpit,
        CAM_InternalNoHUD,
        CAM_Chase,
        CAM_Arcade,
        CAM_External,
        CAM_ExternalTarget,
        CAM_Tactical,
        CAM_TacticalInverse,
        CAM_FlyBy,
        CAM_Drop,
        CAM_DistantDrop,
        CAM_TwoShot,
        CAM_TwoShotInverse,
        CAM_Conversation,
        CAM_BridgeShot,
        CAM_BridgeShotTarget,
        CAM_Contact,
        CAM_Dolly,
        CAM_TacticalNoHUD,
        CAM_DistantBridgeShot,
        CAM_Speaker,
        CAM_TargetInset,
        camera_count
    };

    // The rows of the event table; the names are those the game cues by.
    using eEvent = qsDirectorCue::eEvent;
    using enum qsDirectorCue::eEvent;

    // The change flags.
    enum eChange : unsigned
    {
        CH_Focus = 1,
        CH_Secondary = 2,
        CH_Camera = 4
    };

    // The focus records.
    enum eFocus : unsigned
    {
        F_Primary,
        F_Secondary,
        F_Target,
        F_Speaker,
        focus_count
    };

    // What a camera is told of a sim it shows. A sim that disappears leaves
    // its record coasting for a while before it empties.
    struct sFocus
    {
        unsigned m_sim = 0;
        bool m_lost = false;
        float m_lost_time = 0;
        KcString m_name;
        float m_radius = 20;
        KcGenericVector<double> m_position{0, 0, 0};
        KcGenericVector<float> m_velocity{0, 0, 0};
        // Rows: the sim's right, up and forward axes in world terms.
        KcGenericMatrix3x3<float> m_orientation_matrix{KIdentity};
        KcGenericUnitQuaternion<float> m_orientation{1, 0, 0, 0};
    };

    // One explosion's shake; free while its strength is at or below 0.
    struct sShake
    {
        float m_strength = 0;
        float m_duration = 0;
        // Relative to the current viewpoint.
        KcGenericVector<float> m_position{0, 0, 0};
        float m_radius = 0;
    };

    // The player's camera steering of a frame.
    struct sInput
    {
        float m_pan = 0;
        float m_tilt = 0;
        float m_roll = 0;
        float m_zoom = 0;
        bool m_zoom_to_fit = false;
    };

    // One row of the event table.
    struct sEventRow
    {
        unsigned m_cameras[3];
        unsigned m_priority;
        // Negative: a hold, whose length the magnitude scales.
        float m_cut_time;
        bool m_player;
        bool m_focus_bound;
    };
    static const sEventRow m_events[event_count];

    static constexpr unsigned shake_slots = 8;
    static constexpr unsigned cycle_count = 5;

    // ---- Tunables ----
    static float m_pan_per_mickey;
    static float m_tilt_per_mickey;
    static float m_roll_per_mickey;
    static float m_zoom_per_mickey;
    static float m_input_acceleration;
    static float m_letterbox_transition_time;
    static float m_min_cut_time;
    static float m_feedback_scale;
    static KcString m_feedback_url;

    qcDirector();
    ~qcDirector() override;
    qcDirector(const qcDirector&) = delete;
    qcDirector& operator=(const qcDirector&) = delete;

    void OnMessage(KcPtr<KmBase> message) override;

    // ---- Each rendered frame ----
    void Tick();
    // The active world's player focus at the player's ship, which keeps the
    // sims near the ship from the world's cull.
    void FocusWorldOnPlayer() const;
    // The current camera's view to the graphics engine, and the listener.
    void Apply();
    // One camera's view to the graphics engine; only the current one shakes.
    void Apply(eCamera camera);
    // Fades, letterbox and caption over the drawn frame.
    void RenderOverlay();

    // ---- Cameras and modes ----
    void ChangeCamera(eCamera camera);
    void ChangeCamera(unsigned camera) { ChangeCamera(static_cast<eCamera>(camera)); }
    // Always true; the flag has no effect.
    bool ChangeMode(eMode mode, bool flag = false);
    bool ChangeMode(unsigned mode, bool flag) { return ChangeMode(static_cast<eMode>(mode), flag); }
    void Cue(eEvent event, const qiSim& focus, const qiSim* secondary);
    // The game's form: an event outside the table or no focus cues nothing.
    void Cue(unsigned event, const qiSim* focus, const qiSim* secondary);
    void SetFocus(const qiSim* sim);
    void SetSecondaryFocus(const qiSim* sim);
    unsigned Focus() const { return m_focus[F_Primary].m_sim; }
    unsigned SecondaryFocus() const { return m_focus[F_Secondary].m_sim; }
    const sFocus& FocusRecord(eFocus focus) const { return m_focus[focus]; }

    void BeginCutscene();
    void EndCutscene();
    bool IsCutsceneInProgress() const { return m_mode == M_Cutscene; }

    // ---- Cut-scene dressing ----
    void SetCaption(const KcString& key, float time);
    // Time 0 keeps the caption until it is replaced.
    void SetLocalisedCaption(const KcString& text, float time);
    const qcHUDTypedText& Caption() const { return m_caption; }
    // A caption's width and time, and its place above the lower letterbox
    // bar: the score sheet's prompt stands where the caption does.
    static void StartCaption(qcHUDTypedText& caption, const KcString& text, float time);
    static void DrawCaption(qcHUDTypedText& caption, float screen_height);
    void FadeIn(float time, const KcColour& colour);
    void FadeOut(float time, const KcColour& colour);
    float FadeAmount() const { return m_fade; }
    const KcColour& FadeColour() const { return m_fade_colour; }
    float FadeRate() const { return m_fade_rate; }
    float LetterboxAmount() const { return m_letterbox; }
    void SetFieldOfView(float start, float end, float time);
    // The override's value while it is active.
    bool FieldOfView(float& out) const;

    // ---- Shake ----
    // The position relative to the world's origin, as explosions give it;
    // explosions give it in full, as single precision far from the origin
    // misses by kilometres.
    void ShakeCamera(float strength, float duration, const KcGenericVector<float>& position, float radius);
    void ShakeCamera(float strength, float duration, const KcGenericVector<double>& position, float radius);
    void ShakeCameraAmbient(float amount) { m_ambient_gathered += amount; }

    // ---- The world's cues ----
    void OnDirectorCue(unsigned event, const qiSim* focus, const qiSim* secondary) override
    {
        Cue(event, focus, secondary);
    }
    void OnCameraShake(float strength, float duration, const KcGenericVector<double>& position, float radius) override
    {
        ShakeCamera(strength, duration, position, radius);
    }
    void OnPlayerShipShaken(unsigned camera, float amount) override;
    void OnPlayerJumpFinished() override;
    // What this frame has gathered so far.
    float AmbientShake() const { return m_ambient_gathered; }
    float AmbientShakeInUse() const { return m_ambient; }
    float ShakeOutput() const { return m_shake_output; }
    const sShake* Shakes() const { return m_shakes; }
    static float ShakeWeight(const sShake& shake, const KcGenericVector<float>& point);

    // ---- Accessors ----
    eCamera Camera() const { return m_camera; }
    qiCamera* Camera(eCamera camera) const { return camera < camera_count ? m_cameras[camera] : nullptr; }
    eMode Mode() const { return m_mode; }
    eEvent Event() const { return m_event; }
    // The current camera's flags; 0 without one.
    unsigned CameraFlags() const;
    bool CameraChanged() const { return m_camera_changed_this_frame; }
    bool IsHolding() const { return m_hold; }
    bool IsCutaway() const { return m_cutaway; }
    float CutTimer() const { return m_cut_timer; }
    bool IsListening() const { return m_listening; }
    const sInput& Input() const { return m_input; }

    // Releases a blocking conversation and leaves flight for the PDA.
    void QuitToPDA();

    // Tests and tools see every cue the game gives, taken or not.
    using tCueListener = void (*)(unsigned event, unsigned focus, unsigned secondary);
    static tCueListener SetCueListener(tCueListener listener);

    // The camera of a row of the camera table, configured as that row says;
    // null for row 0 and for a kind not built.
    static qiCamera* MakeCamera(eCamera camera);

private:
    friend class qcDirectorTestAccess;

    // The input commands.
    enum eCommand : unsigned
    {
        CMD_InternalCamera = 0,
        CMD_TacticalCamera = 1,
        CMD_ExternalCamera = 2,
        CMD_DropCamera = 3,
        CMD_DevCycleAllCameras = 4,
        CMD_Pan = 6,
        CMD_Tilt = 7,
        CMD_Roll = 8,
        CMD_Zoom = 9,
        CMD_ZoomToFit = 10,
        CMD_MouseDeltaPan = 11,
        CMD_MouseDeltaTilt = 12,
        CMD_MouseDeltaZoom = 13,
        CMD_MouseRollModifier = 14,
        CMD_MouseZoomModifier = 15,
        CMD_AutoMode = 16,
        CMD_Skip = 17
    };

    void RegisterCommands();
    void UnregisterCommands();
    void OnButton(unsigned command, unsigned events);
    void OnAxis(unsigned command, float value);
    void OnPointer(unsigned command, int delta);
    void OnCameraCommand(unsigned command);
    void DampInput();

    void ChooseFoci();
    void UpdateFoci();
    void ChooseCamera();
    void UpdateCameras();
    void UpdateShake();
    void ApplyShake(KcGraphicsEngine::sCamera& camera);
    void SetListener();
    void InstallListener();
    void RemoveListener();
    static bool ListenMessage(KcPtr<KmBase> message, KcObject* target, void* user);
    void ResetCameras();

    eMode m_mode = M_Player;
    eMode m_saved_mode = M_Player;
    unsigned m_changes = 0;
    eCamera m_camera = CAM_Internal;
    eCamera m_player_camera = CAM_Internal;
    bool m_camera_changed_this_frame = false;
    bool m_listening = false;
    sFocus m_focus[focus_count];
    // Owned.
    qiCamera* m_cameras[camera_count] = {};
    sShake m_shakes[shake_slots];
    float m_ambient_gathered = 0;
    float m_ambient = 0;
    float m_shake_output = 0;
    sInput m_input;
    sInput m_previous_input;
    bool m_roll_modifier = false;
    bool m_zoom_modifier = false;
    KcArray<eCamera> m_cycles[cycle_count];
    KcString m_automatic_caption;
    KcString m_unknown_focus;
    float m_letterbox = 0;
    float m_letterbox_direction = -1;
    eEvent m_event = C_None;
    float m_cut_timer = 0;
    float m_fade = 0;
    float m_fade_rate = 0;
    KcColour m_fade_colour{0.0f, 0.0f, 0.0f};
    bool m_cutaway = false;
    bool m_hold = false;
    unsigned m_obituary_start = 0;
    bool m_score_sheet_shown = false;
    bool m_quit_to_pda = false;
    bool m_fov_override = false;
    float m_fov_blend = 0;
    float m_fov_blend_rate = 0;
    float m_fov_start = 0;
    float m_fov_end = 0;
    // The caption box, typed out in the HUD's font 1.
    qcHUDTypedText m_caption{1, 0};
};

template<>
qcDirector* qcSingleton<qcDirector>::m_p_instance;
