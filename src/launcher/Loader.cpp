// The launcher: makes the application by class name, opens its window (or
// runs headless on SDL's dummy drivers), starts it and runs frames until it
// quits. Exit status 0 after a normal end (or --help), 1 when the application
// cannot be created or started or there is no display, 2 for a bad command
// line or event script. SIGTERM and SIGINT end the run as closing the
// window does.

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "engine/app/App.h"
#include "engine/app/Game.h"
#include "engine/app/System.h"
#include "engine/gui/WindowManager.h"
#include "engine/net/NetworkDevice.h"
#include "engine/resources/Config.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "engine/utils/Registry.h"
#include "launcher/LoaderOptions.h"
#include "platform/window/ScriptedEvents.h"
#include "platform/window/Window.h"

namespace
{
// Event scripts larger than this are refused before reading.
const std::streamoff max_script_bytes = 16 * 1024 * 1024;

volatile std::sig_atomic_t g_stop_signalled = 0;

void OnStopSignal(int)
{
    g_stop_signalled = 1;
}

// Installed before the game starts, so a signal at any time ends its run at
// the next drain of the queue (SDL leaves a handler it did not install alone).
// A main application keeps the default actions.
void CatchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// With --step the engine's counter moves only as frames pass: each drain of
// the queue, once before every tick of the game, the progress ticks of a load
// too, adds the step, so the same script gives the same run on any machine.
std::uint64_t g_step_nanoseconds = 0;
std::uint64_t g_stepped_counter = 0;

std::uint64_t SteppedCounter()
{
    return g_stepped_counter;
}

void StepClock()
{
    g_stepped_counter += g_step_nanoseconds;
}

// The clock and the random generators as the command line asks, before the
// application is made.
void SetUpRepeatableRun(const sLoaderOptions& options)
{
    if (options.m_step_milliseconds > 0) {
        g_step_nanoseconds = static_cast<std::uint64_t>(options.m_step_milliseconds) * 1000000u;
        KnTimeWin32::SetCounterSource(&SteppedCounter);
    }
    if (options.m_seeded) {
        KSRand(options.m_seed);
        std::srand(options.m_seed);
    }
}

// The window's queue as the engine's message pump: focus changes suspend
// and restore the game, moves and resizes move it, closing quits.
class cWindowPump : public KiMessagePump
{
public:
    cWindowPump(KnWindow& window, KcGame& game) : m_window(window), m_game(game)
    {
        m_window.SetWindowCallback(&cWindowPump::OnWindowEvent, this);
    }
    ~cWindowPump() override { m_window.SetWindowCallback(nullptr, nullptr); }
    cWindowPump(const cWindowPump&) = delete;
    cWindowPump& operator=(const cWindowPump&) = delete;

    bool Drain() override
    {
        StepClock();
        return m_window.Pump() && !m_closed && !g_stop_signalled;
    }

private:
    static void OnWindowEvent(KnWindow::eWindowEvent event, void* user)
    {
        auto* pump = static_cast<cWindowPump*>(user);
        switch (event) {
        case KnWindow::window_focus_lost: pump->m_game.OnSuspend(); break;
        case KnWindow::window_focus_gained: pump->m_game.OnRestore(); break;
        case KnWindow::window_moved: pump->m_game.OnMoveWindow(); break;
        case KnWindow::window_closed: pump->m_closed = true; break;
        }
    }

    KnWindow& m_window;
    KcGame& m_game;
    bool m_closed = false;
};

// Both lines of a failure: the trace and the terminal.
void Report(const char* line)
{
    KTrace(1, "%s", line);
    std::fprintf(stderr, "loader: %s", line);
}

bool ReadScript(const std::string& path, std::vector<sScriptEvent>& events)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file || file.tellg() > max_script_bytes) {
        std::fprintf(stderr, "loader: cannot read event script \"%s\"\n", path.c_str());
        return false;
    }
    file.seekg(0);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    unsigned bad_line = 0;
    if (!KnParseEventScript(text, events, bad_line)) {
        std::fprintf(stderr, "loader: %s:%u: malformed event\n", path.c_str(), bad_line);
        return false;
    }
    return true;
}

// The class named and why it made no application, from the error its
// creation left.
std::string CreationFailure(const KcString& qualified_name, unsigned error)
{
    KcString library;
    KcString class_name;
    KcRegistry::SplitQualifiedName(qualified_name, library, class_name);
    const std::string named = "\"" + std::string(qualified_name.CString()) + "\": ";
    const std::string library_named = "its library \"" + std::string(library.CString()) + "\"";
    if (error == error_library_not_loaded) {
        return named + library_named + " was not found or would not load";
    }
    if (error == error_class_name_not_registered) {
        return named + (library.IsEmpty() ? "no class of that name is registered"
                                          : library_named + " does not register the class");
    }
    return named + "the class is not an application that can be made";
}

// Makes the application, of the class asked for this run when one is; the
// configured class stays in the settings. failure says why none was made.
KcApp* CreateApplication(const std::string& app_class, std::string& failure)
{
    KcConfig::Instance();
    const KcString configured = KcApp::m_class_name;
    if (!app_class.empty()) {
        KcApp::m_class_name = app_class.c_str();
    }
    const KcString asked = KcApp::m_class_name;
    KDebugLastError();
    KcApp::Create();
    KcApp::m_class_name = configured;
    if (!KcApp::Instance()) {
        failure = CreationFailure(asked, KDebugLastError());
    }
    return KcApp::Instance();
}

