/*
 * Runs the player's base: a 3D diorama behind the GUI screens, with fog and lights that turn from
 * an emergency look to the normal one. The constructor loads the settings, and the first Tick
 * loads the models and opens the base screen. From then on Tick picks the diorama from the
 * conversation state, the current screen's class name and a stay timer, and Render draws it with
 * the overlays flat on top. One slot number indexes the urls, names and models alike; slot 0 is
 * the main bay and the fallback for the others.
 */
#include "game/frontend/PlayerBaseScreen.h"

#include "engine/app/GUIScreen.h"
#include "engine/app/Game.h"
#include "engine/app/SoundDevice.h"
#include "engine/render/AvatarLoader.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/LocalisedText.h"
#include "engine/script/ScriptGlobal.h"
#include "engine/utils/NativeTime.h"
#include "game/hud/HUDElement.h"
#include "game/player/Comms.h"
#include "game/player/Inventory.h"

KM_DEFINE_CLASS(qcSPPlayerBaseScreen, qiGUIOverlayManager);

// Both delays are in seconds: the first is the length of the scan-line transition after a switch,
// the second the time a diorama stays while the same screen is open.
float qcSPPlayerBaseScreen::m_fennick_delay = 0.5f;
float qcSPPlayerBaseScreen::m_diorama_delay = 30.0f;
KcString qcSPPlayerBaseScreen::m_main_bay_url;
KcString qcSPPlayerBaseScreen::m_office_interior_url;
KcString qcSPPlayerBaseScreen::m_rusk_url;
KcString qcSPPlayerBaseScreen::m_harrow_url;
KcString qcSPPlayerBaseScreen::m_brackens_url;
KcColour qcSPPlayerBaseScreen::m_normal_fog_colour(0.25f, 0.2f, 0.1f);
KcColour qcSPPlayerBaseScreen::m_emergency_fog_colour(0.5f, 0.05f, 0.05f);
float qcSPPlayerBaseScreen::m_normal_fog_start = 400.0f;
float qcSPPlayerBaseScreen::m_emergency_fog_start = 100.0f;
float qcSPPlayerBaseScreen::m_normal_fog_end = 3000.0f;
float qcSPPlayerBaseScreen::m_emergency_fog_end = 1500.0f;
KcArray<KcString> qcSPPlayerBaseScreen::m_glow_channels;
KcString qcSPPlayerBaseScreen::m_normal_light_channel("baselights_normal");
KcString qcSPPlayerBaseScreen::m_emergency_light_channel("baselights_emergency");
KcString qcSPPlayerBaseScreen::m_lights_global;
KcString qcSPPlayerBaseScreen::m_dioramas_global;
KcString qcSPPlayerBaseScreen::m_urls[diorama_count];

KM_BEGIN_PROPERTIES(qcSPPlayerBaseScreen)
KM_STATIC_PROPERTY(qcSPPlayerBaseScreen::m_fennick_delay, "fennick_delay", KtFloat),
    KM_STATIC_PROPERTY(qcSPPlayerBaseScreen::m_diorama_delay, "diorama_delay", KtFloat),
    KM_STATIC_PROPERTY(qcSPPlayerBaseScreen::m_main_bay_url, "main_bay_url", KtString),
    KM_STATIC_PROPERTY(qcSPPlayerBaseScreen::m_office_interior_url, "office_interior_url", KtString),
    KM_STATIC_PROPERTY(qcSPPlayerBaseScreen::m_rusk_url, "rusk_url", KtString),
    KM_STATIC_PROPERTY(qcSPPlayerBaseScreen::m_harrow_url, "harrow_url", KtString),
    KM_STATIC_PROPERTY(qcSPPlayerBaseScreen::m_brackens_url, "brackens_url", KtString),
    KM_STATIC_PROPERTY(qcSPPlayerBaseScreen::m_normal_fog_colour, "normal_fog_colour", KtColour),
    KM_STATIC_PROPERTY(qcSPPlayerBaseScreen::m_emergency_fog_colour, "emergency_fog_colour", KtColour),
    KM_STATIC_PROPERTY(qcSPPlayerBaseScreen::m_normal_fog_start, "normal_fog_start", KtFloat),
    KM_STATIC_PROPERTY(qcSPPlayerBaseScreen::m_emergency_fog_start, "emergency_fog_start", KtFloat),
    KM_STATIC_PROPERTY(qcSPPlayerBaseScreen::m_normal_fog_end, "normal_fog_end", KtFloat),
    KM_STATIC_PROPERTY(qcSPPlayerBaseScreen::m_emergency_fog_end, "emergency_fog_end", KtFloat),
    KM_STATIC_PROPERTY(qcSPPlayerBaseScreen::m_glow_channels, "glow_channels", KtStringArray),
    KM_STATIC_PROPERTY(qcSPPlayerBaseScreen::m_normal_light_channel, "normal_light_channel", KtString),
    KM_STATIC_PROPERTY(qcSPPlayerBaseScreen::m_emergency_light_channel, "emergency_light_channel", KtString),
    KM_STATIC_PROPERTY(qcSPPlayerBaseScreen::m_lights_global, "lights_global", KtString),
    KM_STATIC_PROPERTY(qcSPPlayerBaseScreen::m_dioramas_global, "dioramas_global", KtString),
    KM_END_PROPERTIES(qcSPPlayerBaseScreen, qiGUIOverlayManager);

