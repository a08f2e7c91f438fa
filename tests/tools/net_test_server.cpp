// Stands for a game's dedicated server in tests across processes. Run in a
// folder whose tarn.ini names the network device ([KcGame] network_device)
// and the query port ([KcServer] query_port, query_address). Options:
//   --package NAME  the package clients are told to load (default "testpack")
//   --world NAME    the world's name (default "testworld")
//   --session NAME  the session's name (default empty)
//   --max N         max players (default 0)
//   --sims N        plain test sims in the world (default 3)
//   --template URL  a sim made from that template joins the world (repeated
//                   for more; with any, the world holds no plain test sims)
//   --game          the game's server: the world is the star system the
//                   world's name names, with the templates' sims, and
//                   the package's script functions run (see
//                   NetGameProgram.h)
// Standard output: "device CLASS" (or "error TEXT") first, "ports game G
// query Q" once hosting (G is 0 unless the device is the UDP one), then
// "client I state S" whenever a client's handshake state changes, "client I
// gone" when its record goes, and "ready" after start-up. The game's hooks
// print, each sim named by its name ("-" for none): "fire FROM WEAPON TARGET-ID TARGET-NAME" for a
// client's shot, "user FROM TYPE DATA" for a client's user message,
// "player-enter NAME", "player-leave NAME", "hook end-game", "hook
// update-scores", "hook final-scores" and "restart-world PACKAGE MAP" (the
// cycle's next entry, which then becomes the current one). Standard input
// takes one command a line (I is a client's id):
//   clients            "client I state S ping P" for every record, then "end"
//   reject I REASON    rejects client I (or disconnects it when rejected)
//   sims               the world's sims (see KNetPrintSims), then "end"
//   move URL X Y Z     puts the first sim made from the template there
//   velocity URL X Y Z gives it that velocity
//   ship NAME          with --game, the ship of that name (NetGameProgram.h)
//   powerup URL        with --game, who collected the power-up made from that
//                      template (NetGameProgram.h)
//   global NAME        the script global of that name (NetGameProgram.h)
//   frags I N          sets client I's frag count
//   team I NAME        sets client I's team
//   scores I           sends client I the scores with the next pass
//   endgame            ends the game with the next pass
//   cycle P...         the package cycle becomes the packages named
//   text MESSAGE       a text to every client with a team
//   tell I MESSAGE     a text to client I alone
//   user ID TYPE DATA  a user message about the sim ID (0 for none)
//   quit               terminates the server and exits
// End of input quits as well.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "drivers/netudp/NetworkDeviceUDP.h"
#include "engine/net/NetworkDevice.h"
#include "engine/net/Server.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/NativeTime.h"
#include "engine/world/World.h"
#include "game/frontend/Server.h"
#include "support/NetProgram.h"
#include "tools/NetGameProgram.h"

namespace
{
struct sOptions
{
    std::string m_package = "testpack";
    std::string m_world = "testworld";
    std::string m_session;
    unsigned m_max_players = 0;
    unsigned m_sims = 3;
    std::vector<std::string> m_templates;
    bool m_game = false;
};

bool ReadOption(const std::string& key, const std::string& value, sOptions& options)
{
    if (key == "--package")
        options.m_package = value;
    else if (key == "--world")
        options.m_world = value;
    else if (key == "--session")
        options.m_session = value;
    else if (key == "--max")
        options.m_max_players = unsigned(std::stoul(value));
    else if (key == "--sims")
        options.m_sims = unsigned(std::stoul(value));
    else if (key == "--template")
        options.m_templates.push_back(value);
    else
        return false;
    return true;
}

bool ReadOptions(int argc, char** argv, sOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--game") == 0)
            options.m_game = true;
        else if (i + 1 == argc || !ReadOption(argv[i], argv[i + 1], options))
            return false;
        else
            ++i;
    }
    return true;
}

// The test server's hooks, over the engine's server or the game's.
class KcTestServer
{
public:
    virtual ~KcTestServer() = default;
    virtual KcServer& Server() = 0;
    virtual unsigned IndexOf(unsigned id) const = 0;
    virtual void ReportStates() = 0;
    virtual void ListClients() = 0;
    virtual void SetCyclePackages(const KcArray<KcString>& names) = 0;
};

template<class tBase>
class KcTestServerOf : public tBase, public KcTestServer
{
public:
    typedef typename tBase::Client Client;
    static constexpr bool game = !std::is_same_v<tBase, KcServer>;