int RunMain(KcMainApp& app, const sLoaderOptions& options)
{
    KcArray<KcString> arguments(static_cast<unsigned>(options.m_arguments.size()));
    for (const std::string& argument : options.m_arguments) {
        arguments.Add(argument.c_str());
    }
    const int result = app.Main(arguments.Count(), arguments);
    KcApp::Destroy();
    return result;
}

// A network session's other machines run on the wall clock, and so do its
// time-outs: while the game has a network device, a stepped frame lasts at
// least its step, so that the stepped clock runs no faster than theirs.
void PaceSteppedFrame(std::chrono::steady_clock::time_point start)
{
    if (g_step_nanoseconds != 0 && KiNetworkDevice::Instance()) {
        std::this_thread::sleep_until(start + std::chrono::nanoseconds(g_step_nanoseconds));
    }
}

void RunFrames(KnWindow& window, const sLoaderOptions& options, const std::vector<sScriptEvent>& events)
{
    auto next = events.begin();
    for (long frame = 0; options.m_frames < 0 || frame < options.m_frames; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        for (; next != events.end() && next->m_frame == static_cast<unsigned long>(frame); ++next) {
            KnPushScriptEvent(*next, window.Handle());
        }
        if (KnSystem::Tick() != KnSystem::TR_Continue) {
            return;
        }
        PaceSteppedFrame(start);
    }
}

// A window needs a display: SDL would otherwise fall back to a driver that
// draws nowhere, and the program would run unseen until killed.
bool DisplayFound()
{
    std::string reason;
    if (KnWindow::HoldDisplay(reason)) {
        return true;
    }
    std::fprintf(stderr, "loader: no display found (%s); --headless runs without one\n", reason.c_str());
    return false;
}

// Releases the display that the check held, after the window.
class cDisplayHold
{
public:
    explicit cDisplayHold(bool held) : m_held(held) {}
    ~cDisplayHold()
    {
        if (m_held) {
            KnWindow::ReleaseDisplay();
        }
    }
    cDisplayHold(const cDisplayHold&) = delete;
    cDisplayHold& operator=(const cDisplayHold&) = delete;

private:
    bool m_held;
};

// The engine's configuration is read from the current folder; without it no
// application class is known.
bool ConfigurationFound()
{
    if (std::filesystem::exists("tarn.ini")) {
        return true;
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    std::fprintf(stderr, "loader: \"tarn.ini\" is missing in %s: run the launcher in the application's folder\n",
                 error ? "the current folder" : folder.c_str());
    return false;
}

int RunGame(KcGame& game, const sLoaderOptions& options, const std::vector<sScriptEvent>& events)
{
    CatchStopSignals();
    if (!options.m_headless && !DisplayFound()) {
        KcApp::Destroy();
        return 1;
    }
    const cDisplayHold display(!options.m_headless);
    // A headless run's frames are the loop's passes, which its events count:
    // no menu's window manager may hold one back.
    if (options.m_headless) {
        KcWindowManager::SetFrameRateLimiter(nullptr);
    }
    game.PreInitialise();
    KnWindow* window =
        KnWindow::Create(KcApp::DisplayName().CString(), options.m_width, options.m_height, KcGame::FullScreen());
    if (!window) {
        Report(("Cannot open the window: " + std::string(KnWindow::LastError()) + "\n").c_str());
        KcApp::Destroy();
        return 1;
    }
    int result = 0;
    {
        cWindowPump pump(*window, game);
        KnSystem::SetMessagePump(&pump);
        if (game.Initialise(window)) {
            // A game starts suspended, and a window need not report its focus.
            game.OnRestore();
            RunFrames(*window, options, events);
            game.Terminate();
        } else {
            Report("Cannot initialise application\n");
            result = 1;
        }
        KnSystem::SetMessagePump(nullptr);
    }
    KcApp::Destroy();
    delete window;
    return result;
}
}  // namespace

int main(int argc, char** argv)
{
    sLoaderOptions options;
    std::string error;
    if (!KnParseLoaderCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "loader: %s\n%s", error.c_str(), KnLoaderUsage());
        return 2;
    }
    if (options.m_help) {
        std::fputs(KnLoaderUsage(), stdout);
        return 0;
    }
    std::vector<sScriptEvent> events;
    if (!options.m_events_file.empty() && !ReadScript(options.m_events_file, events)) {
        return 2;
    }
    if (options.m_headless) {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    if (!ConfigurationFound()) {
        return 1;
    }
    SetUpRepeatableRun(options);
    std::string failure;
    KcApp* app = CreateApplication(options.m_app_class, failure);
    if (!app) {
        // The engine has traced it.
        std::fprintf(stderr, "loader: Failed to create application %s\n", failure.c_str());
        return 1;
    }
    app->SetCommandLine(options.m_rest.c_str());
    if (app->IsKindOf(KcMainApp::StaticClass())) {
        return RunMain(*static_cast<KcMainApp*>(app), options);
    }
    if (!app->IsKindOf(KcGame::StaticClass())) {
        Report("The application is neither a game nor a main application\n");
        KcApp::Destroy();
        return 1;
    }
    return RunGame(*static_cast<KcGame*>(app), options, events);
}
