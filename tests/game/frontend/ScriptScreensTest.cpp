// The base's and the PDA's script-bound screens: each class calls exactly
// its script function; the base's main screen runs the base's hooks and the
// act's base script and ends them in order; the PDA screens hold the
// scripts or the player's controls while they are open.
#include "FrontendTesting.h"
#include "game/frontend/BaseScreens.h"
#include "game/frontend/Options.h"
#include "game/frontend/PDAScreens.h"
#include "game/frontend/PopUpCommsScreen.h"
#include "game/frontend/SPMasterScreen.h"
#include "game/frontend/ShadyBar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/resources/ResourceManager.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptTask.h"
#include "game/player/Comms.h"
#include "game/player/Conversation.h"
#include "game/player/PlayerPilot.h"
#include "support/CallLog.h"
#include "support/GraphicsTesting.h"
#include "support/QuillAssembler.h"
#include "support/RunningGame.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"

namespace
{
typedef std::vector<std::string> tLog;

// One row ties the class name given to SetScreen to the package and function that the screen must
// call. The same row registers the native, so a test of a new screen needs only a new row,
// provided its package is one that Package knows.
struct sScreen
{
    const char* m_class;
    const char* m_package;
    const char* m_function;
};

// The screens and the exact functions they call, by package.
const sScreen screens[] = {
    {"qcSPHangarScreen", "qbasegui", "SPHangarScreen"},
    {"qcSPLoadoutScreen", "qbasegui", "SPLoadoutScreen"},
    {"qcSPManifestScreen", "qbasegui", "SPManifestScreen"},
    {"qcSPShipTypeScreen", "qbasegui", "SPShipTypeScreen"},
    {"qcSPCommsMainMenuScreen", "qbasegui", "SPCommsMainMenuScreen"},
    {"qcSPComputerCommsScreen", "qbasegui", "SPComputerCommsScreen"},
    {"qcSPComputerMenuScreen", "qbasegui", "SPComputerMenuScreen"},
    {"qcSPInboxScreen", "qbasegui", "SPInboxScreen"},
    {"qcSPArchiveScreen", "qbasegui", "SPArchiveScreen"},
    {"qcSPMessagesScreen", "qbasegui", "SPMessagesScreen"},
    {"qcSPEncyclopaediaScreen", "qbasegui", "SPEncyclopaediaScreen"},
    {"qcSPComputerPuzzleScreen", "spcomputerpuzzle", "Main"},
    {"qcSPComputerTradingScreen", "qbasegui", "SPTradingScreen"},
    {"qcSPInventoryScreen", "qbasegui", "SPInventoryScreen"},
    {"qcSPAddCargoScreen", "qbasegui", "SPCargoScreen"},
    {"qcSPRecyclingScreen", "qbasegui", "SPRecyclingScreen"},
    {"qcSPManufacturingScreen", "qbasegui", "SPManufacturingScreen"},
    {"qcSPCustomiseScreen", "qbasegui", "SPCustomiseScreen"},
    {"qcSPStatisticsScreen", "qbasegui", "SPStatisticsScreen"},
    {"qcSPBaseScreen", "qbasegui", "SPBaseScreen"},
    {"qcSPMainPDAScreen", "qpdagui", "SPMainPDAScreen"},
    {"qcSPDemoMainScreen", "qpdagui", "SPDemoMainScreen"},
    {"qcSPBasePDAScreen", "qpdagui", "SPBasePDAScreen"},
    {"qcSPFlightPDAScreen", "qpdagui", "SPFlightPDAScreen"},
    {"qcSPPDALoadScreen", "qpdagui", "SPPDALoadScreen"},
    {"qcSPPDASaveScreen", "qpdagui", "SPPDASaveScreen"},
    {"qcSPPDAOptionsScreen", "qpdagui", "SPPDAOptionsScreen"},
    {"qcSPPDAControlsScreen", "qpdagui", "SPPDAControlsScreen"},
    {"qcSPPDADeviceScreen", "qpdagui", "SPPDADeviceScreen"},
    {"qcSPPDAGraphicsScreen", "qpdagui", "SPPDAGraphicsScreen"},
    {"qcSPPDAResolutionScreen", "qpdagui", "SPPDAResolutionScreen"},
    {"qcSPPDASoundScreen", "qpdagui", "SPPDASoundScreen"},
    {"qcControlScreen", "qpdagui", "ControlScreen"},
    {"qcFlightConfirmScreen", "qpdagui", "FlightConfirmScreen"},
    {"qcInstantActionShipChoiceScreen", "qpdagui", "InstantActionShipChoiceScreen"},
    {"qcMoviesScreen", "qpdagui", "MoviesScreen"},
    {"qcNotYetImplementedScreen", "qfrontendgui", "NotYetImplementedScreen"},
    {"qcPDAConfirmScreen", "qpdagui", "PDAConfirmScreen"},
    {"qcRestartScreen", "qpdagui", "RestartScreen"},
};
// Sets the length of the index sequence that registers the natives, so the two cannot drift apart.
constexpr unsigned screen_count = sizeof(screens) / sizeof(screens[0]);

// A native is a plain function pointer and carries no data, so the row's index is a template
// argument. Row 0, for example, logs "qbasegui.SPHangarScreen". The dot in the entry tells these
// calls from those of the base's hooks, which have none.
template<unsigned I>
void ScreenScript(KcArgs&, KcScriptTask&)
{
    KcCallLog::Add(std::string(screens[I].m_package) + "." + screens[I].m_function);
}

// The hooks and the act's base script report what they see of the base.
void Hook(const char* name)
{
    // Comms may not exist, since only some tests create it, so the pointer is checked before the
    // conversation is asked for. An entry reads "enter panel" with the panel open and no
    // conversation, and plain "exit" with neither.
    const qcComms* comms = qcComms::Instance();
    KcCallLog::Add(std::string(name) + (comms && comms->IsInConversation() ? " talking" : "") +
                   (qcPopUpCommsScreen::Instance() ? " panel" : ""));
}
void HookEnter(KcArgs&, KcScriptTask&)
{
    Hook("enter");
}
void HookExit(KcArgs&, KcScriptTask&)
{
    Hook("exit");
}
void BaseMain(KcArgs&, KcScriptTask&)
{
    Hook("BaseMain");
}

// A task that runs until it is halted, and one that calls Ping once.
const char* const tasks = R"(package basetasks
export Forever
top:
 Goto top
export Once
 call basetest.Ping 0
 Pop
 Return
)";

