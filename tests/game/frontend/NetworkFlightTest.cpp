// A network game's flight on the session road: the flight overlay joins the
// session the scripts chose, the server's side of the session comes through
// the capture device, and the client loads the flight world in counted steps,
// runs its package's client scripts and flies the player's ship under the
// HUD; refused or cut off at any point, it leaves the session's screen as it
// found it.
#include "FrontendTesting.h"
#include "engine/app/Game.h"
#include "engine/app/InputMessages.h"
#include "engine/app/ScreenOverlayManager.h"
#include "engine/net/ControlMessages.h"
#include "engine/net/GameMessages.h"
#include "engine/net/NetworkMessages.h"
#include "engine/resources/LocalisedText.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/world/Subsim.h"
#include "game/core/Ship.h"
#include "game/frontend/BlankScreens.h"
#include "game/frontend/Client.h"
#include "game/frontend/LoadingScreen.h"
#include "game/frontend/SPMasterScreen.h"
#include "game/frontend/SpaceFlightScreenOverlay.h"
#include "game/hud/Director.h"
#include "game/hud/HUD.h"
#include "game/player/Comms.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "game/player/ScoreTable.h"
#include "game/universe/Cluster.h"
#include "game/universe/SolarSystem.h"
#include "game/universe/Station.h"
#include "support/CaptureNetworkDevice.h"
#include "support/GraphicsTesting.h"
#include "support/RunningGame.h"
#include "support/SimTesting.h"
#include "support/TraceCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
typedef std::vector<std::string> tLog;

constexpr const char* package_name = "netload";
constexpr const char* world_url = "map:/geog/fellmarch/kestrel";
constexpr unsigned char server_player = 1;
constexpr unsigned server_object = (1u << 24) | 7;
constexpr unsigned net_steps = 26;
// More frames than any road here needs; a stuck road fails instead of
// hanging.
constexpr unsigned frame_limit = 40;

// What the package's scripts and the multiplayer package were called with,
// in order, and what the client's start saw of the load.
tLog g_calls;
float g_main_target = 0;
float g_main_limit = 0;
// Run by the client's start script, as the session drops under it.
std::function<void()> g_during_main;
bool g_make_ship = true;

qcClient* Client()
{
    return dynamic_cast<qcClient*>(KcClient::Instance());
}

// The player's fighter in the active system, the client's own player,
// flown by the player pilot, as a game's package makes it.
void FlyFighter()
{
    qcShip* ship = dynamic_cast<qcShip*>(KiSim::Create(sea_wren_url));
    KcWorld* world = KcWorld::ActiveWorld();
    if (ship && world && Client()) {
        world->AddSim(ship);
        Client()->AddOwnPlayer(ship->ID(), 0);
        qcClient::SetPlayerShip(ship);
        qcDirector::Instance()->SetFocus(ship);
    }
}

// A start script that flies the fighter unless told not to.
void ClientMain(KcArgs&, KcScriptTask&)
{
    g_calls.push_back("ClientMain");
    g_main_target = qcLoadingScreen::TargetProgress();
    g_main_limit = KcRunningGame::Instance().FrameRateLimit();
    if (g_make_ship) {
        FlyFighter();
    }
    if (g_during_main) {
        g_during_main();
    }
}

// The world still stands while the package's exit script runs.
void ClientExit(KcArgs&, KcScriptTask&)
{
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    g_calls.push_back(pilot && pilot->Ship() && qcHUD::Instance() ? "ClientExit" : "ClientExit without the world");
}

void ClientEndGame(KcArgs& args, KcScriptTask&)
{
    g_calls.push_back("ClientEndGame " + std::to_string(args.Arg(1).m_int));
}

void ServerAppTerminate(KcArgs&, KcScriptTask&)
{
    g_calls.push_back("ServerAppTerminate");
}

void ClientSetRequestedToCycle(KcArgs& args, KcScriptTask&)
{
    g_calls.push_back("ClientSetRequestedToCycle " + std::to_string(args.Arg(0).m_int));
}

