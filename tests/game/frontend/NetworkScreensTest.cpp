// The multiplayer screens: the master screen under the network menu, the
// menu's network device, the LAN screen's server browser, and the menus of
// a network game, which need the game client, keep it talking and leave when
// the server rejects it.
#include "game/frontend/NetworkScreens.h"
#include "FrontendTesting.h"
#include "game/frontend/GUIOverlayManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/gui/ListBox.h"
#include "engine/gui/Window.h"
#include "engine/net/ControlMessages.h"
#include "engine/net/NetworkMessages.h"
#include "engine/net/ServerBrowser.h"
#include "engine/resources/DiskFile.h"
#include "engine/resources/INIFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptObject.h"
#include "game/core/GameVersion.h"
#include "game/frontend/Client.h"
#include "game/frontend/SpaceFlightScreenOverlay.h"
#include "game/player/Comms.h"
#include "game/player/EmailStore.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/Objectives.h"
#include "game/player/ScoreTable.h"
#include "game/universe/Factions.h"
#include "support/CallLog.h"
#include "support/CaptureNetworkDevice.h"
#include "support/GraphicsTesting.h"
#include "support/PackageTesting.h"
#include "support/QueryTesting.h"
#include "support/RunningGame.h"
#include "support/ServerRunFolder.h"
#include "support/SimTesting.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"
#include "support/TraceCapture.h"

// A frame for the tests' overlays.
class qcTestNetworkOverlayManager : public qiGUIOverlayManager
{
    KM_DECLARE_CLASS(qcTestNetworkOverlayManager);
};
KM_DEFINE_CLASS(qcTestNetworkOverlayManager, qiGUIOverlayManager);

namespace
{
typedef std::vector<std::string> tLog;

struct sNetworkScreen
{
    const char* m_class;
    const char* m_function;
};

// The menu's screens and the exact functions of qNetworkGUI they call.
const sNetworkScreen network_screens[] = {
    {"qcNetworkScreen", "NetworkScreen"},
    {"qcMultiplayLANScreen", "NetworkLANScreen"},
    {"qcMultiplayOptionsScreen", "PlayerOptions"},
    {"qcMultiplayServerScreen", "NetworkServerScreen"},
    {"qcMultiplayServerScreenEx", "NetworkServerScreenAdvanced"},
};
constexpr unsigned network_screen_count = sizeof(network_screens) / sizeof(network_screens[0]);

template<unsigned I>
void NetworkScreenScript(KcArgs& args, KcScriptTask&)
{
    KcCallLog::Add(std::string("qnetworkgui.") + network_screens[I].m_function);
    args.SetReturnValue(KtQuillValue::FromBool(true));
}

void ClientGUI(KcArgs&, KcScriptTask&)
{
    KcCallLog::Add("nettest.ClientGUI");
}

const char* const client_screens[] = {"qcMultiplayScreen", "qcMultiplayScreenInGame", "qcMultiplayTeamScreen"};

KcGame& RunningGame()
{
    return KcRunningGame::Instance();
}

tLog Screens()
{
    tLog names;
    for (auto* node = RunningGame().Screens().Head(); node; node = KcStack<KiScreen*>::Next(node)) {
        names.push_back(KcStack<KiScreen*>::Value(node)->ClassName());
    }
    return names;
}

tLog Overlays()
{
    tLog names;
    if (auto* manager = KObjectCast<KcScreenOverlayManager>(RunningGame().CurrentScreen())) {
        for (KiScreen* screen : manager->Overlays()) {
            names.push_back(screen->ClassName());
        }
    }
    return names;
}

// A game in a window on the capture device, as the menus' tests run it.
void StartWindowedGame()
{
    KcRegistry::Instance().FinishInstanceRegistration();
    KcApp::m_class_name = "KcRunningGame";
    KcGame::m_full_screen = false;
    KcGame::m_network_device = "KcCaptureNetworkDevice";
    KcApp::Create();
    KcRunningGame::Instance().Run();
}

// Its end: the game leaves the device and the browser it did not make.
void EndWindowedGame()
{
    KcApp::Destroy();
    if (KiNetworkDevice::Instance()) {
        KiNetworkDevice::Instance()->Terminate();
        KiNetworkDevice::Destroy();
    }
    KcApp::m_class_name = "";
    KcGame::m_full_screen = true;
    KcGame::m_network_device = "";
    KcServerBrowser::Destroy();
    KcCallLog::Clear();
    KcResourceManager::Instance().OnPropertiesChanged();
    KPurgeTestResources();
}

class NetworkScreensTest : public ::testing::Test
{
protected:
    NetworkScreensTest()
    {
        RegisterScreenScripts(std::make_integer_sequence<unsigned, network_screen_count>());
        m_session.SetName("nettest");
        m_session.RegisterNative("ClientGUI", &ClientGUI);
        m_templates.WriteTemplate("multiplayer/packages/nettest", "[Default]\nPackageName=nettest\n");
        StartWindowedGame();
        KcResourceManager::Instance().AddSearchPath(QSmallFontFolder().c_str());
        KcCallLog::Clear();
    }
    ~NetworkScreensTest() override
    {
        RunningGame().ClearAllScreens();
        Frame();
        if (m_client) {
            m_client->Terminate();
            m_client.reset();
        }
        EndWindowedGame();
    }
    template<unsigned... I>
    void RegisterScreenScripts(std::integer_sequence<unsigned, I...>)
    {
        m_gui.SetName("qnetworkgui");
        (m_gui.RegisterNative(network_screens[I].m_function, &NetworkScreenScript<I>), ...);
    }
    void Frame()
    {
        m_clock.Advance(100);
        RunningGame().Tick();
    }
    static KcCaptureNetworkDevice* Device() { return KObjectCast<KcCaptureNetworkDevice>(KiNetworkDevice::Instance()); }
    // A client of the installed package "nettest" that has heard of its
    // world, or one still in the handshake.
    qcClient& JoinedClient(bool world_info = true)
    {
        if (!Device()) {
            EXPECT_TRUE(KiNetworkDevice::Create(KcGame::NetworkDevice()));
        }
        m_client = std::make_unique<qcClient>();
        EXPECT_TRUE(m_client->InitialiseMultiPlayer(0));
        m_client->Start();
        Device()->InjectDeviceMessage(new KmNetworkClientJoin(0, 5));
        m_client->Tick();
        EXPECT_EQ(m_client->State(), KcClient::state_handshake);
        if (world_info) {
            // Outside the client's tick, which would go on to make the world.
            SendWorldInfo();
            Device()->Update();
            EXPECT_EQ(m_client->State(), KcClient::state_world_to_create);
        }
        return *m_client;
    }
    void SendWorldInfo()
    {
        KmMultiplayWorldInfo info((1u << 24) | 7, 17, "map:/geog/fellmarch/kestrel", "nettest", false);
        Device()->Inject(1, info);
    }
    // A script screen over the test's frame.
    void Open(const char* screen)
    {
        RunningGame().SetScreen("qcTestNetworkOverlayManager");
        RunningGame().AddOverlayScreen(screen);
        Frame();
    }

