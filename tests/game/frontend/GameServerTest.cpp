// The game's server and client over the engine's, in process: their player
// sims, the package's functions the server's events call, its world, and
// the shots the client hears of.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../core/CoreTesting.h"
#include "FrontendTesting.h"
#include "engine/net/GameMessages.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptObject.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "game/ai/AIPilot.h"
#include "game/ai/AIServices.h"
#include "game/frontend/Client.h"
#include "game/frontend/Server.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "game/player/ScoreTable.h"
#include "game/systems/Weapon.h"
#include "game/universe/CapsuleSpace.h"
#include "game/universe/Cluster.h"
#include "game/universe/Factions.h"
#include "game/universe/SolarSystem.h"
#include "support/CallLog.h"
#include "support/CaptureNetworkDevice.h"
#include "support/GraphicsTesting.h"
#include "support/ServerHosting.h"
#include "support/TestClock.h"
#include "support/TraceCapture.h"

namespace
{
typedef std::vector<std::string> tLog;

constexpr const char* map_url = "map:/geog/fellmarch/kestrel";

// What a native was called with; a string argument is read during the call.
void Record(const char* name, KcArgs& args)
{
    std::string call = name;
    // Arguments go down as unsigned numbers after the name, so one argument of 12 gives "enter 12"
    // and a call with no arguments gives the bare "main" the tests compare with.
    for (unsigned i = 0; i < args.Count(); ++i)
        call += " " + std::to_string(args.Arg(i).m_unsigned);
    KcCallLog::Add(call);
}

void Enter(KcArgs& args, KcScriptTask&)
{
    Record("enter", args);
}
void Leave(KcArgs& args, KcScriptTask&)
{
    Record("leave", args);
}
void Killed(KcArgs& args, KcScriptTask&)
{
    Record("killed", args);
}
void Main(KcArgs& args, KcScriptTask&)
{
    Record("main", args);
}
void Exit(KcArgs& args, KcScriptTask&)
{
    Record("exit", args);
}
// Two lines go to the log for each message: its text, looked up while the call runs, and the
// string's handle, with which a test can look again once the call is over.
void UserMessage(KcArgs& args, KcScriptTask&)
{
    // Arguments 0 and 1 are plain numbers, while argument 2 is a handle that must be resolved; one
    // that resolves to nothing is logged as "-".
    const KcScriptString* text = KcScriptString::Find(args.Arg(2).m_unsigned);
    KcCallLog::Add("user " + std::to_string(args.Arg(0).m_unsigned) + " " + std::to_string(args.Arg(1).m_unsigned) +
                   " " + (text ? text->String().CString() : "-"));
    KcCallLog::Add("handle " + std::to_string(args.Arg(2).m_unsigned));
}

// The package's rules are natives of a package of the test's own, which
// lacks the end-of-game and scores functions.
class GameServerTest : public ::testing::Test
{
protected:
    // The package must carry its natives before a test raises an event, since the server finds
    // them by these very names. Tests in this fixture count on the two absent ones, so a native
    // added here would change what they prove.
    GameServerTest()
    {
        m_package.SetName("srvrules");
        m_package.RegisterNative("ServerPlayerEnter", &Enter);
        m_package.RegisterNative("ServerPlayerLeave", &Leave);
        m_package.RegisterNative("ServerPlayerKilled", &Killed);
        m_package.RegisterNative("ServerMain", &Main);
        m_package.RegisterNative("ServerExit", &Exit);
        m_package.RegisterNative("ServerOnUserMessage", &UserMessage);
        KcRegistry::Instance().FinishInstanceRegistration();
        // The resources are copied into the fixture's own folder, so that a test can write further
        // templates beside them without touching the source tree.
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        m_server.SetPackageName("srvrules");
        KcCallLog::Clear();
        // Guns take their rounds from the prototypes a running game keeps.
        KiSim::CreateCache();
    }
    // A derived fixture's destructor and members have gone by the time this body runs, but
    // m_server, m_package and m_templates still stand, as members are destroyed after it.
    ~GameServerTest() override
    {
        KiSim::DestroyCache();
        KcCallLog::Clear();
        // An active system's backdrop stays loaded.
        KPurgeTestResources();
    }

