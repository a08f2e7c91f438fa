/*
 * Tests drive the game through the process-wide application instance: one fixture configures and
 * starts it in a temporary folder on recording devices, sends it command messages and frames, and
 * reads the outcome from the call log, the screen stack and the game's own state. The save tests
 * make the application object without initialising it, fill the singletons whose records it
 * writes, and compare bytes. Statics such as the movie list, developer mode, sleep hook and start
 * strings outlive a test, so the fixtures put them back. Settings and files have to be written
 * before the start that is to use them.
 */
#include "game/core/Game.h"

#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/app/Screen.h"
#include "engine/app/ScreenOverlayManager.h"
#include "engine/app/System.h"
#include "engine/net/Client.h"
#include "engine/net/NetworkDevice.h"
#include "engine/net/ServerBrowser.h"
#include "engine/resources/LocalisedText.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/Debug.h"
#include "engine/utils/DeveloperMode.h"
#include "game/core/Ship.h"
#include "game/frontend/SPMasterScreen.h"
#include "game/player/EmailStore.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/Objectives.h"
#include "game/player/ScoreTable.h"
#include "game/universe/Factions.h"
#include "support/ArchiveTesting.h"
#include "support/CallLog.h"
#include "support/CaptureNetworkDevice.h"
#include "support/GameTesting.h"
#include "support/QuillAssembler.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A ship of a class derived from the ship's, which the developer command
// leaves alone.
class qcTestDerivedShip : public qcShip
{
    KM_DECLARE_CLASS(qcTestDerivedShip);
};
KM_DEFINE_CLASS(qcTestDerivedShip, qcShip);

