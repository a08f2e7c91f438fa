// The test client: stands for the game's client in a network session. Run in
// a folder whose "tarn.ini" names the network device; see NetProgram.h.
//
// Options: --sims N (test sims in the world it makes, default 3); --ship URL
// (the player's own ship, made from that template with every world and sent
// to the server); --name NAME (the ship's name, which the server reports);
// --at X,Y,Z (where the ship starts, default the origin); --game (the
// game's client: the world is the star system the server names,
// the ship one of the game's, flown by the player's pilot; see
// NetGameProgram.h).
// Commands: "join ADDRESS" searches ADDRESS for a session and joins the first
// one found; "rejoin" ends the session and joins the last address again;
// "state" prints the state; "sims" lists the world's sims (KNetPrintSims);
// "move X Y Z" and "velocity X Y Z" set the ship's position and velocity;
// "fire WEAPON TARGET-ID TARGET-NAME" announces a shot of the ship; with
// --game "yoke", "trigger" and "ship NAME" (NetGameProgram.h); "text
// MESSAGE", "teamtext TEAM MESSAGE" and "user TYPE DATA" send a text, a team
// text and a user message about the ship; "quit" (or the end of the input)
// ends the session and the program.
// Lines printed: "device CLASS", "searching ADDRESS", "joining SESSION",
// "error TEXT", "client-id N", "state N" at every change, "world NAME
// PACKAGE" when the world is asked for, "world-created N" with its sim count,
// "ship ID" for the ship made, "rejected REASON", "bye"; and what the server
// sends, each sender named by the name of its sim here ("-" for none):
// "text FROM TYPE MESSAGE", "user FROM TYPE DATA", "fire FROM WEAPON
// TARGET-ID TARGET-NAME", "new-player NAME", "destroyed NAME ATTACKER",
// "end-game CYCLING ROWS" and "scores ROWS", each followed by ROWS lines
// "row SCORE FLAGS DIED NAME TEAM".

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>

#include "engine/app/Game.h"
#include "engine/app/System.h"
#include "engine/net/Client.h"
#include "engine/net/NetworkDevice.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/world/Subsim.h"
#include "engine/world/World.h"
#include "game/frontend/Client.h"
#include "support/NetProgram.h"
#include "support/RunningGame.h"
#include "tools/NetGameProgram.h"

namespace
{
constexpr int protocol_version = 17;
constexpr unsigned pass_milliseconds = 5;

unsigned g_sims = 3;
std::string g_ship;
std::string g_name;
KiSim::tPosition g_at(0, 0, 0);
bool g_game = false;
unsigned g_ship_id = 0;

// The player's ship while it lives.
KiSim* Ship()
{
    return dynamic_cast<KiSim*>(KcRegistry::Instance().FindInstance(g_ship_id));
}

// The engine's client or the game's, telling what it hears.
template<class tBase>
class KcNetTestClientOf : public tBase
{
public:
    KcNetTestClientOf() { KcClient::SetInstance(this); }

    static constexpr bool game = !std::is_same_v<tBase, KcClient>;

    unsigned ProtocolVersion() const override { return protocol_version; }

    KcWorld* CreateWorld(const KcString& world_name, const KcString& package_name) override
    {
        KNetPrint("world %s %s", world_name.CString(), package_name.CString());
        KcWorld* world = nullptr;
        if constexpr (game)
            world = tBase::CreateWorld(world_name, package_name);
        else
            world = KMakeTestWorld(world_name.CString(), g_sims);
        if (!world)
            return nullptr;
        unsigned count = 0;
        for (auto sims = world->Sims(); !sims.IsDone(); sims.Next())
            ++count;
        KNetPrint("world-created %u", count);
        if (!g_ship.empty())
            AddShip(*world);
        return world;
    }

    void OnRejected(const KcString& reason) override
    {
        KNetPrint("rejected %s", reason.CString());
        tBase::OnRejected(reason);
    }

    void OnEndGame(const KcList<KcMultiplayGameInfo>& rows, const KcString&, bool cycling) override
    {
        KNetPrint("end-game %d %u", cycling ? 1 : 0, rows.Count());
        PrintRows(rows);
    }