    KcTestClock m_clock;
    KcRecordingDeviceScope m_device;
    KcTemplateFolder m_templates;
    KcPackage m_gui, m_session;
    std::unique_ptr<qcClient> m_client;
};

TEST_F(NetworkScreensTest, EachMenuScreenCallsExactlyItsFunction)
{
    for (const sNetworkScreen& screen : network_screens) {
        KcCallLog::Clear();
        RunningGame().SetScreen(screen.m_class);
        Frame();
        ASSERT_NE(RunningGame().CurrentScreen(), nullptr) << screen.m_class;
        EXPECT_STREQ(RunningGame().CurrentScreen()->ClassName(), screen.m_class);
        tLog calls;
        for (const std::string& call : KcCallLog::Calls()) {
            if (call.find('.') != std::string::npos && call.rfind("network.", 0) != 0) {
                calls.push_back(call);
            }
        }
        EXPECT_EQ(calls, tLog{std::string("qnetworkgui.") + screen.m_function}) << screen.m_class;
    }
}

// A record kept from before stays the one in use; the others are made, and
// all go with the master screen.
TEST_F(NetworkScreensTest, TheMasterScreenMakesOnlyMissingRecordsOpensTheMenuOverThePDAAndFreesThemAll)
{
    qcComms* kept = qcComms::Create();
    RunningGame().PushScreen("qcMPMasterScreen");
    Frame();
    EXPECT_EQ(Screens(), (tLog{"qcPDAOverlayManager", "qcMPMasterScreen"}));
    EXPECT_EQ(Overlays(), tLog{"qcNetworkScreen"});
    EXPECT_EQ(qcComms::Instance(), kept);
    EXPECT_NE(qcFactions::Instance(), nullptr);
    EXPECT_NE(qcInventory::Instance(), nullptr);
    EXPECT_NE(qcEmailStore::Instance(), nullptr);
    EXPECT_NE(qcScoreTable::Instance(), nullptr);
    EXPECT_NE(qcObjectives::Instance(), nullptr);
    EXPECT_NE(qcLoadout::Instance(), nullptr);
    RunningGame().PopScreensTo("qcMPMasterScreen");
    RunningGame().PopScreen();
    Frame();
    EXPECT_TRUE(Screens().empty());
    EXPECT_EQ(qcComms::Instance(), nullptr);
    EXPECT_EQ(qcFactions::Instance(), nullptr);
    EXPECT_EQ(qcInventory::Instance(), nullptr);
    EXPECT_EQ(qcEmailStore::Instance(), nullptr);
    EXPECT_EQ(qcScoreTable::Instance(), nullptr);
    EXPECT_EQ(qcObjectives::Instance(), nullptr);
    EXPECT_EQ(qcLoadout::Instance(), nullptr);
}

// The device comes with the game's identifier and initialised; a device
// class that cannot be made leaves a trace line and the menu still opens.
TEST_F(NetworkScreensTest, TheNetworkScreenMakesTheDeviceOrTracesThatItCannot)
{
    Open("qcNetworkScreen");
    ASSERT_NE(Device(), nullptr);
    EXPECT_TRUE(Device()->ApplicationGUID() == QApplicationGUID());
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"network.Create", "network.Initialise", "qnetworkgui.NetworkScreen"}));
    KcCallLog::Clear();
    Open("qcNetworkScreen");
    EXPECT_EQ(KcCallLog::Calls(), tLog{"qnetworkgui.NetworkScreen"}) << "the device there is kept";

    RunningGame().ClearAllScreens();
    Frame();
    KiNetworkDevice::Destroy();
    KcGame::m_network_device = "KcNoSuchNetworkDevice";
    KcCallLog::Clear();
    const KcTraceCapture trace;
    Open("qcNetworkScreen");
    EXPECT_EQ(KiNetworkDevice::Instance(), nullptr);
    EXPECT_TRUE(trace.Contains("Unable to create network device\n"));
    EXPECT_EQ(KcCallLog::Calls(), tLog{"qnetworkgui.NetworkScreen"});
}