    // The caller owns the ship, and gets null when the template does not make a qcShip, hence the
    // checks in the tests.
    std::unique_ptr<qcShip> Fighter() const { return std::unique_ptr<qcShip>(MakeShip()); }
    // The bare pointer is for ships that are handed to a world or are put under an owner by the
    // test itself.
    static qcShip* MakeShip() { return dynamic_cast<qcShip*>(KiSim::Create(sea_wren_url)); }

    // Members go in reverse order, so the server is destroyed before the package it calls and the
    // folder of templates goes last.
    KcTemplateFolder m_templates;
    KcPackage m_package;
    qcServer m_server;
};

TEST_F(GameServerTest, ShipsArePlayersAndTheirEventsCallThePackageWithTheShipsID)
{
    const std::unique_ptr<qcShip> ship = Fighter();
    const std::unique_ptr<qiSim> plain(MakeTarget());
    ASSERT_NE(ship, nullptr);
    EXPECT_TRUE(m_server.IsPlayerSim(ship.get()));
    EXPECT_FALSE(m_server.IsPlayerSim(plain.get()));
    EXPECT_FALSE(m_server.IsPlayerSim(nullptr));
    // The casts give the braced list one element type, which a range-for needs to deduce it. The
    // plain sim and null take the same three events as the ship, to show that they are passed
    // over.
    for (KiSim* sim :
         {static_cast<KiSim*>(ship.get()), static_cast<KiSim*>(plain.get()), static_cast<KiSim*>(nullptr)}) {
        m_server.OnPlayerEnter(sim);
        m_server.OnPlayerKilled(sim);
        m_server.OnPlayerLeave(sim);
    }
    const std::string id = std::to_string(ship->ID());
    // Nine events were raised, three for each of the three pointers, and just the ship's three
    // reached the package.
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"enter " + id, "killed " + id, "leave " + id}));
    EXPECT_EQ(m_server.ProtocolVersion(), 17u);
    EXPECT_EQ(m_server.PackageName(), "srvrules");
}

TEST_F(GameServerTest, AUserMessagesTextLivesForTheCallAlone)
{
    m_server.OnUserMessage(7, 3, "hello there");
    ASSERT_EQ(KcCallLog::Calls().size(), 2u);
    EXPECT_EQ(KcCallLog::Calls()[0], "user 7 3 hello there");
    // "handle " is seven characters long, so substr(7) leaves the digits of the second log line.
    const unsigned handle = static_cast<unsigned>(std::stoul(KcCallLog::Calls()[1].substr(7)));
    // A handle other than 0 shows that a string was made for the call, so the failed lookup below
    // means that it was released afterwards.
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(KcScriptString::Find(handle), nullptr);
}

TEST_F(GameServerTest, FunctionsThePackageLacksAndPackagesThatAreMissingRunNothing)
{
    // The same empty argument list serves each call here; what is tested is the lookup, which
    // reports false when it finds nothing to run.
    KcArgs args;
    EXPECT_FALSE(m_server.CallPackageFunction("ServerOnEndGame", args));
    // The two events whose functions the package lacks must pass quietly; that they ran nothing
    // shows in the empty log at the end.
    m_server.OnEndGame();
    m_server.OnUpdateScores();
    for (const char* package : {"nosuchpackage", "", "bad/name"}) {
        m_server.SetPackageName(package);
        EXPECT_FALSE(m_server.CallPackageFunction("ServerMain", args)) << package;
    }
    EXPECT_TRUE(KcCallLog::Calls().empty());
}