    void OnScores(const KcList<KcMultiplayGameInfo>& rows, const KcString&) override
    {
        KNetPrint("scores %u", rows.Count());
        PrintRows(rows);
    }

    bool IsPlayerSim(KiSim* sim) override { return KNetIsShip(sim) || tBase::IsPlayerSim(sim); }

    // The server ended a proxy: it leaves the world.
    void OnSimDestruction(KiSim* sim, unsigned attacker) override
    {
        tBase::OnSimDestruction(sim, attacker);
        if (!sim)
            return;
        KNetPrint("destroyed %s %s", sim->Name().CString(), KNetSimName(attacker).c_str());
        sim->Destroy();
    }

    void OnNewPlayer(KiSim* sim) override
    {
        tBase::OnNewPlayer(sim);
        KNetPrint("new-player %s", sim->Name().CString());
    }

    void ForwardBroadcastMessage(const KcString& text, unsigned sender, KcClient::eBcastMessageType type) override
    {
        KNetPrint("text %s %u %s", KNetSimName(this->ResolveProxyID(sender)).c_str(), static_cast<unsigned>(type),
                  text.CString());
    }

    void OnUserMessage(unsigned sender, unsigned type, const KcString& data) override
    {
        KNetPrint("user %s %u %s", KNetSimName(sender).c_str(), type, data.CString());
    }

    void OnFire(unsigned sender, const KcString& weapon, unsigned target, const KcString& target_name) override
    {
        KNetPrint("fire %s %s %u %s", KNetSimName(this->ResolveProxyID(sender)).c_str(), weapon.CString(), target,
                  target_name.CString());
        tBase::OnFire(sender, weapon, target, target_name);
    }

private:
    static void PrintRows(const KcList<KcMultiplayGameInfo>& rows)
    {
        for (auto* node = rows.Head(); node; node = rows.Next(node)) {
            const KcMultiplayGameInfo& row = KcList<KcMultiplayGameInfo>::Value(node);
            KNetPrint("row %d %u %u %s %s", row.Score(), row.Flags(), row.Died(), row.Name().CString(),
                      row.Team().CString());
        }
    }

    void AddShip(KcWorld& world)
    {
        KiSim* ship = KNetCreateSim(g_ship);
        if (!ship)
            return;
        ship->SetName(g_name.c_str());
        ship->SetPosition(g_at);
        ship->SetNetRole(KiSim::net_role_client_owned);
        ship->SetSimFlag(KiSim::sim_transmit | KiSim::sim_update);
        world.AddSim(ship);
        if (game && !KNetFlyShip(ship))
            KNetPrint("error not a ship of the game %s", g_ship.c_str());
        g_ship_id = ship->ID();
        this->AddOwnPlayer(g_ship_id, 0);
        KNetPrint("ship %u", g_ship_id);
    }
};

// Prints the client's changes since the last look.
class cWatcher
{
public:
    void Look(const KcClient& client)
    {
        if (client.ClientUID() != m_client_id) {
            m_client_id = client.ClientUID();
            KNetPrint("client-id %u", m_client_id);
        }
        if (client.State() != m_state) {
            m_state = client.State();
            KNetPrint("state %d", static_cast<int>(m_state));
        }
    }

private:
    unsigned m_client_id = 0;
    KcClient::eState m_state = KcClient::state_joining;
};

std::unique_ptr<KcClient> MakeClient()
{
    if (g_game)
        return std::make_unique<KcNetTestClientOf<qcClient>>();
    return std::make_unique<KcNetTestClientOf<KcClient>>();
}

class cProgram
{
public:
    cProgram() : m_p_client(MakeClient()), m_client(*m_p_client) {}

    // False when the program should end.
    bool Command(const std::string& line)
    {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "join") {
            words >> m_address;
            m_search.Begin(m_address, m_client.IsInitialised());
        } else if (command == "rejoin") {
            m_client.Terminate();
            m_search.Begin(m_address, m_client.IsInitialised());
        } else if (command == "state") {
            KNetPrint("state %d", static_cast<int>(m_client.State()));
        } else if (command == "sims") {
            KNetPrintSims(m_client.World());
        } else if (command == "ship" && g_game) {
            std::string name;
            words >> name;
            KNetPrintShip(m_client.World(), name);
        } else if (g_game && KNetPilotCommand(command, words, Ship())) {
        } else if (command == "move" || command == "velocity") {
            KNetSteer(Ship(), command, words);
        } else if (command == "fire" || command == "text" || command == "teamtext" || command == "user") {
            Send(command, words);
        } else if (command == "quit") {
            return false;
        } else if (!command.empty()) {
            KNetPrint("error unknown command %s", line.c_str());
        }
        return true;
    }