TEST_F(NetworkScreensTest, TheLANScreenMakesTheBrowserAndDeletesIt)
{
    ASSERT_EQ(KcServerBrowser::Instance(), nullptr);
    KcObject* lan = KcRegistry::Instance().CreateInstance(KcString("qcMultiplayLANScreen"));
    ASSERT_NE(lan, nullptr);
    KcServerBrowser* browser = KcServerBrowser::Instance();
    ASSERT_NE(browser, nullptr);
    delete lan;
    EXPECT_EQ(KcServerBrowser::Instance(), nullptr);

    KcServerBrowser::Create();
    browser = KcServerBrowser::Instance();
    lan = KcRegistry::Instance().CreateInstance(KcString("qcMultiplayLANScreen"));
    EXPECT_EQ(KcServerBrowser::Instance(), browser) << "one there already is used";
    delete lan;
    EXPECT_EQ(KcServerBrowser::Instance(), nullptr);
}

// Without a client the menus call nothing; with one they call its package's
// client GUI function.
TEST_F(NetworkScreensTest, TheGameMenusNeedTheClientAndCallItsPackagesGUIFunction)
{
    for (const char* screen : client_screens) {
        KcCallLog::Clear();
        Open(screen);
        EXPECT_TRUE(KcCallLog::Calls().empty()) << screen;
    }
    JoinedClient();
    // Opened outside the game's frames, which would tick the client on into
    // making its world.
    for (const char* screen : client_screens) {
        KcInputMapper::Instance().SetIgnoreKeyboard(true);
        KcCallLog::Clear();
        KiScreen* menu = KObjectCast<KiScreen>(KcRegistry::Instance().CreateInstance(KcString(screen)));
        ASSERT_NE(menu, nullptr) << screen;
        menu->OnActivate();
        EXPECT_EQ(KcCallLog::Calls(), tLog{"nettest.ClientGUI"}) << screen;
        const bool keyboard = std::string(screen) != "qcMultiplayTeamScreen";
        EXPECT_EQ(KcInputMapper::Instance().IsIgnoringKeyboard(), !keyboard) << screen;
        menu->OnDeactivate();
        delete menu;
    }
    KcInputMapper::Instance().SetIgnoreKeyboard(false);
}

// While a game menu is open the client reads its server (it answers the
// server's request for its details); once rejected the menu's screen is
// popped on the next tick.
TEST_F(NetworkScreensTest, AGameMenuTicksTheClientAndIsPoppedWhenTheClientIsRejected)
{
    for (const char* screen : client_screens) {
        qcClient& client = JoinedClient(false);
        Open(screen);
        Device()->ClearSent();
        KmMultiplaySendClientInfo asked(0);
        Device()->Inject(1, asked);
        Frame();
        EXPECT_FALSE(Device()->Sent().empty()) << screen << ": the menu ticked the client";
        KmMultiplayRejected rejected(0, "Server full");
        Device()->Inject(1, rejected);
        Frame();
        ASSERT_EQ(client.State(), KcClient::state_rejected) << screen;
        Frame();
        EXPECT_EQ(Screens(), tLog{"qcTestNetworkOverlayManager"}) << screen << ": popped at the next frame";
        Frame();
        EXPECT_TRUE(Screens().empty()) << screen;
        m_client->Terminate();
        m_client.reset();
    }
}

