// Flight on the real session road: the master screen opens it, its overlay
// starts the client alone, and the flight commands pause it, open the PDA
// over it and leave it.
#include "FrontendTesting.h"
#include "engine/app/Game.h"
#include "engine/app/InputMessages.h"
#include "engine/app/ScreenOverlayManager.h"
#include "engine/script/Args.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptObject.h"
#include "engine/utils/NativeTime.h"
#include "game/core/Cargo.h"
#include "game/core/Ship.h"
#include "game/frontend/Client.h"
#include "game/frontend/SPMasterScreen.h"
#include "game/frontend/SpaceFlightScreenOverlay.h"
#include "game/hud/Director.h"
#include "game/player/EmailStore.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/Objectives.h"
#include "game/player/PlayerPilot.h"
#include "game/player/Trade.h"
#include "game/universe/Cluster.h"
#include "game/universe/Factions.h"
#include "game/universe/SolarSystem.h"
#include "game/universe/Station.h"
#include "support/GraphicsTesting.h"
#include "support/RunningGame.h"
#include "support/SimTesting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
typedef std::vector<std::string> tLog;
typedef qcSpaceFlightScreenOverlay FlightOverlay;

std::uint64_t g_stepped_now = 0;
std::uint64_t SteppedClock()
{
    return g_stepped_now += 40000000u;
}

class SpaceFlightScreenTest : public ::testing::Test
{
protected:
    SpaceFlightScreenTest()
    {
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        qcStation::m_ini_loaded = false;
        qcSPMasterScreen::m_start_system = "map:/geog/fellmarch/kestrel";
        KnTimeWin32::SetCounterSource(&SteppedClock);
        KcApp::m_class_name = "KcRunningGame";
        KcGame::m_full_screen = false;
        KcApp::Create();
        KcRunningGame::Instance().Run();
    }
    ~SpaceFlightScreenTest() override
    {
        KcApp::Destroy();
        KcApp::m_class_name = "";
        KcGame::m_full_screen = true;
        KnTimeWin32::SetCounterSource(nullptr);
        FlightOverlay::m_game_type = 0;
        qcSPMasterScreen::m_start_system = KcString();
        qcStation::m_ini_loaded = false;
        KPurgeTestResources();
    }
    static KcGame& Game() { return KcRunningGame::Instance(); }
    static void Frames(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) {
            Game().Tick();
        }
    }
    // The session opened as a new game, flying once the client is in game.
    static FlightOverlay* Fly()
    {
        Game().PushScreen("qcSPMasterScreen");
        for (unsigned i = 0; i < 10; ++i) {
            Frames(1);
            if (FlightOverlay* overlay = Overlay(); overlay && overlay->Client()->State() == KcClient::state_in_game) {
                return overlay;
            }
        }
        return nullptr;
    }
    static FlightOverlay* Overlay()
    {
        auto* flight = dynamic_cast<KcScreenOverlayManager*>(Game().CurrentScreen());
        return flight ? static_cast<FlightOverlay*>(flight->TopOfClass("qcSpaceFlightScreenOverlay")) : nullptr;
    }
    static void Press(FlightOverlay& overlay, unsigned command)
    {
        overlay.OnMessage(KcPtr<KmBase>(new KmInputButton(command, 1)));
    }
    // The stack from the top, each screen with its overlays.
    static tLog Screens() { return QScreenStack(); }

    KcRecordingDeviceScope m_device{800, 600};
    KcTemplateFolder m_templates;
};

TEST_F(SpaceFlightScreenTest, ANewGameFliesUnderTheDebugOverlays)
{
    FlightOverlay* overlay = Fly();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(Screens(),
              (tLog{"qcSpaceFlightScreen", "+qcSpaceFlightScreenOverlay", "+qcDebugScreen", "qcSPMasterScreen"}));
    EXPECT_TRUE(qcCluster::Instance()->IsRunning());
    EXPECT_EQ(KcClient::Instance(), overlay->Client());
}

