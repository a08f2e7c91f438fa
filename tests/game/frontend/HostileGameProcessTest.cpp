// A hostile client in a game of the dedicated server (the launcher's server
// application on loopback, with the multiplayer package) and two honest
// players flying the multiplayer fighter: it flies a fighter of its own with
// demands that are no numbers, fires the honest players' cannons and sends
// user messages as long as the server takes and as a datagram holds. What
// the server does is seen by the honest players.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../../engine/net/HostileSessionProcess.h"
#include "../core/CoreTesting.h"
#include "GameSessionProcess.h"
#include "drivers/netudp/Datagram.h"
#include "engine/net/Server.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/BitArchive.h"
#include "engine/world/MultiplayMessages.h"
#include "engine/world/SimMemento.h"
#include "engine/world/Subsim.h"
#include "game/core/Ship.h"
#include "support/GraphicsTesting.h"
#include "support/ServerRunFolder.h"

namespace
{
typedef KcGameSessionProcessTest Game;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
// Where the hostile client's fighter starts: beside the honest ones.
const KiSim::tPosition hostile_start(0, 3 * Game::spacing, Game::start_z);
constexpr const char* session = "hostile";
constexpr const char* fighters_map = "map:/geog/fellmarch/kestrel";
constexpr const char* server_ready = "Ready: type \"help\" for list of commands";
// The sanitized server loads the cluster slowly on a loaded machine.
constexpr int server_start_ms = 120000;

class HostileGameProcessTest : public KcHostileSessionProcessTest
{
protected:
    void SetUp() override
    {
        KcHostileSessionProcessTest::SetUp();
        // The server writes every trace to its console, which the test reads
        // only when it asks: a flood's traces would fill the pipe and hold
        // the server.
        KMakeServerRunFolder(m_folder, TARN_UNIVERSE_CONTENT, "trace_level = 5", "trace_level = 2");
        // The test writes the fighter's packets from the same templates.
        KcResourceManager::Instance().AddSearchPath(m_folder.Path("resource").c_str());
        KiSim::CreateCache();
    }
    // The fighter's hull stays cached with the resources once its sims go.
    void TearDown() override
    {
        KiSim::DestroyCache();
        KPurgeTestResources();
    }

    // The dedicated server on the fighters' map with the multiplayer
    // package, and its game port once it is ready.
    bool StartServer(const std::vector<std::string>& arguments = {}) override
    {
        std::vector<std::string> all{"-ac", "orrery2.qcServerApp", "--console", "-sn", session};
        all.insert(all.end(), {"-sm", fighters_map, "-sp", "qDeathMatch"});
        all.insert(all.end(), arguments.begin(), arguments.end());
        m_server = std::make_unique<KcChildProcess>(TARN_LOADER, all, m_folder.Path().string());
        if (!m_server->WaitForLine(server_ready, server_start_ms))
            return false;
        m_game_port = static_cast<int>(KHostedPort(m_folder, session));
        return m_game_port != 0;
    }
    std::vector<std::string> ClientArguments(const std::string& name) const override
    {
        return KGameClientArguments(m_clients.size(), name);
    }

