// A host or joiner of a UDP session for the network device's tests. It hosts
// ("host <max players> <name>") or joins the session found at an address
// ("join <address>"), prints what its listener hears on standard output, one
// event a line, and takes commands on standard input:
//   mix <player> <count>     count game messages labelled 1..count: every
//                            third a control message, then a guaranteed and an
//                            unguaranteed one
//   disconnect <player>      end <-> rejoin <-> quit
// It reads "tarn.ini" from the current folder, and gives up after a minute.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

#include "drivers/netudp/NetworkDeviceUDP.h"
#include "engine/net/NetworkDevice.h"
#include "engine/net/NetworkMessages.h"
#include "engine/resources/Config.h"
#include "support/MessageMix.h"

namespace
{
const KcGUID application(0x5A1C3E02, 0x7B44, 0x4D19, {0x9E, 0x6A, 0x3F, 0x08, 0xC2, 0xD7, 0x1B, 0x55});

void Print(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class cPeerListener : public KcObject
{
    KM_DECLARE_CLASS(cPeerListener);

public:
    void OnMessage(KcPtr<KmBase> message) override
    {
        std::ostringstream line;
        if (message->ID() == KmNetworkClientJoin::m_KmNetworkClientJoin_id) {
            const unsigned char player = static_cast<KmNetworkClientJoin&>(*message).ClientUID();
            // A host here has no handshake of its own: every joiner counts at once.
            if (KiNetworkDevice* device = KiNetworkDevice::Instance())
                device->SetPlayerJoined(player);
            line << "join " << unsigned(player);
        } else if (message->ID() == KmNetworkClientLeave::m_KmNetworkClientLeave_id) {
            line << "leave " << unsigned(static_cast<KmNetworkClientLeave&>(*message).ClientUID());
        } else if (message->ID() == KmNetworkSessionLost::m_KmNetworkSessionLost_id) {
            line << "lost";
        } else {
            line << "msg " << unsigned(message->SenderPlayer()) << " " << message->Name() << " " << message->Sender();
        }
        Print(line.str());
    }
};

KM_DEFINE_CLASS(cPeerListener, KcObject);

// Waits for the search to list a session; false after five seconds.
bool Search(KiNetworkDevice& device)
{
    device.BeginSessionSearch();
    for (int i = 0; i < 500; ++i) {
        const KcList<KcString>& sessions = device.Sessions();
        if (sessions.Count() > 0) {
            std::ostringstream line;
            line << "session " << sessions.Head()->m_value.CString() << " " << device.SessionPlayers(0) << " "
                 << device.SessionMaxPlayers(0);
            Print(line.str());
            device.EndSessionSearch();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// One command; false to stop.
bool Command(KiNetworkDevice& device, const std::string& text, unsigned listener)
{
    std::istringstream words(text);
    std::string command;
    unsigned player = 0, count = 0;
    words >> command >> player >> count;
    if (command == "mix") {
        SendMix(device, static_cast<unsigned char>(player), 1, count);
    } else if (command == "disconnect") {
        device.DisconnectClient(static_cast<unsigned char>(player));
    } else if (command == "end") {
        device.EndSession();
        Print("ended");
    } else if (command == "rejoin") {
        device.EndSession();
        Print(device.JoinSession(0, listener) ? "rejoining" : "rejoin failed");
    }
    return command != "quit";
}
}  // namespace

int main(int argc, char** argv)
{
    const bool hosting = argc == 4 && std::strcmp(argv[1], "host") == 0;
    if (!hosting && !(argc == 3 && std::strcmp(argv[1], "join") == 0)) {
        std::fprintf(stderr, "usage: netudp_peer host <max players> <name> | join <address>\n");
        return 2;
    }
    KcConfig::Instance();
    if (!KiNetworkDevice::Create("netudp.kcNetworkDeviceUDP")) {
        return 1;
    }
    KiNetworkDevice& device = *KiNetworkDevice::Instance();
    device.SetApplicationGUID(application);
    device.Initialise();
    cPeerListener listener;
    if (!device.ConnectToAddress(hosting ? "" : argv[2])) {
        Print("no address");
        return 1;
    }
    if (hosting) {
        if (!device.HostSession(argv[3], listener.ID(), std::atoi(argv[2]))) {
            return 1;
        }
        Print("port " + std::to_string(static_cast<kcNetworkDeviceUDP&>(device).BoundPort()));
    } else if (!Search(device) || !device.JoinSession(0, listener.ID())) {
        Print("no session");
        return 1;
    }
    std::string pending;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    bool running = true;
    while (running && std::chrono::steady_clock::now() < end) {
        device.Update();
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, 2) <= 0) {
            continue;
        }
        char bytes[256];
        const ssize_t count = read(STDIN_FILENO, bytes, sizeof(bytes));
        if (count <= 0) {
            break;
        }
        pending.append(bytes, static_cast<std::size_t>(count));
        for (std::size_t newline = pending.find('\n'); running && newline != std::string::npos;
             newline = pending.find('\n')) {
            running = Command(device, pending.substr(0, newline), listener.ID());
            pending.erase(0, newline + 1);
        }
    }
    device.Terminate();
    KiNetworkDevice::Destroy();
    return 0;
}