    explicit KcTestServerOf(const sOptions& options) : m_options(options)
    {
        this->SetGameName("orrery2");
        this->SetGameVersion("test");
        if constexpr (game)
            this->SetPackageName(options.m_package.c_str());
    }

    KcServer& Server() override { return *this; }
    void SetCyclePackages(const KcArray<KcString>& names) override { tBase::SetCyclePackages(names); }

    unsigned ProtocolVersion() const override { return 17; }
    KcString PackageName() const override { return m_options.m_package.c_str(); }

    KcWorld* CreateWorld(const KcString& name) override
    {
        KcWorld* world = nullptr;
        if constexpr (game)
            world = tBase::CreateWorld(name);
        else
            world = new KcWorld();
        if (!world)
            return nullptr;
        for (const std::string& url : m_options.m_templates) {
            if (KiSim* sim = KNetCreateSim(url)) {
                sim->SetNetRole(KiSim::net_role_server_sim);
                world->AddSim(sim);
            }
        }
        for (unsigned i = 0; m_options.m_templates.empty() && i < m_options.m_sims; ++i)
            world->AddSim(new KcNetTestSim());
        return world;
    }

    bool IsPlayerSim(KiSim* sim) override { return KNetIsShip(sim) || tBase::IsPlayerSim(sim); }

    void OnFire(unsigned sender, const KcString& weapon, unsigned target, const KcString& target_name) override
    {
        KNetPrint("fire %s %s %u %s", KNetSimName(sender).c_str(), weapon.CString(), target, target_name.CString());
        tBase::OnFire(sender, weapon, target, target_name);
    }

    void OnUserMessage(const unsigned id, unsigned type, const KcString& data) override
    {
        KNetPrint("user %s %u %s", KNetSimName(id).c_str(), type, data.CString());
        tBase::OnUserMessage(id, type, data);
    }

    void OnPlayerEnter(KiSim* sim) override
    {
        KNetPrint("player-enter %s", sim->Name().CString());
        tBase::OnPlayerEnter(sim);
    }
    void OnPlayerLeave(KiSim* sim) override
    {
        KNetPrint("player-leave %s", sim->Name().CString());
        tBase::OnPlayerLeave(sim);
    }
    void OnEndGame() override
    {
        KNetPrint("hook end-game");
        tBase::OnEndGame();
    }
    void OnUpdateScores() override
    {
        KNetPrint("hook update-scores");
        tBase::OnUpdateScores();
    }
    void OnFinalScores() override { KNetPrint("hook final-scores"); }

    void RestartWorld() override
    {
        KcString package, map;
        this->GetNextCycleInfo(package, map);
        KNetPrint("restart-world %s %s", package.CString(), map.CString());
        this->SetNextCycle();
    }

    // The table index of the client with that id; past the end of the table
    // (printing "error") when there is none.
    unsigned IndexOf(unsigned id) const override
    {
        unsigned index = 0;
        for (; const Client* client = this->ClientAt(index); ++index) {
            if (client->m_id == id)
                return index;
        }
        KNetPrint("error no client %u", id);
        return index;
    }

    // Lines for every state change since the last call.
    void ReportStates() override
    {
        std::map<unsigned, unsigned> now;
        for (unsigned id = 0; id < 256; ++id) {
            const Client* client = this->FindClient(static_cast<unsigned char>(id));
            if (client)
                now[id] = client->m_state;
        }
        for (const auto& [id, state] : now) {
            auto seen = m_states.find(id);
            if (seen == m_states.end() || seen->second != state)
                KNetPrint("client %u state %u", id, state);
        }
        for (const auto& [id, state] : m_states) {
            if (!now.count(id))
                KNetPrint("client %u gone", id);
        }
        m_states = now;
    }

    void ListClients() override
    {
        for (unsigned id = 0; id < 256; ++id) {
            const Client* client = this->FindClient(static_cast<unsigned char>(id));
            if (client)
                KNetPrint("client %u state %u ping %u", id, client->m_state, client->m_ping);
        }
        KNetPrint("end");
    }

private:
    const sOptions& m_options;
    std::map<unsigned, unsigned> m_states;
};

KcArray<KcString> Words(const std::string& text)
{
    KcArray<KcString> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.Add(word.c_str());
    return words;
}

// "ID TYPE DATA"
void SendUserMessage(KcServer& server, const std::string& text)
{
    std::istringstream words(text);
    unsigned target = 0, type = 0;
    std::string data;
    words >> target >> type;
    std::getline(words >> std::ws, data);
    server.AddUserMessage(target, type, data.c_str());
}

