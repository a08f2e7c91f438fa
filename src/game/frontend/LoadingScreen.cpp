/*
 * Turns a load made of steps into a progress bar. Control runs from Begin through a counting pass
 * and a loading pass over the same steps to FillBar and End. Step moves only the target, while
 * Display moves the drawn length after it and paints the result, so the bar advances only when
 * frames are rendered. The state is static and shared by all these calls. End leaves the texture
 * and fonts loaded; ReleaseResources, which Begin also calls, frees them.
 */
#include "game/frontend/LoadingScreen.h"

#include "engine/app/Game.h"
#include "engine/app/SoundStreamManager.h"
#include "engine/app/System.h"
#include "engine/gui/Font.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/LocalisedText.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/Debug.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Statistic.h"
#include "game/core/DebugFont.h"
#include "game/frontend/FrontendFonts.h"
#include "game/frontend/WindowAvatar.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
typedef KcGraphicsEngine E;

const char* const loading_music = "sound:/audio/music/loading";
const char* const large_font = "font:/fonts/square721 bdex bt_19pt";
constexpr float load_frame_rate = 10;
// How long the bar may stand still between frames the limit holds back
// before the load takes it that nothing draws it: two limited frames.
constexpr std::chrono::milliseconds longest_hold(200);
constexpr int border_width = 192;
constexpr int border_height = 16;
constexpr int border_thickness = 7;
// The frame's 192 less 8 at each end.
constexpr float bar_length = 176;
constexpr float bar_height = 7;
constexpr float pulse_time = 0.5f;
const KcColour text_colour(1.0f, 0.7490196f, 0.0f);

E::sTexture* g_p_texture = nullptr;
KcFont* g_p_small_font = nullptr;
KcFont* g_p_large_font = nullptr;

KcNestedStatisticTimer& OverallLoadTime()
{
    // Built on the first call, so the registry's load timer is asked for then and not during
    // static initialisation.
    static KcNestedStatisticTimer timer("Overall load time", KcStatisticRegistry::Instance().LoadTimer());
    return timer;
}

void SetFrameRateLimit(float frames_per_second)
{
    if (KcGame* game = KcGame::Instance()) {
        game->SetFrameRateLimit(frames_per_second);
    }
}

void DrawCentred(float x, float y, const KcString& text, KcFont* font)
{
    if (font) {
        E::Instance().DrawText(KcPoint<float>(x, y), text, font, E::AL_Centre);
    }
}
}  // namespace

void qcLoadingScreen::Begin()
{
    if (KcSoundStreamManager* streams = KcSoundStreamManager::Instance()) {
        streams->Play(0, loading_music, true, true);
    }
    KcStatisticRegistry::Instance().LoadTimer()->Reset();
    OverallLoadTime().Enter();
    // Counts the timer's Enter calls, so that End leaves it once for each Begin and not at all
    // without one.
    ++m_depth;
    SetFrameRateLimit(load_frame_rate);
    KcScriptEngine::Instance().Pause();
    // An earlier load may have left its texture and fonts behind, and the assignments below would
    // overwrite the only pointers to them.
    ReleaseResources();
    g_p_texture = new E::sTexture(qcWindowAvatar::m_gui_texture, KcString(), E::TA_Clamp, E::TA_Clamp, E::TT_Colour,
                                  E::TF_Linear, E::TQ_High, false);
    g_p_small_font = QLoadDebugFont(QSmallFontURL);
    g_p_large_font = QLoadDebugFont(large_font);
}

void qcLoadingScreen::BeginPass(eState pass)
{
    m_state = pass;
    if (pass == LS_Counting) {
        m_step_count = 0;
        m_target = m_displayed = 0;
        m_step_text = KcString();
        return;
    }
    // The share rests on the count of the pass before: four steps give 0.25 each. With none
    // counted it is 1, which avoids a division by zero.
    m_step_fraction = m_step_count ? 1.0f / static_cast<float>(m_step_count) : 1.0f;
}

bool qcLoadingScreen::Step(const char* text, const std::function<bool()>& work)
{
    // A counted step reports success without running its work, so a caller that stops at the first
    // failure still gets through its whole list.
    if (m_state == LS_Counting) {
        ++m_step_count;
        return true;
    }
    // The share is added before the work runs, so the bar can move towards the step's end during
    // it, and a failed step keeps its share. The limit of 1 absorbs rounding and any step that was
    // not counted.
    m_target = std::min(m_target + m_step_fraction, 1.0f);
    if (text) {
        m_step_text = text;
        KTrace(1, "Load step %s\n", text);
    }
    const bool done = work();
    KnSystem::ProgressTick();
    return done;
}

// Only a render moves the drawn bar. The limit holds ticks back undrawn; a
// frame that runs without moving the bar, or a bar that stands still past
// the limit's frames, is drawn by nobody, and the bar is full at once.
void qcLoadingScreen::FillBar()
{
    m_target = 1;
    const KcGame* game = KcGame::Instance();
    const bool limited = game && game->FrameRateLimit() > 0;
    auto moved = std::chrono::steady_clock::now();
    while (m_displayed < 1) {
        const float before = m_displayed;
        const unsigned frame = KnTimeWin32::AppTime();
        // Quitting fills the bar at once, which ends the loop.
        if (KnSystem::ProgressTick() == KnSystem::TR_Quit) {
            m_displayed = 1;
        }
        const auto now = std::chrono::steady_clock::now();
        if (m_displayed != before) {
            // With a limit set, a pass that leaves AppTime unchanged ran no frame, so it is waited
            // out until the hold expires. Without one, the first pass that does not move the bar
            // fills it.
            moved = now;
        } else if (!limited || KnTimeWin32::AppTime() != frame || now - moved > longest_hold) {
            m_displayed = 1;
        }
    }
    m_state = LS_Finished;
}

