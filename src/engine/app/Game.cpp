#include "engine/app/Game.h"

#include <cmath>

#include "engine/app/ScreenOverlayManager.h"
#include "engine/app/SoundDevice.h"
#include "engine/app/SoundStreamManager.h"
#include "engine/app/System.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Statistic.h"

KM_DEFINE_CLASS(KcGame, KcApp);

namespace
{
KcStatisticTimer g_game_tick("Game tick", KcStatisticRegistry::Instance().SystemTimer());

const char* NameOf(KiScreen* screen)
{
    return screen ? screen->ClassName() : "null";
}

// The screen below the top one, or null.
KiScreen* Below(const KcStack<KiScreen*>& screens)
{
    auto* below = KcStack<KiScreen*>::Next(screens.Head());
    return below ? KcStack<KiScreen*>::Value(below) : nullptr;
}
}  // namespace

KcGame::KcGame()
{
    m_frame_timer.Start();
}

KcGame::~KcGame()
{
    PopAllScreens();
    DeleteRetired();
    for (auto* node = m_pending.Head(); node; node = KcList<sScreenOperation>::Next(node)) {
        delete KcList<sScreenOperation>::Value(node).m_p_screen;
    }
}

void KcGame::Queue(int operation, const KcString& class_name, KiScreen* screen)
{
    m_pending.AddTail(sScreenOperation{class_name, screen, operation});
}

void KcGame::SetScreen(const KcString& class_name)
{
    Queue(SO_Set, class_name);
}

void KcGame::PushScreen(const KcString& class_name)
{
    Queue(SO_Push, class_name);
}

void KcGame::PushScreen(KiScreen* screen)
{
    Queue(SO_Push, KcString(), screen);
}

void KcGame::PopScreen()
{
    Queue(SO_Pop, KcString());
}

void KcGame::AddOverlayScreen(const KcString& class_name)
{
    Queue(SO_Overlay, class_name);
}

void KcGame::RemoveLastOverlay()
{
    Queue(SO_RemoveLastOverlay, KcString());
}

void KcGame::RemoveOverlaysAfter(const KcString& class_name)
{
    Queue(SO_RemoveOverlaysAfter, class_name);
}

void KcGame::PopScreensTo(const KcString& class_name)
{
    Queue(SO_PopTo, class_name);
}

void KcGame::ClearAllScreens()
{
    while (m_pending.Head()) {
        delete KcList<sScreenOperation>::Value(m_pending.Head()).m_p_screen;
        m_pending.RemoveHead();
    }
    for (unsigned i = 0; i < m_screens.Count(); ++i) {
        PopScreen();
    }
}

void KcGame::SetFrameRateLimit(float frames_per_second)
{
    m_minimum_frame_time = std::fabs(frames_per_second) >= 1e-6f ? 1.0f / frames_per_second : 0.0f;
}

float KcGame::FrameRateLimit() const
{
    return std::fabs(m_minimum_frame_time) >= 1e-6f ? 1.0f / m_minimum_frame_time : 0.0f;
}

void KcGame::Tick()
{
    if (m_minimum_frame_time > 0.0f) {
        if (m_frame_timer.ElapsedMilliseconds() * 0.001f < m_minimum_frame_time) {
            return;
        }
        m_frame_timer.Reset();
        m_frame_timer.Start();
    }
    ++m_tick_depth;
    KcStatisticRegistry::Instance().ResetAllTimers();
    g_game_tick.Start();
    TickFrame();
    g_game_tick.Stop();
    if (--m_tick_depth == 0) {
        DeleteRetired();
    }
}

void KcGame::TickFrame()
{
    ResolvePendingScreenOperations();
    KnTimeWin32::Tick();
    if (!m_initialised) {
        return;
    }
    if (m_suspended) {
        KnSystem::Sleep(100u);
        return;
    }
    if (KiSoundDevice* sound = KiSoundDevice::Instance()) {
        sound->Tick();
        if (KcSoundStreamManager* streams = KcSoundStreamManager::Instance()) {
            streams->Tick();
        }
    }
    KcScriptEngine::Instance().Tick();
    if (m_screens.Count() == 0) {
        KTrace(3, "No screens left on the stack - requesting to quit\n");
        m_quit_requested = true;
        return;
    }
    TickScreens();
}

void KcGame::TickScreens()
{
    DeliverActivation();
    CurrentScreen()->Tick();
    if (m_p_debug_screen) {
        m_p_debug_screen->Tick();
    }
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.BeginFrame();
    // A nested frame run by a load during the tick may have emptied the stack.
    if (KiScreen* top = CurrentScreen()) {
        top->Render();
    }
    if (m_p_debug_screen) {
        m_p_debug_screen->Render();
    }
    engine.EndFrame();
}