// The multiplayer session's screen under flight, as the game's makes it:
// the session's records and the caches the weapons take their rounds from.
class kcNetSessionScreen : public qiBlankScreen
{
    KM_DECLARE_CLASS(kcNetSessionScreen);

public:
    kcNetSessionScreen()
    {
        qcComms::Create();
        qcScoreTable::Create();
        KiSim::CreateCache();
        KcSubsim::CreateCache();
    }
    ~kcNetSessionScreen() override
    {
        KiSim::DestroyCache();
        KcSubsim::DestroyCache();
        qcScoreTable::Destroy();
        qcComms::Destroy();
    }
    kcNetSessionScreen(const kcNetSessionScreen&) = delete;
    kcNetSessionScreen& operator=(const kcNetSessionScreen&) = delete;
};
KM_DEFINE_CLASS(kcNetSessionScreen, qiBlankScreen);

class NetworkFlightTest : public ::testing::Test
{
protected:
    NetworkFlightTest()
    {
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        m_templates.WriteTemplate(std::string("multiplayer/packages/") + package_name,
                                  std::string("[Default]\nPackageName=") + package_name + "\n");
        m_scripts.SetName(package_name);
        m_scripts.RegisterNative("ClientMain", &ClientMain);
        m_scripts.RegisterNative("ClientExit", &ClientExit);
        m_scripts.RegisterNative("ClientEndGame", &ClientEndGame);
        m_multiplay.SetName("qmultiplay");
        m_multiplay.RegisterNative("ServerAppTerminate", &ServerAppTerminate);
        m_multiplay.RegisterNative("ClientSetRequestedToCycle", &ClientSetRequestedToCycle);
        KcRegistry::Instance().FinishInstanceRegistration();
        g_calls.clear();
        g_during_main = nullptr;
        qcStation::m_ini_loaded = false;
        KnTimeWin32::SetCounterSource(&QLongFrames);
        KcApp::m_class_name = "KcRunningGame";
        KcGame::m_full_screen = false;
        KcApp::Create();
        KcRunningGame::Instance().Run();
        Game().PushScreen("kcNetSessionScreen");
        Frames(1);
        m_comms = qcComms::Instance();
        m_scores = qcScoreTable::Instance();
        qcSpaceFlightScreenOverlay::JoinNetworkGame(0);
    }
    ~NetworkFlightTest() override
    {
        KcApp::Destroy();
        KcApp::m_class_name = "";
        KcGame::m_full_screen = true;
        KnTimeWin32::SetCounterSource(nullptr);
        qcSpaceFlightScreenOverlay::m_game_type = 0;
        qcSpaceFlightScreenOverlay::m_network_session_index = 0;
        qcStation::m_ini_loaded = false;
        g_calls.clear();
        g_during_main = nullptr;
        g_make_ship = true;
        qcSPMasterScreen::m_start_system = KcString();
        KcRegistry::Instance().SetUniqueMachineID(0);
        KPurgeTestResources();
    }