    // The packets a client writes of its fighter named "hostile", flown by
    // its player and changed as given: its create packet when asked, then a
    // complete update.
    static KcBitArchive FighterPackets(bool create, const std::function<void(qcShip&)>& change)
    {
        KcBitArchive archive(KcArchive::Store);
        const std::unique_ptr<qcShip> ship(dynamic_cast<qcShip*>(KiSim::Create(Game::fighter_url)));
        EXPECT_NE(ship, nullptr);
        if (!ship)
            return archive;
        const FakeNetworkSession joined(false, true);
        ship->SetName("hostile");
        ship->SetPosition(hostile_start);
        ship->SetNetRole(KiSim::net_role_client_owned);
        ship->AttachPilot(qcPlayerPilot::Create());
        change(*ship);
        if (create)
            ship->WriteCreatePacket(archive);
        const std::unique_ptr<KiSimMemento> memento(ship->CreateMemento());
        bool complete = true;
        ship->WriteUpdatePacket(archive, *memento, complete);
        ship->DetachPilot();
        qcPlayerPilot::Destroy();
        return archive;
    }
};

void NoChange(qcShip&) {}

// A quarter turn about y: (w, y) = (cos 45°, sin 45°).
constexpr double half_root = 0.70710678;

void Turned(qcShip& ship)
{
    ship.SetOrientation(KiSim::tQuaternion(float(half_root), 0, float(half_root), 0));
}

// Demands that are no numbers beside sound motion the server has not seen
// (a quarter turn about x); and the other way round.
void NonFiniteYoke(qcShip& ship)
{
    ship.SetOrientation(KiSim::tQuaternion(float(half_root), float(half_root), 0, 0));
    qiPilot::sYoke& yoke = ship.Yoke();
    yoke.m_throttle = nan;
    yoke.m_turn[0] = infinity;
    yoke.m_turn[1] = -infinity;
    yoke.m_turn[2] = nan;
    yoke.m_lateral = nan;
    yoke.m_direct_thrust = -infinity;
}

// The create packet lists power-up weapons by the dozen, which only the
// server grants: cannons and a system that is no weapon.
constexpr unsigned listed_power_ups = 40;

void PowerUps(qcShip& ship)
{
    ship.SetName("lister");
    const char* const templates[] = {"ini:/subsims/weapons/multiplayer_cannon", "ini:/sims/systems/fighter_drive"};
    for (unsigned i = 0; i < listed_power_ups; ++i) {
        KcSubsim* subsim = KcSubsim::Create(templates[i % 2]);
        if (!subsim)
            continue;
        subsim->AddUserProperty("mp_powerup", KcValue(1));
        ship.AddSubsim(subsim);
    }
}

void NonFiniteMotion(qcShip& ship)
{
    ship.SetVelocity(KiSim::tVector(nan, infinity, 0));
    ship.SetAngularVelocity(KiSim::tVector(0, nan, 0));
}

bool IsFinite(const sShipLine& ship)
{
    for (unsigned i = 0; i < 3; ++i) {
        if (!std::isfinite(ship.m_position[i]) || !std::isfinite(ship.m_velocity[i]) ||
            !std::isfinite(ship.m_spin[i]) || !std::isfinite(ship.m_turn[i]))
            return false;
    }
    return std::isfinite(ship.m_throttle);
}

double Distance(const sShipLine& a, const double (&at)[3])
{
    double sum = 0;
    for (unsigned i = 0; i < 3; ++i)
        sum += (a.m_position[i] - at[i]) * (a.m_position[i] - at[i]);
    return std::sqrt(sum);
}

unsigned Lines(const KcChildProcess& program, const std::string& prefix)
{
    unsigned count = 0;
    for (const std::string& line : program.Lines())
        count += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

// A user message about the sim with that many characters of data.
std::unique_ptr<KmMultiplayUser> UserMessageOfLength(unsigned sim, std::size_t characters)
{
    return std::make_unique<KmMultiplayUser>(sim, 2.0f, 9, std::string(characters, 'U').c_str());
}

// Looks at the watcher's view of the ship until the condition holds for it;
// the last seen.
sShipLine AwaitShip(KcChildProcess& watcher, const std::string& name,
                    const std::function<bool(const sShipLine&)>& condition)
{
    sShipLine ship;
    for (int i = 0; i < attempts; ++i) {
        if (i > 0)
            usleep(look_interval_us);
        ship = KShip(watcher, name);
        if (ship.m_found && condition(ship))
            break;
    }
    return ship;
}
}  // namespace

TEST_F(HostileGameProcessTest, NonFiniteDemandsOtherPlayersShotsAndLongUserMessagesLeaveTheServerServing)
{
    ASSERT_NO_FATAL_FAILURE(StartPlayers());
    KcChildProcess& alpha = Client(0);
    KcChildProcess& bravo = Client(1);
    KcChildProcess& hostile = *m_hostiles.back();
    const unsigned own = m_hostile_id << 24 | 100;
    KmMultiplayCreateSim create(own, 1.0f, Game::fighter_url, false, FighterPackets(true, NoChange));
    Send(hostile, create);
    Sync(hostile);
    const auto both = [](const tSimLines& sims) {
        return KFindSim(sims, Game::fighter_url, "alpha") && KFindSim(sims, Game::fighter_url, "hostile");
    };
    const tSimLines watched = KAwaitSims(bravo, both);
    ASSERT_TRUE(both(watched)) << KJoined(watched);
    // The server's id of alpha's ship, and alpha's own.
    const unsigned alpha_server_id = KFindSim(watched, Game::fighter_url, "alpha")->m_remote_id;
    const tSimLines alpha_sims = KSims(alpha);
    const sSimLine* alpha_own = KFindSim(alpha_sims, Game::fighter_url, "alpha");
    ASSERT_NE(alpha_own, nullptr) << KJoined(alpha_sims);
    const unsigned alpha_client_id = alpha_own->m_id;
    ASSERT_NE(alpha_server_id, alpha_client_id);
    // The server takes the hostile fighter's honest updates.
    KmMultiplayUpdateSim turned(own, 1.5f, 0.1f, true, FighterPackets(false, Turned));
    Send(hostile, turned);
    Sync(hostile);
    const auto is_turned = [](const sShipLine& ship) { return std::abs(ship.m_orientation[2] - half_root) < 1e-3; };
    EXPECT_TRUE(is_turned(AwaitShip(bravo, "hostile", is_turned)));

    // As long as the server takes, and as long as a datagram holds: past
    // what the server takes. Enough of them that a server keeping what it
    // is sent would outgrow the bound at once.
    const std::unique_ptr<KmMultiplayUser> longest = UserMessageOfLength(own, KcServer::m_user_data_limit);
    const std::unique_ptr<KmMultiplayUser> widest =
        UserMessageOfLength(own, KcServer::m_user_data_limit + netudp::max_message - KWireBytes(*longest).size());
    ASSERT_EQ(KWireBytes(*widest).size(), netudp::max_message);
    constexpr unsigned rounds = 4;
    constexpr unsigned repeats = 100;
    constexpr unsigned user_repeats = 1500;
    std::vector<long> resident;
    for (unsigned round = 0; round < rounds; ++round) {
        const float stamp = 2.0f + float(round);
        for (void (*change)(qcShip&) : {NonFiniteYoke, NonFiniteMotion}) {
            KmMultiplayUpdateSim update(own, stamp, 0.1f, true, FighterPackets(false, change));
            Send(hostile, update, false, 0, repeats);
        }
        // Fighters with power-up lists, made and gone again.
        KmMultiplayCreateSim listing(own + 1, stamp, Game::fighter_url, false, FighterPackets(true, PowerUps));
        KmMultiplayDestroySim gone(own + 1, stamp);
        Send(hostile, listing, true, 0, 20, true);
        Send(hostile, gone, true, 0, 20, true);
        // Alpha's cannons, named by the server's id of its ship and by
        // alpha's own, in the hostile's name and in alpha's.
        for (unsigned shooter : {alpha_server_id, alpha_client_id}) {
            KmMultiplayFire fire(shooter, stamp, Game::cannons, 0, "");
            Send(hostile, fire, false, 0, repeats);
            Send(hostile, fire, false, static_cast<unsigned char>(alpha_client_id >> 24), repeats);
        }
        for (KmMultiplayUser* user : {longest.get(), widest.get()})
            Send(hostile, *user, false, 0, user_repeats);
        Sync(hostile);
        resident.push_back(KResidentKilobytes(m_server->Pid()));
    }
    // The hostile's own cannons it may fire.
    KmMultiplayFire own_fire(own, 9.0f, Game::cannons, 0, "");
    Send(hostile, own_fire);
    Sync(hostile);
    EXPECT_NE(KAwaitLineStartingWith(bravo, "fire hostile Cannon", line_wait_ms), "") << KJoined(bravo.Lines());
    EXPECT_EQ(Lines(bravo, "fire alpha"), 0u) << KJoined(bravo.Lines());
    for (KcChildProcess* client : {&alpha, &bravo})
        EXPECT_EQ(Lines(*client, "user "), 0u) << "a user message relayed:" << KJoined(client->Lines());

    // The server still serves the honest players: alpha, moved, is seen
    // there by bravo, whole; the hostile fighter stays a fighter in numbers.
    const double moved[3] = {0, 50, Game::start_z};
    alpha.WriteLine("move 0 50 " + std::to_string(Game::start_z));
    const sShipLine alpha_seen =
        AwaitShip(bravo, "alpha", [&](const sShipLine& ship) { return Distance(ship, moved) < 1.0; });
    ASSERT_TRUE(alpha_seen.m_found);
    EXPECT_TRUE(IsFinite(alpha_seen));
    EXPECT_LT(Distance(alpha_seen, moved), 1.0);
    EXPECT_FALSE(alpha_seen.m_killed);
    const sShipLine hostile_ship = KShip(bravo, "hostile");
    ASSERT_TRUE(hostile_ship.m_found);
    KmMultiplayCreateSim listing(own + 100, 9.0f, Game::fighter_url, false, FighterPackets(true, PowerUps));
    Send(hostile, listing);
    Sync(hostile);
    const tSimLines listed =
        KAwaitSims(bravo, [](const tSimLines& sims) { return KFindSim(sims, Game::fighter_url, "lister") != nullptr; });
    ASSERT_NE(KFindSim(listed, Game::fighter_url, "lister"), nullptr) << KJoined(listed);
    EXPECT_EQ(KShip(bravo, "lister").m_subsims, hostile_ship.m_subsims) << "no power-up the server did not grant";
    EXPECT_TRUE(IsFinite(hostile_ship));
    EXPECT_NEAR(hostile_ship.m_orientation[2], half_root, 1e-3)
        << "motion that is no number goes with its whole packet, and so does motion beside demands that are none";
    EXPECT_NEAR(hostile_ship.m_orientation[1], 0, 1e-3);

    std::string figures;
    for (long kilobytes : resident)
        figures += " " + std::to_string(kilobytes);
    ASSERT_GT(resident[0], 0);
    // The first round also grows the allocator's and the sanitizer's own
    // pools, so the bound holds after it.
    EXPECT_LT(resident.back() - resident[1], 2048) << "resident kilobytes after each round:" << figures;
    ExpectInGame(alpha);
    ExpectInGame(bravo);
    QuitAll();
}