TEST_F(GameServerTest, OpponentsAreShipsTheOtherLastAttackedAndNeverTheShipItself)
{
    qcShip* ship = MakeShip();
    qcShip* other = MakeShip();
    // Both raw pointers get an owner at once, so a failed check further down cannot leak the
    // ships.
    const std::unique_ptr<qcShip> owned_ship(ship), owned_other(other);
    const std::unique_ptr<qiSim> plain(MakeTarget());
    EXPECT_FALSE(m_server.IsOpponentSim(ship, other));
    // The record lies on the ship that was attacked. It makes the other an opponent of this ship,
    // but not this ship an opponent of the other, as the two checks below show.
    ship->SetLastAggressor(other->ID());
    EXPECT_TRUE(m_server.IsOpponentSim(ship, other));
    EXPECT_FALSE(m_server.IsOpponentSim(other, ship));
    EXPECT_FALSE(m_server.IsOpponentSim(ship, plain.get()));
    EXPECT_FALSE(m_server.IsOpponentSim(plain.get(), ship));
    EXPECT_EQ(m_server.FindLastAttacker(ship), other->ID());
    EXPECT_EQ(m_server.FindLastAttacker(ship), other->ID()) << "the record stays";
    EXPECT_EQ(m_server.FindLastAttacker(plain.get()), 0u);
    // A ship can be its own last aggressor, which the death rules use for a death by its own hand,
    // yet that must not make it its own opponent.
    ship->SetLastAggressor(ship->ID());
    EXPECT_FALSE(m_server.IsOpponentSim(ship, ship));
}

TEST_F(GameServerTest, AfterAPassAnAIPilotsOrderIsNoLongerNewsButStays)
{
    const std::unique_ptr<qcShip> ship = Fighter();
    const std::unique_ptr<qiSim> enemy(MakeTarget());
    qcAIPilot* pilot = new qcAIPilot();
    ship->AttachPilot(pilot);
    // Adding, removing and adding again sets both flags, initiated and cancelled, and still leaves
    // a current order, so that the end of the test can tell cleared flags from a removed order.
    pilot->AddOrder(qcAIOrder("Flee", qcAIServices::DefaultFlee(enemy.get()), qcAIOrder::A_Flee, 0));
    pilot->RemoveCurrentOrder();
    pilot->AddOrder(qcAIOrder("Flee", qcAIServices::DefaultFlee(enemy.get()), qcAIOrder::A_Flee, 0));
    ASSERT_TRUE(pilot->AutoPilotCommandInitiated() && pilot->AutoPilotCommandCancelled());
    // Updates sent for another sim, or for none, must leave this pilot's flags alone; they are
    // cleared just for the sim that was sent.
    m_server.OnSimUpdatesSent(enemy.get());
    m_server.OnSimUpdatesSent(nullptr);
    EXPECT_TRUE(pilot->AutoPilotCommandInitiated() && pilot->AutoPilotCommandCancelled());
    m_server.OnSimUpdatesSent(ship.get());
    EXPECT_FALSE(pilot->AutoPilotCommandInitiated());
    EXPECT_FALSE(pilot->AutoPilotCommandCancelled());
    EXPECT_NE(pilot->CurrentOrder(), nullptr);
}

TEST_F(GameServerTest, TheWorldIsTheStarSystemMadeBeforeServerMainAndUnmadeAfterServerExit)
{
    // A map that does not load gives null before any package function runs, so ServerMain can
    // count on a world being there.
    EXPECT_EQ(m_server.CreateWorld("map:/geog/fellmarch/nowhere"), nullptr);
    EXPECT_TRUE(KcCallLog::Calls().empty());
    KcWorld* world = m_server.CreateWorld(map_url);
    ASSERT_NE(dynamic_cast<qcSolarSystem*>(world), nullptr);
    EXPECT_EQ(KcWorld::ActiveWorld(), world);
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"main"}));
    char basic[256];
    m_server.QueryBasic(basic, sizeof basic);
    // rfind with position 0 can match at the very start alone, which makes this a test for the
    // prefix; whatever follows it is left unchecked, and the whole text is shown on failure.
    EXPECT_EQ(std::string(basic).rfind("\\gamename\\orrery2\\gamever\\orrery2 ", 0), 0u) << basic;
    // The test holds the world itself, as it never gave it to the server with SetWorld, and so
    // must hand it back here.
    m_server.DestroyWorld(world);
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"main", "exit"}));
}