    static KcGame& Game() { return KcRunningGame::Instance(); }
    static void Frames(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) {
            Game().Tick();
        }
    }
    static qcSpaceFlightScreenOverlay* Overlay()
    {
        auto* flight = dynamic_cast<KcScreenOverlayManager*>(Game().CurrentScreen());
        return flight ? static_cast<qcSpaceFlightScreenOverlay*>(flight->TopOfClass("qcSpaceFlightScreenOverlay"))
                      : nullptr;
    }
    // Frames until the client is in that state; false when it never gets
    // there.
    static bool FramesUntil(KcClient::eState state)
    {
        for (unsigned i = 0; i < frame_limit; ++i) {
            Frames(1);
            if (Client() && Client()->State() == state) {
                return true;
            }
        }
        return false;
    }
    // Frames until flight has left the stack.
    static void FramesWhileFlying()
    {
        for (unsigned i = 0; i < frame_limit && Overlay(); ++i) {
            Frames(1);
        }
    }
    static tLog Screens() { return QScreenStack(); }
    static tLog NetworkScreenOverSession() { return {"qcPDAOverlayManager", "+qcNetworkScreen", "kcNetSessionScreen"}; }

    // Flight opened over the session's screen; its overlay joins at once.
    bool OpenFlight()
    {
        Game().PushScreen("qcSpaceFlightScreen");
        Frames(1);
        return Overlay() && Client() && Client()->State() == KcClient::state_joining;
    }
    // The server answers the join and asks the client to load that world of
    // that package.
    bool Handshake(unsigned protocol = qcClient::protocol_version, const char* package = package_name,
                   const char* world = world_url)
    {
        m_device.InjectDeviceMessage(new KmNetworkClientJoin(0, 5));
        if (!FramesUntil(KcClient::state_handshake)) {
            return false;
        }
        KmMultiplayWorldInfo info(server_object, protocol, world, package, false);
        m_device.Inject(server_player, info);
        return true;
    }
    bool FlyNetworkGame() { return OpenFlight() && Handshake() && FramesUntil(KcClient::state_in_game); }
    bool Sent(unsigned id) const
    {
        for (const auto& sent : m_device.Sent()) {
            if (sent.m_message && sent.m_message->ID() == id) {
                return true;
            }
        }
        return false;
    }
    // The flight world gone, the load idle, and the session's screen with
    // its records as flight found it.
    void ExpectSessionAsItWas() const
    {
        EXPECT_EQ(KcClient::Instance(), nullptr);
        EXPECT_EQ(qcCluster::Instance(), nullptr);
        EXPECT_EQ(qcDirector::Instance(), nullptr);
        EXPECT_EQ(qcPlayerPilot::Instance(), nullptr);
        EXPECT_EQ(qcPlayerContactList::Instance(), nullptr);
        EXPECT_EQ(qcHUD::Instance(), nullptr);
        EXPECT_EQ(KcWorld::ActiveWorld(), nullptr);
        EXPECT_EQ(qcLoadingScreen::State(), qcLoadingScreen::LS_Idle);
        EXPECT_FALSE(qcLoadingScreen::HasResources());
        // The load's limit of 10 is gone (a menu's window manager may hold a
        // windowed game to its own).
        EXPECT_NE(Game().FrameRateLimit(), 10.0f);
        EXPECT_FALSE(m_device.IsClientSession());
        EXPECT_EQ(qcComms::Instance(), m_comms);
        EXPECT_EQ(qcScoreTable::Instance(), m_scores);
        EXPECT_EQ(Screens().back(), "kcNetSessionScreen");
    }

    KcRecordingDeviceScope m_screen{800, 600};
    KcTemplateFolder m_templates;
    KcCaptureNetworkDevice m_device;
    KcPackage m_scripts;
    KcPackage m_multiplay;
    qcComms* m_comms = nullptr;
    qcScoreTable* m_scores = nullptr;
};

// A line of text drawn: its top, its horizontal centre and its glyphs.
struct sLine
{
    float m_top;
    float m_centre;
    std::size_t m_glyphs;
    auto operator<=>(const sLine&) const = default;
};

// The lines drawn in the loading screen's small font so far.
std::set<sLine> SmallLinesDrawn()
{
    std::set<sLine> lines;
    const auto* device = dynamic_cast<KcRecordingGraphicsDevice*>(KiGraphicsDevice::Instance());
    for (const auto& primitive : device->Primitives()) {
        if (primitive.m_texture == "texture:/fonts/square721 bdex bt_8pt" && !primitive.m_vertices.empty()) {
            const KcRect<float> bounds = KBoundsOf(primitive);
            lines.insert({bounds.top, (bounds.left + bounds.right) / 2, primitive.m_vertices.size() / 6});
        }
    }
    return lines;
}

std::vector<std::string> LoadSteps(const KcString& trace)
{
    std::vector<std::string> steps;
    std::istringstream lines(trace.CString());
    const std::string marker = "Load step ";
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find(marker);
        if (at != std::string::npos) {
            steps.push_back(line.substr(at + marker.size()));
        }
    }
    return steps;
}