namespace
{
using archive_testing::Deserialise;
using archive_testing::Serialised;
using archive_testing::SignalledBy;

// Comparing two of these checks the order of the calls as well as their presence.
typedef std::vector<std::string> tLog;

// Start appends a test's own settings to this text, so the last section is still open at that
// point. Added settings therefore begin with a section header of their own, even when they extend
// a section already given here.
const char* const devices = "[KcGame]\n"
                            "graphics_device = KcRecordingGraphicsDevice\n"
                            "input_device = KcScriptedInputDevice\n"
                            "sound_device = KcRecordingSoundDevice\n"
                            "movie_device = KcRecordingMovieDevice\n"
                            "full_screen = 0\n"
                            "[KcInputMapper]\n"
                            "input_scheme_ini = configs/default.ini\n";

// Start turns each name into a section of the input scheme, and the first test checks each for
// registration.
const char* const commands[] = {"Game.Quit",
                                "Game.ToggleDeveloperMode",
                                "Game.DevToggleShipInformationMode",
                                "Game.DevReverseToggleShipInformationMode",
                                "Game.DevReloadModifiedResources",
                                "Game.DevRemoteAll"};

// A frame's sleep moves the test clock instead.
KcTestClock* g_p_clock = nullptr;
// The hook is a plain function with no object passed to it, so it reaches the fixture's clock
// through the global pointer. The pointer is not checked and has to be set for as long as the hook
// is installed.
void AdvanceClock(unsigned milliseconds)
{
    g_p_clock->Advance(milliseconds);
}

// The game made by class name in a folder of its own on recording devices.
class qcGameTest : public ::testing::Test
{
protected:
    // The members are built before this body runs, so the application object already exists when
    // the hook goes in, but no test has initialised it yet. Developer mode is process-wide and is
    // remembered here because tests toggle it.
    qcGameTest()
    {
        g_p_clock = &m_clock;
        KnSystem::SetSleepHook(AdvanceClock);
        m_developer_mode = KcDeveloperMode::IsEnabled();
    }
    ~qcGameTest() override
    {
        // The answers are shared by devices made later. The lobby test changes them, so they go
        // back to their defaults here.
        KcCaptureNetworkDevice::AnswersOfNewDevices() = KcCaptureNetworkDevice::sAnswers();
        // The movie list is static; entries from one test's settings would otherwise still be
        // there for the next.
        qcGame::m_movies.Clear(true);
        KcDeveloperMode::Enable(m_developer_mode);
        // The hook comes off before the pointer is cleared, so that no sleep can reach
        // AdvanceClock with a null pointer. The clock and game members are destroyed after this
        // body.
        KnSystem::SetSleepHook(nullptr);
        g_p_clock = nullptr;
    }

public:
    // Public because SuspendedWhileCreating, a free function, calls it. The instance is looked up
    // on each call since the lobby test replaces it; the unchecked cast relies on the application
    // having been created as a qcGame.
    static qcGame& Game() { return *static_cast<qcGame*>(KcApp::Instance()); }

protected:
    // The game's commands bound in the input scheme, then the game started.
    void Start(const std::string& settings = "")
    {
        // The commands all share one key, which does no harm here: the tests hand command numbers
        // straight to the game through Press and do not go through the keyboard.
        std::string scheme = "[Properties]\r\nname = scheme_default\r\n";
        for (const char* command : commands) {
            scheme += std::string("[") + command + "]\r\nKeyboard , F1\r\n";
        }
        m_folder.Write("configs/default.ini", scheme);
        // The mapper lists the schemes once, when it is made, and a test
        // before this one (a player pilot registering its commands) may
        // have made it in another folder.
        KcInputMapper::Instance().DetermineInputSchemes();
        ConfigureGame(m_folder, devices + settings);
        // A fatal assertion leaves only Start, not the calling test; the message carries the
        // game's log to show why the start failed.
        ASSERT_TRUE(Game().Initialise(&m_window)) << m_game.Log();
        // Gives the game the focus, so a test begins unsuspended and has to call OnSuspend itself
        // to lose it.
        Game().OnRestore();
    }
    static void Press(unsigned command) { Game().OnMessage(KcPtr<KmBase>(new KmInputButton(command, 1))); }
    // The movies opened over some frames, in order.
    static tLog MoviesOpened(int frames)
    {
        // Time moves before each frame, by 100 ms, so 40 frames cover 4 seconds of test time
        // without waiting.
        for (int i = 0; i < frames; ++i) {
            g_p_clock->Advance(100);
            Game().Tick();
        }
        tLog opened;
        // The whole log is read, so a movie opened during Start counts too. The prefix "movie.Open
        // " is 11 characters long, so "movie.Open first.bik" yields "first.bik".
        for (const std::string& call : KcCallLog::Calls()) {
            if (call.rfind("movie.Open ", 0) == 0) {
                opened.push_back(call.substr(11));
            }
        }
        return opened;
    }
    // The current screen's class, and its top overlay's after a slash when
    // it is an overlay manager.
    static std::string TopScreen()
    {
        KiScreen* top = Game().CurrentScreen();
        // The cast gives null for any other kind of screen, and then only the screen's own class
        // is named. Without a screen the result is an empty string.
        const auto* manager = KObjectCast<KcScreenOverlayManager>(top);
        const KiScreen* overlay = manager ? manager->Top() : nullptr;
        return !top ? "" : std::string(top->ClassName()) + (overlay ? "/" + std::string(overlay->ClassName()) : "");
    }