namespace
{
typedef KcGraphicsEngine E;

const char* const dioramas_text = "csv:/text/dioramas";
const char* const camera_sound = "sound:/audio/gui/camera_change";
// The order must match the url list in OnPropertiesChanged, since both are read with the same slot
// number.
const char* const name_keys[qcSPPlayerBaseScreen::diorama_count] = {
    "diorama_main_bay", "diorama_office_interior", "diorama_rusk", "diorama_harrow", "diorama_brackens"};

// The ship models a diorama shows while the player owns the ship.
const char* const ship_channels[] = {"heavy_corvette", "command_section", "sea_wren", "fast_attack", "tug"};

struct sScreenSlot
{
    const char* m_class_name;
    int m_slot;
};

// Screens may share a slot. A class that is not listed gets slot 0, and a slot number must stay
// below diorama_count or SetDiorama turns it into 0.
const sScreenSlot screen_slots[] = {
    {"qcSPBaseScreen", 0},          {"qcSPCommsMainMenuScreen", 1},  {"qcSPComputerCommsScreen", 1},
    {"qcSPInboxScreen", 1},         {"qcSPArchiveScreen", 1},        {"qcSPMessagesScreen", 1},
    {"qcSPEncyclopaediaScreen", 1}, {"qcSPComputerPuzzleScreen", 1}, {"qcSPComputerTradingScreen", 2},
    {"qcSPInventoryScreen", 2},     {"qcSPAddCargoScreen", 2},       {"qcSPRecyclingScreen", 2},
    {"qcSPManufacturingScreen", 2}, {"qcSPHangarScreen", 3},         {"qcSPLoadoutScreen", 3},
    {"qcSPManifestScreen", 3},      {"qcSPShipTypeScreen", 3},       {"qcSPCustomiseScreen", 4},
    {"qcSPStatisticsScreen", 4},
};

// A global counts as true when it exists and the low byte of its value is
// not zero; an empty name never is. An object global's cell is never 0, and
// reading it would hand over a copy of its object.
bool GlobalIsTrue(const KcString& name)
{
    const KcScriptGlobal& globals = KcScriptGlobal::Instance();
    if (name.IsEmpty() || !globals.Exists(name)) {
        return false;
    }
    // Only the low byte decides for plain values: 1 and 257 are true, while 256 is false.
    return globals.HoldsObject(name) || (globals.Access(name).m_unsigned & 0xffu) != 0;
}

// A blend of 0 gives the emergency value and 1 the normal one; with the default fog ends of 1500
// and 3000, a blend of 0.5 gives 2250.
float Mix(float emergency, float normal, float blend)
{
    return (1.0f - blend) * emergency + blend * normal;
}
}  // namespace

