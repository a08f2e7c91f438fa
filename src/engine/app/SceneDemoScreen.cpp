/*
 * Shows a row of copies of one scene that the user can spin, zoom and relight. Input messages add
 * to m_inputs or flip switches; Render steps from loading to running, and each running frame turns
 * the spin, damps the inputs into a zoom, then draws backdrop, model and overlays in that order.
 * The prototype is loaded once and cloned, and the clones outlive the root they hang under, so the
 * root has to let go of them before it is deleted.
 */
#include "engine/app/SceneDemoScreen.h"

#include "engine/app/Game.h"
#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/gui/Font.h"
#include "engine/gui/Window.h"
#include "engine/render/AvatarLoader.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/SceneGraph.h"
#include "engine/render/Surface.h"
#include "engine/render/TextureImage.h"
#include "engine/resources/Config.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

KM_DEFINE_CLASS(KcSceneDemoScreen, KiScreen);

bool KcSceneDemoScreen::m_no_logos = false;
bool KcSceneDemoScreen::m_no_stats = false;
float KcSceneDemoScreen::m_pan_per_mickey = 0.9f;
float KcSceneDemoScreen::m_tilt_per_mickey = 0.9f;
float KcSceneDemoScreen::m_roll_per_mickey = 0.1f;
float KcSceneDemoScreen::m_zoom_per_mickey = 7.5f;
float KcSceneDemoScreen::m_input_acceleration = 20.7f;
KcString KcSceneDemoScreen::m_backdrop;
KcString KcSceneDemoScreen::m_back_ini;
// This value and the three below have no entry in the property table, unlike those above.
float KcSceneDemoScreen::m_zoom_rate = 2.2f;
float KcSceneDemoScreen::m_min_zoom = 1.0f;
float KcSceneDemoScreen::m_max_zoom = 10050.0f;
float KcSceneDemoScreen::m_field_of_view = 1.1f;

KM_BEGIN_PROPERTIES(KcSceneDemoScreen)
KM_STATIC_PROPERTY(KcSceneDemoScreen::m_no_logos, "no_logos", KtBool),
    KM_STATIC_PROPERTY(KcSceneDemoScreen::m_no_stats, "no_stats", KtBool),
    KM_STATIC_PROPERTY(KcSceneDemoScreen::m_pan_per_mickey, "pan_per_mickey", KtFloat),
    KM_STATIC_PROPERTY(KcSceneDemoScreen::m_tilt_per_mickey, "tilt_per_mickey", KtFloat),
    KM_STATIC_PROPERTY(KcSceneDemoScreen::m_roll_per_mickey, "roll_per_mickey", KtFloat),
    KM_STATIC_PROPERTY(KcSceneDemoScreen::m_zoom_per_mickey, "zoom_per_mickey", KtFloat),
    KM_STATIC_PROPERTY(KcSceneDemoScreen::m_input_acceleration, "input_acceleration", KtFloat),
    KM_STATIC_PROPERTY(KcSceneDemoScreen::m_backdrop, "backdrop", KtString),
    KM_STATIC_PROPERTY(KcSceneDemoScreen::m_back_ini, "back_ini", KtString),
    KM_END_PROPERTIES(KcSceneDemoScreen, KcObject);