// Client and server live in one process here. The client, being the derived fixture's member, is
// destroyed before the base fixture drops the sim cache and the resources.
class GameClientTest : public GameServerTest
{
protected:
    qcClient m_client;
};

TEST_F(GameClientTest, ItIsTheClientOfProtocol17WhosePlayersAreShipsAndKeepsTheScore)
{
    // The test does not register the client anywhere: making m_client was enough for it to become
    // the instance.
    EXPECT_EQ(KcClient::Instance(), &m_client);
    EXPECT_EQ(m_client.ProtocolVersion(), 17u);
    const std::unique_ptr<qcShip> ship = Fighter();
    const std::unique_ptr<qiSim> plain(MakeTarget());
    EXPECT_TRUE(m_client.IsPlayerSim(ship.get()));
    EXPECT_FALSE(m_client.IsPlayerSim(plain.get()));
    EXPECT_EQ(m_client.PlayerScore(), 0);
    m_client.SetPlayerScore(4);
    EXPECT_EQ(m_client.PlayerScore(), 4);
}

TEST_F(GameClientTest, TheWorldIsTheStarSystemTheServerNames)
{
    EXPECT_EQ(m_client.CreateWorld("map:/geog/fellmarch/nowhere", "sample"), nullptr);
    KcWorld* world = m_client.CreateWorld(map_url, "sample");
    ASSERT_NE(dynamic_cast<qcSolarSystem*>(world), nullptr);
    EXPECT_EQ(KcWorld::ActiveWorld(), world);
    m_client.DestroyWorld(world);
}

TEST_F(GameClientTest, AShotHeardOfIsFiredByTheLocalProxyOfTheServersShipAtTheLocalTarget)
{
    GameClock clock;
    GameWorld world;
    qcShip* ship = world.Add(MakeShip());
    qcShip* target = world.Add(MakeShip(), KcGenericVector<double>(0, 0, 500));
    // These stand for the ids the server gave the two ships. The client can turn them into local
    // sims once AddProxy has paired them, and a shot names its ship and target by them.
    constexpr unsigned server_ship = 0x01000100, server_target = 0x01000200;
    m_client.AddProxy(*ship, server_ship);
    m_client.AddProxy(*target, server_target);
    qiWeapon* cannon = nullptr;
    // The search ends at the first subsim that is a weapon, because the loop also stops as soon as
    // cannon is set.
    for (KiSim::tSubsimIterator it = ship->Subsims(); !it.IsDone() && !cannon; it.Next())
        cannon = dynamic_cast<qiWeapon*>(it.Current());
    ASSERT_NE(cannon, nullptr);
    // Past the reactor's climb to full output.
    world.World().Start();
    for (unsigned i = 0; i < 20; ++i) {
        clock.Advance();
        world.World().Tick();
    }
    // Local ids name nothing the server knows.
    m_client.OnFire(ship->ID(), "Cannon", target->ID(), "");
    // The shot with local ids comes first on purpose: were it to fire, the flag would already be
    // set and the check after the second shot would prove nothing.
    EXPECT_FALSE(cannon->ExplicitNetworkFiring());
    m_client.OnFire(server_ship, "Cannon", server_target, "");
    EXPECT_TRUE(cannon->ExplicitNetworkFiring());
}
}  // namespace

namespace
{
// This native and the next are registered by the derived fixture below alone, as tests of the base
// fixture rely on their absence.
void EndGame(KcArgs& args, KcScriptTask&)
{
    Record("endgame", args);
}
void Scores(KcArgs& args, KcScriptTask&)
{
    Record("scores", args);
}

// The server of a package with every callback, whose world it holds as a
// hosting server does.
class GameServerWorldTest : public GameServerTest
{
protected:
    // The using declarations make the two setters callable from the tests, which have to put a
    // world in place and set the cycle by hand.
    class cServer : public qcServer
    {
    public:
        using KcServer::SetCyclePackages;
        using KcServer::SetWorld;
    };