// The configuration has to be loaded first, because the url table and the stay time are copied
// from the properties it sets. The dioramas' texts are added here so that LoadDioramas can look up
// the names.
qcSPPlayerBaseScreen::qcSPPlayerBaseScreen()
{
    StaticClass()->LoadConfiguration();
    OnPropertiesChanged();
    m_stay_time = m_diorama_delay;
    KcLocalisedText::Instance().Add(dioramas_text);
    m_p_instance = this;
}

qcSPPlayerBaseScreen::~qcSPPlayerBaseScreen()
{
    // Cleared before anything is deleted, so that code reached during the teardown can't find this
    // half-destroyed object through the instance pointer.
    m_p_instance = nullptr;
    for (KiSceneNode*& diorama : m_dioramas) {
        delete diorama;
        diorama = nullptr;
    }
    delete m_p_camera_sound;
    KcLocalisedText::Instance().Remove(dioramas_text);
    if (qcComms* comms = qcComms::Instance()) {
        comms->CreateHeads(0);
    }
    E::Instance().EnableFog(false);
}

// Copies the separate url properties into the slot table and rebuilds the map from screen class to
// slot. Models already loaded stay as they are, because the urls are read only in LoadDioramas.
void qcSPPlayerBaseScreen::OnPropertiesChanged()
{
    const KcString* const urls[diorama_count] = {&m_main_bay_url, &m_office_interior_url, &m_rusk_url, &m_harrow_url,
                                                 &m_brackens_url};
    for (unsigned slot = 0; slot < diorama_count; ++slot) {
        m_urls[slot] = *urls[slot];
    }
    m_screen_dioramas.RemoveAll();
    for (const sScreenSlot& entry : screen_slots) {
        m_screen_dioramas[KcString(entry.m_class_name)] = entry.m_slot;
    }
}

int qcSPPlayerBaseScreen::DioramaOf(const KcString& class_name) const
{
    // Preset to the main bay for names the map doesn't hold, including the empty name that Tick
    // uses when no screen is open.
    int slot = 0;
    m_screen_dioramas.Find(class_name, slot);
    return slot;
}

// Slot 0 is loaded in any case, the others only if the global is true at this moment; as FirstTick
// is the one caller, a later change of the global loads nothing. A slot without a model is passed
// over by NextDiorama and replaced with slot 0 by SetDiorama.
void qcSPPlayerBaseScreen::LoadDioramas()
{
    const bool all_open = GlobalIsTrue(m_dioramas_global);
    for (unsigned slot = 0; slot < diorama_count; ++slot) {
        if (slot != 0 && !all_open) {
            continue;
        }
        KcAvatarLoader loader;
        m_dioramas[slot] = loader.Load(m_urls[slot], true, true, true);
        m_diorama_names[slot] = KcLocalisedText::String(name_keys[slot]);
        if (m_dioramas[slot]) {
            // The ships start hidden; RenderCurrent raises the channels of those the player owns.
            for (const char* channel : ship_channels) {
                m_dioramas[slot]->AddChannel(channel, 0.0f);
            }
        }
    }
}

// Runs once, on the first Tick, because it clears the pending flag. The main bay gets its
// emergency lights at 1 and its normal ones at 0, which agrees with the blend of 0 that
// LightsBlend gives until the lights global is true.
void qcSPPlayerBaseScreen::FirstTick()
{
    m_load_pending = false;
    LoadDioramas();
    if (KcGame* game = KObjectCast<KcGame>(KcApp::Instance())) {
        game->AddOverlayScreen("qcSPBaseScreen");
    }
    if (qcComms* comms = qcComms::Instance()) {
        comms->SetDisplayMode(0);
        comms->CreateHeads(0);
    }
    if (KiSoundDevice* device = KiSoundDevice::Instance()) {
        m_p_camera_sound = device->CreateSound(0, camera_sound, 0);
    }
    m_lights_on = false;
    m_lights_time = 0.0f;
    if (m_dioramas[0]) {
        m_dioramas[0]->AddChannel(m_emergency_light_channel, 1.0f);
        m_dioramas[0]->AddChannel(m_normal_light_channel, 0.0f);
    }
    KnTimeWin32::GameTimerStart();
}