namespace
{
typedef KcGraphicsEngine E;

// Input messages carry only a number, so these values must agree with the second column of the
// table below. Numbers registered there but not named here reach the default cases and do nothing.
enum eDemoCommand : unsigned
{
    C_MouseDeltaPan = 11,
    C_MouseDeltaTilt = 12,
    C_MouseDeltaZoom = 13,
    C_MouseRollModifier = 14,
    C_MouseZoomModifier = 15,
    C_ShowOtherSpecular = 16,
    C_Wireframe = 18,
    C_Render = 19,
    C_Skip = 20,
    C_Next = 21,
    C_Previous = 22,
    C_Help = 23,
    C_Stats = 24,
    C_ZoomIn = 25,
    C_ZoomOut = 26,
    C_ShowDefault = 27,
    C_ShowSpecular = 28,
    C_ShowBumpMapping = 29,
    C_ShowLightVector = 30,
    C_ShowBumpMap = 31,
    C_ShowBumpSpecular = 32,
    C_Reset = 33,
    C_MouseThrow = 35,
    C_MoveLight = 36,
    C_Quit = 37
};

// Each row holds a command name, the number sent back in messages and a mask of events. The two
// modifiers and MouseThrow take 3, press and release together, because they have to notice the
// button going up as well.
const KcInputMapper::sRegistration commands[] = {
    {"Demo.InternalCamera", 0, 1},
    {"Demo.TacticalCamera", 1, 1},
    {"Demo.ExternalCamera", 2, 1},
    {"Demo.DropCamera", 3, 1},
    {"Demo.DevCycleAllCameras", 4, 1},
    {"Demo.Pan", 6, 0x10},
    {"Demo.Tilt", 7, 0x10},
    {"Demo.Roll", 8, 0x10},
    {"Demo.Zoom", 9, 0x10},
    {"Demo.ZoomToFit", 10, 1},
    {"Demo.MouseDeltaPan", 11, 0x20},
    {"Demo.MouseDeltaTilt", 12, 0x20},
    {"Demo.MouseDeltaZoom", 13, 0x20},
    {"Demo.MouseRollModifier", 14, 3},
    {"Demo.MouseZoomModifier", 15, 3},
    {"Demo.ShowOtherSpecular", 16, 2},
    {"Demo.AutoMode", 17, 1},
    {"Demo.Wireframe", 18, 2},
    {"Demo.Render", 19, 3},
    {"Demo.Skip", 20, 3},
    {"Demo.Next", 21, 2},
    {"Demo.Previous", 22, 2},
    {"Demo.Help", 23, 2},
    {"Demo.Stats", 24, 2},
    {"Demo.ZoomIn", 25, 4},
    {"Demo.ZoomOut", 26, 4},
    {"Demo.ShowDefault", 27, 2},
    {"Demo.ShowSpecular", 28, 2},
    {"Demo.ShowBumpMapping", 29, 2},
    {"Demo.ShowLightVector", 30, 2},
    {"Demo.ShowBumpMap", 31, 2},
    {"Demo.ShowBumpSpecular", 32, 2},
    {"Demo.Reset", 33, 2},
    {"Demo.MouseThrow", 35, 3},
    {"Demo.MoveLight", 36, 2},
    {"Demo.Quit", 37, 2},
};

// Share of m_zoom_per_mickey that one key event adds: 7.5 * 0.3 = 2.25.
const float zoom_key_step = 0.3f;
// Tames vertical dragging when it is used as zoom: 10 mickeys add 10 * 7.5 * 0.03 = 2.25, as much
// as one key event.
const float zoom_tilt_share = 0.03f;
const float text_spacing = 10.0f;
const float logo_size = 256.0f;
const float small_logo_size = 128.0f;

KcFont* FontOf(unsigned id)
{
    return KObjectCast<KcFont>(id);
}

// Gives the rotation that carries the Z axis onto a direction. The argument is a copy and is
// normalised here, so callers may pass vectors of other lengths, such as (0.2, 1, -1); a zero
// vector has no direction to give.
KcGenericUnitQuaternion<float> TurnZOnto(KcGenericVector<float> direction)
{
    direction.Normalise();
    return KRotationBetween(KcGenericVector<float>(0.0f, 0.0f, 1.0f), direction);
}
}  // namespace

KcSceneDemoScreen::KcSceneDemoScreen()
{
    m_light.SetType(E::sLight::LT_Directional2);
    m_light.Enable(true);
    KcEnvelope intensity;
    intensity.AddKeyframe(0.0f, 1.0f, false);
    m_light.SetIntensity(intensity);
    m_light.SetOrientation(TurnZOnto({0.2f, 1.0f, -1.0f}));
    // An empty setting leaves the pointer null, and RenderFrame passes over a null backdrop. The
    // same holds for m_back_ini below.
    if (!m_backdrop.IsEmpty()) {
        m_p_backdrop_texture = LoadTexture(m_backdrop);
    }
    // From the root of the content: the resource manager finds no path
    // without a leading separator.
    m_p_logo_top = LoadTexture("\\images\\watermark\\vor");
    m_p_logo_right = LoadTexture("\\images\\watermark\\sigil2");
    m_p_logo_left = LoadTexture("\\images\\watermark\\qs");
    if (!m_back_ini.IsEmpty()) {
        m_p_backdrop_avatar = KcAvatarLoader().Load(m_back_ini, false, false, true);
    }
    // Control 0 agrees with the starting value of m_shader_mode. The toggle then sees a different
    // mode, so 1 is both sent and recorded.
    Broadcast(0);
    ToggleShaderControl(1);
}

