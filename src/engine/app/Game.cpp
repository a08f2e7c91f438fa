/*
 * Runs the game frame by frame and keeps its stack of screens, its devices and its graphics mode.
 * The public screen calls queue operations; TickFrame carries the queue out before anything else,
 * so a screen can ask for its own removal from inside its Tick. m_activation_pending then holds
 * OnActivate back until the top screen is settled. Initialise must succeed before input, scripts
 * and screens run, and Terminate drops the screens while the devices still exist. RestartGraphics
 * picks a driver and mode the device offers and writes the choice back into the settings.
 */
#include "engine/app/Game.h"

#include <cmath>

#include "engine/app/CDAudioDevice.h"
#include "engine/app/Console.h"
#include "engine/app/DebugScreen.h"
#include "engine/app/InputDevice.h"
#include "engine/app/InputMapper.h"
#include "engine/app/MovieDevice.h"
#include "engine/app/ScreenOverlayManager.h"
#include "engine/app/SoundDevice.h"
#include "engine/app/SoundStreamManager.h"
#include "engine/app/System.h"
#include "engine/gui/Mouse.h"
#include "engine/gui/Window.h"
#include "engine/gui/WindowManager.h"
#include "engine/net/Client.h"
#include "engine/net/NetworkDevice.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/Config.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptGlobal.h"
#include "engine/utils/CommandLineParser.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/utils/Statistic.h"

// Settings bound to property names in the table below. Commit and Revert write the mode in use
// back into them before saving, so a request that could not be met does not stay in them.
KcString KcGame::m_graphics_device;
KcString KcGame::m_sound_device;
KcString KcGame::m_network_device;
KcString KcGame::m_input_device;
KcString KcGame::m_cdaudio_device;
KcString KcGame::m_movie_device;
bool KcGame::m_disable_sound = false;
bool KcGame::m_full_screen = true;
int KcGame::m_width = 0;
int KcGame::m_height = 0;
int KcGame::m_bit_depth = 0;
KcString KcGame::m_video_driver;

KM_DEFINE_CLASS(KcGame, KcApp);
KM_BEGIN_PROPERTIES(KcGame)
KM_STATIC_PROPERTY(KcGame::m_graphics_device, "graphics_device", KtString),
    KM_STATIC_PROPERTY(KcGame::m_sound_device, "sound_device", KtString),
    KM_STATIC_PROPERTY(KcGame::m_network_device, "network_device", KtString),
    KM_STATIC_PROPERTY(KcGame::m_input_device, "input_device", KtString),
    KM_STATIC_PROPERTY(KcGame::m_cdaudio_device, "cdaudio_device", KtString),
    KM_STATIC_PROPERTY(KcGame::m_movie_device, "movie_device", KtString),
    KM_STATIC_PROPERTY(KcGame::m_disable_sound, "disable_sound", KtBool),
    KM_STATIC_PROPERTY(KcGame::m_full_screen, "full_screen", KtBool),
    KM_STATIC_PROPERTY(KcGame::m_width, "width", KtInt), KM_STATIC_PROPERTY(KcGame::m_height, "height", KtInt),
    KM_STATIC_PROPERTY(KcGame::m_bit_depth, "bit_depth", KtInt),
    KM_STATIC_PROPERTY(KcGame::m_video_driver, "video_driver", KtString), KM_END_PROPERTIES(KcGame, KcApp);