void qcSPPlayerBaseScreen::Tick()
{
    if (m_load_pending) {
        FirstTick();
    }
    const qcComms* comms = qcComms::Instance();
    if (comms && comms->IsInConversation()) {
        // A conversation forces the main bay but leaves m_screen_name alone. If the same screen is
        // open afterwards, its own diorama isn't chosen again; the main bay stays until the stay
        // timer moves on.
        SetDiorama(0);
    } else {
        const KcGUIScreen* screen = KcGUIScreen::CurrentScreen();
        const KcString name = screen ? KcString(screen->ClassName()) : KcString();
        // Class names are compared, not pointers, so replacing a screen with another of the same
        // class counts as staying and the timer runs on.
        if (name == m_screen_name) {
            m_stay_time -= KnTimeWin32::AppDeltaTimeSeconds();
            if (m_stay_time < 0.0f) {
                NextDiorama();
            }
        } else {
            m_screen_name = name;
            SetDiorama(static_cast<unsigned>(DioramaOf(name)));
        }
    }
    qiGUIOverlayManager::Tick();
}

// The fallback to slot 0 comes before the comparison, so asking for a slot without a model while
// the main bay is shown changes nothing: no sound, no transition, and the stay time runs on. Only
// a real switch restarts both timers.
void qcSPPlayerBaseScreen::SetDiorama(unsigned slot)
{
    if (slot >= diorama_count || !m_dioramas[slot]) {
        slot = 0;
    }
    if (slot == m_current) {
        return;
    }
    m_current = slot;
    m_switch_time = m_fennick_delay;
    m_stay_time = m_diorama_delay;
    if (m_p_camera_sound) {
        m_p_camera_sound->Play(0);
    }
}

void qcSPPlayerBaseScreen::NextDiorama()
{
    // Tries the slots after the current one and wraps round: from slot 3 the order is 4, 0, 1, 2,
    // 3. If the current diorama is the only one loaded, the last step finds it again and
    // SetDiorama returns without a change.
    for (unsigned step = 1; step <= diorama_count; ++step) {
        const unsigned slot = (m_current + step) % diorama_count;
        if (m_dioramas[slot]) {
            SetDiorama(slot);
            return;
        }
    }
}

// Until the lights global turns true the base shows its emergency look;
// from then on it blends to the normal one over five seconds.
float qcSPPlayerBaseScreen::LightsBlend()
{
    if (!GlobalIsTrue(m_lights_global)) {
        return 0.0f;
    }
    // The clock is reset only the first time the global is seen true. Should the global turn false
    // and true again, the blend carries on from the time already reached.
    if (!m_lights_on) {
        m_lights_time = 0.0f;
        m_lights_on = true;
    }
    float blend = 1.0f;
    // The time is multiplied by 0.2 to spread the blend over five seconds: 2.5 seconds give 0.5,
    // and anything beyond 5 gives 1.
    if (m_lights_time <= 0.0f) {
        blend = 0.0f;
    } else if (m_lights_time <= 5.0f) {
        blend = m_lights_time * 0.2f;
    }
    // The time advances after the blend is worked out, so the first lit frame still gets 0. Each
    // call adds a frame's game time, so a second call in one frame would make the lights change
    // twice as fast.
    m_lights_time += KnTimeWin32::GameDeltaTimeSeconds();
    return blend;
}

void qcSPPlayerBaseScreen::SetFog(float blend) const
{
    const KcColour colour = KcColour::LERP(m_emergency_fog_colour, m_normal_fog_colour, blend);
    E::sFogParameters fog;
    fog.m_r = colour.r;
    fog.m_g = colour.g;
    fog.m_b = colour.b;
    fog.m_start = Mix(m_emergency_fog_start, m_normal_fog_start, blend);
    fog.m_end = Mix(m_emergency_fog_end, m_normal_fog_end, blend);
    E& engine = E::Instance();
    // This Push is left open on purpose for the diorama to be drawn in fog; the matching Pop is in
    // Render, after RenderCurrent.
    engine.Push(E::D_FogParameters | E::D_FogEnabled);
    engine.SetFogParameters(fog);
    engine.EnableFog(true);
}

