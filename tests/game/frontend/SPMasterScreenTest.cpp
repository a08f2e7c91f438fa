// The single-player session's screen: what it makes, the hooks it runs in
// order, the first screen it opens and what is left once it is popped.
#include "game/frontend/SPMasterScreen.h"

#include "engine/app/Game.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/utils/Registry.h"
#include "game/player/Comms.h"
#include "game/player/EmailStore.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/Objectives.h"
#include "game/player/ScoreTable.h"
#include "game/universe/Factions.h"
#include "support/ArchiveTesting.h"
#include "support/CallLog.h"
#include "support/GraphicsTesting.h"
#include "support/RunningGame.h"
#include "support/TempFolder.h"
#include "support/TraceCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
typedef std::vector<std::string> tLog;

// One absent singleton makes this false, just as one left behind makes SessionGone false. A
// session only partly built or partly torn down therefore satisfies neither check.
bool SessionExists()
{
    return qcFactions::Instance() && qcInventory::Instance() && qcEmailStore::Instance() && qcComms::Instance() &&
           qcObjectives::Instance() && qcScoreTable::Instance() && qcLoadout::Instance();
}

bool SessionGone()
{
    return !qcFactions::Instance() && !qcInventory::Instance() && !qcEmailStore::Instance() && !qcComms::Instance() &&
           !qcObjectives::Instance() && !qcScoreTable::Instance() && !qcLoadout::Instance();
}

// Each hook notes whether the session it runs in is whole.
template<const char* name>
void Hook(KcArgs&, KcScriptTask&)
{
    // The entry holds the hook's name and the state of the session at the moment of the call, such
    // as "session enter whole", so one comparison of the log checks both the order of the hooks
    // and when they run.
    KcCallLog::Add(std::string(name) + (SessionExists() ? " whole" : " missing"));
}
// These are arrays with static storage because a string literal cannot be a template argument.
// Each name makes a separate instance of Hook, which is how a plain function pointer knows which
// hook it stands for.
constexpr char session_enter[] = "session enter";
constexpr char session_exit[] = "session exit";
constexpr char game_enter[] = "game enter";

class SPMasterScreenTest : public ::testing::Test
{
protected:
    // The natives and the folder with scripts.ini are in place before the game is created, so the
    // hooks can be found by name as soon as a test opens the master screen.
    SPMasterScreenTest()
    {
        m_hooks.SetName("mastertest");
        m_hooks.RegisterNative("SessionEnter", &Hook<session_enter>);
        m_hooks.RegisterNative("SessionExit", &Hook<session_exit>);
        m_hooks.RegisterNative("GameEnter", &Hook<game_enter>);
        KcRegistry::Instance().FinishInstanceRegistration();
        m_folder.Write("scripts.ini", "[Session]\r\n"
                                      "enter = mastertest.SessionEnter\r\n"
                                      "exit = mastertest.SessionExit\r\n"
                                      "[Game]\r\n"
                                      "enter = mastertest.GameEnter\r\n");
        KcResourceManager::Instance().AddSearchPath(m_folder.Path("").c_str());
        // Create takes no argument: the class to make is named in this static first.
        KcApp::m_class_name = "KcRunningGame";
        KcGame::m_full_screen = false;
        KcApp::Create();
        KcRunningGame::Instance().Run();
        // Drops whatever the start of the game logged, so that a test compares only its own calls.
        KcCallLog::Clear();
    }
    ~SPMasterScreenTest() override
    {
        // The application goes first, while the members it may still use are alive; members are
        // destroyed only after this body. The statics set afterwards outlive the fixture and would
        // otherwise carry over into the next test.
        KcApp::Destroy();
        KcApp::m_class_name = "";
        KcGame::m_full_screen = true;
        qcSPMasterScreen::m_saved_game = KcString();
        KcCallLog::Clear();
        KPurgeTestResources();
    }
    static KcGame& Game() { return KcRunningGame::Instance(); }
    static tLog Screens()
    {
        // The walk starts at the head of the stack, so the newest screen is listed first and
        // qcSPMasterScreen, pushed before the screen it opens, comes last.
        tLog names;
        for (auto* node = Game().Screens().Head(); node; node = KcStack<KiScreen*>::Next(node)) {
            names.push_back(KcStack<KiScreen*>::Value(node)->ClassName());
        }
        return names;
    }

