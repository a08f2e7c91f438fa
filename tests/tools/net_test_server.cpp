// Stands for a game's dedicated server in tests across processes. Run in a
// folder whose tarn.ini names the network device ([KcGame] network_device)
// and the query port ([KcServer] query_port, query_address). Options:
//   --package NAME  the package clients are told to load (default "testpack")
//   --world NAME    the world's name (default "testworld")
//   --session NAME  the session's name (default empty)
//   --max N         max players (default 0)
//   --sims N        test sims in the world (default 3)
// Standard output: "ports game G query Q" once hosting, then "client I state S"
// whenever a client's handshake state changes, "client I gone" when its record
// goes, and "ready" after start-up. Standard input takes one command a line:
//   clients            "client I state S ping P" for every record, then "end"
//   reject I REASON    rejects client I (or disconnects it when rejected)
//   quit               terminates the server and exits
// End of input quits as well.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "engine/net/NetworkDevice.h"
#include "engine/net/Server.h"
#include "engine/resources/Config.h"
#include "engine/utils/NativeTime.h"
#include "engine/world/World.h"
#include "support/NetTesting.h"

namespace
{
struct sOptions
{
    std::string m_package = "testpack";
    std::string m_world = "testworld";
    std::string m_session;
    unsigned m_max_players = 0;
    unsigned m_sims = 3;
};

bool ReadOptions(int argc, char** argv, sOptions& options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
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
        else
            return false;
    }
    return argc % 2 == 1;
}

class KcTestServer : public KcServer
{
public:
    explicit KcTestServer(const sOptions& options) : m_options(options)
    {
        SetGameName("orrery2");
        SetGameVersion("test");
    }

    unsigned ProtocolVersion() const override { return 17; }
    KcString PackageName() const override { return m_options.m_package.c_str(); }

    KcWorld* CreateWorld(const KcString&) override
    {
        auto* world = new KcWorld();
        for (unsigned i = 0; i < m_options.m_sims; ++i)
            world->AddSim(new KcNetTestSim());
        return world;
    }

    // Lines for every state change since the last call.
    void ReportStates()
    {
        std::map<unsigned, unsigned> now;
        for (unsigned id = 0; id < 256; ++id) {
            const Client* client = FindClient(static_cast<unsigned char>(id));
            if (client)
                now[id] = client->m_state;
        }
        for (const auto& [id, state] : now) {
            auto seen = m_states.find(id);
            if (seen == m_states.end() || seen->second != state)
                std::printf("client %u state %u\n", id, state);
        }
        for (const auto& [id, state] : m_states) {
            if (!now.count(id))
                std::printf("client %u gone\n", id);
        }
        m_states = now;
        std::fflush(stdout);
    }

    void ListClients()
    {
        for (unsigned id = 0; id < 256; ++id) {
            const Client* client = FindClient(static_cast<unsigned char>(id));
            if (client)
                std::printf("client %u state %u ping %u\n", id, client->m_state, client->m_ping);
        }
        std::printf("end\n");
        std::fflush(stdout);
    }

private:
    const sOptions& m_options;
    std::map<unsigned, unsigned> m_states;
};

// The game port: whatever the device names it, it is the UDP port this
// process has bound besides the query port.
int GamePort(int query_port)
{
    for (int fd = 0; fd < 1024; ++fd) {
        int type = 0;
        socklen_t type_length = sizeof(type);
        sockaddr_in address{};
        socklen_t length = sizeof(address);
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &type_length) != 0 || type != SOCK_DGRAM ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET)
            continue;
        const int port = ntohs(address.sin_port);
        if (port != 0 && port != query_port)
            return port;
    }
    return 0;
}

// One command; false to quit.
bool RunCommand(KcTestServer& server, const std::string& line)
{
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "quit")
        return false;
    if (command == "clients") {
        server.ListClients();
    } else if (command == "reject") {
        unsigned id = 0;
        std::string reason;
        words >> id;
        std::getline(words >> std::ws, reason);
        server.RejectClient(static_cast<unsigned char>(id), reason.c_str());
    } else if (!command.empty()) {
        std::printf("unknown command %s\n", command.c_str());
        std::fflush(stdout);
    }
    return true;
}

// Commands that arrived, each run; false once one quits or input ends.
bool ReadCommands(KcTestServer& server, std::string& pending)
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (poll(&input, 1, 0) > 0) {
        char bytes[256];
        const ssize_t count = read(STDIN_FILENO, bytes, sizeof(bytes));
        if (count <= 0)
            return false;
        pending.append(bytes, size_t(count));
        for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!RunCommand(server, line))
                return false;
        }
    }
    return true;
}

int Serve(const sOptions& options)
{
    KcTestServer server(options);
    if (!server.Initialise(options.m_world.c_str(), "", options.m_session.c_str(), options.m_max_players)) {
        std::printf("failed\n");
        return 1;
    }
    std::printf("ports game %d query %d\n", GamePort(server.BoundQueryPort()), server.BoundQueryPort());
    server.Start();
    std::printf("ready\n");
    std::fflush(stdout);
    std::string pending;
    while (ReadCommands(server, pending)) {
        KnTimeWin32::Tick();
        server.Tick();
        server.ReportStates();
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
        std::fprintf(stderr, "usage: net_test_server [--package P] [--world W] [--session S] [--max N] [--sims N]\n");
        return 2;
    }
    const KcString device = KcConfig::Instance().String("KcGame", "network_device", "");
    if (device.IsEmpty() || !KiNetworkDevice::Create(device)) {
        std::printf("no device\n");
        return 1;
    }
    const unsigned char guid_tail[8] = {0x9E, 0x6A, 0x3F, 0x08, 0xC2, 0xD7, 0x1B, 0x55};
    KiNetworkDevice::Instance()->SetApplicationGUID(KcGUID(0x5A1C3E02, 0x7B44, 0x4D19, guid_tail));
    int result = 1;
    if (KiNetworkDevice::Instance()->Initialise())
        result = Serve(options);
    KiNetworkDevice::Instance()->Terminate();
    KiNetworkDevice::Destroy();
    return result;
}