void KcGame::DeliverActivation()
{
    if (m_screens.Count() == 0 || !m_activation_pending) {
        return;
    }
    CurrentScreen()->OnActivate();
    if (m_p_debug_screen) {
        m_p_debug_screen->OnActivate();
    }
    m_activation_pending = false;
}

void KcGame::ResolvePendingScreenOperations()
{
    if (!m_pending.Head()) {
        return;
    }
    KnTimeWin32::AppTimerStop();
    while (m_pending.Head()) {
        const sScreenOperation operation = KcList<sScreenOperation>::Value(m_pending.Head());
        m_pending.RemoveHead();
        DoOperation(operation);
    }
    KnTimeWin32::AppTimerStart();
}

void KcGame::DoOperation(const sScreenOperation& operation)
{
    switch (operation.m_operation) {
    case SO_Push:
        if (operation.m_p_screen) {
            DoPushScreen(operation.m_p_screen);
        } else {
            DoPushScreen(operation.m_class_name);
        }
        break;
    case SO_Pop: DoPopScreen(); break;
    case SO_Set:
        if (m_screens.Count() != 0) {
            DoPopScreen();
        }
        DoPushScreen(operation.m_class_name);
        break;
    case SO_Overlay: DoOverlayScreen(operation.m_class_name); break;
    case SO_RemoveLastOverlay: DoRemoveLastOverlay(); break;
    case SO_RemoveOverlaysAfter: DoRemoveOverlaysAfter(operation.m_class_name); break;
    case SO_PopTo: DoPopScreensTo(operation.m_class_name); break;
    }
}

void KcGame::DoPushScreen(const KcString& class_name)
{
    KTrace(4, "Attempting transition from screen \"%s\" to screen \"%s\"\n", NameOf(CurrentScreen()),
           class_name.CString());
    if (KiScreen* screen = KiScreen::CreateScreenInstance(class_name)) {
        DoPushScreen(screen);
    }
}

void KcGame::DoPushScreen(KiScreen* screen)
{
    if (m_screens.Count() != 0 && !m_activation_pending) {
        CurrentScreen()->OnDeactivate();
    }
    m_screens.Push(screen);
    m_activation_pending = true;
    KTrace(4, "Screen transition successful\n");
}

void KcGame::DoPopScreen()
{
    if (m_screens.Count() == 0) {
        KDebugSignalError(error_bad_screen_operation);
        return;
    }
    KiScreen* top = CurrentScreen();
    KTrace(4, "Attempting transition from screen \"%s\" to screen \"%s\"\n", NameOf(top), NameOf(Below(m_screens)));
    if (!m_activation_pending) {
        top->OnDeactivate();
    }
    m_screens.Pop();
    Retire(top);
    m_activation_pending = m_screens.Count() != 0;
    KTrace(4, "Screen transition successful\n");
}

KcScreenOverlayManager* KcGame::TopOverlayManager()
{
    KiScreen* top = CurrentScreen();
    if (!top || !top->IsKindOf(KcScreenOverlayManager::StaticClass())) {
        KDebugSignalError(error_bad_screen_operation);
        return nullptr;
    }
    return static_cast<KcScreenOverlayManager*>(top);
}

void KcGame::DoOverlayScreen(const KcString& class_name)
{
    if (KcScreenOverlayManager* manager = TopOverlayManager()) {
        if (KiScreen* overlay = KiScreen::CreateScreenInstance(class_name)) {
            manager->Push(overlay);
        }
    }
    m_activation_pending = false;
}

void KcGame::DoRemoveLastOverlay()
{
    if (KcScreenOverlayManager* manager = TopOverlayManager()) {
        manager->Pop();
        m_activation_pending = true;
    }
}

void KcGame::DoRemoveOverlaysAfter(const KcString& class_name)
{
    if (KcScreenOverlayManager* manager = TopOverlayManager()) {
        manager->PopTo(class_name);
        m_activation_pending = true;
    }
}

void KcGame::DoPopScreensTo(const KcString& class_name)
{
    while (m_screens.Count() != 0 && !(class_name == CurrentScreen()->ClassName())) {
        DoPopScreen();
    }
}

void KcGame::PopAllScreens()
{
    while (m_screens.Count() != 0) {
        DoPopScreen();
    }
}

void KcGame::Retire(KiScreen* screen)
{
    if (m_tick_depth > 1) {
        m_retired.AddTail(screen);
    } else {
        delete screen;
    }
}

void KcGame::DeleteRetired()
{
    while (m_retired.Head()) {
        delete KcList<KiScreen*>::Value(m_retired.Head());
        m_retired.RemoveHead();
    }
}