    KcRecordingDeviceScope m_device;
    KcTempFolder m_folder;
    KcPackage m_hooks;
};

// A saved game that does not load, missing or damaged, opens the base all
// the same.
TEST_F(SPMasterScreenTest, ANewGameRunsBothEnterHooksASavedOneTheSessionsAlone)
{
    m_folder.Enter();
    // Its name, then nothing of the game: no save's mark, no state.
    m_folder.WriteBytes("saves/savegame3.sav", archive_testing::FileBytes([](KcArchive& archive) {
                            KcString name("damaged game");
                            archive << name;
                        }));
    // Each row gives the saved game asked for, the hooks expected in the log and the screens
    // expected from the top down. The two games that cannot load differ in cause, one without a
    // file and one with a file holding just its name, but must end alike.
    const struct
    {
        const char* saved_game;
        tLog hooks;
        tLog screens;
    } cases[] = {
        {"", {"session enter whole", "game enter whole"}, {"qcSpaceFlightScreen", "qcSPMasterScreen"}},
        {"no such game", {"session enter whole"}, {"qcSPPlayerBaseScreen", "qcSPMasterScreen"}},
        {"damaged game", {"session enter whole"}, {"qcSPPlayerBaseScreen", "qcSPMasterScreen"}},
    };
    for (const auto& c : cases) {
        qcSPMasterScreen::m_saved_game = c.saved_game;
        // A new capture for each case keeps the message of an earlier case from satisfying this
        // one.
        KcTraceCapture trace;
        Game().PushScreen("qcSPMasterScreen");
        Game().Tick();
        EXPECT_EQ(KcCallLog::Calls(), c.hooks) << c.saved_game;
        // The message must appear exactly when a name was given, so this also fails if a new game
        // reports a failed load.
        EXPECT_EQ(trace.Contains((std::string("Saved game ") + c.saved_game + " did not load\n").c_str()),
                  *c.saved_game != 0)
            << c.saved_game;
        EXPECT_EQ(Screens(), c.screens) << c.saved_game;
        EXPECT_TRUE(SessionExists());
        KcCallLog::Clear();
        Game().ClearAllScreens();
        Game().Tick();
        // The word "whole" shows that the session is still complete while the exit hook runs;
        // SessionGone then shows that it is taken down afterwards.
        EXPECT_EQ(KcCallLog::Calls(), tLog{"session exit whole"}) << c.saved_game;
        EXPECT_TRUE(SessionGone()) << c.saved_game;
        KcCallLog::Clear();
    }
}

// Stores through StaticSerialise but loads three plain strings by hand, so a change in the order
// or number of the stored fields shows up here instead of being hidden by a matching change in
// loading.
TEST_F(SPMasterScreenTest, TheStartIsSavedAsSystemWaypointAndAct)
{
    qcSPMasterScreen::m_start_system = "map:/geog/fellmarch/kestrel";
    qcSPMasterScreen::m_start_waypoint = "gate";
    qcSPMasterScreen::m_act_package = "act1";
    EXPECT_EQ(qcSPMasterScreen::ActSpaceScript(), KcString("act1.Main"));
    EXPECT_EQ(qcSPMasterScreen::ActBaseScript(), KcString("act1.BaseMain"));
    archive_testing::WrittenFile file;
    {
        // The inner scope destroys the storing archive before the file's content is read.
        KcFileArchive archive(&file, KcArchive::Store);
        qcSPMasterScreen::StaticSerialise(archive);
    }
    // The fixture's destructor does not reset these three, so the test does it itself.
    qcSPMasterScreen::m_start_system = qcSPMasterScreen::m_start_waypoint = qcSPMasterScreen::m_act_package = "";
    archive_testing::ReadFile source(file.Content());
    KcFileArchive archive(&source.File(), KcArchive::Load);
    KcString first, second, third;
    // The same operator reads here, because the archive was opened with Load.
    archive << first << second << third;
    EXPECT_EQ(first, KcString("map:/geog/fellmarch/kestrel"));
    EXPECT_EQ(second, KcString("gate"));
    EXPECT_EQ(third, KcString("act1"));
}
}  // namespace
