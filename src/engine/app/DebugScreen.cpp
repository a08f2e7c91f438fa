/*
 * Draws the developer's pages over the game's picture. A page registers its command with the input
 * mapper when activated; the button message comes back through OnMessage, which calls the page's
 * own Switch, and Render looks at that switch and at developer mode each frame. The pages that can
 * be switched draw between BeginPage and EndPage, which must stay paired because they save and
 * restore the fog flag on the engine's stack. The frame-rate page has no command and shows
 * whenever developer mode is on.
 */
#include "engine/app/DebugScreen.h"

#include "engine/app/Game.h"
#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/gui/Font.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Statistic.h"
#include "engine/utils/StatisticLayout.h"
#include "engine/utils/StatisticVisual.h"

#include <algorithm>
#include <climits>
#include <cstdint>

KM_DEFINE_CLASS(KcDebugScreen, KcScreenOverlayManager);
KM_DEFINE_ABSTRACT_CLASS(KcDebugPage, KiScreen);
KM_DEFINE_CLASS(KcDebugScreenStatistics, KcDebugPage);
KM_DEFINE_CLASS(KcDebugScreenProfile, KcDebugPage);
KM_DEFINE_CLASS(KcDebugScreenFPS, KcDebugPage);
KM_DEFINE_CLASS(KcDebugScreenTasks, KcDebugPage);

namespace
{
typedef KcGraphicsEngine E;

const char* const page_font = "Font:/fonts/ocrb_8pt";

// A value width of 0 keeps the layout's own.
KcStatisticLayoutList ListLayout(const KcRect<float>& rect, unsigned name_width, unsigned value_width, KcFont* font)
{
    KcStatisticLayoutList layout;
    layout.SetTextBoxWidth(name_width);
    if (value_width) {
        layout.SetValueBoxWidth(value_width);
    }
    layout.SetRect(rect);
    layout.SetFont(font);
    return layout;
}

// Frame time nothing timed accounts for, in the microseconds the bars show
// for every timer beside it.
int UntimedMicroseconds(KcStatisticRegistry& registry)
{
    // Widened before the multiplication, since milliseconds times 1000 would leave the int range
    // after about 2,147 seconds. A 16 ms frame with 12,500 microseconds timed leaves 16,000 -
    // 12,500 = 3,500; the result is negative when the timer holds more than the frame.
    const std::int64_t frame = std::int64_t{KnTimeWin32::AppDeltaTime()} * 1000;
    const std::int64_t untimed = frame - registry.UserTimer()->Value();
    return static_cast<int>(std::clamp<std::int64_t>(untimed, INT_MIN, INT_MAX));
}

float FontHeight(const KcFont* font)
{
    return font ? static_cast<float>(font->FontHeight()) : 0.0f;
}
}  // namespace

KcDebugScreen::KcDebugScreen()
{
    // Pushed from the bottom up; KcGame::StartDebugScreen pushes the console afterwards, which
    // puts it on top.
    Push(new KcDebugScreenStatistics);
    Push(new KcDebugScreenProfile);
    Push(new KcDebugScreenFPS);
    Push(new KcDebugScreenTasks);
}

KcDebugPage::KcDebugPage(const char* font_url, const char* command) : m_p_command(command)
{
    // Anything that is not a font leaves m_p_font null, so code that reads the font must allow for
    // that. The reference taken here is given back in the destructor.
    if (KcFont* font = KObjectCast<KcFont>(KcResourceManager::Instance().Load(font_url))) {
        m_p_font = font;
        m_p_font->IncRef();
    }
}

KcDebugPage::~KcDebugPage()
{
    // A page deleted while still active would otherwise leave its ID registered.
    KcInputMapper::Instance().UnregisterRecipient(ID());
    if (m_p_font) {
        m_p_font->Release();
    }
}

void KcDebugPage::OnActivate()
{
    // KcGame activates the debug screen again after each screen change without deactivating it
    // first, so a page may already be registered; the test keeps it to one registration.
    if (*m_p_command && !KcInputMapper::Instance().IsRegistered(ID(), m_p_command)) {
        KcInputMapper::Instance().Register(ID(), m_p_command, 0, 0x1);
    }
}

void KcDebugPage::OnDeactivate()
{
    KcInputMapper::Instance().UnregisterRecipient(ID());
}

void KcDebugPage::OnMessage(KcPtr<KmBase> message)
{
    if (message && message->ID() == KmInputButton::m_KmInputButton_id &&
        static_cast<const KmInputButton*>(message.Get())->Command() == 0) {
        Switch();
    }
}

void KcDebugPage::SetPlainState()
{
    E& engine = E::Instance();
    engine.SetPixelState();
    engine.SetBlend(E::B_OnePlusOne);
    engine.SetTextureImage(nullptr);
}

void KcDebugPage::BeginPage()
{
    E& engine = E::Instance();
    // The flag is saved before it is changed. Line width, blending and texture are not saved, so
    // whoever draws next has to set its own.
    engine.Push(E::D_FogEnabled);
    engine.EnableFog(false);
    SetPlainState();
    engine.SetLineWidth(1.0f);
    engine.SetLineFadeWidth(0.0f);
}

void KcDebugPage::EndPage()
{
    E::Instance().Pop();
}

KcDebugScreenStatistics::KcDebugScreenStatistics() : KcDebugPage(page_font, "Game.DevToggleStatistics") {}