KcSceneDemoScreen::~KcSceneDemoScreen()
{
    // Has to come first: the root must give up the clones before they are deleted in their own
    // right.
    DeleteModelRoot();
    for (KiSceneNode* clone : m_clones) {
        delete clone;
    }
    delete m_p_prototype;
    delete m_p_backdrop_avatar;
    delete m_p_scene_graph;
    for (KiTextureImage** image : {&m_p_backdrop_texture, &m_p_logo_top, &m_p_logo_right, &m_p_logo_left}) {
        ReleaseTexture(*image);
    }
    KcWindow::ReleaseFont(m_font);
}

// Returns the image with a reference taken for the caller, who gives it back through
// ReleaseTexture. The result is null without a graphics device or when the device returns no
// image.
KiTextureImage* KcSceneDemoScreen::LoadTexture(const KcString& name)
{
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    KiTextureImage* image =
        device ? device->CreateTextureImage("texture:" + name, KcString(), E::TT_Colour, E::TQ_High, true) : nullptr;
    if (image) {
        image->IncRef();
    }
    return image;
}

// Takes the pointer itself by reference and clears it, so releasing the same member twice gives up
// only one reference.
void KcSceneDemoScreen::ReleaseTexture(KiTextureImage*& image)
{
    if (image) {
        image->Release();
        image = nullptr;
    }
}

// Addresses the control to the graphics device class by its ID, so no device pointer is needed
// here.
void KcSceneDemoScreen::Broadcast(unsigned control)
{
    KcRegistry::Instance().BroadcastMessage(KiGraphicsDevice::StaticClass()->ID(),
                                            new KiGraphicsDevice::mControl(control, nullptr));
}

// Sends a mode only when it differs from the recorded one. Asking for bump mapping straight after
// construction sends nothing, as mode 1 is already set there.
void KcSceneDemoScreen::ToggleShaderControl(int mode)
{
    if (mode == m_shader_mode) {
        return;
    }
    m_previous_shader_mode = m_shader_mode;
    m_shader_mode = mode;
    Broadcast(static_cast<unsigned>(mode));
}

void KcSceneDemoScreen::RegisterCommands()
{
    KcInputMapper::Instance().Register(ID(), commands);
}

void KcSceneDemoScreen::UnregisterCommands()
{
    KcInputMapper::Instance().UnregisterRecipient(ID());
}

void KcSceneDemoScreen::OnMessage(KcPtr<KmBase> message)
{
    if (message && message->ID() == KmInputButton::m_KmInputButton_id) {
        const auto* button = static_cast<const KmInputButton*>(message.Get());
        // An event of 0 is neither press nor release. Let through, it would read as a release to
        // the modifiers and would flip the toggles.
        if (button->Event() != 0) {
            OnButton(button->Command(), button->Event());
        }
        return;
    }
    if (message && message->ID() == KmInputPosition::m_KmInputPosition_id) {
        const auto* position = static_cast<const KmInputPosition*>(message.Get());
        OnPosition(position->m_command, static_cast<float>(position->m_value));
        return;
    }
    // Buttons and positions are used up above; other messages, a null one included, end here.
    KcObject::OnMessage(message);
}