    void Pass()
    {
        m_search.Poll([this] {
            if (!m_client.InitialiseMultiPlayer(0))
                return false;
            m_client.Start();
            return true;
        });
        if (g_game)
            KNetFocusOnShip(Ship());
        KnSystem::Tick();
        m_watcher.Look(m_client);
        KnSystem::Sleep(pass_milliseconds);
    }

    void End()
    {
        m_client.Terminate();
        KNetPrint("bye");
    }

private:
    // Queues the ship's shot, text or user message for the next update.
    void Send(const std::string& command, std::istringstream& words)
    {
        const unsigned ship = Ship() ? Ship()->ID() : 0;
        const KcClient::eBcastMessageType no_type{};
        std::string first, rest;
        if (command != "text")
            words >> first;
        std::getline(words >> std::ws, rest);
        if (command == "text") {
            m_client.AddBroadcastMessage(rest.c_str(), ship, no_type);
        } else if (command == "teamtext") {
            m_client.AddBroadcastTeamMessage(first.c_str(), rest.c_str(), ship, no_type);
        } else if (command == "user") {
            m_client.AddUserMessage(ship, static_cast<unsigned>(std::strtoul(first.c_str(), nullptr, 10)),
                                    rest.c_str());
        } else {
            unsigned target = 0;
            std::string target_name;
            std::istringstream(rest) >> target >> target_name;
            m_client.AddFireMessage(ship, first.c_str(), target, target_name.c_str());
        }
    }

    std::unique_ptr<KcClient> m_p_client;
    KcClient& m_client;
    cWatcher m_watcher;
    KcSessionSearch m_search;
    std::string m_address;
};

bool ReadOptions(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sims") == 0 && i + 1 < argc) {
            g_sims = static_cast<unsigned>(std::min(std::strtoul(argv[++i], nullptr, 10), 1000ul));
        } else if (std::strcmp(argv[i], "--ship") == 0 && i + 1 < argc) {
            g_ship = argv[++i];
        } else if (std::strcmp(argv[i], "--name") == 0 && i + 1 < argc) {
            g_name = argv[++i];
        } else if (std::strcmp(argv[i], "--at") == 0 && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%lf,%lf,%lf", &g_at.x, &g_at.y, &g_at.z) != 3)
                return false;
        } else if (std::strcmp(argv[i], "--game") == 0) {
            g_game = true;
        } else {
            KNetPrint("error unknown option %s", argv[i]);
            return false;
        }
    }
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    if (!ReadOptions(argc, argv) || !KNetStartDevice()) {
        return 1;
    }
    // The game, without a window, held suspended: its tick is the client's,
    // and so is every nested tick while the world loads.
    KcApp::m_class_name = "KcRunningGame";
    KcApp::Create();
    KcRunningGame::Instance().Run(true);
    KnTimeWin32::AppTimerStart();
    // The world's sims move in game time.
    KnTimeWin32::GameTimerStart();
    // The package a server names is checked against the descriptions among
    // the resources, which the suspended game leaves unsearched.
    KcResourceManager::Instance().Initialise();
    // The caches the game's weapons take their rounds from are the
    // session's, which the game's multiplayer screen makes.
    if (g_game) {
        KcSubsim::CreateCache();
        KiSim::CreateCache();
    }
    {
        cProgram program;
        KcCommandReader commands;
        std::string line;
        bool running = true;
        while (running && !commands.Ended()) {
            while (running && commands.Next(line)) {
                running = program.Command(line);
            }
            program.Pass();
        }
        program.End();
    }
    if (g_game) {
        KiSim::DestroyCache();
        KcSubsim::DestroyCache();
    }
    KcResourceManager::Instance().Terminate();
    KcApp::Destroy();
    KNetStopDevice();
    return 0;
}