class ScriptScreensTest : public ::testing::Test
{
protected:
    // Everything the scripts are found by, meaning the natives, scripts.ini, the task package and
    // the search path, is ready before the game is created. The log is cleared last so that a test
    // starts from an empty one.
    ScriptScreensTest()
    {
        RegisterScreenScripts(std::make_integer_sequence<unsigned, screen_count>());
        m_hooks.SetName("basetest");
        m_hooks.RegisterNative("Enter", &HookEnter);
        m_hooks.RegisterNative("Exit", &HookExit);
        m_hooks.RegisterNative("BaseMain", &BaseMain);
        m_hooks.RegisterNative("Ping", &QPing);
        m_folder.Write("scripts.ini", "[Base]\r\nenter = basetest.Enter\r\nexit = basetest.Exit\r\n");
        m_folder.WriteBytes("packages/basetasks.pkg", AssembleQuillFile(tasks));
        KcRegistry::Instance().FinishInstanceRegistration();
        KcResourceManager::Instance().AddSearchPath(m_folder.Path("").c_str());
        // The act's base script is this name with ".BaseMain" added, so the base calls the native
        // registered above as basetest.BaseMain.
        qcSPMasterScreen::m_act_package = "basetest";
        KcApp::m_class_name = "KcRunningGame";
        KcGame::m_full_screen = false;
        KcApp::Create();
        KcRunningGame::Instance().Run();
        KcResourceManager::Instance().AddSearchPath(QSmallFontFolder().c_str());
        KcCallLog::Clear();
    }
    ~ScriptScreensTest() override
    {
        // The application is destroyed while the clock, the device, the folder and the packages
        // still exist, as members outlive this body. What follows puts back static state that
        // would reach the next test.
        KcApp::Destroy();
        KcApp::m_class_name = "";
        KcGame::m_full_screen = true;
        qcSPMasterScreen::m_act_package = "";
        // Both bars are shared objects returned by reference, so assigning a fresh one undoes
        // whatever a screen set on them.
        qcShadyBar::Vertical() = qcShadyBar();
        qcShadyBar::RHS() = qcShadyBar();
        KcCallLog::Clear();
        KcResourceManager::Instance().OnPropertiesChanged();
        KPurgeTestResources();
    }
    template<unsigned... I>
    void RegisterScreenScripts(std::integer_sequence<unsigned, I...>)
    {
        // The packages get their names before the fold below registers one native for each row, in
        // the order of the table.
        m_base.SetName("qbasegui");
        m_pda.SetName("qpdagui");
        m_puzzle.SetName("spcomputerpuzzle");
        m_frontend.SetName("qfrontendgui");
        (Package(screens[I].m_package).RegisterNative(screens[I].m_function, &ScreenScript<I>), ...);
    }
    KcPackage& Package(const std::string& name)
    {
        // Any name other than the first three ends up at m_frontend. A row with a fifth package
        // needs its own member and a branch here, or its function would be registered under the
        // wrong package.
        return name == "qbasegui"           ? m_base
               : name == "qpdagui"          ? m_pda
               : name == "spcomputerpuzzle" ? m_puzzle
                                            : m_frontend;
    }
    void Frame()
    {
        // The clock moves before the tick, so each frame sees time pass. Time comes from the test
        // clock alone, which keeps the frames the same on a slow machine.
        m_clock.Advance(100);
        Game().Tick();
    }
    static KcGame& Game() { return KcRunningGame::Instance(); }