    // The base constructor has already filled the package, so these two complete it. Both servers
    // call the same package; the tests here drive m_world_server.
    GameServerWorldTest()
    {
        m_package.RegisterNative("ServerOnEndGame", &EndGame);
        m_package.RegisterNative("ServerOnUpdateScores", &Scores);
        m_world_server.SetPackageName("srvrules");
        m_world_server.SetClusterName("fellmarch");
    }
    ~GameServerWorldTest() override
    {
        // A test that has already taken its world away, or whose world did not load, leaves null
        // here; one that restarts leaves the last world made.
        m_world_server.DestroyWorld(m_world_server.World());
        m_world_server.SetWorld(nullptr, "");
        // The cycle is the servers' own, shared by all.
        m_world_server.SetCyclePackages(KcArray<KcString>());
    }

    cServer m_world_server;
};

TEST_F(GameServerWorldTest, EveryCallbackReachesThePackageWithItsArguments)
{
    // CreateWorld makes the world and runs ServerMain, and SetWorld then makes the server hold it,
    // which World() and RestartWorld rely on.
    m_world_server.SetWorld(m_world_server.CreateWorld(map_url), map_url);
    ASSERT_NE(m_world_server.World(), nullptr);
    const std::unique_ptr<qcShip> ship = Fighter();
    m_world_server.OnPlayerEnter(ship.get());
    m_world_server.OnPlayerKilled(ship.get());
    m_world_server.OnUserMessage(9, 4, "data");
    m_world_server.OnUpdateScores();
    m_world_server.OnEndGame();
    m_world_server.OnPlayerLeave(ship.get());
    // The pointer is fetched first, since World() has nothing to give once the server has let go.
    KcWorld* world = m_world_server.World();
    m_world_server.SetWorld(nullptr, "");
    m_world_server.DestroyWorld(world);
    const std::string id = std::to_string(ship->ID());
    const tLog calls = KcCallLog::Calls();
    // Seven callbacks ran, but the user message logs two lines and the world adds its main and
    // exit. Entry 4 is the handle line, which is not compared because its number is not fixed.
    ASSERT_EQ(calls.size(), 9u);
    EXPECT_EQ(calls[0], "main");
    EXPECT_EQ(calls[1], "enter " + id);
    EXPECT_EQ(calls[2], "killed " + id);
    EXPECT_EQ(calls[3], "user 9 4 data");
    EXPECT_EQ(calls[5], "scores");
    EXPECT_EQ(calls[6], "endgame");
    EXPECT_EQ(calls[7], "leave " + id);
    EXPECT_EQ(calls[8], "exit");
}

TEST_F(GameServerWorldTest, TheClusterIsLoadedAroundTheWorldAndGoesWithIt)
{
    m_world_server.SetWorld(m_world_server.CreateWorld(map_url), map_url);
    // Cluster, capsule space and score table are single instances made along with the world, so
    // the test looks for them through Instance() while it stands and again once it is destroyed.
    ASSERT_NE(qcCluster::Instance(), nullptr);
    EXPECT_TRUE(qcCluster::Instance()->IsRunning());
    EXPECT_NE(qcCapsuleSpace::Instance(), nullptr);
    EXPECT_NE(qcScoreTable::Instance(), nullptr);
    KcWorld* world = m_world_server.World();
    m_world_server.SetWorld(nullptr, "");
    m_world_server.DestroyWorld(world);
    EXPECT_EQ(qcCluster::Instance(), nullptr);
    EXPECT_EQ(qcCapsuleSpace::Instance(), nullptr);
    EXPECT_EQ(qcScoreTable::Instance(), nullptr);
    EXPECT_NE(qcFactions::Instance(), nullptr) << "the factions stay";
}

TEST_F(GameServerWorldTest, AWorldThatDoesNotLoadLeavesNothingBehindAndNoActiveWorld)
{
    // Another world stands while the load fails, and still no world may be active afterwards.
    GameWorld other;
    EXPECT_EQ(m_world_server.CreateWorld("map:/geog/fellmarch/nowhere"), nullptr);
    EXPECT_EQ(KcWorld::ActiveWorld(), nullptr);
    EXPECT_EQ(qcCluster::Instance(), nullptr);
    EXPECT_EQ(qcCapsuleSpace::Instance(), nullptr);
    EXPECT_EQ(qcScoreTable::Instance(), nullptr);
    // The player's pilot and contact list are single instances too, and a failed load must leave
    // neither of them behind.
    EXPECT_EQ(qcPlayerPilot::Instance(), nullptr);
    EXPECT_EQ(qcPlayerContactList::Instance(), nullptr);
    EXPECT_TRUE(KcCallLog::Calls().empty());
}

TEST_F(GameServerWorldTest, ARestartWithoutACycleMakesTheSameWorldUnderTheSamePackage)
{
    // The cycle is shared by all servers, so one left over from another test would change which
    // map the restart picks.
    ASSERT_FALSE(KcServer::IsCycling());
    m_world_server.SetWorld(m_world_server.CreateWorld(map_url), map_url);
    KcWorld* first = m_world_server.World();
    ASSERT_NE(first, nullptr);
    m_world_server.RestartWorld();
    KcWorld* second = m_world_server.World();
    // The new world may lie at the old one's address, so the two pointers are not compared; the
    // exit and second main in the log prove that it was made anew.
    ASSERT_NE(dynamic_cast<qcSolarSystem*>(second), nullptr);
    EXPECT_EQ(second->Name(), map_url);
    EXPECT_EQ(KcWorld::ActiveWorld(), second);
    EXPECT_EQ(m_world_server.PackageName(), "srvrules");
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"main", "exit", "main"}));
}