void qcLoadingScreen::End()
{
    m_state = LS_Idle;
    KcScriptEngine::Instance().Resume();
    SetFrameRateLimit(0);
    // An End without a Begin still resets the state, the scripts and the limit, but must not leave
    // a timer that was never entered.
    if (m_depth > 0) {
        --m_depth;
        OverallLoadTime().Leave();
    }
}

void qcLoadingScreen::ReleaseResources()
{
    delete g_p_texture;
    g_p_texture = nullptr;
    QReleaseDebugFont(g_p_small_font);
    QReleaseDebugFont(g_p_large_font);
    g_p_small_font = g_p_large_font = nullptr;
}

bool qcLoadingScreen::HasResources()
{
    return g_p_texture && g_p_small_font && g_p_large_font;
}

void qcLoadingScreen::Advance()
{
    if (m_displayed < m_target) {
        // A frame counts for 0.1 s at most, so a long step moves the bar by no more than 0.1 /
        // 1.5, about 0.067 of its length. The lower bound keeps it moving when the frame time is
        // zero. The bar may pass the target by part of a frame, then waits for it.
        const float frame = std::clamp(KnTimeWin32::AppDeltaTimeSeconds(), 0.001f, longest_frame);
        m_displayed = std::clamp(m_displayed + frame / progress_time, 0.0f, 1.0f);
    }
}

void qcLoadingScreen::Display(bool network, const KcString& package, const KcString& world)
{
    // The frames of the screen's own font loads show the bar without its text.
    if (!g_p_texture) {
        return;
    }
    // Comes before the test for a game, so the drawn length advances even when nothing is painted.
    Advance();
    if (!KcGame::Instance()) {
        return;
    }
    E& engine = E::Instance();
    engine.SetPixelState();
    engine.SetBlend(E::B_AlphaPlusInvAlpha);
    const E::sViewport& screen = engine.Viewport();
    const int x = (screen.m_width - border_width) / 2;
    // On a 640 by 480 screen x is (640 - 192) / 2 = 224 and y is 296. The frame then goes at y
    // 318, after the 22 added below, and the small lines are centred on 224 + 96 = 320.
    int y = static_cast<int>(static_cast<float>(screen.m_height) * 0.61804694f);
    engine.SetColour(text_colour);
    // The caption takes half of the alpha in force, and the old value is put back afterwards, so a
    // fade set by the caller still holds for the rest.
    const float opacity = engine.GlobalAlpha();
    engine.SetGlobalAlpha(opacity * 0.5f);
    DrawCentred(static_cast<float>(screen.m_width) / 2, static_cast<float>(y - 8),
                KcLocalisedText::String("gui_loading"), g_p_large_font);
    engine.SetGlobalAlpha(opacity);
    y += 22;
    const float line_x = static_cast<float>(x + 96);
    float line_y = static_cast<float>(y + 16);
    if (network) {
        line_y += 2;
        KcString name = package;
        name.MakeUpperCase();
        DrawCentred(line_x, line_y, KcLocalisedText::String("mp_loading_package") + name, g_p_small_font);
        line_y += 16;
        KcString lower = world;
        lower.MakeLowerCase();
        DrawCentred(line_x, line_y, lower, g_p_small_font);
        line_y += 16;
    }
    if (KcDeveloperMode::IsEnabled()) {
        DrawCentred(line_x, line_y, m_step_text, g_p_small_font);
        engine.SetColour(1, 1, 1);
    }
    DrawBar(x, y);
}

// The frame is the window kit's fancy border, its texture areas taken on
// the screen's own sheet: no window avatar need be alive during a load.
void qcLoadingScreen::DrawBar(int x, int y)
{
    typedef qcWindowAvatar W;
    E& engine = E::Instance();
    KiTextureImage* sheet = g_p_texture->Image();
    const KcRect<int> frame(0, 0, border_width, border_height);
    W::DrawBorder(frame, frame, {x, y}, border_thickness, sheet,
                  W::IntToFloatTextureAreas(sheet, W::m_fancy_border_corner_int),
                  W::IntToFloatTextureAreas(sheet, W::m_fancy_border_straight_int));
    engine.ReleaseTextureImage();
    engine.SetBlend(E::B_AlphaPlusInvAlpha);
    // The phase changes by 2 a second between -1 and 1, so a sweep one way takes a second.
    m_phase += KnTimeWin32::AppDeltaTimeSeconds() / pulse_time * m_phase_direction;
    if (std::fabs(m_phase) > 1) {
        // Brought back into range before the turn; left outside, it could still be out of range
        // after a shorter next frame and turn round again.
        m_phase = std::clamp(m_phase, -1.0f, 1.0f);
        m_phase_direction = -m_phase_direction;
    }
    const float p = m_phase;
    // A phase of 1 gives the full amber (1, 0.749), 0 gives (0.6, 0.4494) and -1 gives (0.2,
    // 0.1498).
    engine.SetColour(p + 0.6f * (1 - p), 0.749f * p + 0.4494f * (1 - p), 0);
    const float left = static_cast<float>(x + 8);
    const float top = static_cast<float>(y + 5);
    // Half progress fills 88 of the 176 pixels.
    engine.DrawFilledRect(left, top, left + m_displayed * bar_length, top + bar_height);
}