// Adds mouse movement to the inputs of the coming frame, so several messages between two frames
// sum up. A held modifier diverts the movement: sideways becomes roll, up and down becomes zoom.
void KcSceneDemoScreen::OnPosition(unsigned command, float value)
{
    switch (command) {
    case C_MouseDeltaPan:
        if (m_roll_modifier) {
            m_inputs[I_Roll] += value * m_roll_per_mickey;
            break;
        }
        m_inputs[I_Pan] -= value * m_pan_per_mickey;
        if (m_throwing) {
            // Set from the sum so far, not added to the old speed: 10 mickeys make the pan input
            // -9 and the speed 9. Nothing lowers the speed after the button goes up, so the model
            // keeps turning.
            m_angular_velocity.y = -m_inputs[I_Pan];
        }
        break;
    case C_MouseDeltaTilt:
        if (m_zoom_modifier) {
            m_inputs[I_Zoom] += value * m_zoom_per_mickey * zoom_tilt_share;
            break;
        }
        m_inputs[I_Tilt] += value * m_tilt_per_mickey;
        if (m_throwing) {
            m_angular_velocity.x = m_inputs[I_Tilt];
        }
        break;
    case C_MouseDeltaZoom: m_inputs[I_Zoom] += value * m_zoom_per_mickey; break;
    default: break;
    }
}

void KcSceneDemoScreen::OnButton(unsigned command, unsigned events)
{
    // Only the press bit counts; a release arrives without it and so clears a modifier.
    const bool pressed = (events & 1) != 0;
    switch (command) {
    case C_MouseRollModifier: m_roll_modifier = pressed; break;
    case C_MouseZoomModifier: m_zoom_modifier = pressed; break;
    case C_ShowOtherSpecular: Broadcast(5); break;
    // Swaps 1 and 2, the values RenderFrame casts to the engine's fill style.
    case C_Wireframe: m_fill_mode = m_fill_mode == 1 ? 2 : 1; break;
    case C_Render: KiSurface::SetGlobalShader(nullptr); break;
    // Loading again rebuilds the row with the same number of copies and restarts the game timer;
    // the prototype is not read a second time.
    case C_Skip: m_mode = M_Loading; break;
    case C_Next: MakeModels(m_copies + 1); break;
    // The maximum keeps at least one copy and stops the unsigned count from wrapping: 3 becomes 2,
    // while 1 is raised to 2 and comes out as 1.
    case C_Previous: MakeModels(std::max(m_copies, 2u) - 1); break;
    case C_Help: m_show_help = !m_show_help; break;
    case C_Stats: m_show_stats = !m_show_stats; break;
    // A negative input lowers m_zoom, and the model grows because its scale is the inverse of
    // m_zoom.
    case C_ZoomIn: m_inputs[I_Zoom] -= m_zoom_per_mickey * zoom_key_step; break;
    case C_ZoomOut: m_inputs[I_Zoom] += m_zoom_per_mickey * zoom_key_step; break;
    case C_ShowDefault:
    case C_ShowSpecular: ToggleShaderControl(0); break;
    case C_ShowBumpMapping: ToggleShaderControl(1); break;
    case C_ShowLightVector: ToggleShaderControl(3); break;
    case C_ShowBumpMap: ToggleShaderControl(2); break;
    case C_ShowBumpSpecular: Broadcast(4); break;
    case C_Reset: Broadcast(0); break;
    // Press and release both arrive here, so the first sets the flag and the second clears it:
    // throwing lasts as long as the button is held.
    case C_MouseThrow: m_throwing = !m_throwing; break;
    case C_MoveLight: m_moving_light = !m_moving_light; break;
    case C_Quit:
        if (KcGame* game = Game()) {
            game->PopScreen();
        }
        break;
    default: break;
    }
}

void KcSceneDemoScreen::OnActivate()
{
    RegisterCommands();
    // Emptied first, or a second activation would append the same scenes again.
    m_scenes.RemoveAll();
    const KcConfig& config = KcConfig::Instance();
    // Entries are read from 0 up to the first gap: with 0, 1 and 3 configured, the list holds two
    // scenes.
    for (unsigned index = 0;; ++index) {
        KcString scene = config.NumberedString("Demo", "Scene", index, KcString());
        if (scene.IsEmpty()) {
            break;
        }
        m_scenes.AddTail(scene);
    }
    if (!m_scenes.Head()) {
        // The screen is not popped during its own activation; the next Render does it on seeing
        // this mode.
        m_mode = M_Finished;
        return;
    }
    m_mode = M_Loading;
    // A font still held is given back before its ID is overwritten, as the ID is the only handle
    // for releasing it.
    KcWindow::ReleaseFont(m_font);
    m_font = KcWindow::AcquireFont("font:/fonts/ocrb_10pt");
    KcGraphicsEngine::Instance().SetClipPlanes(0.1f, 100000.0f);
}

