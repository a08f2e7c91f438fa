// A client that lies, for the tests of a server under attack. Run in a folder
// whose "tarn.ini" names the network device; see NetProgram.h. It joins a
// session through the device alone and sends whatever message bytes it is
// given, whenever it is told: the handshake is the test's to play, in order
// or not.
//
// Commands:
//   join ADDRESS            searches ADDRESS for a session and joins the first
//                           one found
//   send ID MODE HEX [N]    sends the message with that id whose Serialise
//                           bytes are HEX, N times (default 1, at most
//                           max_repeat); MODE "g" guaranteed, "u" not, and
//                           with a "+" ("g+", "u+") the sender id in the
//                           header counts up by one from copy to copy
//   quit                    (or the end of the input) leaves and ends
// Lines printed: "device CLASS", "searching ADDRESS", "joining SESSION",
// "client-id N" once joined, "got NAME player P sender S" for every message
// heard (decimal ids; a CreateSim adds "template T", a text "text T", a user
// message "data D", a fire "weapon W target T", a ping "stamps A B sequence
// S"), "sent N" after each send
// command, "left", "lost", "error TEXT", "bye".

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/net/ControlMessages.h"
#include "engine/net/GameMessages.h"
#include "engine/net/NetworkDevice.h"
#include "engine/net/NetworkMessages.h"
#include "engine/utils/BitArchive.h"
#include "engine/world/MultiplayMessages.h"
#include "support/NetProgram.h"

namespace
{
constexpr unsigned pass_milliseconds = 5;
// Bounds every burst; the device is given time to hear acknowledgements
// between slices of it, so that its queue of unacknowledged messages never
// fills.
constexpr unsigned max_repeat = 20000;
constexpr unsigned slice = 64;

// A message of any id made of the bytes given: what its Serialise stores.
class KmWireBytes : public KmBase
{
public:
    KmWireBytes(unsigned id, std::vector<unsigned char> bytes) : m_id(id), m_bytes(std::move(bytes)) {}

    const unsigned& ID() const override { return m_id; }
    const char* Name() const override { return "KmWireBytes"; }
    void Serialise(KcBitArchive& archive) override
    {
        if (!m_bytes.empty())
            archive.SerialiseBytes(m_bytes.data(), static_cast<unsigned>(m_bytes.size()));
    }

private:
    unsigned m_id;
    std::vector<unsigned char> m_bytes;
};

// The fields a test looks for in a message it heard.
std::string Detail(const KmBase& message)
{
    std::ostringstream detail;
    const unsigned id = message.ID();
    if (id == KmMultiplayCreateSim::m_KmMultiplayCreateSim_id) {
        detail << " template " << static_cast<const KmMultiplayCreateSim&>(message).TemplateName().CString();
    } else if (id == KmMultiplayBroadcastPlayer::m_KmMultiplayBroadcastPlayer_id) {
        detail << " text " << static_cast<const KmMultiplayBroadcastPlayer&>(message).BcastMessage().CString();
    } else if (id == KmMultiplayUser::m_KmMultiplayUser_id) {
        detail << " data " << static_cast<const KmMultiplayUser&>(message).UserData().CString();
    } else if (id == KmMultiplayControlPing::m_KmMultiplayControlPing_id) {
        const auto& ping = static_cast<const KmMultiplayControlPing&>(message);
        unsigned first = 0, second = 0;
        ping.TimeStamps(first, second);
        detail << " stamps " << first << " " << second << " sequence " << unsigned(ping.SequenceNumber());
    } else if (id == KmMultiplayFire::m_KmMultiplayFire_id) {
        const auto& fire = static_cast<const KmMultiplayFire&>(message);
        detail << " weapon " << fire.WeaponName().CString() << " target " << fire.TargetID();
    }
    return detail.str();
}

class KcHostileListener : public KcObject
{
    KM_DECLARE_CLASS(KcHostileListener);

public:
    void OnMessage(KcPtr<KmBase> message) override
    {
        if (message->ID() == KmNetworkClientJoin::m_KmNetworkClientJoin_id) {
            KNetPrint("client-id %u", unsigned(static_cast<const KmNetworkClientJoin&>(*message).ClientUID()));
        } else if (message->ID() == KmNetworkClientLeave::m_KmNetworkClientLeave_id) {
            KNetPrint("left");
        } else if (message->ID() == KmNetworkSessionLost::m_KmNetworkSessionLost_id) {
            KNetPrint("lost");
        } else {
            KNetPrint("got %s player %u sender %u%s", message->Name(), unsigned(message->SenderPlayer()),
                      message->Sender(), Detail(*message).c_str());
        }
    }
};
KM_DEFINE_CLASS(KcHostileListener, KcObject);

// The sender player (1 byte), then the sender id (4 bytes, little-endian).
constexpr unsigned header_size = 5;

void CountUp(std::vector<unsigned char>& bytes)
{
    for (unsigned i = 1; i < header_size && ++bytes[i] == 0; ++i) {
    }
}

bool ReadHex(const std::string& text, std::vector<unsigned char>& bytes)
{
    if (text.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = text.substr(i, 2);
        const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
        if (end != pair.c_str() + 2)
            return false;
        bytes.push_back(static_cast<unsigned char>(value));
    }
    return true;
}

class cProgram
{
public:
    // False when the program should end.
    bool Command(const std::string& line)
    {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "join") {
            std::string address;
            words >> address;
            m_search.Begin(address, m_joined);
        } else if (command == "send") {
            Send(words);
        } else if (command == "quit") {
            return false;
        } else if (!command.empty()) {
            KNetPrint("error unknown command %s", command.c_str());
        }
        return true;
    }

    void Pass()
    {
        m_search.Poll([this] { return m_joined = KiNetworkDevice::Instance()->JoinSession(0, m_listener.ID()); });
        KiNetworkDevice::Instance()->Update();
        usleep(pass_milliseconds * 1000);
    }

    void End()
    {
        KiNetworkDevice::Instance()->EndSession();
        KNetPrint("bye");
    }

private:
    void Send(std::istringstream& words)
    {
        unsigned id = 0;
        std::string mode, hex;
        unsigned count = 1;
        std::vector<unsigned char> bytes;
        words >> id >> mode >> hex;
        if (!(words >> count))
            count = 1;
        const bool counting = mode.size() == 2 && mode[1] == '+';
        if ((mode[0] != 'g' && mode[0] != 'u') || mode.size() != 1u + counting || !ReadHex(hex, bytes) || count == 0 ||
            count > max_repeat || (counting && bytes.size() < header_size)) {
            KNetPrint("error bad send");
            return;
        }
        KiNetworkDevice* device = KiNetworkDevice::Instance();
        for (unsigned i = 0; i < count; ++i) {
            if (i > 0 && i % slice == 0)
                Pass();
            device->SendMessage(device->HostPlayerID(), 0, new KmWireBytes(id, bytes), mode[0] == 'g', 0);
            if (counting)
                CountUp(bytes);
        }
        KNetPrint("sent %u", count);
    }

    KcHostileListener m_listener;
    KcSessionSearch m_search;
    bool m_joined = false;
};
}  // namespace

int main()
{
    if (!KNetStartDevice())
        return 1;
    {
        cProgram program;
        KcCommandReader commands;
        std::string line;
        bool running = true;
        while (running && !commands.Ended()) {
            while (running && commands.Next(line))
                running = program.Command(line);
            program.Pass();
        }
        program.End();
    }
    KNetStopDevice();
    return 0;
}