    KcTestClock m_clock;
    KcRecordingDeviceScope m_device;
    KcTempFolder m_folder;
    KcPackage m_base, m_pda, m_puzzle, m_frontend, m_hooks;
};

TEST_F(ScriptScreensTest, EachScreenCallsExactlyItsFunction)
{
    for (const sScreen& screen : screens) {
        // Clearing at the start of each round leaves only the calls of the screen about to open.
        KcCallLog::Clear();
        Game().SetScreen(screen.m_class);
        Frame();
        ASSERT_NE(Game().CurrentScreen(), nullptr) << screen.m_class;
        EXPECT_STREQ(Game().CurrentScreen()->ClassName(), screen.m_class);
        const std::string expected = std::string(screen.m_package) + "." + screen.m_function;
        tLog calls;
        // Keeps only entries with a dot. Opening qcSPBaseScreen also logs "enter panel" and
        // "BaseMain panel", which belong to the base's hooks and not to the screen's own function.
        for (const std::string& call : KcCallLog::Calls()) {
            if (call.find('.') != std::string::npos) {
                calls.push_back(call);
            }
        }
        // The whole list is compared, so a screen that calls its function twice, or another
        // screen's function too, fails as well.
        EXPECT_EQ(calls, tLog{expected}) << screen.m_class;
    }
    Game().ClearAllScreens();
    Frame();
}

// The base's main screen opens the panel before the enter hooks and the
// act's base script, and builds its windows after them.
TEST_F(ScriptScreensTest, TheBaseRunsItsEnterHooksAndTheActsBaseScript)
{
    Game().SetScreen("qcSPBaseScreen");
    Frame();
    // "panel" in the first two entries proves that the panel was open before either script ran,
    // and the screen's own function comes last because the windows are built after them.
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"enter panel", "BaseMain panel", "qbasegui.SPBaseScreen"}));
    ASSERT_NE(qcPopUpCommsScreen::Instance(), nullptr);
    Game().ClearAllScreens();
    Frame();
}

// Leaving: the conversation ends and the panel goes before the exit hooks
// run; afterwards the engine is paused, so a task started then waits.
TEST_F(ScriptScreensTest, LeavingTheBaseEndsTheConversationBeforeTheExitHooksThenPauses)
{
    // Comms is created before the base opens, so that a conversation can be begun there. The
    // fixture does not own it, which is why the test destroys it at the end.
    qcComms::Create();
    Game().SetScreen("qcSPBaseScreen");
    Frame();
    qcConversation* conversation = qcComms::Instance()->CreateConversation(0, false);
    ASSERT_TRUE(conversation && conversation->Begin());
    // A conversation has begun and the panel is opening, so a hook run now would log both "
    // talking" and " panel". Without this the bare "exit" expected below would prove nothing.
    EXPECT_EQ(qcPopUpCommsScreen::Instance()->State(), qcPopUpCommsScreen::S_Opening);
    KcCallLog::Clear();
    Game().SetScreen("qcSPStatisticsScreen");
    Frame();
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"exit", "qbasegui.SPStatisticsScreen"}))
        << "no conversation and no panel by the exit hooks";
    EXPECT_EQ(qcPopUpCommsScreen::Instance(), nullptr);
    EXPECT_FALSE(qcComms::Instance()->IsInConversation());
    KcCallLog::Clear();
    KcArgs none;
    // A paused engine still accepts the task and returns an id other than 0; the task just does
    // not run in the first tick. After Resume the next tick runs it and it logs "ping".
    ASSERT_NE(KcScriptEngine::Instance().StartTask(KcString("basetasks.Once"), none), 0u);
    KcScriptEngine::Instance().Tick();
    EXPECT_TRUE(KcCallLog::Calls().empty()) << "paused";
    KcScriptEngine::Instance().Resume();
    KcScriptEngine::Instance().Tick();
    EXPECT_EQ(KcCallLog::Calls(), tLog{"ping"});
    Game().ClearAllScreens();
    Frame();
    qcComms::Destroy();
}