// The end of a cycling game gives way to the network menu once it has been
// open more than 12 seconds; the end of one that does not cycle stays.
TEST_F(NetworkScreensTest, TheEndOfACyclingGameGivesWayToTheNetworkMenuAfterTwelveSeconds)
{
    const struct
    {
        bool cycling;
        unsigned after;
        const char* top;
    } cases[] = {
        {true, 11900, "qcMultiplayScreen"},
        {true, 12100, "qcNetworkScreen"},
        {false, 60000, "qcMultiplayScreen"},
    };
    for (const auto& c : cases) {
        qcClient& client = JoinedClient(false);
        client.SetServerRequestCycling(c.cycling);
        Open("qcMultiplayScreen");
        m_clock.Advance(c.after - 100);
        Frame();
        Frame();
        ASSERT_FALSE(Overlays().empty()) << c.after;
        EXPECT_EQ(Overlays().back(), c.top) << c.cycling << " " << c.after;
        RunningGame().ClearAllScreens();
        Frame();
        m_client->Terminate();
        m_client.reset();
    }
}

// The score key's release closes the menus over flight; other commands
// leave them.
TEST_F(NetworkScreensTest, ReleasingTheScoreKeyClosesTheInGameMenu)
{
    RunningGame().SetScreen("qcTestNetworkOverlayManager");
    RunningGame().AddOverlayScreen("qcMultiplayScreenInGame");
    Frame();
    KiScreen* menu = KObjectCast<KcScreenOverlayManager>(RunningGame().CurrentScreen())->Top();
    ASSERT_NE(menu, nullptr);
    menu->OnMessage(new KmInputButton(1, 0x2));
    Frame();
    EXPECT_EQ(Overlays(), tLog{"qcMultiplayScreenInGame"});
    menu->OnMessage(new KmInputButton(0, 0x2));
    Frame();
    EXPECT_TRUE(Overlays().empty());
}

// The shipped menus, run from the main menu's Multiplayer row in a folder of
// their own, so that the options file is the test's.
class NetworkMenuContent : public ::testing::Test
{
protected:
    NetworkMenuContent()
    {
        m_folder.Enter();
        StartWindowedGame();
        KcResourceManager::Instance().AddSearchPath((std::string(TARN_UNIVERSE_CONTENT) + "/resource").c_str());
        KcResourceManager::Instance().AddSearchPath(QSmallFontFolder().c_str());
    }
    ~NetworkMenuContent() override { EndWindowedGame(); }
    // A script function, as a button runs it, then the frames that carry out
    // what it asked.
    void Choose(const char* function)
    {
        KcArgs none;
        EXPECT_TRUE(KcScriptEngine::Instance().CallFunction(KcString(function), none)) << function;
        Frame();
        Frame();
    }
    void Frame()
    {
        m_clock.Advance(100);
        RunningGame().Tick();
    }
    // The titles of the top screen's windows.
    static std::set<std::string> Titles()
    {
        std::set<std::string> titles;
        const KcGUIScreen* screen = KcGUIScreen::CurrentScreen();
        if (screen && screen->TopWindow()) {
            Collect(screen->TopWindow(), titles);
        }
        return titles;
    }
    static void Collect(const KcTree* node, std::set<std::string>& titles)
    {
        for (const KcTree* child = node->FirstChild(); child; child = child->NextSibling()) {
            if (const auto* window = dynamic_cast<const KcWindow*>(child)) {
                titles.insert(window->Title().CString());
            }
            Collect(child, titles);
        }
    }
    // The top screen's first list.
    static const KcListBox* List()
    {
        const KcGUIScreen* screen = KcGUIScreen::CurrentScreen();
        return screen && screen->TopWindow() ? FindList(screen->TopWindow()) : nullptr;
    }
    static const KcListBox* FindList(const KcTree* node)
    {
        for (const KcTree* child = node->FirstChild(); child; child = child->NextSibling()) {
            if (const auto* list = dynamic_cast<const KcListBox*>(child)) {
                return list;
            }
            if (const KcListBox* inner = FindList(child)) {
                return inner;
            }
        }
        return nullptr;
    }
    static bool Shows(std::initializer_list<const char*> texts)
    {
        const std::set<std::string> titles = Titles();
        bool all = true;
        for (const char* text : texts) {
            const bool shown = titles.count(text) != 0;
            EXPECT_TRUE(shown) << text;
            all = all && shown;
        }
        return all;
    }