    // Declaration order matters: the clock is built first and destroyed last, and the folder
    // reference is bound to the game member, which has to precede it.
    KcTestClock m_clock;
    KcGameInFolder m_game{"qcGame"};
    KcTempFolder& m_folder = m_game.Folder();
    bool m_developer_mode = true;
    // Only the address is used, as a non-null window handle for Initialise.
    int m_window = 0;
};

TEST_F(qcGameTest, StartsWithItsCommandsAndInputTextOnTheMainMenu)
{
    // Written ahead of Start because the text is expected to be loaded once the game has started.
    m_folder.Write("text/input.csv", "game_test_key,Bound\r\n");
    Start();
    for (const char* command : commands)
        EXPECT_TRUE(KcInputMapper::Instance().IsRegistered(Game().ID(), command)) << command;
    EXPECT_EQ(KcLocalisedText::String("game_test_key"), KcString("Bound"));
    // The menu is looked for after one frame has run, not straight after the start.
    Game().Tick();
    EXPECT_EQ(TopScreen(), "qcFrontEndOverlayManager/qcMainMenuScreen");
    EXPECT_NE(m_folder.ReadBytes("tarn.log").find("Game initialisation complete"), std::string::npos);

    Game().Terminate();
    EXPECT_FALSE(KcInputMapper::Instance().IsRegistered(Game().ID(), "Game.Quit"));
    // With its text table gone, the lookup hands back the key itself.
    EXPECT_EQ(KcLocalisedText::String("game_test_key"), KcString("game_test_key"));
}

TEST_F(qcGameTest, WithoutTheEngineNothingOfTheGameStarts)
{
    ConfigureGame(m_folder, devices);
    // A null window is passed and no input scheme is written. Initialise has to report failure
    // without leaving the game's commands registered.
    EXPECT_FALSE(Game().Initialise(nullptr));
    EXPECT_FALSE(KcInputMapper::Instance().IsRegistered(Game().ID(), "Game.Quit"));
}

TEST_F(qcGameTest, ShipInformationModesCycleBothWays)
{
    Start();
    // The cycle is not in numeric order: 7 comes before 6, and 5 is not part of it. The list ends
    // at 0, the mode the cycle starts from.
    const std::vector<int> forward = {1, 2, 3, 4, 7, 6, 0};
    for (int mode : forward) {
        Press(qcGame::C_NextShipInformationMode);
        EXPECT_EQ(Game().DebugMode(), mode);
    }
    // The last forward step left the mode at 0, so the walk back skips that entry and expects 6,
    // 7, 4, 3, 2, 1. The two presses after the loop then give 0 and, wrapping round, 6.
    for (auto it = forward.rbegin() + 1; it != forward.rend(); ++it) {
        Press(qcGame::C_PreviousShipInformationMode);
        EXPECT_EQ(Game().DebugMode(), *it);
    }
    Press(qcGame::C_PreviousShipInformationMode);
    EXPECT_EQ(Game().DebugMode(), 0);
    Press(qcGame::C_PreviousShipInformationMode);
    EXPECT_EQ(Game().DebugMode(), 6);
    // A value outside the cycle stays.
    Game().SetDebugMode(static_cast<qcGame::eDebugMode>(5));
    Press(qcGame::C_NextShipInformationMode);
    Press(qcGame::C_PreviousShipInformationMode);
    EXPECT_EQ(Game().DebugMode(), 5);
}

TEST_F(qcGameTest, UnusedCommandNumbersAreSwallowedWithoutEffect)
{
    Start();
    // A known mode is set first so that a stray change by either number would show.
    Game().SetDebugMode(qcGame::DM_Systems);
    const bool developer = KcDeveloperMode::IsEnabled();
    for (unsigned number : {5u, 9u})
        Press(number);
    EXPECT_EQ(Game().DebugMode(), qcGame::DM_Systems);
    EXPECT_EQ(KcDeveloperMode::IsEnabled(), developer);
    EXPECT_FALSE(Game().QuitRequested());

    // The same route with two used numbers shows that Press does reach the game, so the silence
    // above means something.
    Press(qcGame::C_ToggleDeveloperMode);
    EXPECT_EQ(KcDeveloperMode::IsEnabled(), !developer);
    Press(qcGame::C_Quit);
    EXPECT_TRUE(Game().QuitRequested());
}

TEST_F(qcGameTest, RemoteAllReachesExactShipsInDeveloperModeOnly)
{
    Start();
    // Both ships exist before the command is sent, and differ only in class. The derived one shows
    // that the command matches the exact class and not its descendants.
    std::unique_ptr<qcShip> ship(new qcShip);
    std::unique_ptr<qcShip> derived(new qcTestDerivedShip);
    KcDeveloperMode::Enable(false);
    Press(qcGame::C_RemoteAll);
    EXPECT_FALSE(ship->HasRemoteProtocols());

    KcDeveloperMode::Enable(true);
    Press(qcGame::C_RemoteAll);
    EXPECT_TRUE(ship->HasRemoteProtocols());
    EXPECT_FALSE(derived->HasRemoteProtocols());
    // A ship made after the command has no remote protocols: the command acts on the ships present
    // and leaves no lasting setting.
    std::unique_ptr<qcShip> later(new qcShip);
    EXPECT_FALSE(later->HasRemoteProtocols());
}

TEST_F(qcGameTest, MoviesPlayFirstEntryFirstOverTheMainMenu)
{
    Start("[qcGame]\nmovies[0] = first.bik\nmovies[1] = second.bik\nmovies[2] = third.bik\n");
    // Forty frames give 4 seconds of test time, enough for the three movies to follow one another.
    // Once they are through, the main menu is on top.
    EXPECT_EQ(MoviesOpened(40), (tLog{"first.bik", "second.bik", "third.bik"}));
    EXPECT_EQ(TopScreen(), "qcFrontEndOverlayManager/qcMainMenuScreen");
}

TEST_F(qcGameTest, ASessionNameOrALobbySkipsTheMovies)
{
    // The name has to be set before Start. A movie is configured all the same, so an empty list
    // shows it was skipped and not merely absent.
    Game().SetSessionName("hosted");
    Start("[qcGame]\nmovies[0] = first.bik\n");
    EXPECT_TRUE(MoviesOpened(10).empty());
    EXPECT_EQ(TopScreen(), "qcFrontEndOverlayManager/qcMainMenuScreen");
}

TEST_F(qcGameTest, TheNetworkDeviceStaysOnlyInALobby)
{
    for (bool lobby : {false, true}) {
        SCOPED_TRACE(lobby);
        // The second pass needs a game that has not started before, so the running one is
        // terminated and the instance replaced. The log is cleared after that, to keep the old
        // game's shutdown calls out of the comparison.
        if (Game().IsInitialised()) {
            Game().Terminate();
        }
        KcApp::Destroy();
        KcApp::Create();
        KcCallLog::Clear();
        // These answers apply to devices not yet made, so they are set before Start creates one.
        // Start still has to succeed with m_initialise false.
        KcCaptureNetworkDevice::AnswersOfNewDevices().m_lobby_session = lobby;
        KcCaptureNetworkDevice::AnswersOfNewDevices().m_initialise = false;
        Start("[KcGame]\nnetwork_device = KcCaptureNetworkDevice\n[qcGame]\nmovies[0] = first.bik\n");
        tLog expected = {"network.Create", "network.Initialise",
                         "network.SetServerApplicationClass orrery2.qcServerApp"};
        // Without a lobby the device is created, asked and then taken down again during the start
        // itself; with one, the list ends at the application class.
        if (!lobby) {
            expected.insert(expected.end(), {"network.Terminate", "network.Destroy"});
        }
        tLog network;
        for (const std::string& call : KcCallLog::Calls()) {
            if (call.rfind("network.", 0) == 0) {
                network.push_back(call);
            }
        }
        EXPECT_EQ(network, expected);
        // Fatal on a mismatch, because the lobby branch below dereferences the instance.
        ASSERT_EQ(KiNetworkDevice::Instance() != nullptr, lobby);
        if (lobby) {
            EXPECT_EQ(KiNetworkDevice::Instance()->ApplicationGUID().String(),
                      KcString("5A1C3E02-7B44-4D19-9E6A-3F8C2D71B55"));
        }
        // Both sides are truth values: without a lobby the movie opens, so empty is false; in a
        // lobby nothing opens, so empty is true.
        EXPECT_EQ(MoviesOpened(10).empty(), lobby);
    }
}

// A native function for the script package. It leaves a line in the call log, so its place among
// the device calls can be checked.
void RecordTermination(KcArgs&, KcScriptTask&)
{
    KcCallLog::Add("qMultiplay.ServerAppTerminate");
}

// A client that runs the test's step while it creates its world, then fails
// to make one.
class qcTestCreatingClient : public KcClient
{
public:
    // Makes this object the current client, the one in place while the game ticks.
    qcTestCreatingClient() { SetInstance(this); }
    // Calling an empty std::function throws, so the step has to be set before the client ticks.
    // The null result is the failed world.
    KcWorld* CreateWorld(const KcString&, const KcString&) override
    {
        m_during_creation();
        return nullptr;
    }
    std::function<void()> m_during_creation;
};

// The sound device's calls since the log was last cleared.
tLog SoundCalls()
{
    tLog sound;
    for (const std::string& call : KcCallLog::Calls()) {
        if (call == "sound.Suspend" || call == "sound.Restore") {
            sound.push_back(call);
        }
    }
    return sound;
}

// A single-player client creates its world, running the step meanwhile,
// while the game's window is without the focus; whether the game was
// suspended after the step.
bool SuspendedWhileCreating(qcTestCreatingClient& client, const std::function<void()>& step)
{
    // Terminating first lets a test pass the same client in more than once.
    client.Terminate();
    EXPECT_TRUE(client.InitialiseSinglePlayer());
    client.Start();
    // Starts as true so that a caller expecting false fails if the step was not run at all.
    bool suspended = true;
    // The step refers to locals of this function, so it is valid only until the return; the next
    // use of the client replaces it before ticking.
    client.m_during_creation = [&] {
        step();
        suspended = qcGameTest::Game().IsSuspended();
    };
    client.Tick();
    return suspended;
}

TEST_F(qcGameTest, AnUnfocusedWindowedClientCreatingItsWorldRunsSilently)
{
    Start();
    Game().Tick();
    Game().OnSuspend();
    qcTestCreatingClient client;
    tLog sound_while_creating;
    EXPECT_FALSE(SuspendedWhileCreating(client, [&] {
        // Cleared inside the step, so the list holds only what the game's frame did while the
        // world was being created.
        KcCallLog::Clear();
        Game().Tick();
        sound_while_creating = SoundCalls();
    }));
    // The game wakes and its sound device is restored with it, then suspended again at once: it
    // runs, but silently.
    EXPECT_EQ(sound_while_creating, (tLog{"sound.Restore", "sound.Suspend"}));
    // The window regains the focus: the sound comes back once.
    KcCallLog::Clear();
    Game().OnRestore();
    EXPECT_EQ(SoundCalls(), tLog{"sound.Restore"});
}

TEST_F(qcGameTest, OutsideWorldCreationOrFullScreenAnUnfocusedGameStaysSuspended)
{
    Start();
    Game().Tick();
    Game().OnSuspend();
    qcTestCreatingClient client;
    // Fatal, since the check that follows means something only if creation had lifted the
    // suspension.
    ASSERT_FALSE(SuspendedWhileCreating(client, [] { Game().Tick(); }));
    // The world failed; the client is creating nothing any more.
    Game().Tick();
    EXPECT_TRUE(Game().IsSuspended());

    // The same client and step now leave the game suspended: the exception during world creation
    // is for windowed games.
    KcGame::m_full_screen = true;
    EXPECT_TRUE(SuspendedWhileCreating(client, [] { Game().Tick(); }));
}

// Stopping the engine takes its script engine's function calls with it, so
// the call is looked for in a process of its own.
TEST_F(qcGameTest, TerminateFirstCallsTheServerScript)
{
    // In this style the child process runs the test binary afresh for this one test, so the
    // fixture is built again there instead of being inherited from a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child, and its exit code is the verdict: 0 if the script call is the
    // very first entry logged by Terminate and the game is no longer initialised, otherwise 1.
    // _Exit ends the process without running destructors.
    EXPECT_EXIT(
        {
            Start();
            KcPackage multiplay;
            // Live packages go by their names in lower case.
            multiplay.SetName("qmultiplay");
            multiplay.RegisterNative("ServerAppTerminate", &RecordTermination);
            KcRegistry::Instance().FinishInstanceRegistration();
            KcCallLog::Clear();
            Game().Terminate();
            const bool first =
                !KcCallLog::Calls().empty() && KcCallLog::Calls().front() == "qMultiplay.ServerAppTerminate";
            std::_Exit(first && !Game().IsInitialised() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(qcGameTest, TerminateGoesOnWhenTheServerScriptFails)
{
    // No package, then one whose function cannot run.
    for (bool with_package : {false, true}) {
        if (with_package) {
            // The package exports the expected function, but its body calls one that does not
            // exist. It is written between the passes, so the second Start can find it.
            m_folder.WriteBytes("packages/qMultiplay.pkg",
                                AssembleQuillFile("package qMultiplay\nexport ServerAppTerminate\n"
                                                  "call gametest.Missing 0\nReturn\n"));
        }
        Start();
        KcCallLog::Clear();
        Game().Terminate();
        EXPECT_FALSE(Game().IsInitialised());
        EXPECT_FALSE(KcInputMapper::Instance().IsRegistered(Game().ID(), "Game.Quit"));
        // The log was cleared just before Terminate, so this entry shows that the shutdown went on
        // to the engine's devices after the script call failed.
        EXPECT_NE(std::find(KcCallLog::Calls().begin(), KcCallLog::Calls().end(), "graphics.Terminate"),
                  KcCallLog::Calls().end());
    }
}

// The saved game's records stand in a fixed order; each is what the part
// writes alone.
class qcGameSaveTest : public ::testing::Test
{
protected:
    qcGameSaveTest()
    {
        // The class name has to be set before Create, which uses it to choose the application's
        // class. The game is not initialised in these tests.
        KcApp::m_class_name = "qcGame";
        KcApp::Create();
        qcSPMasterScreen::m_start_system = "kestrel";
        qcSPMasterScreen::m_start_waypoint = "gate";
        qcSPMasterScreen::m_act_package = "act1";
        qcObjectives::Create()->Add("objective_reach_lumen");
        qcFactions::Create()->CreateFaction("navy", 1);
        qcInventory::Create();
        qcLoadout::Create()->SetCargo(7);
        qcEmail email("sender_key", "subject_key", "body_key", true);
        qcEmailStore::Create()->Add(email);
        // Index 2 of the kills is the one cell that is not zero; the missing-singleton test reads
        // it back to see whether the load is still in step.
        qcScoreTable::Create()->AggregateStatistics(0).m_kills[14 - 12] = 1;
    }
    ~qcGameSaveTest() override
    {
        // The singletons go in the reverse of the order they were made. A test may have destroyed
        // the loadout already.
        qcScoreTable::Destroy();
        qcEmailStore::Destroy();
        qcLoadout::Destroy();
        qcInventory::Destroy();
        qcFactions::Destroy();
        qcObjectives::Destroy();
        qcSPMasterScreen::m_start_system = qcSPMasterScreen::m_start_waypoint = qcSPMasterScreen::m_act_package = "";
        KcApp::Destroy();
        KcApp::m_class_name = "";
    }
    static qcGame& Game() { return *static_cast<qcGame*>(KcApp::Instance()); }

    // The engine's part of the application's record.
    struct sEnginePart
    {
        // The qualified call bypasses the game's override, so only the base class's share of the
        // record is written.
        void Serialise(KcArchive& archive) { Game().KcGame::Serialise(archive); }
    };

    static std::string Text(const std::string& text)
    {
        // A string is stored as a length word with the top bit set, then its characters and a
        // terminating zero, which the length counts. "gate" gives 0x80000005 followed by five
        // bytes.
        return archive_testing::Word(static_cast<unsigned>(text.size() + 1) | 0x80000000u) + text +
               std::string(1, '\0');
    }
    // The records in their order, a fresh loadout's in place of the loadout's
    // when it is missing.
    static std::string Expected(qcLoadout& loadout)
    {
        sEnginePart engine;
        // The records follow one another with no separator or count between them, so a part that
        // wrote too much or too little would shift the ones after it. The order here has to match
        // the game's.
        return Text("kestrel") + Text("gate") + Text("act1") + Serialised(*qcObjectives::Instance()) +
               Serialised(*qcInventory::Instance()) + Serialised(loadout) + Serialised(*qcEmailStore::Instance()) +
               Serialised(*qcScoreTable::Instance()) + Serialised(engine) + Serialised(KcLocalisedText::Instance());
    }
};

TEST_F(qcGameSaveTest, RecordsFollowEachOtherInTheirFixedOrder)
{
    const std::string bytes = Serialised(Game());
    EXPECT_EQ(bytes, Expected(*qcLoadout::Instance()));

    // State is changed before loading so that the checks below can tell restored values from ones
    // that were simply left alone.
    qcSPMasterScreen::m_start_system = "elsewhere";
    // Emptied in place: a new list would add its text table anew, last.
    qcObjectives::Instance()->Remove("objective_reach_lumen");
    ASSERT_EQ(qcObjectives::Instance()->Count(), 0u);
    Deserialise(Game(), bytes);
    EXPECT_EQ(qcSPMasterScreen::m_start_system, KcString("kestrel"));
    EXPECT_EQ(qcSPMasterScreen::m_act_package, KcString("act1"));
    ASSERT_EQ(qcObjectives::Instance()->Count(), 1u);
    // Saving again after the load has to give the same bytes, which also covers the records not
    // checked one by one.
    EXPECT_EQ(Serialised(Game()), bytes);
}

TEST_F(qcGameSaveTest, AMissingSingletonLeavesAnEmptyRecordAndTheRestInStep)
{
    qcLoadout::Destroy();
    std::string bytes;
    // The error is signalled, yet saving carries on to the end: a fresh loadout's record stands
    // where the cargo of 7 would have been.
    EXPECT_EQ(SignalledBy([&] { bytes = Serialised(Game()); }), error_game_session_singleton_missing);
    qcLoadout fresh;
    EXPECT_EQ(bytes, Expected(fresh));

    // A new score table has lost the kill, so the 1 found after loading can only come from the
    // bytes. Its record lies behind the loadout's, so it reads correctly only if that one was
    // consumed although the loadout is still missing.
    qcScoreTable::Destroy();
    qcScoreTable::Create();
    EXPECT_EQ(SignalledBy([&] { Deserialise(Game(), bytes); }), error_game_session_singleton_missing);
    EXPECT_EQ(qcScoreTable::Instance()->AggregateStatistics(0).m_kills[14 - 12], 1u);
}

TEST(GameIdentity, VersionSaveFormatAndServerListKey)
{
    KcString version;
    QVersionString(version);
    EXPECT_FALSE(version.IsEmpty());
    EXPECT_EQ(QSaveGameVersion(), 1u);
    // The key is static, so it is put back at the end. Changing it twice also shows that
    // QServerListKey reads the current value on each call.
    const KcString saved = KcServerBrowser::m_query_key;
    KcServerBrowser::m_query_key = "abcdef";
    EXPECT_EQ(QServerListKey(), KcString("abcdef"));
    KcServerBrowser::m_query_key = saved;
    EXPECT_EQ(QServerListKey(), saved);
}

TEST(GameIdentity, EarnedMoviesOfTheFiveKindsOnly)
{
    // Each kind is set and cleared again, so none is left earned for later tests.
    for (int kind = 0; kind < 5; ++kind) {
        const auto movie = static_cast<qcGame::eEarnableMovie>(kind);
        qcGame::SetEarnedMovie(movie, true);
        EXPECT_TRUE(qcGame::GotEarnedMovie(movie)) << kind;
        qcGame::SetEarnedMovie(movie, false);
        EXPECT_FALSE(qcGame::GotEarnedMovie(movie)) << kind;
    }
    // Five is the first number past the valid range 0 to 4: setting it has no effect, and reading
    // it or -1 gives false.
    qcGame::SetEarnedMovie(static_cast<qcGame::eEarnableMovie>(5), true);
    EXPECT_FALSE(qcGame::GotEarnedMovie(static_cast<qcGame::eEarnableMovie>(5)));
    EXPECT_FALSE(qcGame::GotEarnedMovie(static_cast<qcGame::eEarnableMovie>(-1)));
}
}  // namespace