// The load of a network game is the game alone's with the package's start
// script in place of the hooks and the act's: its steps in order, each a
// 26th of the bar, the bar full before the game, ClientReady only then; the
// first frame waits for the player's ship and draws the HUD over it; quit
// tells the scripts not to cycle, goes back to the network screen, stops
// the server this machine started and runs the exit script over the world.
TEST_F(NetworkFlightTest, TheClientLoadsItsWorldRunsItsScriptsAndFliesUnderTheHUD)
{
    const KcTraceCapture trace;
    ASSERT_TRUE(OpenFlight());
    ASSERT_TRUE(Handshake());
    ASSERT_TRUE(FramesUntil(KcClient::state_world_created));
    // Under the title, the package upper-cased and the world lower-cased,
    // centred under the bar in the small font, one glyph a character.
    const std::string package_line = (KcLocalisedText::String("mp_loading_package") + "NETLOAD").CString();
    EXPECT_EQ(SmallLinesDrawn(), (std::set<sLine>{{410, 400, package_line.size()}, {426, 400, strlen(world_url)}}));
    EXPECT_FALSE(Sent(KmMultiplayClientReady::m_KmMultiplayClientReady_id)) << "not before the world stands";
    const std::vector<std::string> steps = {"Purging resources",       "Loading planet properties",
                                            "Creating planets avatar", "Creating clouds",
                                            "Creating capsule space",  "Loading stellar cluster",
                                            "Creating director",       "Creating log",
                                            "Preloading sims",         "Loading comms heads",
                                            "Creating player",         "Creating contact list",
                                            "Loading cockpit",         "Creating HUD",
                                            "Loading visual effects",  "Loading asteroids",
                                            "Loading debris",          "Loading LDSI text",
                                            "Purging resources",       "Purging scratch",
                                            "Activating system",       "Running net client scripts",
                                            "Setting camera"};
    EXPECT_EQ(LoadSteps(trace.Text()), steps);
    EXPECT_TRUE(trace.Contains("Calling netload.ClientMain\n"));
    EXPECT_EQ(qcLoadingScreen::StepCount(), net_steps);
    EXPECT_NEAR(g_main_target, 25.0f / net_steps, 1e-5f) << "the start script is the 25th step";
    EXPECT_EQ(g_main_limit, 10.0f);
    EXPECT_EQ(qcLoadingScreen::DisplayedProgress(), 1.0f);
    EXPECT_EQ(Game().FrameRateLimit(), 0.0f);
    EXPECT_EQ(g_calls, tLog{"ClientMain"});

    ASSERT_TRUE(FramesUntil(KcClient::state_in_game));
    EXPECT_TRUE(Sent(KmMultiplayClientReady::m_KmMultiplayClientReady_id));
    qcSolarSystem* system = qcCluster::Instance()->ActiveSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->Name(), world_url);
    EXPECT_EQ(Client()->World(), system);
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    ASSERT_TRUE(pilot && pilot->Ship());
    EXPECT_EQ(pilot->Ship()->World(), system);
    EXPECT_EQ(Client()->OwnPlayerSim(), pilot->Ship()->ID());
    Frames(3);
    EXPECT_FALSE(qcLoadingScreen::HasResources()) << "released by the first frame with the ship";
    EXPECT_EQ(qcHUD::Instance()->ScreenWidth(), 800.0f);

    Overlay()->OnMessage(KcPtr<KmBase>(new KmInputButton(qcSpaceFlightScreenOverlay::C_Quit, 1)));
    Frames(1);
    EXPECT_EQ(Screens(), NetworkScreenOverSession());
    EXPECT_EQ(g_calls, (tLog{"ClientMain", "ClientSetRequestedToCycle 0", "ServerAppTerminate", "ClientExit"}));
    ExpectSessionAsItWas();
}

// A join the device refuses, by index or through a lobby, takes flight off
// the stack on its first tick, before anything was made.
TEST_F(NetworkFlightTest, AJoinTheDeviceRefusesLeavesFlightAtOnce)
{
    const unsigned lobby_joins = KcClient::InitialisedFromLobbyCount();
    m_device.Answers().m_join_session = false;
    for (bool lobby : {false, true}) {
        lobby ? qcSpaceFlightScreenOverlay::JoinNetworkGameFromLobby() : qcSpaceFlightScreenOverlay::JoinNetworkGame(2);
        Game().PushScreen("qcSpaceFlightScreen");
        Frames(2);
        EXPECT_EQ(Screens(), tLog{"kcNetSessionScreen"}) << lobby;
        EXPECT_TRUE(g_calls.empty()) << lobby;
        ExpectSessionAsItWas();
    }
    EXPECT_EQ(KcClient::InitialisedFromLobbyCount(), lobby_joins + 1);
}