namespace
{
typedef KiGraphicsDevice::Driver tDriver;
typedef KiGraphicsDevice::DisplayMode tMode;

KcStatisticTimer g_game_tick("Game tick", KcStatisticRegistry::Instance().SystemTimer());

// Window managers limit the frame rate of a game in a window while they are
// active.
[[maybe_unused]] const bool frame_rate_limiter_installed =
    (KcWindowManager::SetFrameRateLimiter([](float frames_per_second) {
         KcGame* game = KObjectCast<KcGame>(KcApp::Instance());
         if (game && !KcGame::FullScreen()) {
             game->SetFrameRateLimit(frames_per_second);
         }
     }),
     true);
KcStatisticTimer g_input_device("Input device", KcStatisticRegistry::Instance().UserTimer());
KcStatisticTimer g_input_mapper("Input mapper", KcStatisticRegistry::Instance().UserTimer());

// Tried in order when the requested full-screen mode is not offered.
const tMode default_modes[] = {{800, 600, 32}, {800, 600, 16}, {640, 480, 32}};

bool Offers(const tDriver& driver, const tMode& mode)
{
    for (auto* node = driver.m_modes.Head(); node; node = KcList<tMode>::Next(node)) {
        if (KcList<tMode>::Value(node) == mode) {
            return true;
        }
    }
    return false;
}

// The first driver of that name, else the first window-capable one when
// asked for; null when none.
const tDriver* FindDriver(const KcList<tDriver>& drivers, const KcString& name, bool window_capable)
{
    for (auto* node = drivers.Head(); node; node = KcList<tDriver>::Next(node)) {
        const tDriver& driver = KcList<tDriver>::Value(node);
        // With window_capable set, the name is not looked at. The result points into the list,
        // which must outlive it.
        if (window_capable ? driver.m_window_capable : driver.m_name == name) {
            return &driver;
        }
    }
    return nullptr;
}

// Fails with the line traced.
bool Fail(const char* line)
{
    KTrace(2, line);
    return false;
}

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
    // Popping may hand screens to m_retired instead of deleting them, so that list is emptied
    // next. Screens still waiting in the queue never reached the stack and are deleted below;
    // operations without a screen hold null, which delete ignores.
    PopAllScreens();
    DeleteRetired();
    delete m_p_debug_screen;
    for (auto* node = m_pending.Head(); node; node = KcList<sScreenOperation>::Next(node)) {
        delete KcList<sScreenOperation>::Value(node).m_p_screen;
    }
}

void KcGame::Serialise(KcArchive& archive)
{
    KcScriptGlobal::Instance().Serialise(archive);
    KcScriptEngine::Instance().Serialise(archive);
    KcApp::Serialise(archive);
}

void KcGame::Queue(int operation, const KcString& class_name, KiScreen* screen)
{
    // The queue owns a ready-made screen until DoOperation puts it on the stack. Other operations
    // carry null.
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
    // Waiting operations are dropped first, ready-made screens with them. The pops below are
    // queued, not done, so the count stands still during the loop: three screens give three pops,
    // and a push queued afterwards comes after them.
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
    // 50 frames a second give 0.02 s. Zero, or nearly zero, avoids the division and gives 0, which
    // Tick takes as no limit.
    m_minimum_frame_time = std::fabs(frames_per_second) >= 1e-6f ? 1.0f / frames_per_second : 0.0f;
}

float KcGame::FrameRateLimit() const
{
    return std::fabs(m_minimum_frame_time) >= 1e-6f ? 1.0f / m_minimum_frame_time : 0.0f;
}

void KcGame::Tick()
{
    if (m_minimum_frame_time > 0.0f) {
        // Too early: the whole frame is left out, clock and input included. With a minimum of 0.02
        // s, a call after 15 ms returns here. The timer restarts from the moment of the accepted
        // call, so lateness is not made up.
        if (m_frame_timer.ElapsedMilliseconds() * 0.001f < m_minimum_frame_time) {
            return;
        }
        m_frame_timer.Reset();
        m_frame_timer.Start();
    }
    // Loading inside a screen's Tick may run another Tick, giving depth 2. Retired screens are
    // deleted when the outermost Tick ends, because an outer call may still be inside one of them.
    ++m_tick_depth;
    KcStatisticRegistry::Instance().ResetAllTimers();
    // Reading the clock costs more than the rest of an idle frame's own work,
    // so each reading serves every use at its moment.
    const std::uint64_t start = KnTimeWin32::Counter();
    g_game_tick.Start(KnTimeWin32::CyclesOf(start));
    TickFrame(start);
    g_game_tick.Stop();
    if (--m_tick_depth == 0) {
        DeleteRetired();
    }
}