void KcDebugScreenStatistics::Render()
{
    // Made at the first call, even while the page is hidden; the timing scope opens after the
    // early return, so a hidden page adds no time.
    static KcNestedStatisticTimer timer("Stats screen render", KcStatisticRegistry::Instance().UserTimer());
    if (!m_shown || !KcDeveloperMode::IsEnabled()) {
        return;
    }
    KcNestedTimerScope timing(timer);
    BeginPage();
    KcStatisticLayoutList layout = ListLayout(KcRect<float>(50, 50, 400, 400), 200, 0, m_p_font);
    KcStatisticVisualText("Statistics:").Draw(&layout);
    KcStatisticVisualValueList values;
    values.Draw(&layout, KcStatisticRegistry::Instance().SystemStatistics());
    values.Draw(&layout, KcStatisticRegistry::Instance().UserStatistics());
    EndPage();
}

KcDebugScreenProfile::KcDebugScreenProfile() : KcDebugPage(page_font, "Game.DevToggleProfile") {}

void KcDebugScreenProfile::Render()
{
    static KcNestedStatisticTimer timer("Profile screen render", KcStatisticRegistry::Instance().UserTimer());
    if (m_mode == M_Off || !KcDeveloperMode::IsEnabled()) {
        return;
    }
    KcNestedTimerScope timing(timer);
    BeginPage();
    KcStatisticRegistry& registry = KcStatisticRegistry::Instance();
    KcStatisticLayoutList layout = ListLayout(KcRect<float>(350, 20, 600, 400), 200, 182, m_p_font);
    // Off has returned above, so what is not run time is load time: Switch steps 0, 1, 2 and back
    // to 0.
    const bool run_time = m_mode == M_RunTime;
    KcStatisticVisualText(run_time ? "Run-time profile" : "Load-time profile").Draw(&layout);
    KcStatisticVisualListBar bars;
    KcStatisticVisualAxis axis;
    bars.Draw(&layout, registry.SystemTimer());
    axis.Draw(&layout);
    bars.Draw(&layout, run_time ? registry.UserTimer() : registry.LoadTimer());
    axis.Draw(&layout);
    KcStatistic other("Other:", nullptr);
    other.SetValue(UntimedMicroseconds(registry));
    bars.Draw(&layout, &other);
    EndPage();
}

KcDebugScreenFPS::KcDebugScreenFPS() : KcDebugPage("font:/fonts/ocrb_8pt", "") {}

void KcDebugScreenFPS::Render()
{
    KcGame* game = Game();
    if (!KcDeveloperMode::IsEnabled()) {
        return;
    }
    E& engine = E::Instance();
    SetPlainState();
    engine.SetTextureFilter(E::TF_None);
    engine.EnableFog(false);
    const E::sViewport& viewport = engine.Viewport();
    // A zero frame time would divide by zero, so no rate is drawn then. 0.016 s gives 62.5, cut to
    // 62 and padded to three places.
    if (const float frame = KnTimeWin32::AppDeltaTimeSeconds(); frame > 0.0f) {
        KcString rate;
        rate.Format("%3d fps", static_cast<int>(1.0f / frame));
        engine.DrawText(KcPoint<float>(static_cast<float>(viewport.m_width - 100), 5.0f), rate, m_p_font, E::AL_Left);
    }
    if (!game) {
        return;
    }
    const KiScreen* top = game->CurrentScreen();
    // Found afresh each frame, before the names are drawn, because DrawName picks the bright shade
    // by comparing with it.
    m_p_current = top ? const_cast<KiScreen*>(top)->TopmostScreen() : nullptr;
    float y = static_cast<float>(viewport.m_height) - 5.0f - FontHeight(m_p_font);
    const KcStack<KiScreen*>& screens = game->Screens();
    // The tail is the bottom of the stack and y falls with each name, so the top screen ends up
    // highest. A manager's overlays follow above its own name, ten pixels further in and one level
    // deep.
    for (auto* node = screens.Tail(); node; node = KcStack<KiScreen*>::Previous(node)) {
        const KiScreen* screen = KcStack<KiScreen*>::Value(node);
        DrawName(screen, 5.0f, y);
        if (const auto* manager = KObjectCast<KcScreenOverlayManager>(screen)) {
            for (const KiScreen* overlay : manager->Overlays()) {
                DrawName(overlay, 15.0f, y);
            }
        }
    }
}

void KcDebugScreenFPS::DrawName(const KiScreen* screen, float x, float& y) const
{
    E& engine = E::Instance();
    const float shade = screen == m_p_current ? 1.0f : 0.5f;
    engine.SetColour(shade, shade, shade);
    engine.DrawText(KcPoint<float>(x, y), screen->ClassName(), m_p_font, E::AL_Left);
    y -= FontHeight(m_p_font);
}

KcDebugScreenTasks::KcDebugScreenTasks() : KcDebugPage(page_font, "Game.DevToggleTasks") {}

void KcDebugScreenTasks::Render()
{
    static KcNestedStatisticTimer timer("Tasks screen render", KcStatisticRegistry::Instance().UserTimer());
    if (!m_shown || !KcDeveloperMode::IsEnabled()) {
        return;
    }
    KcNestedTimerScope timing(timer);
    BeginPage();
    KcArray<KcString> tasks;
    KcScriptEngine::Instance().RunningTasks(tasks);
    float y = 50.0f;
    for (const KcString& task : tasks) {
        E::Instance().DrawText(KcPoint<float>(50.0f, y), task, m_p_font, E::AL_Left);
        // A fixed step, whatever the font's height: tasks stand at 50, 60, 70 and so on.
        y += 10.0f;
    }
    EndPage();
}