// A script's new game of the sample act: the act's "Main" runs in the load,
// fills the empty loadout with the standard preset, makes the player's ship
// of it, docked at the start station, and gives the act's objective and
// caption.
TEST_F(SpaceFlightScreenTest, TheSampleActsNewGameDocksTheLoadoutsShipAndGivesItsObjectiveAndCaption)
{
    KcScriptString system("map:/geog/fellmarch/kestrel");
    KcScriptString act("qsampleact");
    KcArgs args;
    args.Add(system.Handle());
    args.Add(act.Handle());
    ASSERT_TRUE(KcScriptEngine::Instance().CallFunction("qGame.StartNewGame", args));
    FlightOverlay* overlay = nullptr;
    for (unsigned i = 0; i < 10 && !overlay; ++i) {
        Frames(1);
        overlay = Overlay();
        overlay = overlay && overlay->Client()->State() == KcClient::state_in_game ? overlay : nullptr;
    }
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(qcSPMasterScreen::m_act_package, KcString("qsampleact"));
    EXPECT_TRUE(qcObjectives::Instance()->Contains("a1_m01_dock_kestrel_post"));
    EXPECT_FALSE(qcDirector::Instance()->Caption().Text().IsEmpty());
    EXPECT_EQ(qcDirector::Instance()->Camera(), qcDirector::CAM_Internal);
    const qcShip* ship = qcPlayerPilot::Instance()->TrueShip();
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->Name(), KcString("Kestrel Runner"));
    EXPECT_TRUE(qcLoadout::Instance()->LoadoutActive());
    EXPECT_EQ(qcLoadout::Instance()->CurrentLoadout(), qcLoadout::L_Standard);
    EXPECT_TRUE(ship->IsDocked());
    EXPECT_EQ(ship->World(), qcCluster::Instance()->ActiveSystem());
    qcSPMasterScreen::m_act_package = KcString();
}

// The sample act's base story: the first visit brings the cargo exchange's
// e-mail and its trade of ten water for five ore, three times, with both
// cargo types; the e-mail received, later visits add nothing.
TEST_F(SpaceFlightScreenTest, TheSampleActsFirstBaseVisitSendsTheExchangesOfferAndItsTrade)
{
    ASSERT_NE(Fly(), nullptr);
    for (int visit = 0; visit < 2; ++visit) {
        KcArgs none;
        ASSERT_TRUE(KcScriptEngine::Instance().CallFunction("qsampleact.BaseMain", none)) << visit;
    }
    const qcEmailStore* store = qcEmailStore::Instance();
    ASSERT_EQ(store->InboxSize(), 1u);
    const qcEmail* email = store->NthInInbox(0);
    EXPECT_EQ(email->Sender(), KcString("Fellmarch Cargo Exchange"));
    EXPECT_EQ(email->Subject(), KcString("Contract offer"));
    EXPECT_EQ(email->EmailBody(), KcString("email_body_contract"));
    EXPECT_FALSE(email->Urgent());
    const qcInventory* inventory = qcInventory::Instance();
    ASSERT_EQ(inventory->NumTrades(), 1);
    const qcTrade* trade = inventory->NthTrade(0);
    EXPECT_EQ(trade->NumOffered(), 10);
    EXPECT_EQ(trade->CargoTypeOffered(), 11);
    EXPECT_EQ(trade->NumWanted(), 5);
    EXPECT_EQ(trade->CargoWanted(), 10);
    EXPECT_EQ(trade->CargoClass(), 0);
    EXPECT_EQ(trade->Offers(), 3);
    ASSERT_NE(trade->Faction(), nullptr);
    EXPECT_EQ(trade->Faction(), qcFactions::FindFaction("Fellmarch Cargo Exchange"));
    EXPECT_NE(inventory->FindCargoType(10), nullptr);
    EXPECT_NE(inventory->FindCargoType(11), nullptr);
}