// The engine is held still here: a live task would run the whole slice.
TEST_F(ScriptScreensTest, LeavingTheBaseHaltsEveryTask)
{
    Game().SetScreen("qcSPBaseScreen");
    Frame();
    // The pause comes after the base has opened, so its scripts have already run. Forever never
    // returns, so the count can fall from 2 to 0 only if leaving the base halts the tasks.
    KcScriptEngine::Instance().Pause();
    KcArgs none;
    ASSERT_NE(KcScriptEngine::Instance().StartTask(KcString("basetasks.Forever"), none), 0u);
    ASSERT_NE(KcScriptEngine::Instance().StartTask(KcString("basetasks.Forever"), none), 0u);
    EXPECT_EQ(KcScriptEngine::Instance().TaskCount(), 2u);
    Game().SetScreen("qcSPStatisticsScreen");
    Frame();
    EXPECT_EQ(KcScriptEngine::Instance().TaskCount(), 0u);
    Game().ClearAllScreens();
    Frame();
}

// The disable is counted, the pause a flag: closing one of two flight PDAs
// leaves the controls off but comms running.
TEST_F(ScriptScreensTest, TwoFlightPDAsDisableInputTwiceOneClosedUnpausesComms)
{
    qcComms::Create();
    // The pilot and comms must exist before the PDAs open, because opening one acts on both.
    qcPlayerPilot& pilot = *qcPlayerPilot::Create();
    Game().SetScreen("qcPDAOverlayManager");
    Game().AddOverlayScreen("qcSPFlightPDAScreen");
    Game().AddOverlayScreen("qcSPFlightPDAScreen");
    Frame();
    // Two open PDAs have disabled input twice. The first close leaves one disable, so input stays
    // off, and the second leaves none. The pause has no count, so the first close already ends it.
    EXPECT_TRUE(pilot.IsInputDisabled());
    EXPECT_TRUE(qcComms::Instance()->Paused());
    Game().RemoveLastOverlay();
    Frame();
    EXPECT_TRUE(pilot.IsInputDisabled()) << "still disabled once";
    EXPECT_FALSE(qcComms::Instance()->Paused());
    Game().RemoveLastOverlay();
    Frame();
    EXPECT_FALSE(pilot.IsInputDisabled());
    Game().ClearAllScreens();
    Frame();
    // Both are destroyed only after the overlays and screens have gone, since closing a flight PDA
    // changes the pilot and comms again.
    qcPlayerPilot::Destroy();
    qcComms::Destroy();
}

// A task started before the base PDA opened waits until it closes.
TEST_F(ScriptScreensTest, TheBasePDASuspendsEveryTaskWhileItIsOpen)
{
    KcArgs none;
    const unsigned id = KcScriptEngine::Instance().StartTask(KcString("basetasks.Forever"), none);
    // The id returned by StartTask is also the task's id in the registry. The cast gives null when
    // nothing is found or the object is no task, which the next check catches.
    auto* task = dynamic_cast<KcScriptTask*>(KcRegistry::Instance().FindInstance(id));
    ASSERT_NE(task, nullptr);
    // The screen is made directly, without a game showing it, so the suspension must come from its
    // construction and the resumption from its destruction. No frame is needed between the checks.
    KcObject* pda = KcRegistry::Instance().CreateInstance(KcString("qcSPBasePDAScreen"));
    ASSERT_NE(pda, nullptr);
    EXPECT_TRUE(task->IsSuspended());
    delete pda;
    EXPECT_FALSE(task->IsSuspended()) << "resumed when the PDA closed";
    // Forever would never end by itself, so it is halted before the fixture is torn down.
    KcScriptEngine::Instance().HaltAllTasks();
}

// The options pages' registry is made with their screen and goes with it.
TEST_F(ScriptScreensTest, TheOptionsScreenOwnsTheOptionsRegistry)
{
    // Checks the starting point first: a registry left by something else would make the check
    // after creation pass for the wrong reason.
    ASSERT_EQ(qcOptions::Instance(), nullptr);
    KcObject* options = KcRegistry::Instance().CreateInstance(KcString("qcSPPDAOptionsScreen"));
    ASSERT_NE(options, nullptr);
    EXPECT_NE(qcOptions::Instance(), nullptr);
    delete options;
    EXPECT_EQ(qcOptions::Instance(), nullptr);
}
}  // namespace