// The glow channels follow the blend gradually, whereas the two light channels swap at once as
// soon as the lights' time is above 0. These calls repeat names added before, so they rely on
// AddChannel replacing a channel's value.
void qcSPPlayerBaseScreen::SetLightChannels(float blend) const
{
    KiSceneNode* main_bay = m_dioramas[0];
    if (!main_bay) {
        return;
    }
    for (unsigned i = 0; i < m_glow_channels.Count(); ++i) {
        main_bay->AddChannel(m_glow_channels[i], blend);
    }
    if (m_lights_time > 0.0f) {
        main_bay->AddChannel(m_normal_light_channel, 1.0f);
        main_bay->AddChannel(m_emergency_light_channel, 0.0f);
    }
}

void qcSPPlayerBaseScreen::RenderCurrent()
{
    KiSceneNode* diorama = m_dioramas[m_current];
    if (!diorama) {
        return;
    }
    if (const qcInventory* inventory = qcInventory::Instance()) {
        // The order must match ship_channels, because the loop pairs the two arrays by index.
        // Ownership is read again on every frame, so a newly gained ship appears without a reload.
        const bool owned[] = {inventory->GotHeavyCorvette(), inventory->GotCommandSection(), inventory->GotSeaWren(),
                              inventory->GotFastAttackShip(), inventory->GotTug()};
        for (unsigned i = 0; i < sizeof(owned) / sizeof(owned[0]); ++i) {
            diorama->AddChannel(ship_channels[i], owned[i] ? 1.0f : 0.0f);
        }
    }
    m_scene_graph.Begin();
    m_scene_graph.Add(diorama);
    m_scene_graph.Render();
    m_scene_graph.End();
}

// The scan-line transition, the shady bars and the base's screens, drawn
// flat over the diorama.
void qcSPPlayerBaseScreen::RenderOverlays()
{
    E& engine = E::Instance();
    // Only the fog switch is saved, so the camera, depth, cull and clip settings made below
    // outlast the Pop; Render sets its own clip planes again on the next frame.
    engine.Push(E::D_FogEnabled);
    engine.EnableFog(false);
    engine.SetPixelCamera();
    engine.SetIdentityTransform();
    engine.SetTextureImage(nullptr);
    engine.SetZTest(E::ZT_None);
    engine.SetZWrite(false);
    engine.SetCull(E::C_None);
    engine.SetClipPlanes(0.0f, 1.0f);
    engine.SetColour(KcColour(0.4f, 0.2996f, 0.0f));
    // The fraction falls from 1 to 0 over the transition: with a delay of 0.5 and 0.25 seconds
    // left it is 0.5. With a delay of 0, SetDiorama leaves no switch time, so the division isn't
    // reached.
    if (m_switch_time > 0.0f) {
        const E::sViewport& viewport = engine.Viewport();
        const float x = static_cast<float>(viewport.m_x), y = static_cast<float>(viewport.m_y);
        qiHUDElement::DrawScanLines(x, y, x + static_cast<float>(viewport.m_width),
                                    y + static_cast<float>(viewport.m_height), m_switch_time / m_fennick_delay);
        m_switch_time -= KnTimeWin32::AppDeltaTimeSeconds();
    }
    qiGUIOverlayManager::Render();
    engine.Pop();
}

void qcSPPlayerBaseScreen::Render()
{
    // Skips a single frame and clears itself; the lights' time and the transition stand still for
    // that frame, as both advance while rendering.
    if (m_skip_render) {
        m_skip_render = false;
        return;
    }
    E& engine = E::Instance();
    engine.SetClipPlanes(0.1f, 6000.0f);
    engine.SetViewportToWindow();
    // LightsBlend has to run before SetLightChannels, which reads the time it advances as well as
    // the blend.
    const float blend = LightsBlend();
    SetFog(blend);
    SetLightChannels(blend);
    RenderCurrent();
    // Closes the Push made in SetFog, so SetFog must run exactly once before it.
    engine.Pop();
    RenderOverlays();
}