void KcGame::TickFrame(std::uint64_t start)
{
    // Engine time covers the screens just built.
    KnTimeWin32::Tick(ResolvePendingScreenOperations() ? KnTimeWin32::Counter() : start);
    // The queue above is worked through even before initialisation, but activation, ticking and
    // drawing wait for it.
    if (!m_initialised) {
        return;
    }
    if (m_suspended) {
        // A joined client keeps its session alive in the background.
        KcClient* client = KcClient::Instance();
        if (client && client->IsNetGame()) {
            client->Tick();
        } else {
            KnSystem::Sleep(100u);
        }
        return;
    }
    if (KiInputDevice* input = KiInputDevice::Instance()) {
        g_input_device.Start();
        input->Update();
        // HandOver leaves the mapper's timer running, as Start does in the other branch, so one
        // Stop below serves both.
        g_input_device.HandOver(g_input_mapper);
    } else {
        g_input_mapper.Start();
    }
    // After the device's update, so that the mapper works from this frame's input.
    KcInputMapper::Instance().Update();
    g_input_mapper.Stop();
    if (KiSoundDevice* sound = KiSoundDevice::Instance()) {
        sound->Tick();
        if (KcSoundStreamManager* streams = KcSoundStreamManager::Instance()) {
            streams->Tick();
        }
    }
    KcScriptEngine::Instance().Tick();
    // Looks at the stack alone; a first screen has to be queued before the frame begins, so that
    // the queue puts it there in time.
    if (m_screens.Count() == 0) {
        KTrace(3, "No screens left on the stack - requesting to quit\n");
        m_quit_requested = true;
        return;
    }
    TickScreens();
}

void KcGame::TickScreens()
{
    // Comes first so that a new screen has had OnActivate before its first Tick.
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
    // Activates just the top screen, however many operations led to it: push A and push B in one
    // batch give OnActivate to B alone, and A gets it when B is popped.
    if (m_screens.Count() == 0 || !m_activation_pending) {
        return;
    }
    CurrentScreen()->OnActivate();
    if (m_p_debug_screen) {
        m_p_debug_screen->OnActivate();
    }
    m_activation_pending = false;
}

bool KcGame::ResolvePendingScreenOperations()
{
    if (!m_pending.Head()) {
        return false;
    }
    // The application timer stands still while screens are built, so loading does not count as
    // frame time.
    KnTimeWin32::AppTimerStop();
    while (m_pending.Head()) {
        // Copied before its node is removed. Operations queued while this one runs join the tail
        // and are done in the same loop.
        const sScreenOperation operation = KcList<sScreenOperation>::Value(m_pending.Head());
        m_pending.RemoveHead();
        DoOperation(operation);
    }
    KnTimeWin32::AppTimerStart();
    return true;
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
        // On an empty stack, setting is a plain push, where a pop would signal an error. Just the
        // top is replaced, and it is gone even if the new screen cannot be made.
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
    // When no screen can be made, the stack and the active screen stay as they were.
    if (KiScreen* screen = KiScreen::CreateScreenInstance(class_name)) {
        DoPushScreen(screen);
    }
}

void KcGame::DoPushScreen(KiScreen* screen)
{
    // A screen whose activation is still pending is not told to deactivate. With A active, push B
    // and push C in one batch deactivate A once and leave B untold.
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
    // The screen now on top has to be activated again; an empty stack has nothing to activate.
    m_activation_pending = m_screens.Count() != 0;
    KTrace(4, "Screen transition successful\n");
}

