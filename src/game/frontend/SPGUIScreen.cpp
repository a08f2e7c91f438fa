/*
 * Ticks and draws a script menu screen together with the pop-up comms panel and the mouse. Under
 * an overlay manager, Tick runs only for the top screen, and during a pop-up conversation it
 * disables the windows' inputs and ticks just the panel and the mouse. Render eases the opacity
 * towards dimmed or full, then draws the windows, panel, mouse and version text in that order,
 * each over the last. Without an overlay manager the tests for the top screen are skipped.
 */
#include "game/frontend/SPGUIScreen.h"

#include "engine/app/Game.h"
#include "engine/app/ScreenOverlayManager.h"
#include "engine/gui/Mouse.h"
#include "engine/gui/WindowManager.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/script/Args.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/NativeTime.h"
#include "game/core/DebugFont.h"
#include "game/core/GameVersion.h"
#include "game/frontend/FrontendFonts.h"
#include "game/frontend/PopUpCommsScreen.h"
#include "game/player/Comms.h"

#include <algorithm>

KM_DEFINE_ABSTRACT_CLASS(qiSPGUIScreen, KcGUIScreen);

namespace
{
typedef KcGraphicsEngine E;

constexpr float dimmed_opacity = 0.6f;
constexpr float dim_seconds = 0.5f;
const KcColour version_colour(1.0f, 0.7490196f, 0.0f);

KcGame* Application()
{
    return KObjectCast<KcGame>(KcApp::Instance());
}

// The game's current screen when it is an overlay manager.
KcScreenOverlayManager* Manager(const KcGame& game)
{
    return KObjectCast<KcScreenOverlayManager>(game.CurrentScreen());
}

// Both parts are needed: a conversation without a shown panel leaves the windows usable. The panel
// counts as shown as soon as it starts opening, so the windows are held during that slide too.
bool PopUpConversationRunning()
{
    const qcComms* comms = qcComms::Instance();
    return comms && comms->CurrentConversation() && qcPopUpCommsScreen::IsShown();
}

void TickMouse()
{
    if (KcMouse* mouse = KcMouse::Instance()) {
        mouse->Tick();
    }
}

void TickPopUp()
{
    if (qcPopUpCommsScreen* panel = qcPopUpCommsScreen::Instance()) {
        panel->Tick();
    }
}
}  // namespace

qiSPGUIScreen::qiSPGUIScreen() : m_p_small_font(QLoadDebugFont(QSmallFontURL)) {}

qiSPGUIScreen::~qiSPGUIScreen()
{
    QReleaseDebugFont(m_p_small_font);
}

bool qiSPGUIScreen::InitialiseThrough(const char* function)
{
    KcGUIScreen::Initialise();
    KcArgs none;
    return KcScriptEngine::Instance().CallFunction(KcString(function), none);
}

void qiSPGUIScreen::Tick()
{
    KcGame* game = Application();
    if (!game) {
        return;
    }
    KcScreenOverlayManager* manager = Manager(*game);
    if (manager && manager->Top() != this) {
        return;
    }
    if (manager) {
        KcWindowManager* windows = WindowManager();
        if (PopUpConversationRunning()) {
            // The screen's own windows wait while a pop-up conversation runs.
            if (windows) {
                windows->DisableInputs();
            }
            TickPopUp();
            TickMouse();
            return;
        }
        if (windows) {
            // Undoes the disabling above on the first tick after the conversation.
            windows->EnableInputs();
        }
    }
    TickMouse();
    // Still needed with no conversation running: a closing panel finishes its slide through this
    // call.
    TickPopUp();
    KcGUIScreen::Tick();
}

void qiSPGUIScreen::Render()
{
    KcGame* game = Application();
    if (!game) {
        return;
    }
    const float target = PopUpConversationRunning() ? dimmed_opacity : 1.0f;
    // A change of 0.4 in 0.5 s is 0.8 a second, so a 0.02 s frame moves the opacity by 0.016; min
    // and max below stop it at the target.
    const float step = (1.0f - dimmed_opacity) / dim_seconds * KnTimeWin32::GameDeltaTimeSeconds();
    m_opacity = m_opacity < target ? std::min(m_opacity + step, target) : std::max(m_opacity - step, target);
    E& engine = E::Instance();
    engine.Push(E::D_GlobalAlpha | E::D_FogEnabled);
    engine.SetGlobalAlpha(engine.GlobalAlpha() * m_opacity);
    engine.EnableFog(false);
    KcScreenOverlayManager* manager = Manager(*game);
    // Tick asks for the top overlay of any kind, this for the top one of this class, so a screen
    // under another kind of overlay stands still but is drawn. The early return must pop the state
    // pushed above.
    if (manager && manager->TopOfClass("qiSPGUIScreen") != this) {
        engine.Pop();
        return;
    }
    KcGUIScreen::Render();
    if (qcPopUpCommsScreen* panel = qcPopUpCommsScreen::Instance()) {
        panel->Render();
    }
    if (KcMouse* mouse = KcMouse::Instance()) {
        mouse->Render();
    }
    if (m_p_small_font) {
        // A push of its own keeps the version text at full alpha while the rest is dimmed.
        engine.Push(E::D_GlobalAlpha);
        engine.SetGlobalAlpha(1.0f);
        engine.SetColour(version_colour);
        engine.SetAlpha(1.0f);
        KcString version;
        QVersionString(version);
        const E::sViewport& viewport = engine.Viewport();
        const KcPoint<float> at(static_cast<float>(viewport.m_width) - 5.0f,
                                static_cast<float>(viewport.m_height) - 15.0f);
        engine.DrawText(at, version, m_p_small_font, E::AL_Right);
        engine.Pop();
    }
    engine.Pop();
}
