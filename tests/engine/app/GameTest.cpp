/*
 * Checks how the game works off queued screen operations, limits or suspends its frames, nests
 * ticks and saves itself. The fixture makes a KcTestGame through KcApp, replaces the message pump
 * and the sleep call, and runs on a test clock. Typically a test queues pushes and pops, ticks the
 * game or KnSystem, then compares the order of entries in KcCallLog, the names on the stack or the
 * last error. The log, the hooks and the KcApp statics are shared by the whole process, so what a
 * test sets there has to be put back.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Game.h"
#include "engine/app/InputDevice.h"
#include "engine/app/ScreenOverlayManager.h"
#include "engine/app/System.h"
#include "engine/net/Client.h"
#include "engine/resources/Bitmap.h"
#include "engine/resources/MemoryFile.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptGlobal.h"
#include "engine/script/ScriptState.h"
#include "engine/utils/Debug.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Statistic.h"
#include "support/ArchiveTesting.h"
#include "support/CallLog.h"
#include "support/CaptureNetworkDevice.h"
#include "support/ProcessTesting.h"
#include "support/RecordingScreen.h"
#include "support/TestClock.h"
#include "support/TraceCapture.h"

namespace
{
typedef std::vector<std::string> tLog;

// A game whose devices are taken as started, running unless suspended.
class KcTestGame : public KcGame
{
    KM_DECLARE_CLASS(KcTestGame);

public:
    void Run(bool suspended)
    {
        m_initialised = true;
        m_suspended = suspended;
    }
};
KM_DEFINE_CLASS(KcTestGame, KcGame);

// A pump that logs each drain and reports the quit message when told to.
class ScriptedPump : public KiMessagePump
{
public:
    bool Drain() override
    {
        KcCallLog::Add("pump");
        return !m_quit;
    }
    bool m_quit = false;
};

std::vector<unsigned> g_sleeps;

void RecordSleep(unsigned milliseconds)
{
    g_sleeps.push_back(milliseconds);
}

// The application is a running test game; sleeps are recorded, and the call
// log is cleared.
class GameTest : public ::testing::Test
{
protected:
    // The class name has to be set before Restart(), since KcApp::Create() makes the class it
    // names. The log is cleared last, so nothing logged during set-up reaches a test.
    GameTest()
    {
        KcApp::m_class_name = "KcTestGame";
        Restart();
        KnSystem::SetMessagePump(&m_pump);
        KnSystem::SetSleepHook(RecordSleep);
        g_sleeps.clear();
        KcCallLog::Clear();
    }
    // Handlers and hooks are taken out before the game is destroyed: a handler may have captured
    // the fixture, and m_pump dies right after this body.
    ~GameTest() override
    {
        KcRecordingScreen::OnEveryEvent() = nullptr;
        KnSystem::TickRecursionDisable();
        KnSystem::SetMessagePump(nullptr);
        KnSystem::SetSleepHook(nullptr);
        KcApp::Destroy();
        KcApp::m_class_name = "";
    }
    // A new running game in place of the old one.
    static void Restart()
    {
        KcApp::Destroy();
        KcApp::Create();
        Game().Run(false);
    }
    static KcTestGame& Game() { return *static_cast<KcTestGame*>(KcApp::Instance()); }

    // Pushes the screens, the first named on top, and runs their first frame.
    void Stack(std::initializer_list<const char*> top_first)
    {
        // Pushes are only queued, so one Tick() at the end builds the whole stack. Walking the
        // list backwards puts the first name on top: {"KcScreenB", "KcScreenC"} pushes C, then B.
        std::vector<const char*> names(top_first);
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            Game().PushScreen(*it);
        }
        Game().Tick();
        KcCallLog::Clear();
    }
    std::vector<std::string> StackNames() const
    {
        std::vector<std::string> names;
        for (auto* node = Game().Screens().Head(); node; node = KcStack<KiScreen*>::Next(node)) {
            names.push_back(KcStack<KiScreen*>::Value(node)->ClassName());
        }
        return names;
    }

    KcTestClock m_clock;
    ScriptedPump m_pump;
};
}  // namespace

// C lies on top for a moment between the two operations yet gets no OnActivate: activation waits
// until the queue has been worked off. B is deactivated and deleted before A is activated, ticked
// and rendered in the same frame.
TEST_F(GameTest, PopThenPushInOneFrameActivatesOnlyTheNewScreen)
{
    Stack({"KcScreenB", "KcScreenC"});
    Game().PopScreen();
    Game().PushScreen("KcScreenA");
    Game().Tick();
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"KcScreenB.OnDeactivate", "~KcScreenB", "KcScreenA.OnActivate",
                                        "KcScreenA.Tick", "KcScreenA.Render"}));
    EXPECT_EQ(StackNames(), (tLog{"KcScreenA", "KcScreenC"}));
}

// One row per queued operation, run on a fresh game and judged by the stack left, the last error
// and the quit request. In these rows a quit is requested exactly where the stack ends empty.
TEST_F(GameTest, QueuedOperationsAsTables)
{
    struct sCase
    {
        const char* m_name;
        std::vector<const char*> m_stack;  // top first
        void (*m_queue)(KcGame&);
        tLog m_left;
        unsigned m_error;
        bool m_quit;
    };
    const sCase cases[] = {
        {"set on empty", {}, [](KcGame& g) { g.SetScreen("KcScreenA"); }, {"KcScreenA"}, 0, false},
        {"set replaces", {"KcScreenB"}, [](KcGame& g) { g.SetScreen("KcScreenA"); }, {"KcScreenA"}, 0, false},
        {"unknown push", {"KcScreenB"}, [](KcGame& g) { g.PushScreen("NoSuch"); }, {"KcScreenB"}, 0x50001, false},
        {"pop empty",
         {"KcScreenB"},
         [](KcGame& g) {
             g.PopScreen();
             g.PopScreen();
         },
         {},
         0x50002,
         true},
        {"pop to",
         {"KcScreenA", "KcScreenB", "KcScreenX", "KcScreenC"},
         [](KcGame& g) { g.PopScreensTo("KcScreenX"); },
         {"KcScreenX", "KcScreenC"},
         0,
         false},
        {"pop to absent",
         {"KcScreenA", "KcScreenB", "KcScreenC"},
         [](KcGame& g) { g.PopScreensTo("KcScreenX"); },
         {},
         0,
         true},
        {"overlay on plain",
         {"KcScreenB"},
         [](KcGame& g) { g.AddOverlayScreen("KcScreenA"); },
         {"KcScreenB"},
         0x50002,
         false},
        {"remove overlay on plain",
         {"KcScreenB"},
         [](KcGame& g) { g.RemoveLastOverlay(); },
         {"KcScreenB"},
         0x50002,
         false},
        {"remove after on empty", {}, [](KcGame& g) { g.RemoveOverlaysAfter("KcScreenA"); }, {}, 0x50002, true},
        {"clear all",
         {"KcScreenA", "KcScreenB"},
         [](KcGame& g) {
             g.PushScreen("KcScreenC");
             g.ClearAllScreens();
         },
         {},
         0,
         true},
    };
    for (const sCase& c : cases) {
        Restart();
        for (auto it = c.m_stack.rbegin(); it != c.m_stack.rend(); ++it) {
            Game().PushScreen(*it);
        }
        // Rows that start empty skip this frame: a tick without screens already requests quitting,
        // which would spoil "set on empty", where no request is expected.
        if (!c.m_stack.empty()) {
            Game().Tick();
        }
        // Reading the last error also clears it, so an error from the set-up can't be counted
        // against the operation under test.
        KDebugLastError();
        c.m_queue(Game());
        Game().Tick();
        EXPECT_EQ(StackNames(), c.m_left) << c.m_name;
        EXPECT_EQ(KDebugLastError(), c.m_error) << c.m_name;
        EXPECT_EQ(Game().QuitRequested(), c.m_quit) << c.m_name;
    }
}

TEST_F(GameTest, AFailedPushTracesTheAttemptOnly)
{
    Stack({"KcScreenB"});
    KcTraceCapture trace;
    Game().PushScreen("NoSuch");
    Game().Tick();
    EXPECT_TRUE(trace.Contains("Attempting transition from screen \"KcScreenB\" to screen \"NoSuch\"\n"));
    EXPECT_FALSE(trace.Contains("Screen transition successful\n"));
}

// Only the top screen had been active, so A alone gets OnDeactivate; B, covered by it, is just
// deleted. X is activated once the popping is over.
TEST_F(GameTest, PopScreensToActivatesTheScreenLeftOnTop)
{
    Stack({"KcScreenA", "KcScreenB", "KcScreenX", "KcScreenC"});
    Game().PopScreensTo("KcScreenX");
    Game().Tick();
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"KcScreenA.OnDeactivate", "~KcScreenA", "~KcScreenB", "KcScreenX.OnActivate",
                                        "KcScreenX.Tick", "KcScreenX.Render"}));
}

// The push leaves an activation pending for A. The overlay then fails, since A is no overlay
// manager (error 0x50002 in the table), and takes that activation with it: A ticks and renders
// without an OnActivate.
TEST_F(GameTest, AFailedOverlayClearsThePendingActivation)
{
    Game().PushScreen("KcScreenA");
    Game().AddOverlayScreen("KcScreenB");
    Game().Tick();
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"KcScreenA.Tick", "KcScreenA.Render"}));
}

// Overlays are activated, ticked and rendered in the order they were added, each phase running
// over both before the next begins. Removing the last one activates the overlay below it a second
// time.
TEST_F(GameTest, OverlaysOnAManagerAndTheirRemoval)
{
    Game().PushScreen("KcScreenOverlayManager");
    Game().AddOverlayScreen("KcScreenA");
    Game().AddOverlayScreen("KcScreenB");
    Game().Tick();
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"KcScreenA.OnActivate", "KcScreenB.OnActivate", "KcScreenA.Tick",
                                        "KcScreenB.Tick", "KcScreenA.Render", "KcScreenB.Render"}));
    KcCallLog::Clear();
    Game().RemoveLastOverlay();
    Game().Tick();
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"KcScreenB.OnDeactivate", "~KcScreenB", "KcScreenA.OnActivate",
                                        "KcScreenA.Tick", "KcScreenA.Render"}));
}

// Activation comes after the frame's queue has been worked off, so a push made there is left for
// the next tick. A constructor runs while the queue is still being worked, and its push is taken
// in the same frame.
TEST_F(GameTest, APushFromOnActivateWaitsAFrameAndOneFromAConstructorDoesNot)
{
    KcRecordingScreen::OnEveryEvent() = [](KcRecordingScreen& screen, const char* event) {
        if (std::string(event) == "OnActivate" && std::string(screen.ClassName()) == "KcScreenA") {
            Game().PushScreen("KcScreenB");
        }
    };
    Game().PushScreen("KcScreenA");
    Game().Tick();
    EXPECT_EQ(StackNames(), (tLog{"KcScreenA"}));
    Game().Tick();
    EXPECT_EQ(StackNames(), (tLog{"KcScreenB", "KcScreenA"}));

    Restart();
    KcRecordingScreen::OnEveryEvent() = nullptr;
    KcRecordingScreen::OnNextConstruction() = [] { Game().PushScreen("KcScreenC"); };
    Game().PushScreen("KcScreenA");
    Game().Tick();
    EXPECT_EQ(StackNames(), (tLog{"KcScreenC", "KcScreenA"}));
}

// At 30 frames a second a frame lasts about 33.3 ms, and a tick that comes sooner does no work. An
// accepted frame adds two log entries, Tick and Render.
TEST_F(GameTest, TheFrameRateLimitHoldsFramesBack)
{
    Stack({"KcScreenA"});
    Game().SetFrameRateLimit(30.0f);
    EXPECT_NEAR(Game().FrameRateLimit(), 30.0f, 1e-3f);
    m_clock.Advance(40);
    Game().Tick();  // accepted, restarts the frame timer
    m_clock.Advance(20);
    Game().Tick();
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"KcScreenA.Tick", "KcScreenA.Render"}));
    // 20 + 14 = 34 ms since the accepted frame, just over 33.3, so this tick passes: the held one
    // did not restart the timer.
    m_clock.Advance(14);
    Game().Tick();
    EXPECT_EQ(KcCallLog::Calls().size(), 4u);
    // Zero, or a limit as small as 1e-7, means no limit and reads back as 0. Both ticks pass with
    // no time gone by: 4 + 2 * 2 = 8 entries.
    for (float limit : {0.0f, 1e-7f}) {
        Game().SetFrameRateLimit(limit);
        EXPECT_EQ(Game().FrameRateLimit(), 0.0f);
        Game().Tick();
    }
    EXPECT_EQ(KcCallLog::Calls().size(), 8u);
}

TEST_F(GameTest, ASuspendedGameSleepsAndRendersNothing)
{
    Stack({"KcScreenA"});
    Game().Run(true);
    Game().Tick();
    Game().Tick();
    EXPECT_EQ(g_sleeps, (std::vector<unsigned>{100, 100}));
    EXPECT_TRUE(KcCallLog::Calls().empty());
}

namespace
{
// A client that only counts its ticks.
class KcCountingClient : public KcClient
{
public:
    KcCountingClient() { SetInstance(this); }
    void Tick() override { ++m_ticks; }
    unsigned m_ticks = 0;
};
}  // namespace

// A single-player client doesn't count as joined: the first tick sleeps and leaves it alone. In a
// multi-player session both ticks go to the client without a sleep, so the one 100 in g_sleeps
// comes from the single-player tick.
TEST_F(GameTest, ASuspendedGameTicksAJoinedClientInsteadOfSleeping)
{
    Stack({"KcScreenA"});
    Game().Run(true);
    KcCaptureNetworkDevice device;
    KcCountingClient client;
    ASSERT_TRUE(client.InitialiseSinglePlayer());
    Game().Tick();
    EXPECT_EQ(client.m_ticks, 0u);
    client.Terminate();
    ASSERT_TRUE(client.InitialiseMultiPlayer(0));
    KcCallLog::Clear();
    Game().Tick();
    Game().Tick();
    EXPECT_EQ(client.m_ticks, 2u);
    EXPECT_EQ(g_sleeps, (std::vector<unsigned>{100}));
    EXPECT_TRUE(KcCallLog::Calls().empty());
}

// KnSystem::Tick() drains the pump and ticks A, whose handler pops A and runs a nested frame. That
// frame deactivates A but can't delete it while A's own Tick is on the call stack, so "load done"
// comes before "~KcScreenA". With no screen left, the outer tick reports quitting.
TEST_F(GameTest, AScreenPoppedByANestedTickIsDeletedWhenTheOuterTickReturns)
{
    Stack({"KcScreenA"});
    KnSystem::TickRecursionEnable();
    KcRecordingScreen::OnEveryEvent() = [](KcRecordingScreen&, const char* event) {
        if (std::string(event) == "Tick") {
            KcRecordingScreen::OnEveryEvent() = nullptr;
            Game().PopScreen();
            KnSystem::ProgressTick();
            KcCallLog::Add("load done");
        }
    };
    EXPECT_EQ(KnSystem::Tick(), KnSystem::TR_Quit);
    EXPECT_EQ(KcCallLog::Calls(),
              (tLog{"pump", "KcScreenA.Tick", "pump", "KcScreenA.OnDeactivate", "load done", "~KcScreenA"}));
}

namespace
{
KcStatistic* TimerNamed(KcStatistic* root, const char* name)
{
    for (unsigned i = 0; i < root->ChildrenCount(); ++i) {
        if (std::string(root->NthChild(i)->Name()) == name) {
            return root->NthChild(i);
        }
    }
    return nullptr;
}

KcStatistic* ProgressTimer()
{
    return TimerNamed(KcStatisticRegistry::Instance().LoadTimer(), "Progress tick");
}

// An input device whose poll takes the test clock 3 ms.
class KcSlowInputDevice : public KiInputDevice
{
    KM_DECLARE_CLASS(KcSlowInputDevice);

public:
    bool Update() override
    {
        m_p_clock->Advance(3);
        return true;
    }
    bool HasForceFeedback() override { return false; }
    void CreateForceFeedbackEffect(const KcString&, KiForceFeedback*&) override {}
    void SetFeedbackStrength(float) override {}
    bool HasJoystick() override { return false; }

    // Static because the device is created by class name, which leaves no way to hand it a clock.
    // Must be set before the first Update().
    static inline KcTestClock* m_p_clock = nullptr;
};
KM_DEFINE_CLASS(KcSlowInputDevice, KiInputDevice);
}  // namespace

// The measured frame takes 3 ms for the device poll, 5 for the screen's Tick and 2 for its Render.
// These timers read in microseconds, so the whole game tick shows 3 + 5 + 2 = 10 ms as 10000.
TEST_F(GameTest, FrameTimersMeasureTheirOwnSpans)
{
    KcSlowInputDevice::m_p_clock = &m_clock;
    ASSERT_TRUE(KiInputDevice::Create("KcSlowInputDevice"));
    Stack({"KcScreenA"});
    KcRecordingScreen::OnEveryEvent() = [this](KcRecordingScreen&, const char* event) {
        m_clock.Advance(std::string(event) == "Tick" ? 5 : 2);
    };
    KcDeveloperMode::Enable(true);
    Game().Tick();
    KcDeveloperMode::Enable(false);
    KiInputDevice::Destroy();
    KcStatisticRegistry& registry = KcStatisticRegistry::Instance();
    EXPECT_EQ(TimerNamed(registry.UserTimer(), "Input device")->Value(), 3000);
    EXPECT_EQ(TimerNamed(registry.UserTimer(), "Input mapper")->Value(), 0);
    EXPECT_EQ(TimerNamed(registry.SystemTimer(), "Game tick")->Value(), 10000);
}

TEST_F(GameTest, EngineTimeAdvancesOverTheScreensBuiltInTheFrame)
{
    KnTimeWin32::GameTimerStart();
    Stack({"KcScreenA"});  // a frame of no time; the game timer starts counting
    m_clock.Advance(10);
    // Building KcScreenB takes 40 ms inside the frame. They count together with the 10 ms before
    // it, 50 in all, so the time is read after the screens are built.
    KcRecordingScreen::OnNextConstruction() = [this] { m_clock.Advance(40); };
    Game().PushScreen("KcScreenB");
    Game().Tick();
    // The last eight frames: 0, 50 and six of 100 ms.
    EXPECT_EQ(KnTimeWin32::GameDeltaTime(), 650u / 8u);
    m_clock.Advance(20);
    // The 20 ms frame pushes one of the 100 ms frames out of the average: 650 - 100 + 20 = 570.
    // Whole-number division makes the two results 81 and 71.
    Game().Tick();
    EXPECT_EQ(KnTimeWin32::GameDeltaTime(), 570u / 8u);
    KnTimeWin32::GameTimerStop();
}

TEST_F(GameTest, NestedProgressTicksRunTheProgressTimerOnceAcrossTheOutermostCall)
{
    Stack({"KcScreenA"});
    KnSystem::ProgressTick();
    KcStatistic* timer = ProgressTimer();
    ASSERT_NE(timer, nullptr);
    const int before = timer->Value();
    KnSystem::TickRecursionEnable();
    KcRecordingScreen::OnEveryEvent() = [this](KcRecordingScreen&, const char* event) {
        if (std::string(event) == "Tick") {
            KcRecordingScreen::OnEveryEvent() = nullptr;
            m_clock.Advance(10);
            KnSystem::ProgressTick();
            m_clock.Advance(10);
        }
    };
    KnSystem::ProgressTick();
    // 10 ms pass before the nested call and 10 after it. The nested call neither stops nor
    // restarts the timer, which reads in milliseconds, so all 20 are counted.
    EXPECT_EQ(timer->Value() - before, 20);
    // The nested call ran a frame of its own.
    EXPECT_EQ(std::count(KcCallLog::Calls().begin(), KcCallLog::Calls().end(), "KcScreenA.Render"), 2);
}

TEST_F(GameTest, ABitmapLoadRunsAFrameWhileTickRecursionIsOn)
{
    Stack({"KcScreenA"});
    char bytes[] = "BM";
    KcBitmap bitmap;
    KcMemoryFile file;
    ASSERT_TRUE(file.Open(bytes, KiFile::mode_read, 2, false));
    // The result is ignored, as two bytes make no whole bitmap. What counts is whether loading
    // runs a frame on the way.
    bitmap.Load(&file);
    EXPECT_TRUE(KcCallLog::Calls().empty());
    KnSystem::TickRecursionEnable();
    file.Seek(0, KiFile::FromStart);
    bitmap.Load(&file);
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"pump", "KcScreenA.Tick", "KcScreenA.Render"}));
}

TEST_F(GameTest, SystemTickDrainsThenTicksAndQuitsWithoutATick)
{
    Stack({"KcScreenA"});
    EXPECT_EQ(KnSystem::Tick(), KnSystem::TR_Continue);
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"pump", "KcScreenA.Tick", "KcScreenA.Render"}));
    KcCallLog::Clear();
    m_pump.m_quit = true;
    EXPECT_EQ(KnSystem::Tick(), KnSystem::TR_Quit);
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"pump"}));
}

// Unlike Tick(), a progress tick with recursion off doesn't even drain the pump, and with it on a
// quitting pump doesn't keep the game from ticking, though TR_Quit is still returned.
TEST_F(GameTest, ProgressTickDoesNothingUntilRecursionIsOnAndTicksEvenOnQuit)
{
    Stack({"KcScreenA"});
    EXPECT_EQ(KnSystem::ProgressTick(), KnSystem::TR_Continue);
    EXPECT_TRUE(KcCallLog::Calls().empty());
    KnSystem::TickRecursionEnable();
    m_pump.m_quit = true;
    EXPECT_EQ(KnSystem::ProgressTick(), KnSystem::TR_Quit);
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"pump", "KcScreenA.Tick", "KcScreenA.Render"}));
}

TEST_F(GameTest, NoScreensLeftRequestsQuitting)
{
    KcTraceCapture trace;
    EXPECT_EQ(KnSystem::Tick(), KnSystem::TR_Quit);
    EXPECT_TRUE(trace.Contains("No screens left on the stack - requesting to quit\n"));
}

namespace
{
std::string GlobalsBytes()
{
    return archive_testing::FileBytes([](KcArchive& archive) { KcScriptGlobal::Instance().Serialise(archive); });
}

// The application's own part of the archive, as KcApp writes it.
std::string AppBytes(KcApp& app)
{
    // The qualified name bypasses the virtual call; the game's own version would bring in the
    // globals and script states too.
    return archive_testing::FileBytes([&](KcArchive& archive) { app.KcApp::Serialise(archive); });
}
}  // namespace

// The expected bytes are put together from separately serialised parts: the globals, a count with
// that many script states, and the application. Saving runs with no states and loading with one,
// so both forms of the middle part are covered.
TEST_F(GameTest, SerialiseWritesGlobalsThenScriptStatesThenTheApplication)
{
    KcScriptGlobal& globals = KcScriptGlobal::Instance();
    globals.Create("game.level", KtQuillValue::FromInt(3), KcScriptGlobal::global_int, KcScriptGlobal::access_writable);
    const KcString display_name = KcApp::m_display_name;
    KcApp::m_display_name = "Saved Name";
    const std::string globals_bytes = GlobalsBytes();
    const std::string app_bytes = AppBytes(Game());
    const std::string one_state = archive_testing::FileBytes([](KcArchive& archive) {
        unsigned count = 1;
        archive << count;
        KcScriptState state;
        state.SetName("chapter");
        state.Serialise(archive);
    });
    const std::string no_states = archive_testing::Word(0);
    EXPECT_EQ(archive_testing::FileBytes([](KcArchive& archive) { Game().Serialise(archive); }),
              globals_bytes + no_states + app_bytes);

    globals.Destroy("game.level");
    KcApp::m_display_name = "Other";
    archive_testing::ReadFile file(globals_bytes + one_state + app_bytes);
    KcFileArchive archive(&file.File(), KcArchive::Load);
    Game().Serialise(archive);
    EXPECT_EQ(globals.Access("game.level").m_int, 3);
    const KcList<KcScriptState*>& states = KcScriptEngine::Instance().States();
    ASSERT_NE(states.Head(), nullptr);
    EXPECT_EQ(states.Head()->m_value->Name(), KcString("chapter"));
    EXPECT_EQ(KcApp::m_display_name, KcString("Saved Name"));
    EXPECT_EQ(file.File().Where(), file.File().Size());

    KcScriptEngine::Instance().DestroyAllStates();
    globals.Destroy("game.level");
    KcApp::m_display_name = display_name;
}

// No fixture here, so the test installs and removes the pump itself. The first tick has no
// application, the second a KcMainApp, which is no game.
TEST(SystemTest, WithoutAGameTickOnlyDrains)
{
    ScriptedPump pump;
    KnSystem::SetMessagePump(&pump);
    KcCallLog::Clear();
    EXPECT_EQ(KnSystem::Tick(), KnSystem::TR_Continue);
    KcApp::m_class_name = "KcMainApp";
    KcApp::Create();
    ASSERT_NE(KcApp::Instance(), nullptr);
    EXPECT_EQ(KnSystem::Tick(), KnSystem::TR_Continue);
    KcApp::Destroy();
    KcApp::m_class_name = "";
    KnSystem::SetMessagePump(nullptr);
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"pump", "pump"}));
}

// 0.0015 s is 1.5 ms and becomes 2. The unsigned overload takes milliseconds and passes 7 on
// unchanged.
TEST(SystemTest, SleepRoundsSecondsUpToMilliseconds)
{
    KnSystem::SetSleepHook(RecordSleep);
    g_sleeps.clear();
    KnSystem::Sleep(0.0015f);
    KnSystem::Sleep(7u);
    KnSystem::SetSleepHook(nullptr);
    EXPECT_EQ(g_sleeps, (std::vector<unsigned>{2, 7}));
}

// The names fail in different ways: an extension's class, a name without a class, and a screen
// class. The extension's library must not be mapped afterwards.
TEST(AppTest, CreateRefusesAClassThatIsNoApplication)
{
    KcTraceCapture trace;
    for (const char* name : {"testext.TestDerived", "NoSuchApp", "KcScreenA"}) {
        KcApp::m_class_name = name;
        KcApp::Create();
        EXPECT_EQ(KcApp::Instance(), nullptr) << name;
    }
    KcApp::m_class_name = "";
    EXPECT_TRUE(trace.Contains("Trying to create application of class \"testext.TestDerived\"\n"));
    EXPECT_TRUE(trace.Contains("Failed to create application\n"));
    EXPECT_FALSE(IsMapped("libtestext.so"));
}