    KcTempFolder m_folder;
    KcTestClock m_clock;
    KcRecordingDeviceScope m_device;
};

// Without a saved file the menus show the defaults; the limits and the
// player's page save the choices; leaving ends the session under the menu.
TEST_F(NetworkMenuContent, TheMainMenusMultiplayerRowLeadsThroughTheMenusAndBack)
{
    RunningGame().SetScreen("qcMainMenuScreen");
    Frame();
    Choose("qFrontendGUI.Multiplayer");
    EXPECT_EQ(Screens(), (tLog{"qcPDAOverlayManager", "qcMPMasterScreen", "qcMainMenuScreen"}));
    EXPECT_EQ(Overlays(), tLog{"qcNetworkScreen"});
    ASSERT_NE(KiNetworkDevice::Instance(), nullptr);
    EXPECT_TRUE(Shows({"Multiplayer", "Host a game", "Join a game", "Player", "Back", "Name", "Joe Bloggs"}));

    Choose("qNetworkGUI.Host");
    EXPECT_EQ(Overlays(), (tLog{"qcNetworkScreen", "qcMultiplayServerScreen"}));
    EXPECT_TRUE(Shows({"Host a game", "Corsair's Lair", "qDeathMatch", "map:/geog/fellmarch/hobbs_world", "Start"}));
    Choose("qNetworkGUI.Advanced");
    EXPECT_TRUE(Shows({"10 frags, 10 minutes", "20 frags, 20 minutes", "1 frag, 5 minutes"}));
    EXPECT_FALSE(m_folder.Exists("saves/multiplayer.sav"));
    Choose("qNetworkGUI.LongGame");
    EXPECT_EQ(Overlays(), (tLog{"qcNetworkScreen", "qcMultiplayServerScreen"}));
    std::string saved = m_folder.ReadBytes("saves/multiplayer.sav");
    EXPECT_NE(saved.find(std::string("\0\0\0\x14\0\0\x04\xB0", 8)), std::string::npos) << "20 frags, 1200 seconds";
    Choose("qNetworkGUI.Advanced");
    Choose("qNetworkGUI.FirstBlood");
    EXPECT_EQ(Overlays(), (tLog{"qcNetworkScreen", "qcMultiplayServerScreen"}));
    saved = m_folder.ReadBytes("saves/multiplayer.sav");
    EXPECT_NE(saved.find(std::string("\0\0\0\x01\0\0\x01\x2C", 8)), std::string::npos) << "1 frag, 300 seconds";
    Choose("qNetworkGUI.Back");

    Choose("qNetworkGUI.Player");
    EXPECT_EQ(Overlays(), (tLog{"qcNetworkScreen", "qcMultiplayOptionsScreen"}));
    EXPECT_TRUE(Shows({"Name", "Joe Bloggs", "Ship", "ini:/sims/ships/multiplayer/sea_wren"}));
    Choose("qNetworkGUI.SavePlayer");
    EXPECT_EQ(Overlays(), tLog{"qcNetworkScreen"});

    Choose("qNetworkGUI.Leave");
    EXPECT_EQ(Screens(), tLog{"qcMainMenuScreen"});
    EXPECT_EQ(qcComms::Instance(), nullptr);
    RunningGame().ClearAllScreens();
    Frame();
}
// The game's LAN page asks this machine alone: the configuration replaces
// each of the browser's two built-in addresses, this machine's and the
// broadcast address, with this machine's.
TEST(NetworkMenuSettings, TheLANPageAsksOnlyThisMachine)
{
    KcDiskFile file;
    ASSERT_TRUE(file.Open((std::string(TARN_UNIVERSE_CONTENT) + "/tarn.ini").c_str(), KiFile::mode_read));
    const KcINIFile ini(&file);
    const KcINIFile::Values& addresses = ini.StringKeys("KcServerBrowser", "lan_addresses");
    ASSERT_EQ(addresses.Count(), 2u);
    for (const KcString& address : addresses) {
        EXPECT_EQ(address, KcString("127.0.0.1"));
    }
}
// No address to scan: the scan ends at once with nothing found, said on
// the page; a refresh starts again with a new browser.
TEST_F(NetworkMenuContent, TheLANPageSaysWhenNoServerAnswersAndARefreshMakesANewBrowser)
{
    const KcArray<KcString> addresses = KcServerBrowser::m_lan_addresses;
    KcServerBrowser::m_lan_addresses = KcArray<KcString>();
    RunningGame().SetScreen("qcMainMenuScreen");
    Frame();
    Choose("qFrontendGUI.Multiplayer");
    Choose("qNetworkGUI.JoinLAN");
    EXPECT_EQ(Overlays(), (tLog{"qcNetworkScreen", "qcMultiplayLANScreen"}));
    KcServerBrowser* browser = KcServerBrowser::Instance();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->IsServerListComplete());
    EXPECT_TRUE(Shows({"Join a game", "Refresh", "Back", "No servers found"}));
    browser->QueryAddServerEntry("127.0.0.1", 26900, "Corsair's Lair", "hobbs_world", 1, 8, "DM", 3);

    Choose("qNetworkGUI.Refresh");
    EXPECT_EQ(Overlays(), (tLog{"qcNetworkScreen", "qcMultiplayLANScreen"}));
    ASSERT_NE(KcServerBrowser::Instance(), nullptr);
    EXPECT_EQ(KcServerBrowser::Instance()->ServerListCount(), 0u);
    EXPECT_TRUE(Shows({"No servers found"}));
    Choose("qNetworkGUI.Back");
    EXPECT_EQ(Overlays(), tLog{"qcNetworkScreen"});
    EXPECT_EQ(KcServerBrowser::Instance(), nullptr);
    RunningGame().ClearAllScreens();
    Frame();
    KcServerBrowser::m_lan_addresses = addresses;
}
// The deathmatch's pages in the game: before the end the player's own frags
// and deaths in decimal digits; after it the table, whose Back leads to the
// network menu. The client has joined a deathmatch through the capture
// device and stands still, so that the pages' frames do not tick it on into
// making its world.
class DeathMatchPagesTest : public NetworkMenuContent
{
protected:
    DeathMatchPagesTest()
    {
        RunningGame().SetScreen("qcTestNetworkOverlayManager");
        Frame();
        EXPECT_TRUE(KiNetworkDevice::Create(KcGame::NetworkDevice()));
        m_client.InitialiseMultiPlayer(0);
        m_client.Start();
        Device().InjectDeviceMessage(new KmNetworkClientJoin(0, 5));
        m_client.Tick();
        KmMultiplayWorldInfo info((1u << 24) | 7, 17, "map:/geog/fellmarch/hobbs_world", "qDeathMatch", false);
        Device().Inject(1, info);
        Device().Update();
        m_client.Stop();
    }
    ~DeathMatchPagesTest() override
    {
        RunningGame().ClearAllScreens();
        Frame();
        m_client.Terminate();
    }
    static KcCaptureNetworkDevice& Device()
    {
        return *KObjectCast<KcCaptureNetworkDevice>(KiNetworkDevice::Instance());
    }
    // The titles of the screen's page over the flight's place.
    std::set<std::string> Page(const char* screen)
    {
        RunningGame().RemoveOverlaysAfter("qcTestNetworkOverlayManager");
        RunningGame().AddOverlayScreen(screen);
        Frame();
        return Titles();
    }