void KcSceneDemoScreen::OnDeactivate()
{
    UnregisterCommands();
    KcWindow::ReleaseFont(m_font);
    m_font = 0;
}

// Acts on m_mode, one state a call. Loading does all its work in a single call and draws no model;
// the first real frame comes with the next call. While the game is suspended nothing is drawn and
// the state stays as it is.
void KcSceneDemoScreen::Render()
{
    KcGame* game = Game();
    if (game && game->IsSuspended()) {
        return;
    }
    switch (m_mode) {
    case M_Finished:
        if (game) {
            game->PopScreen();
        }
        break;
    case M_Loading:
        if (!m_scenes.Head()) {
            m_mode = M_Finished;
            break;
        }
        RenderMessage("Loading...");
        MakeModels(m_copies);
        KnTimeWin32::GameTimerReset();
        KnTimeWin32::GameTimerStart();
        // Makes FrameTime return 0 for the first running frame, so the time spent loading neither
        // turns the model nor changes the zoom.
        m_timing = false;
        m_mode = M_Running;
        break;
    default: RenderFrame(); break;
    }
}

// Gives the seconds since the previous call, or 0 on the first. The unsigned subtraction survives
// one wrap of the counter: from 0xFFFFFFF0 to 0x10 gives 0x20 cycles. Each call restarts the
// measurement, so RenderFrame calls it once and passes the value on.
float KcSceneDemoScreen::FrameTime()
{
    const unsigned cycles = KnTimeWin32::SystemCycles();
    const float frame_time =
        m_timing ? static_cast<float>((cycles - m_last_cycles) * KnTimeWin32::SecondsPerCycle()) : 0.0f;
    m_last_cycles = cycles;
    m_timing = true;
    return frame_time;
}

void KcSceneDemoScreen::RenderFrame()
{
    const float dt = FrameTime();
    // One Euler step of the spin: half the time step times the angular velocity, written as a
    // quaternion without a real part, times the spin. From the identity, a speed of 2 about y over
    // 0.1 s gives y = 0.05 * 2 = 0.1 with w still 1, a turn of about 0.2 radians.
    const tQuaternion omega(0.0f, m_angular_velocity.x, m_angular_velocity.y, m_angular_velocity.z);
    const tQuaternion turn = omega * m_spin;
    const float half = 0.5f * dt;
    tQuaternion spin(m_spin.w + half * turn.w, m_spin.x + half * turn.x, m_spin.y + half * turn.y,
                     m_spin.z + half * turn.z);
    // The step above lengthens the quaternion a little each time, so it is brought back to unit
    // length. One too short to be normalised is dropped and the old spin stays.
    if (std::sqrt(spin.LengthSquared()) >= 1e-6f) {
        spin.Normalise();
        m_spin = spin;
    }
    // One spin serves both uses: while the light is being moved, the model keeps the orientation
    // it had, and the other way round.
    if (m_moving_light) {
        m_light.SetOrientation(m_spin);
        m_light.SetScale(m_model_scale);
    } else {
        if (m_p_backdrop_avatar) {
            m_p_backdrop_avatar->SetOrientation(m_spin);
        }
        if (m_p_model_root) {
            m_p_model_root->SetOrientation(m_spin);
            m_p_model_root->SetScale(m_model_scale);
        }
    }
    // Has to run before m_light.Prepare, since it also turns the light when the user is not moving
    // it. The scale it works out is applied by the lines above in the next frame.
    CameraUpdate(dt);
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    const float width = device ? static_cast<float>(device->Width()) : 0.0f;
    if (m_p_backdrop_texture) {
        engine.SetBlend(E::B_None);
        // The picture is a square as wide as the screen, so on a 1280 by 720 screen its lowest 560
        // rows fall below the edge.
        DrawImage(m_p_backdrop_texture, {0.0f, 0.0f}, width, width);
        // The backdrop is drawn in pixels; the model needs the demo camera back.
        SetCamera();
    }
    if (m_p_backdrop_avatar) {
        if (!m_p_scene_graph) {
            // Made on first use and kept for later frames, since only a backdrop avatar needs it.
            m_p_scene_graph = new KcSceneGraph();
        }
        m_p_scene_graph->Render(m_p_backdrop_avatar);
    }
    const auto fill = static_cast<E::eRenderFill>(m_fill_mode);
    if (engine.RenderFillStyle() != fill) {
        engine.SetRenderFillStyle(fill);
    }
    // Lights of the previous frame are dropped first so that they do not pile up; activation
    // follows once this frame's light has been added.
    engine.ClearLights();
    m_light.Prepare();
    if (engine.Lights().m_count < 128) {
        engine.AddLight(m_light.Light());
    }
    engine.ActivateLights();
    if (m_p_model_root) {
        KcSceneGraph::RenderModel(m_p_model_root, engine);
    }
    // The overlays are drawn next and would otherwise appear as wireframes too.
    if (engine.RenderFillStyle() != E::RF_Solid) {
        engine.SetRenderFillStyle(E::RF_Solid);
    }
    DrawOverlays(dt);
}