// The game port the device bound, when it is the UDP device; 0 otherwise.
int GamePort()
{
    const KiNetworkDevice* device = KiNetworkDevice::Instance();
    if (std::strcmp(device->ClassName(), "kcNetworkDeviceUDP") != 0)
        return 0;
    return static_cast<const kcNetworkDeviceUDP*>(device)->BoundPort();
}

// A command of the game rules or the relay; false when it is none of them.
bool RunRulesCommand(KcTestServer& test, const std::string& command, std::istringstream& words)
{
    KcServer& server = test.Server();
    const KmMultiplayBroadcastPlayer::eBcastMessageType no_type{};
    unsigned id = 0;
    std::string rest;
    if (command == "frags" || command == "team" || command == "scores" || command == "tell")
        words >> id;
    std::getline(words >> std::ws, rest);
    if (command == "frags")
        server.SetClientFragCount(test.IndexOf(id), std::atoi(rest.c_str()));
    else if (command == "team")
        server.SetClientTeamName(test.IndexOf(id), rest.c_str());
    else if (command == "scores")
        server.AddSendScores(test.IndexOf(id));
    else if (command == "endgame")
        server.SetEndGame();
    else if (command == "cycle")
        test.SetCyclePackages(Words(rest));
    else if (command == "text")
        server.BroadcastMessage(0, rest.c_str(), no_type);
    else if (command == "tell")
        server.SendClientMessage(test.IndexOf(id), rest.c_str(), no_type);
    else if (command == "user")
        SendUserMessage(server, rest);
    else
        return false;
    return true;
}

// One command; false to quit.
bool RunCommand(KcTestServer& test, const std::string& line)
{
    KcServer& server = test.Server();
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "quit")
        return false;
    if (command == "clients") {
        test.ListClients();
    } else if (command == "reject") {
        unsigned id = 0;
        std::string reason;
        words >> id;
        std::getline(words >> std::ws, reason);
        server.RejectClient(static_cast<unsigned char>(id), reason.c_str());
    } else if (command == "sims") {
        KNetPrintSims(server.World());
    } else if (command == "ship") {
        std::string name;
        words >> name;
        KNetPrintShip(server.World(), name);
    } else if (command == "powerup" || command == "global") {
        std::string name;
        words >> name;
        if (command == "powerup")
            KNetPrintPowerUp(server.World(), name);
        else
            KNetPrintGlobal(name);
    } else if (command == "move" || command == "velocity") {
        std::string url;
        words >> url;
        KNetSteer(KNetFindSim(server.World(), url), command, words);
    } else if (!command.empty() && !RunRulesCommand(test, command, words)) {
        KNetPrint("unknown command %s", command.c_str());
    }
    return true;
}

// Commands that arrived, each run; false once one quits or input ends.
bool ReadCommands(KcTestServer& server, KcCommandReader& commands)
{
    std::string line;
    while (commands.Next(line)) {
        if (!RunCommand(server, line))
            return false;
    }
    return !commands.Ended();
}

std::unique_ptr<KcTestServer> MakeServer(const sOptions& options)
{
    if (options.m_game)
        return std::make_unique<KcTestServerOf<qcServer>>(options);
    return std::make_unique<KcTestServerOf<KcServer>>(options);
}

int Serve(const sOptions& options)
{
    const std::unique_ptr<KcTestServer> test = MakeServer(options);
    KcServer& server = test->Server();
    if (!server.Initialise(options.m_world.c_str(), "", options.m_session.c_str(), options.m_max_players)) {
        KNetPrint("failed");
        return 1;
    }
    KNetPrint("ports game %d query %d", GamePort(), server.BoundQueryPort());
    server.Start();
    KNetPrint("ready");
    KcCommandReader commands;
    while (ReadCommands(*test, commands)) {
        KnTimeWin32::Tick();
        server.Tick();
        // Script tasks run once a tick, as the application runs them.
        KcScriptEngine::Instance().Tick();
        test->ReportStates();
        usleep(5000);
    }
    server.Stop();
    server.Terminate();
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    sOptions options;
    if (!ReadOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: net_test_server [--game] [--package P] [--world W] [--session S] [--max N] "
                             "[--sims N] [--template URL]...\n");
        return 2;
    }
    if (!KNetStartDevice())
        return 1;
    // The world's templates are among the resources of the working folder.
    KcResourceManager::Instance().Initialise();
    // Sims move in game time.
    KnTimeWin32::AppTimerStart();
    KnTimeWin32::GameTimerStart();
    const int result = Serve(options);
    KcResourceManager::Instance().Terminate();
    KNetStopDevice();
    return result;
}