    qcClient m_client;
};

TEST_F(DeathMatchPagesTest, ThePlayersFragsAndDeathsShowInDigitsUntilTheGameEnds)
{
    m_client.SetPlayerScore(12);
    m_client.SetKilledCount(3);
    std::set<std::string> page = Page("qcMultiplayScreenInGame");
    for (const char* text : {"Scores", "Frags", "Deaths", "1", "2", "3"}) {
        EXPECT_EQ(page.count(text), 1u) << text;
    }
    EXPECT_EQ(page.count("Game over"), 0u);
    EXPECT_EQ(page.count("0"), 0u);

    // Out of the game the end leaves no table to read; the page says so.
    KmMultiplayEndGame end((1u << 24) | 7, KcList<KcMultiplayGameInfo>(), "", "", "hobbs_world");
    Device().Inject(1, end);
    Device().Update();
    ASSERT_TRUE(m_client.IsGameEnded());
    page = Page("qcMultiplayScreen");
    EXPECT_EQ(page, (std::set<std::string>{"Scores", "Game over", "Back"}));
    // Back leaves the game's screen for the network menu over the PDA.
    Choose("qDeathMatch.LeaveGame");
    EXPECT_EQ(Screens(), tLog{"qcPDAOverlayManager"});
    EXPECT_EQ(Overlays(), tLog{"qcNetworkScreen"});
}