void KcSceneDemoScreen::DrawOverlays(float frame_time)
{
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    if (!device) {
        return;
    }
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    const float width = static_cast<float>(device->Width());
    const float height = static_cast<float>(device->Height());
    // Place of the text when the logos are off; DrawStats moves it 60 pixels down.
    tPoint text(8.0f, 0.0f);
    if (!m_no_logos) {
        engine.SetBlend(E::B_OnePlusOne);
        DrawImage(m_p_logo_top, {(width - logo_size) / 2, 0.0f}, logo_size, logo_size);
        engine.SetBlend(E::B_None);
        // Only the top 47 rows of this picture lie on the screen.
        DrawImage(m_p_logo_right, {width - logo_size, height - 47.0f}, logo_size, logo_size);
        engine.SetBlend(E::B_OnePlusOne);
        // The picture starts 62 pixels outside the left edge and is 128 wide, so it ends at x =
        // 66, clear of the text at 76.
        DrawImage(m_p_logo_left, {-62.0f, height - 136.0f}, small_logo_size, small_logo_size);
        // The text is added too: a glyph page's black shows nothing.
        text = tPoint(76.0f, height - 135.0f);
    }
    DrawStats(text, frame_time);
    if (m_show_help) {
        DrawHelp({120.0f, 160.0f});
    }
}

// Turns the inputs gathered since the last frame into zoom and model scale. It empties them at the
// end, so it belongs in a frame exactly once.
void KcSceneDemoScreen::CameraUpdate(float frame_time)
{
    for (unsigned i = 0; i < I_Count; ++i) {
        DampInput(frame_time, m_previous_inputs[i], m_inputs[i]);
        m_previous_inputs[i] = m_inputs[i];
    }
    // The change is proportional to the zoom itself, so steps look alike at any distance: at zoom
    // 4, an input of 1 for 0.01 s adds 0.01 * 4 * 2.2 = 0.088.
    m_zoom += frame_time * m_zoom * m_zoom_rate * m_inputs[I_Zoom];
    m_zoom = std::clamp(m_zoom, m_min_zoom, m_max_zoom);
    SetCamera();
    // The camera never moves; zooming resizes the model instead. Zoom 4 gives 0.025, and the lower
    // limit of 1 gives 0.1 and keeps the divisor away from zero.
    const float scale = 1.0f / (10.0f * m_zoom);
    m_model_scale = tVector(scale, scale, scale);
    if (!m_moving_light) {
        m_light.SetOrientation(TurnZOnto({0.0f, -1.0f, -1.0f}));
    }
    // The handlers add to these, so they start again from zero. The damped values live on in
    // m_previous_inputs, which lets the motion fade instead of stopping dead.
    std::fill(std::begin(m_inputs), std::end(m_inputs), 0.0f);
}