// Cycling, each restart makes the map of the cycle's entry under the entry's
// package, from its description, and moves the cycle on, past the last back
// to the first; the old world's package saw it go. The other package is not
// loaded, so that its world runs no function.
TEST_F(GameServerWorldTest, ARestartWhileCyclingMakesTheNextEntrysMapUnderItsPackage)
{
    // Each description names a package and a map, and the cycle refers to it by its file name
    // alone, "first" or "second".
    m_templates.WriteTemplate("multiplayer/packages/first",
                              "[Default]\nPackageName=srvrules\nMap=map:/geog/fellmarch/lumen\n");
    m_templates.WriteTemplate("multiplayer/packages/second",
                              "[Default]\nPackageName=unloaded\nMap=map:/geog/fellmarch/hobbs_world\n");
    KcArray<KcString> cycle;
    cycle.Add("first");
    cycle.Add("second");
    m_world_server.SetCyclePackages(cycle);
    // Setting a cycle does not alter the first world, which is made from the url given; the
    // cycle's first entry comes with the first restart.
    m_world_server.SetWorld(m_world_server.CreateWorld(map_url), map_url);
    // Three restarts over two entries, so that the third has to wrap round to the first.
    const std::pair<const char*, const char*> restarts[] = {{"map:/geog/fellmarch/lumen", "srvrules"},
                                                            {"map:/geog/fellmarch/hobbs_world", "unloaded"},
                                                            {"map:/geog/fellmarch/lumen", "srvrules"}};
    for (const auto& [map, package] : restarts) {
        m_world_server.RestartWorld();
        KcWorld* world = m_world_server.World();
        ASSERT_NE(dynamic_cast<qcSolarSystem*>(world), nullptr) << map;
        EXPECT_EQ(world->Name(), map);
        EXPECT_EQ(KcWorld::ActiveWorld(), world);
        EXPECT_EQ(m_world_server.PackageName(), package);
    }
    // The start logs main. The first restart logs exit and main, the second just the exit of the
    // old world, as its new package runs nothing, and the third just main, as the world it ends
    // belonged to that package. That makes five entries.
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"main", "exit", "main", "exit", "main"}));
}
}  // namespace