// A number is its digits, a minus sign before a negative one; more than 99
// shows as 99.
TEST_F(DeathMatchPagesTest, ANumberShowsInItsDigits)
{
    // The page's own digits are 1, 2 and 3.
    m_client.SetPlayerScore(12);
    m_client.SetKilledCount(3);
    const struct
    {
        int m_number;
        std::set<std::string> m_shown;
    } cases[] = {{0, {"0"}}, {7, {"7"}}, {-5, {"-", "5"}}, {-47, {"-", "4", "7"}}, {60, {"6", "0"}}, {150, {"9"}}};
    for (const auto& item : cases) {
        const std::set<std::string> page = Page("qcMultiplayScreenInGame");
        KcArgs args;
        args.AddInt(400);
        args.AddInt(300);
        args.AddInt(item.m_number);
        ASSERT_TRUE(KcScriptEngine::Instance().CallFunction(KcString("qDeathMatch.ShowNumber"), args));
        std::set<std::string> added;
        for (const std::string& title : Titles()) {
            if (!page.count(title)) {
                added.insert(title);
            }
        }
        EXPECT_EQ(added, item.m_shown) << item.m_number;
    }
}

// Hosting from the menus starts the dedicated server beside the game, finds
// its session on this machine and asks for a network game's flight, which
// waits here for the networked load: the test leaves the menus instead,
// which stops the server. The server hosts on the game port of both, one
// the system had free, where the menus look.
class NetworkMenuHostTest : public NetworkMenuContent
{
protected:
    // The run folder's settings as the universe has them, but for the text
    // replaced (the game port follows the replacement), whose other settings
    // the server's defaults stand for.
    explicit NetworkMenuHostTest(const std::string& replaced = "bind_address = 127.0.0.1",
                                 const std::string& replacement = "bind_address=127.0.0.1")
        : m_game_port(KFreeGamePort())
    {
        const std::size_t line = replacement.find('\r');
        const std::string port = "\r\ngame_port=" + std::to_string(m_game_port);
        KMakeServerRunFolder(m_folder, TARN_UNIVERSE_CONTENT, replaced,
                             line == std::string::npos ? replacement + port
                                                       : replacement.substr(0, line) + port + replacement.substr(line));
        KcGame::m_network_device = "netudp.kcNetworkDeviceUDP";
    }
    ~NetworkMenuHostTest() override
    {
        // A failed test still stops and reaps its server.
        m_natives.Call("ServerAppTerminate");
        qcSpaceFlightScreenOverlay::SetGameType(0);
        qcSpaceFlightScreenOverlay::m_network_session_index = 0;
    }

    // The game's device, made by the network menu, talks on this machine
    // only and looks for servers on the test's game port.
    void ConfigureDevice() const
    {
        KcClass* device = KcRegistry::Instance().ClassFromName("kcNetworkDeviceUDP");
        ASSERT_NE(device, nullptr);
        device->SetProperty("bind_address", KcValue(KcString("127.0.0.1")));
        device->SetProperty("game_port", KcValue(m_game_port));
    }

    const int m_game_port;
    cNativeCaller m_natives{"qMultiplay"};
};

TEST_F(NetworkMenuHostTest, StartHostsTheServerOnThisMachineAndJoinsItsSessionAndLeavingStopsIt)
{
    RunningGame().SetScreen("qcMainMenuScreen");
    Frame();
    Choose("qFrontendGUI.Multiplayer");
    ASSERT_NE(KiNetworkDevice::Instance(), nullptr);
    ConfigureDevice();
    Choose("qNetworkGUI.Host");
    KcArgs none;
    ASSERT_TRUE(KcScriptEngine::Instance().CallFunction(KcString("qNetworkGUI.StartServer"), none));
    EXPECT_EQ(m_natives.Call("IsServerAppSpawned").m_unsigned, 1u);
    EXPECT_TRUE(m_folder.Exists("orrery2_server_event"));
    EXPECT_EQ(KHostedPort(m_folder, "Corsair's Lair"), static_cast<unsigned>(m_game_port));
    EXPECT_TRUE(qcSpaceFlightScreenOverlay::IsNetworkGame());
    EXPECT_EQ(qcSpaceFlightScreenOverlay::m_network_session_index, 0u);
    EXPECT_EQ(Titles().count("The server did not start"), 0u);
    const KcScriptString* address = m_natives.CallForString("ClientLastAddress");
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->String(), "127.0.0.1");
    // The menus again, and out of them.
    RunningGame().ClearAllScreens();
    Frame();
    RunningGame().SetScreen("qcMainMenuScreen");
    Frame();
    Choose("qFrontendGUI.Multiplayer");
    EXPECT_EQ(m_natives.Call("IsServerAppSpawned").m_unsigned, 1u);
    Choose("qNetworkGUI.Leave");
    EXPECT_EQ(Screens(), tLog{"qcMainMenuScreen"});
    EXPECT_EQ(m_natives.Call("IsServerAppSpawned").m_unsigned, 0u);
    EXPECT_FALSE(m_folder.Exists("orrery2_server_event"));
    const std::string log = m_folder.ReadBytes("tarn.log");
    EXPECT_NE(log.find("Hosting \"Corsair's Lair\""), std::string::npos);
    EXPECT_NE(log.find("Dedicated server stopped"), std::string::npos) << "it left its loop, not killed";
}
// The LAN page over this machine's query ports, where a hosted server
// answers on the first. The suite runs alone: its scans meet every server on
// those ports.
class NetworkMenuLANTest : public NetworkMenuHostTest
{
protected:
    NetworkMenuLANTest()
        : NetworkMenuHostTest("bind_address = 127.0.0.1\r\n[KcServer]\r\nquery_address = 127.0.0.1",
                              "bind_address=127.0.0.1\r\n[KcServer]\r\nquery_address=127.0.0.1"),
          m_addresses(KcServerBrowser::m_lan_addresses)
    {
        KcServerBrowser::m_lan_addresses = KcArray<KcString>();
        KcServerBrowser::m_lan_addresses.Add("127.0.0.1");
    }
    ~NetworkMenuLANTest() override { KcServerBrowser::m_lan_addresses = m_addresses; }