void KcSceneDemoScreen::SetCamera()
{
    KcGraphicsEngine::Instance().SetPinholeCamera({0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
                                                  m_field_of_view);
}

void KcSceneDemoScreen::DampInput(float frame_time, float previous, float& value) const
{
    const float raw = value;
    float s = previous + (raw - previous) * m_input_acceleration * frame_time;
    if ((raw >= previous && s > raw) || (raw < previous && s < raw)) {
        s = raw;
    }
    // Cuts off the endless tail of a fading input, so that it really reaches zero.
    value = std::fabs(s) < 1e-6f ? 0.0f : s;
}

// Takes apart what MakeModels built: a root, a group below it and the clones below that. Calling
// it with no root does nothing.
void KcSceneDemoScreen::DeleteModelRoot()
{
    if (!m_p_model_root) {
        return;
    }
    // The clones stay in the cache for the next set of copies.
    for (KcTree* group = m_p_model_root->FirstChild(); group; group = group->NextSibling()) {
        group->RemoveAllChildren();
    }
    delete m_p_model_root;
    m_p_model_root = nullptr;
}

// Rebuilds the row with the given total of copies, loading the prototype on the first call.
// Changing the count is cheap after that, because clones already made are used again.
void KcSceneDemoScreen::MakeModels(unsigned copies)
{
    if (!m_prototype_loaded) {
        // Set before the attempt, so a scene that fails to load is not tried again. Only the head
        // of the list is ever loaded.
        m_prototype_loaded = true;
        Broadcast(666);
        if (m_scenes.Head()) {
            m_p_prototype =
                KcAvatarLoader().Load("lws:/" + KcList<KcString>::Value(m_scenes.Head()), false, false, true);
        }
    }
    // Frees the clones from the old group before they are added to a new one.
    DeleteModelRoot();
    m_copies = copies;
    // Without a scene there is nothing to copy: the screen shows no model.
    if (!m_p_prototype) {
        return;
    }
    auto* root = new KcSceneNode();
    auto* group = new KcSceneNode();
    // A scene of several elements loads as a group without a radius of its
    // own: the copies stand apart by the radius of everything it holds.
    float radius = 0.0f;
    m_p_prototype->FindSubtreeWorldRadius(radius);
    const float spacing = radius - 10.0f;
    // With a radius of 110 the spacing is 100, so three copies stand at -150, -50 and 50; a single
    // copy stands at 0.
    const float start = copies > 1 ? -static_cast<float>(copies) * spacing / 2 : 0.0f;
    for (unsigned i = 0; i < copies; ++i) {
        // The index rises by one at a time, so the new clone lands exactly at m_clones[i]. Going
        // from three copies to two and back makes no new clone.
        if (i >= m_clones.size()) {
            m_clones.push_back(m_p_prototype->Clone());
        }
        KiSceneNode* clone = m_clones[i];
        // A reused clone still has its place from the last row, and the start depends on the
        // number of copies, so position and orientation are set afresh.
        clone->SetPosition({start + static_cast<float>(i) * spacing, 0.0f, 0.0f});
        clone->SetOrientation(tQuaternion(1.0f, 0.0f, 0.0f, 0.0f));
        group->AddChild(clone);
    }
    root->AddChild(group);
    root->AddChannel("time", 0.0f);
    root->AddChannel("lz", 1.0f);
    m_p_model_root = root;
}

// Draws a picture with its top left corner at the point, sized in pixels; a null image draws
// nothing. Blending is the caller's choice and is set before the call.
void KcSceneDemoScreen::DrawImage(KiTextureImage* image, const tPoint& point, float width, float height)
{
    if (!image) {
        return;
    }
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    // A picture lies over whatever is drawn, whatever the model left: its
    // transform, its culling (the strip turns anticlockwise on the screen)
    // and the depth test; its depth must not hide the model drawn after the
    // backdrop either.
    engine.SetPixelState();
    engine.SetTextureImage(image);
    engine.Begin(E::PT_TriangleStrip);
    // Position and texture coordinates of a unit square in strip order: top left, bottom left, top
    // right, bottom right. The two middle corners are shared by both triangles.
    const struct
    {
        float m_x, m_y, m_u, m_v;
    } corners[] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {1, 0, 1, 0}, {1, 1, 1, 1}};
    for (const auto& corner : corners) {
        engine.SetTexCoord(corner.m_u, corner.m_v);
        engine.AddVertex(point.x + corner.m_x * width, point.y + corner.m_y * height, 0.1f);
    }
    engine.End();
    // Unset so that whatever is drawn next does not pick up this picture.
    engine.SetTextureImage(nullptr);
}