// The pause command toggles alone and does nothing in a network game; the
// PDA waits for the pause to end.
TEST_F(SpaceFlightScreenTest, PauseTogglesAloneAndThePDAWaitsForIt)
{
    FlightOverlay* overlay = Fly();
    ASSERT_NE(overlay, nullptr);
    FlightOverlay::m_game_type = FlightOverlay::game_type_lobby_network;
    Press(*overlay, FlightOverlay::C_Pause);
    EXPECT_FALSE(overlay->Paused()) << "networked";
    FlightOverlay::m_game_type = 0;
    Press(*overlay, FlightOverlay::C_Pause);
    Frames(1);
    ASSERT_TRUE(overlay->Paused());
    EXPECT_TRUE(overlay->PauseScreenShown());
    EXPECT_FALSE(qcCluster::Instance()->IsRunning());
    EXPECT_EQ(Screens(), (tLog{"qcSpaceFlightScreen", "+qcSpaceFlightScreenOverlay", "+qcDebugScreen", "+qcPauseScreen",
                               "qcSPMasterScreen"}));
    Press(*overlay, FlightOverlay::C_PDA);
    Frames(1);
    EXPECT_EQ(Game().CurrentScreen()->ClassName(), std::string("qcSpaceFlightScreen")) << "no PDA while paused";
    Press(*overlay, FlightOverlay::C_Pause);
    Frames(1);
    EXPECT_FALSE(overlay->Paused());
    EXPECT_TRUE(qcCluster::Instance()->IsRunning());
    EXPECT_EQ(Screens(),
              (tLog{"qcSpaceFlightScreen", "+qcSpaceFlightScreenOverlay", "+qcDebugScreen", "qcSPMasterScreen"}));
}

// The PDA over flight pauses it without the pause screen; losing the focus
// shows it, and only the return of the focus takes it away.
TEST_F(SpaceFlightScreenTest, ThePDAPausesFlightQuietlyAndFocusLossShowsThePauseScreen)
{
    FlightOverlay* overlay = Fly();
    ASSERT_NE(overlay, nullptr);
    overlay->OnSuspend();
    EXPECT_TRUE(overlay->Paused() && overlay->PauseScreenShown());
    overlay->OnResume();
    Frames(1);
    EXPECT_FALSE(overlay->Paused());
    Press(*overlay, FlightOverlay::C_PDA);
    Frames(1);
    EXPECT_EQ(Screens(), (tLog{"qcPDAOverlayManager", "+qcSPFlightPDAScreen", "qcSpaceFlightScreen",
                               "+qcSpaceFlightScreenOverlay", "+qcDebugScreen", "qcSPMasterScreen"}));
    EXPECT_TRUE(overlay->Paused());
    EXPECT_FALSE(overlay->PauseScreenShown());
    Game().PopScreen();
    Frames(1);
    EXPECT_FALSE(overlay->Paused()) << "flight on top again";
}

// Quitting flight puts the base in its place within the session; the
// director's quit ends the session, down to what lay under it.
TEST_F(SpaceFlightScreenTest, QuitOpensTheBaseAndTheDirectorsQuitEndsTheSession)
{
    Game().PushScreen("qcMainMenuScreen");
    FlightOverlay* overlay = Fly();
    ASSERT_NE(overlay, nullptr);
    Press(*overlay, FlightOverlay::C_Quit);
    Frames(1);
    EXPECT_EQ(Screens(), (tLog{"qcSPPlayerBaseScreen", "qcSPMasterScreen", "qcMainMenuScreen"}));
    EXPECT_EQ(KcClient::Instance(), nullptr) << "the flight's client went with it";
    EXPECT_NE(qcLoadout::Instance(), nullptr);
    FlightOverlay::QuitToPDA();
    Frames(1);
    EXPECT_EQ(Screens(), tLog{"qcMainMenuScreen"});
    EXPECT_EQ(qcLoadout::Instance(), nullptr);
    EXPECT_FALSE(Game().QuitRequested()) << "the run goes on";
}
// A restart screen holds flight paused, without the pause screen, while it
// lives; over the PDA no flight overlay is on the current screen, so it
// touches nothing.
TEST_F(SpaceFlightScreenTest, ARestartScreenPausesTheFlightUnderItAndNothingElse)
{
    FlightOverlay* overlay = Fly();
    ASSERT_NE(overlay, nullptr);
    KcObject* restart = KcRegistry::Instance().CreateInstance(KcString("qcRestartScreen"));
    ASSERT_NE(restart, nullptr);
    EXPECT_TRUE(overlay->Paused());
    EXPECT_FALSE(overlay->PauseScreenShown());
    delete restart;
    EXPECT_FALSE(overlay->Paused());
    Game().PushScreen("qcPDAOverlayManager");
    Frames(1);
    overlay->Pause(false);
    restart = KcRegistry::Instance().CreateInstance(KcString("qcRestartScreen"));
    delete restart;
    EXPECT_TRUE(overlay->Paused()) << "the PDA's restart screen leaves flight as it was";
    Game().PopScreen();
    Frames(1);
    EXPECT_FALSE(overlay->Paused());
}
}  // namespace