namespace
{
// The game's server hosting on the capture device over a plain world, its
// one client flying the fighter.
class GameServerScoresTest : public ::testing::Test
{
protected:
    // What reached the game's rules from the clients is recorded.
    class cServer : public qcServer
    {
    public:
        // A bare world replaces the star system, so hosting loads no cluster; being made with new
        // here, it is deleted by the DestroyWorld beside it.
        KcWorld* CreateWorld(const KcString&) override { return new KcWorld(); }
        void DestroyWorld(KcWorld* world) override { delete world; }
        // The length is noted before the message is passed on, so the list shows what got through
        // the server's own checks.
        void OnUserMessage(const unsigned id, unsigned type, const KcString& data) override
        {
            m_user_lengths.push_back(data.Length());
            qcServer::OnUserMessage(id, type, data);
        }
        void OnFire(unsigned sender_id, const KcString& weapon_name, unsigned target_id,
                    const KcString& target_name) override
        {
            m_shooters.push_back(sender_id);
            qcServer::OnFire(sender_id, weapon_name, target_id, target_name);
        }

        std::vector<unsigned> m_user_lengths;
        std::vector<unsigned> m_shooters;
    };

    GameServerScoresTest()
    {
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        KiSim::CreateCache();
        qcScoreTable::Create();
        KHostOnLoopback(m_device);
        KnTimeWin32::AppTimerStart();
        // A fatal assertion cannot stand in a constructor, so the result is kept and each test
        // asserts m_up before anything else.
        m_up = m_server.Initialise("plain", "UDP", "", 4);
        m_server.Start();
    }
    ~GameServerScoresTest() override
    {
        m_server.Terminate();
        qcScoreTable::Destroy();
        KiSim::DestroyCache();
        // The query port and the machine id belong to the whole process, and are set back so that
        // the next test does not start with this server's.
        KcServer::SetQueryPort(26900);
        KcRegistry::Instance().SetUniqueMachineID(0);
        KPurgeTestResources();
    }

    // One update pass of the server, by the test's clock.
    void Pass()
    {
        // Order matters: the clock moves, native time takes it up, and then the server ticks with
        // that time.
        m_clock.Advance(101);
        KnTimeWin32::Tick();
        m_server.Tick();
    }

    KcTemplateFolder m_templates;
    KcTestClock m_clock;
    // Declared before the server, so that the device outlives it.
    KcCaptureNetworkDevice m_device;
    cServer m_server;
    bool m_up = false;
};

TEST_F(GameServerScoresTest, EachPlayersStatisticsGoToTheTrace)
{
    ASSERT_TRUE(m_up);
    const KiSim* ship = KEnterFlying(m_device, m_server, 2, sea_wren_url);
    ASSERT_NE(dynamic_cast<const qcShip*>(ship), nullptr);
    // The reference leads into the table itself, so the figures set below are those
    // CalculateScores reads. All five differ, so a line printing the wrong one cannot match.
    qcScoreTable::cStats& stats = qcScoreTable::Instance()->CurrentStatistics(ship->ID());
    stats.m_kill_count = 3;
    stats.m_shots_fired = 40;
    stats.m_missiles_fired = 2;
    stats.m_shots_hit = 11;
    stats.m_missiles_hit = 1;
    // Capture starts after the player has entered, which keeps the trace of hosting and joining
    // out of the text searched.
    const KcTraceCapture trace;
    m_server.CalculateScores();
    const std::string text = trace.Text().CString();
    const std::string expected[] = {"** Stats for player \"" + std::string(ship->Name().CString()) + "\"\n",
                                    "kills 3\n",
                                    "shots 40\n",
                                    "missiles 2\n",
                                    "shots on target 11\n",
                                    "missiles on target 1\n"};
    std::size_t at = 0;
    for (const std::string& line : expected) {
        // Each search starts where the last line was found, so the lines must come in this order,
        // though other text may stand between them.
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << " in\n" << text;
    }
}
}  // namespace