void KcSceneDemoScreen::DrawLines(tPoint point, const KcString* lines, unsigned count, float grey)
{
    KcFont* font = FontOf(m_font);
    // No font is held before the first activation or after deactivation, and then no text is
    // drawn.
    if (!font) {
        return;
    }
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    // The pixel camera stays set afterwards; CameraUpdate brings the demo camera back in the next
    // frame before the model is drawn.
    engine.SetPixelCamera();
    engine.SetColour(grey, grey, grey);
    for (unsigned i = 0; i < count; ++i) {
        engine.DrawText(point, lines[i], font, E::AL_Left);
        point.y += text_spacing;
    }
}

void KcSceneDemoScreen::DrawStats(tPoint point, float frame_time)
{
    // The user's switch shows the figures, but the no_stats setting overrides it.
    if (!m_show_stats || m_no_stats) {
        return;
    }
    point.y += 60.0f;
    const unsigned triangles = KcGraphicsEngine::Instance().TrianglesRendered();
    // The first running frame has a time of 0; the rates are then shown as 0 instead of dividing
    // by it.
    const float per_second = frame_time > 0.0f ? static_cast<float>(triangles) / frame_time : 0.0f;
    const float fps = frame_time > 0.0f ? 1.0f / frame_time : 0.0f;
    char text[3][96];
    std::snprintf(text[0], sizeof(text[0]), "FPS: %05.3f", fps);
    std::snprintf(text[1], sizeof(text[1]), "Triangles per frame: %4d", static_cast<int>(triangles));
    // Large rates are shortened: 20000 triangles in 0.01 s print as 2.000 million, while 5000
    // print as 500000.
    if (per_second >= 1000000.0f) {
        std::snprintf(text[2], sizeof(text[2]), "Triangles per second: %4.3f million", per_second * 1e-6f);
    } else {
        std::snprintf(text[2], sizeof(text[2]), "Triangles per second: %6.0f", per_second);
    }
    const KcString lines[] = {text[0], text[1], text[2]};
    DrawLines(point, lines, 3, 0.8f);
}

void KcSceneDemoScreen::DrawHelp(tPoint point)
{
    const KcString lines[] = {"Hold left mouse button down and drag to move the model",
                              "Release the mouse button while dragging to throw the model",
                              "Show frame rate:  F",
                              "Wireframe toggle: W",
                              "More ships: .",
                              "Less ships: ,",
                              "Zoom in:  Num Pad + (or mouse wheel)",
                              "Zoom out: Num Pad - (or mouse wheel)",
                              "Toggle moving light:  L",
                              "Specular lighting: 1",
                              "Bump mapping: 2",
                              "Light vector: 3",
                              "Quit:  Q"};
    // Index of the frame-rate line, which is drawn apart from the rest so that it can be left out
    // when statistics are disabled.
    const unsigned stats_line = 2;
    DrawLines(point, lines, stats_line, 1.0f);
    if (!m_no_stats) {
        DrawLines({point.x, point.y + stats_line * text_spacing}, lines + stats_line, 1, 1.0f);
        // Makes room for the line just drawn: the wireframe line lands 30 pixels below the start
        // with it and 20 without. Any line added above it must raise stats_line too.
        point.y += text_spacing;
    }
    // Everything after the frame-rate line: 13 - 2 - 1 = 10 lines.
    const unsigned rest = sizeof(lines) / sizeof(lines[0]) - stats_line - 1;
    DrawLines({point.x, point.y + stats_line * text_spacing}, lines + stats_line + 1, rest, 1.0f);
}

void KcSceneDemoScreen::RenderMessage(const KcString& text)
{
    // Measured up from the lower edge, so a viewport 720 high puts the text at 692.
    const float bottom = static_cast<float>(KcGraphicsEngine::Instance().Viewport().m_height) - 28.0f;
    DrawLines({10.0f, bottom}, &text, 1, 1.0f);
}