// Wherever the server refuses the client or the session drops, flight gives
// way to the network screen after telling the scripts not to cycle; a world
// that was made runs the exit script over it and goes, and the session's
// screen keeps its records.
TEST_F(NetworkFlightTest, ARefusedOrLostSessionEndsTheLoadOrTheGameCleanly)
{
    const auto lose = [this] { m_device.InjectDeviceMessage(new KmNetworkSessionLost(0)); };
    const tLog with_world = {"ClientMain", "ClientSetRequestedToCycle 0", "ServerAppTerminate", "ClientExit"};
    const tLog without_world = {"ClientSetRequestedToCycle 0"};
    const struct
    {
        const char* name;
        std::function<bool()> road;
        tLog calls;
    } cases[] = {
        {"an older protocol", [&] { return OpenFlight() && Handshake(16); }, without_world},
        {"a package not installed here", [&] { return OpenFlight() && Handshake(17, "absent"); }, without_world},
        {"a package name breaking the name rule, though described",
         [&] {
             m_templates.WriteTemplate("multiplayer/packages/net.load", "[Default]\nPackageName=net.load\n");
             return OpenFlight() && Handshake(17, "net.load");
         },
         without_world},
        {"lost in the handshake",
         [&] {
             const bool joined = OpenFlight() && Handshake();
             lose();
             return joined;
         },
         without_world},
        {"lost while the start script runs",
         [&] {
             g_during_main = lose;
             return OpenFlight() && Handshake();
         },
         with_world},
        {"the game ended while loading",
         [&] {
             g_during_main = [this] {
                 KmMultiplayEndGame end(server_object, KcList<KcMultiplayGameInfo>(), "red", "", "");
                 m_device.Inject(server_player, end);
             };
             return OpenFlight() && Handshake();
         },
         with_world},
        {"lost in game",
         [&] {
             const bool flying = FlyNetworkGame();
             lose();
             return flying;
         },
         with_world},
        {"refused in game",
         [&] {
             const bool flying = FlyNetworkGame();
             KmMultiplayRejected rejected(server_object, "kicked");
             m_device.Inject(server_player, rejected);
             return flying;
         },
         with_world},
    };
    for (const auto& c : cases) {
        g_calls.clear();
        ASSERT_TRUE(c.road()) << c.name;
        FramesWhileFlying();
        EXPECT_EQ(Screens(), NetworkScreenOverSession()) << c.name;
        EXPECT_EQ(g_calls, c.calls) << c.name;
        ExpectSessionAsItWas();
        g_during_main = nullptr;
        Game().PopScreensTo("kcNetSessionScreen");
        Frames(1);
    }
}

// A server that names its next game goes on running: the game's end reaches
// the package as a cycling one, and leaving flight runs only the exit script.
TEST_F(NetworkFlightTest, AServerGoingOnToItsNextGameIsLeftRunning)
{
    ASSERT_TRUE(FlyNetworkGame());
    KmMultiplayEndGame end(server_object, KcList<KcMultiplayGameInfo>(), "red", package_name, world_url);
    m_device.Inject(server_player, end);
    Frames(1);
    EXPECT_TRUE(Client()->ServerRequestCycling());
    Game().PopScreen();
    Frames(1);
    EXPECT_EQ(g_calls, (tLog{"ClientMain", "ClientEndGame 1", "ClientExit"}));
    ExpectSessionAsItWas();
}

// The first frame of a network game waits behind the loading screen until
// a script gives the player pilot its ship; the HUD comes with the ship.
TEST_F(NetworkFlightTest, TheFirstFrameWaitsForThePlayersShip)
{
    g_make_ship = false;
    ASSERT_TRUE(FlyNetworkGame());
    m_screen->Forget();
    Frames(3);
    EXPECT_TRUE(qcLoadingScreen::HasResources());
    EXPECT_EQ(SmallLinesDrawn().size(), 2u) << "the loading screen stays";
    EXPECT_EQ(qcHUD::Instance()->ScreenWidth(), 0.0f);
    FlyFighter();
    m_screen->Forget();
    Frames(3);
    EXPECT_FALSE(qcLoadingScreen::HasResources());
    EXPECT_TRUE(SmallLinesDrawn().empty());
    EXPECT_EQ(qcHUD::Instance()->ScreenWidth(), 800.0f);
}