    const KcArray<KcString> m_addresses;
};

TEST_F(NetworkMenuLANTest, AServerThatAnswersIsListedByName)
{
    const std::string name = "Lair-" + std::to_string(getpid());
    KcTestQueryServer server(
        KcServerBrowser::m_query_port,
        {"\\gamename\\orrery2\\gamever\\1.0",
         "\\hostname\\" + name + "\\hostport\\0\\mapname\\hobbs_world\\gametype\\DM\\numplayers\\1\\maxplayers\\8", "",
         ""});
    ASSERT_TRUE(server.IsRunning());
    RunningGame().SetScreen("qcMainMenuScreen");
    Frame();
    Choose("qFrontendGUI.Multiplayer");
    Choose("qNetworkGUI.JoinLAN");
    ASSERT_NE(KcServerBrowser::Instance(), nullptr);
    EXPECT_GE(KcServerBrowser::Instance()->ServerListCount(), 1u);
    EXPECT_TRUE(Shows({name.c_str()}));
    EXPECT_EQ(Titles().count("No servers found"), 0u);
    RunningGame().ClearAllScreens();
    Frame();
}

// A second game on this machine finds the hosted game in the LAN list and
// choosing it joins its session: its host's address is kept and the next
// flight is the network game's.
TEST_F(NetworkMenuLANTest, AHostedGameIsListedAndChoosingItJoinsItsSession)
{
    RunningGame().SetScreen("qcMainMenuScreen");
    Frame();
    Choose("qFrontendGUI.Multiplayer");
    ConfigureDevice();
    Choose("qNetworkGUI.Host");
    KcArgs none;
    ASSERT_TRUE(KcScriptEngine::Instance().CallFunction(KcString("qNetworkGUI.StartServer"), none));
    ASSERT_EQ(m_natives.Call("IsServerAppSpawned").m_unsigned, 1u);
    RunningGame().ClearAllScreens();
    Frame();
    qcSpaceFlightScreenOverlay::SetGameType(0);
    qcSpaceFlightScreenOverlay::m_network_session_index = 7;

    RunningGame().SetScreen("qcMainMenuScreen");
    Frame();
    Choose("qFrontendGUI.Multiplayer");
    Choose("qNetworkGUI.JoinLAN");
    EXPECT_TRUE(Shows({"Corsair's Lair"}));
    const KcListBox* list = List();
    ASSERT_NE(list, nullptr);
    unsigned listed = 0;
    const KcServerBrowser& browser = *KcServerBrowser::Instance();
    for (unsigned i = 0; i < browser.ServerListCount(); ++i) {
        KcString address;
        unsigned port = 0;
        KcString name;
        KcString map;
        unsigned players = 0;
        unsigned most = 0;
        KcString type;
        unsigned ping = 0;
        browser.GetServerInfoAtIndex(i, address, port, name, map, players, most, type, ping);
        if (name == "Corsair's Lair") {
            listed = i;
        }
    }
    KcArgs chosen;
    chosen.AddInt(static_cast<int>(list->ID()));
    chosen.AddInt(static_cast<int>(listed));
    ASSERT_TRUE(KcScriptEngine::Instance().CallFunction(KcString("qNetworkGUI.JoinListed"), chosen));
    EXPECT_TRUE(qcSpaceFlightScreenOverlay::IsNetworkGame());
    EXPECT_EQ(qcSpaceFlightScreenOverlay::m_network_session_index, 0u);
    const KcScriptString* address = m_natives.CallForString("ClientLastAddress");
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->String(), "127.0.0.1");
    EXPECT_EQ(m_natives.Call("ClientOptionsHostSession").m_unsigned, 0u) << "this game joins";
    RunningGame().ClearAllScreens();
    Frame();
}
}  // namespace