KcScreenOverlayManager* KcGame::TopOverlayManager()
{
    KcScreenOverlayManager* top = KObjectCast<KcScreenOverlayManager>(CurrentScreen());
    if (!top) {
        KDebugSignalError(error_bad_screen_operation);
    }
    return top;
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
        // The manager gets OnActivate again without an OnDeactivate before it, so screens must
        // bear a repeated activation.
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
    // With A, B, C from the bottom, popping to A removes C and B; if the top is already of that
    // class, nothing goes. A name that is not on the stack empties it, and the frame then requests
    // to quit unless a later operation pushes a screen.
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
    // At depth 2 the outer frame may be in the middle of this screen's Tick, so it is set aside.
    // In an outermost frame it can go at once, as the queue is worked through before any screen is
    // called.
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

// ---------------------------------------------------------------- life cycle

void KcGame::PreInitialise()
{
    KcCommandLineParser parser;
    parser.AddStringParam("host_session_name", "hsn", &m_session_name, KcString());
    parser.AddStringParam("host_ip_address", "hip", &m_server_address, KcString());
    parser.Parse(CommandLine());
}

bool KcGame::Initialise(void* window)
{
    if (!window) {
        KDebugSignalError(error_not_a_screen);
        return false;
    }
    m_p_window = window;
    // Comes before StartDevices, which reads the device class names and the mode from the
    // settings.
    KcRegistry::Instance().LoadSystemConfiguration();
    KTrace(2, "Starting Tarn services...\n");
    KTrace(2, "Starting resource manager...\n");
    if (!KcResourceManager::Instance().Initialise()) {
        m_p_window = nullptr;
        return false;
    }
    KTrace(2, "Starting devices...\n");
    if (!StartDevices(window)) {
        // Any part of the devices may be up at this point; ReleaseDevices takes down what it
        // finds, and the resource manager too.
        ReleaseDevices();
        m_p_window = nullptr;
        return false;
    }
    KcSoundStreamManager::Create();
    StartOptionalDevices();
    KTrace(2, "All devices started successfully\n");
    m_initialised = true;
    // Its pages load fonts and register commands, so resources and the input mapper must be up.
    StartDebugScreen();
    KcMouse::Create();

    KTrace(2, "Game initialisation complete\n");
    return true;
}

bool KcGame::StartDevices(void* window)
{
    // Stops at the first failure and cleans up nothing itself; Initialise does that.
    if (!StartGraphics(window)) {
        return false;
    }
    // The result is not used; the call makes sure the engine exists once the device is up.
    KcGraphicsEngine::Instance();
    if (!StartInput(window)) {
        return false;
    }
    KTrace(2, "Starting input mapper...\n");
    if (!KcInputMapper::Instance().Initialise()) {
        return Fail("Cannot initialise input mapper\n");
    }
    KTrace(2, "Input mapper started successfully\n");
    return StartSound(window);
}

bool KcGame::StartGraphics(void* window)
{
    if (m_graphics_device.IsEmpty()) {
        return Fail("No class specified for graphics device\n");
    }
    if (!KiGraphicsDevice::Create(m_graphics_device)) {
        return Fail("Cannot create graphics device\n");
    }
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    if (!device || !device->BindToWindow(window)) {
        return Fail("Cannot bind graphics device to window\n");
    }
    return RestartGraphics();
}

bool KcGame::StartInput(void* window)
{
    if (m_input_device.IsEmpty()) {
        return Fail("No class specified for input device\n");
    }
    if (!KiInputDevice::Create(m_input_device)) {
        return Fail("Cannot create input device\n");
    }
    // Remembered so that ReleaseDevices terminates just a device whose initialisation succeeded.
    m_input_initialised = KiInputDevice::Instance()->Initialise(window, !m_full_screen);
    return m_input_initialised || Fail("Cannot initialise input device\n");
}

bool KcGame::StartSound(void* window)
{
    if (m_sound_device.IsEmpty()) {
        return Fail("No class specified for sound device\n");
    }
    // The class name is tested first, so it must be given even with sound disabled. Disabled sound
    // is success without a device, which is why users of the sound device test for null.
    if (m_disable_sound) {
        return true;
    }
    if (!KiSoundDevice::Create(m_sound_device)) {
        return Fail("Cannot create sound device\n");
    }
    m_sound_initialised = KiSoundDevice::Instance()->Initialise(window);
    return m_sound_initialised || Fail("Cannot initialise sound device\n");
}

void KcGame::StartOptionalDevices()
{
    // Neither device is needed to run: a failure is traced and start-up goes on.
    if (m_cdaudio_device.IsEmpty()) {
        KTrace(2, "No class specified for CD Audio device\n");
    } else if (!KiCDAudioDevice::Create(m_cdaudio_device)) {
        KTrace(2, "Cannot create CD Audio device\n");
    }
    if (m_movie_device.IsEmpty()) {
        KTrace(2, "No class specified for movie device\n");
    } else if (!KiMovieDevice::Create(m_movie_device)) {
        KTrace(2, "Cannot create movie device\n");
    }
}

void KcGame::StartDebugScreen()
{
    m_p_debug_screen = new KcDebugScreen;
    m_p_debug_screen->Push(KcConsole::Create());
}

void KcGame::ReleaseDevices()
{
    // Takes the devices down in the reverse of their start, sound before input before graphics,
    // and copes with any of them missing, so it serves a failed start as well as Terminate.
    if (KiSoundDevice* sound = KiSoundDevice::Instance()) {
        if (m_sound_initialised) {
            sound->Terminate();
        }
        KiSoundDevice::Destroy();
    }
    m_sound_initialised = false;
    if (KiMovieDevice* movie = KiMovieDevice::Instance()) {
        movie->Terminate();
        KiMovieDevice::Destroy();
    }
    if (KiCDAudioDevice::Instance()) {
        KiCDAudioDevice::Destroy();
    }
    if (KiInputDevice* input = KiInputDevice::Instance()) {
        if (m_input_initialised) {
            input->Terminate();
        }
        KiInputDevice::Destroy();
    }
    m_input_initialised = false;
    if (KiGraphicsDevice* graphics = KiGraphicsDevice::Instance()) {
        // Each step undoes one that succeeded: an unbound device is just destroyed, a bound one is
        // unbound, and an initialised one is terminated before that.
        if (graphics->IsBound()) {
            if (graphics->IsInitialised()) {
                graphics->Terminate();
            }
            graphics->UnbindFromWindow();
        }
        KiGraphicsDevice::Destroy();
    }
    // A device made later starts from no mode.
    m_mode_set = false;
    KcResourceManager::Instance().Terminate();
}

void KcGame::Terminate()
{
    KcConfig::Instance().Save();
    // The screens go while the devices and the input mapper still work, since OnDeactivate and the
    // destructors may use them.
    PopAllScreens();
    StopDebugScreen();
    KcWindow::UnregisterSounds();
    KcMouse::Destroy();

    KcGraphicsEngine::Instance().ReleaseTextureImage();
    KcResourceManager::Instance().Purge();
    KcScriptEngine::Instance().Destroy();
    // Initialise makes no network device; this ends one that was made during play.
    if (KiNetworkDevice* network = KiNetworkDevice::Instance()) {
        network->Terminate();
        KiNetworkDevice::Destroy();
    }
    // Made after the sound device, so it goes before it.
    KcSoundStreamManager::Destroy();
    ReleaseDevices();
    m_p_window = nullptr;
    m_initialised = false;
}

void KcGame::StopDebugScreen()
{
    if (m_p_debug_screen) {
        if (KcConsole* console = KcConsole::Instance()) {
            // Taken out first so that the console outlives the overlay list and ends in
            // KcConsole::Destroy below.
            m_p_debug_screen->Remove(console);
        }
        delete m_p_debug_screen;
        m_p_debug_screen = nullptr;
    }
    KcConsole::Destroy();
}

void KcGame::OnMoveWindow()
{
    if (!m_initialised) {
        return;
    }
    if (KiGraphicsDevice* graphics = KiGraphicsDevice::Instance()) {
        graphics->OnWindowMoved();
    }
    KcGraphicsEngine::Instance().SetViewportToWindow();
}

void KcGame::OnSuspend()
{
    // A second suspend notice is ignored, which keeps the timer's stop and start paired.
    if (!m_initialised || m_suspended) {
        return;
    }
    // Screens are told while the devices still run; OnRestore mirrors this and wakes the devices
    // first.
    TellScreens(&KiScreen::OnSuspend);
    if (KiGraphicsDevice* graphics = KiGraphicsDevice::Instance()) {
        graphics->Suspend();
    }
    if (KiSoundDevice* sound = KiSoundDevice::Instance()) {
        sound->Suspend();
    }
    if (KiInputDevice* input = KiInputDevice::Instance()) {
        input->Suspend();
    }
    KnTimeWin32::AppTimerStop();
    m_suspended = true;
}

void KcGame::OnRestore()
{
    if (!m_initialised || !m_suspended) {
        return;
    }
    KnTimeWin32::AppTimerStart();
    if (KiGraphicsDevice* graphics = KiGraphicsDevice::Instance()) {
        graphics->Restore();
    }
    if (KiSoundDevice* sound = KiSoundDevice::Instance()) {
        sound->Restore();
    }
    if (KiInputDevice* input = KiInputDevice::Instance()) {
        input->Restore();
    }
    TellScreens(&KiScreen::OnResume);
    m_suspended = false;
}

void KcGame::TellScreens(void (KiScreen::*event)())
{
    if (m_screens.Count() == 0) {
        return;
    }
    // A screen still waiting for OnActivate gets it first, so that it is not suspended before it
    // was activated.
    DeliverActivation();
    (CurrentScreen()->*event)();
    if (m_p_debug_screen) {
        (m_p_debug_screen->*event)();
    }
}

// ---------------------------------------------------------------- graphics mode

bool KcGame::SameModeAsCurrent() const
{
    // Until the first Commit the current values describe no mode, so m_mode_set is tested first.
    return m_mode_set && m_video_driver == m_current_driver && m_width == m_current_width &&
           m_height == m_current_height && m_bit_depth == m_current_bit_depth;
}

void KcGame::Revert()
{
    // Puts the last committed values back over the request and saves them, so the next start does
    // not ask for the failed mode again.
    m_video_driver = m_current_driver;
    m_width = m_current_width;
    m_height = m_current_height;
    m_bit_depth = m_current_bit_depth;
    KcConfig::Instance().Save();
}

bool KcGame::Apply(KiGraphicsDevice& device, const tDriver& driver, const tMode* mode)
{
    if (device.IsInitialised()) {
        device.Terminate();
    }
    // Each step runs only if the one before succeeded; a null mode asks for a window. The old mode
    // was ended above, so after a failure the caller has to bring it back.
    return device.SetDriver(driver) && (mode ? device.SetDisplayMode(*mode) : device.SetWindowed()) &&
           device.Initialise();
}

void KcGame::Commit(const KcString& driver, const tMode& mode)
{
    // Stores the mode chosen, not the one asked for: a request for 1024x768x32 met with 800x600x32
    // is saved as the latter. In a window no display mode was applied, so the size settings stay.
    if (m_full_screen) {
        m_width = m_current_width = static_cast<int>(mode.m_width);
        m_height = m_current_height = static_cast<int>(mode.m_height);
        m_bit_depth = m_current_bit_depth = static_cast<int>(mode.m_bit_depth);
    }
    m_video_driver = m_current_driver = driver;
    KcConfig::Instance().Save();
    m_mode_set = true;
    if (m_full_screen) {
        KTrace(5, "Graphics restarted successfully using driver \"%s\" with mode %dx%dx%d\n", driver.CString(), m_width,
               m_height, m_bit_depth);
    } else {
        KTrace(5, "Graphics restarted successfully using driver \"%s\" with windowed mode\n", driver.CString());
    }
}

// Tries the requested driver, then a window-capable one, then for full screen the first listed;
// for the mode, the requested one, then the defaults, then the first the driver lists. True also
// comes back when no candidate is found and the settings are reverted, so it does not mean that
// the request was met.
bool KcGame::RestartGraphics()
{
    KTrace(3, "Attempting to start/restart graphics device...\n");
    if (!m_mode_set) {
        KTrace(5, "No video mode set yet\n");
    } else if (m_full_screen) {
        KTrace(5, "Using driver \"%s\" with mode %dx%dx%d\n", m_current_driver.CString(), m_current_width,
               m_current_height, m_current_bit_depth);
    } else {
        KTrace(5, "Using driver \"%s\" with windowed mode\n", m_current_driver.CString());
    }
    if (m_full_screen) {
        KTrace(5, "Requesting driver \"%s\" with mode %dx%dx%d\n", m_video_driver.CString(), m_width, m_height,
               m_bit_depth);
    } else {
        KTrace(5, "Requesting driver \"%s\" with windowed mode\n", m_video_driver.CString());
    }
    if (SameModeAsCurrent()) {
        KTrace(5, "No changes to graphics mode required\n");
        return true;
    }
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    if (!device) {
        return Fail("Failed to initialise graphics device. Trying to restore old mode\n");
    }
    // Kept as a local for the whole method, because the chosen driver and the search in
    // RestoreOldMode point into it.
    const KcList<tDriver> drivers = device->Drivers();
    KTrace(5, "Looking for requested driver \"%s\"\n", m_video_driver.CString());
    const tDriver* driver = FindDriver(drivers, m_video_driver, false);
    if (driver) {
        KTrace(5, "Found requested driver \"%s\"\n", m_video_driver.CString());
    } else {
        KTrace(5, "Driver \"%s\" not found\n", m_video_driver.CString());
        driver = FindDriver(drivers, KcString(), true);
        if (driver) {
            KTrace(5, "Found window-capable driver \"%s\"\n", driver->m_name.CString());
        }
    }
    if (!driver) {
        KTrace(5, "No window-capable driver found\n");
        if (!drivers.Head()) {
            KTrace(3, "No driver found - not changing settings\n");
            Revert();
            return true;
        }
        if (!m_full_screen) {
            KTrace(3, "No window-capable driver found - not changing settings\n");
            Revert();
            return true;
        }
        // Full screen can do without window support, so the first driver listed is taken.
        driver = &KcList<tDriver>::Value(drivers.Head());
    }
    tMode mode;
    if (m_full_screen) {
        KTrace(5, "Looking for requested full-screen mode\n");
        mode =
            tMode(static_cast<unsigned>(m_width), static_cast<unsigned>(m_height), static_cast<unsigned>(m_bit_depth));
        if (!Offers(*driver, mode)) {
            KTrace(5, "Requested mode not found. Looking for default modes.\n");
            const tMode* found = nullptr;
            for (const tMode& candidate : default_modes) {
                // The first match wins: a driver with 640x480x32 and 800x600x16 gives 800x600x16.
                if (!found && Offers(*driver, candidate)) {
                    found = &candidate;
                }
            }
            if (found) {
                mode = *found;
            } else {
                KTrace(5, "No default modes found. Looking for any mode.\n");
                if (!driver->m_modes.Head()) {
                    KTrace(5, "No modes found. Not changing settings.\n");
                    Revert();
                    return true;
                }
                mode = KcList<tMode>::Value(driver->m_modes.Head());
            }
        }
        KTrace(5, "Selected driver \"%s\" with mode %ux%ux%u\n", driver->m_name.CString(), mode.m_width, mode.m_height,
               mode.m_bit_depth);
    } else {
        KTrace(5, "Selected driver \"%s\" with windowed mode\n", driver->m_name.CString());
    }
    if (Apply(*device, *driver, m_full_screen ? &mode : nullptr)) {
        Commit(driver->m_name, mode);
        return true;
    }
    KTrace(2, "Failed to initialise graphics device. Trying to restore old mode\n");
    return RestoreOldMode(drivers);
}

bool KcGame::RestoreOldMode(const KcList<tDriver>& drivers)
{
    // At start-up nothing has been committed, so a failure here makes Initialise fail too.
    if (!m_mode_set) {
        return Fail("No old mode to restore\n");
    }
    // The settings go back before the driver is looked for, so the old ones are saved even if
    // restoring fails.
    Revert();
    const tDriver* driver = FindDriver(drivers, m_current_driver, false);
    if (!driver) {
        return Fail("Cannot restore mode: driver not found\n");
    }
    const tMode mode(static_cast<unsigned>(m_current_width), static_cast<unsigned>(m_current_height),
                     static_cast<unsigned>(m_current_bit_depth));
    if (m_full_screen && !Offers(*driver, mode)) {
        return Fail("Cannot restore mode: mode not found\n");
    }
    if (!Apply(*KiGraphicsDevice::Instance(), *driver, m_full_screen ? &mode : nullptr)) {
        return Fail("Graphics device failed to restore old mode\n");
    }
    Commit(driver->m_name, mode);
    return true;
}