namespace
{
TEST_F(GameServerScoresTest, AClientsFloodOfUserMessagesAndShotsForAnothersShipReachTheRulesBounded)
{
    ASSERT_TRUE(m_up);
    const KiSim* mine = KEnterFlying(m_device, m_server, 2, sea_wren_url);
    const KiSim* theirs = KEnterFlying(m_device, m_server, 3, sea_wren_url);
    ASSERT_TRUE(mine && theirs);
    // One message is exactly as long as the limit and the other a single character longer, so both
    // sides of the bound are tried.
    const KcString longest(std::string(KcServer::m_user_data_limit, 'u').c_str());
    const KcString too_long(std::string(KcServer::m_user_data_limit + 1, 'v').c_str());
    for (unsigned i = 0; i < 40; ++i) {
        // The sim is named by client 2's own id for its ship, with the client's number in the top
        // byte. Odd i sends the longest allowed and even i the one too long, twenty of each.
        KmMultiplayUser user((2u << 24) | 1, 0.5f, i, i % 2 ? longest : too_long);
        m_device.Inject(2, user);
    }
    // Client 2 names the other's ship by client 3's id and by the server's, and then its own ship.
    // Just the last gets through, and it reaches OnFire under the server's id, mine->ID().
    for (unsigned shooter : {(3u << 24) | 1, theirs->ID(), (2u << 24) | 1}) {
        KmMultiplayFire fire(shooter, 0.5f, "Cannon", theirs->ID(), "");
        m_device.Inject(2, fire);
    }
    m_device.Update();
    EXPECT_LE(m_server.m_user_lengths.size(), KcServer::m_relay_entry_limit);
    // Without this the loop below would pass on an empty list.
    EXPECT_FALSE(m_server.m_user_lengths.empty());
    for (unsigned length : m_server.m_user_lengths)
        EXPECT_EQ(length, KcServer::m_user_data_limit);
    EXPECT_EQ(m_server.m_shooters, std::vector<unsigned>{mine->ID()}) << "a ship fires for its own client alone";
}
}  // namespace

namespace
{
TEST_F(GameServerScoresTest, TheDeathmatchRulesCountFragsAndEndTheGameAtTheLimit)
{
    ASSERT_TRUE(m_up);
    m_server.SetPackageName("qDeathMatch");
    m_server.SetQueryFragLimit(2);
    qcShip* hunter = dynamic_cast<qcShip*>(KEnterFlying(m_device, m_server, 2, sea_wren_url));
    qcShip* prey = dynamic_cast<qcShip*>(KEnterFlying(m_device, m_server, 3, sea_wren_url));
    ASSERT_TRUE(hunter && prey);
    // Frags and deaths are kept by index in the server's table, which is neither the ship's id nor
    // the client's number.
    const unsigned hunter_index = static_cast<unsigned>(m_server.ClientIndexFromID(hunter->ID()));
    const unsigned prey_index = static_cast<unsigned>(m_server.ClientIndexFromID(prey->ID()));
    // The hunter's first kill brings it to 1 frag; then its death with itself as last aggressor
    // takes one away, so it stands at 0 with one death of its own.
    prey->SetLastAggressor(hunter->ID());
    m_server.OnPlayerKilled(prey);
    hunter->SetLastAggressor(hunter->ID());
    m_server.OnPlayerKilled(hunter);
    EXPECT_EQ(m_server.ClientFragCount(hunter_index), 0) << "a frag, then one lost by its own hand";
    EXPECT_EQ(m_server.ClientKilledCount(hunter_index), 1u);
    EXPECT_EQ(m_server.ClientKilledCount(prey_index), 1u);
    // The prey's last aggressor is still the hunter from above, so a second death counts for it
    // again without setting the record anew.
    m_server.OnPlayerKilled(prey);
    EXPECT_EQ(m_server.ClientFragCount(hunter_index), 1);
    Pass();
    ASSERT_EQ(m_server.TableCount(), 2u) << "below the limit the game goes on";
    // The third death brings the hunter to the limit of 2. The count can still be read right
    // after, because the game ends in the server's next pass and not within this call.
    m_server.OnPlayerKilled(prey);
    EXPECT_EQ(m_server.ClientFragCount(hunter_index), 2);
    EXPECT_EQ(m_server.ClientFragCount(prey_index), 0);
    Pass();
    EXPECT_EQ(m_server.TableCount(), 0u) << "the game ended at the limit";
    EXPECT_NE(m_server.World(), nullptr) << "and the next began";
}
}  // namespace