// A server that names no world gets the start system a game alone would.
TEST_F(NetworkFlightTest, AServerNamingNoWorldGetsTheStartSystem)
{
    qcSPMasterScreen::m_start_system = world_url;
    ASSERT_TRUE(OpenFlight());
    ASSERT_TRUE(Handshake(qcClient::protocol_version, package_name, ""));
    ASSERT_TRUE(FramesUntil(KcClient::state_in_game));
    EXPECT_EQ(qcCluster::Instance()->ActiveSystem()->Name(), world_url);
    EXPECT_EQ(Client()->World(), qcCluster::Instance()->ActiveSystem());
}

// A world the cluster lacks ends the load with nothing made, the client back
// at the start of the session's road; the server's leave then takes flight
// back to the network screen.
TEST_F(NetworkFlightTest, AWorldTheClusterLacksLeavesNothingMade)
{
    ASSERT_TRUE(OpenFlight());
    ASSERT_TRUE(Handshake(qcClient::protocol_version, package_name, "map:/geog/fellmarch/nowhere"));
    Frames(2);
    EXPECT_EQ(Client()->State(), KcClient::state_joining);
    EXPECT_EQ(Client()->World(), nullptr);
    EXPECT_EQ(qcCluster::Instance(), nullptr);
    EXPECT_EQ(qcPlayerPilot::Instance(), nullptr);
    EXPECT_EQ(qcHUD::Instance(), nullptr);
    EXPECT_EQ(qcLoadingScreen::State(), qcLoadingScreen::LS_Idle);
    EXPECT_FALSE(qcLoadingScreen::HasResources());
    EXPECT_EQ(Game().FrameRateLimit(), 0.0f);
    m_device.InjectDeviceMessage(new KmNetworkClientLeave(0, 5));
    FramesWhileFlying();
    EXPECT_EQ(Screens(), NetworkScreenOverSession());
    EXPECT_EQ(g_calls, tLog{"ClientSetRequestedToCycle 0"});
    ExpectSessionAsItWas();
}

// The PDA asked for while the world is being made (from the client's start
// script) or made but not yet flown does not open; in game it does. (A world
// to be made is begun in the tick that hears of it, so no frame sees that
// state.)
TEST_F(NetworkFlightTest, ThePDAOpensOnlyOnceTheWorldIsFlown)
{
    std::set<unsigned> asked_in;
    const auto ask = [&asked_in] {
        asked_in.insert(Client()->State());
        Overlay()->OnMessage(KcPtr<KmBase>(new KmInputButton(qcSpaceFlightScreenOverlay::C_PDA, 1)));
    };
    g_during_main = ask;
    ASSERT_TRUE(OpenFlight());
    ASSERT_TRUE(Handshake());
    for (unsigned i = 0; i < frame_limit && Client() && Client()->State() != KcClient::state_in_game; ++i) {
        if (Client()->State() >= KcClient::state_world_to_create) {
            ask();
        }
        Frames(1);
        ASSERT_NE(Screens().front(), "qcPDAOverlayManager") << asked_in.size() << " states asked in";
    }
    EXPECT_EQ(asked_in, (std::set<unsigned>{KcClient::state_creating_world, KcClient::state_world_created}));
    ASSERT_TRUE(Client() && Client()->State() == KcClient::state_in_game);
    ask();
    Frames(1);
    EXPECT_EQ(Screens().front(), "qcPDAOverlayManager");
}
}  // namespace

// Over a network game the flight PDA ticks the client itself, so what the
// server sends still reaches the game while the PDA is open.
TEST_F(NetworkFlightTest, TheFlightPDAKeepsTheClientHearingTheServer)
{
    ASSERT_TRUE(FlyNetworkGame());
    Overlay()->OnMessage(KcPtr<KmBase>(new KmInputButton(qcSpaceFlightScreenOverlay::C_PDA, 1)));
    Frames(1);
    ASSERT_EQ(Screens().front(), "qcPDAOverlayManager");
    EXPECT_EQ(Screens()[1], "+qcSPFlightPDAScreen");
    KmMultiplayEndGame end(server_object, KcList<KcMultiplayGameInfo>(), "red", package_name, world_url);
    m_device.Inject(server_player, end);
    Frames(1);
    EXPECT_TRUE(Client()->ServerRequestCycling());
    EXPECT_EQ(g_calls, (tLog{"ClientMain", "ClientEndGame 1"}));
}
