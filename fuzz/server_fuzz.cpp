// Bytes as messages into a hosting server from two clients. The first byte
// sets both clients' handshake states; then each record is one of: a
// message (sender, id, length, bytes) read as the network device reads the
// wire, time passing with a tick of the server, or a client leaving and
// joining again. Nothing may crash, and the server's table must stay sane.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/net/MessageWire.h"
#include "engine/net/NetworkMessages.h"
#include "engine/net/Server.h"
#include "engine/resources/Config.h"
#include "engine/utils/NativeTime.h"
#include "engine/world/World.h"
#include "support/CaptureNetworkDevice.h"
#include "support/TestClock.h"

namespace
{
constexpr unsigned char players[] = {2, 3, 9};
constexpr unsigned state_count = 6;

class FuzzServer : public KcServer
{
public:
    unsigned ProtocolVersion() const override { return 17; }
    KcWorld* CreateWorld(const KcString&) override { return new KcWorld(); }
};

struct sSetting
{
    sSetting()
    {
        KcConfig::Instance().SetValue("KcServer", "query_address", "127.0.0.1");
        KcServer::StaticClass()->LoadConfiguration();
        KcServer::SetQueryPort(0);
        KnTimeWin32::AppTimerStart();
        KcList<KcString> protocols;
        protocols.AddTail("UDP");
        m_device.SetProtocols(protocols);
        for (unsigned id = 0xF0000; id < 0xF0100; ++id) {
            if (KIsWireMessageID(id))
                m_ids.push_back(id);
        }
        if (!m_server.Initialise("fuzzworld", "", "", 4))
            std::abort();
        m_server.Start();
    }

    KcTestClock m_clock;
    KcCaptureNetworkDevice m_device;
    FuzzServer m_server;
    std::vector<unsigned> m_ids;
};

sSetting& Setting()
{
    static sSetting setting;
    return setting;
}

void FromDevice(KcCaptureNetworkDevice& device, KmBase* message)
{
    device.InjectDeviceMessage(KcPtr<KmBase>(message));
    device.Update();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sSetting& setting = Setting();
    KcServer& server = setting.m_server;
    if (size == 0)
        return 0;
    KcCaptureNetworkDevice& device = setting.m_device;
    FromDevice(device, new KmNetworkClientJoin(0, players[0]));
    FromDevice(device, new KmNetworkClientJoin(0, players[1]));
    server.FindClient(players[0])->m_state = data[0] % state_count;
    server.FindClient(players[1])->m_state = data[0] / state_count % state_count;
    size_t at = 1;
    while (at + 1 < size) {
        const uint8_t op = data[at++];
        const unsigned char player = players[op % 3];
        switch (op / 3 % 4) {
        case 0: {
            if (at + 2 > size)
                break;
            const unsigned id = setting.m_ids[data[at] % setting.m_ids.size()];
            const size_t count = std::min<size_t>(data[at + 1], size - at - 2);
            at += 2;
            device.InjectWire(player, id, std::vector<unsigned char>(data + at, data + at + count));
            device.Update();
            at += count;
            break;
        }
        case 1:
            setting.m_clock.Advance(unsigned(data[at++]) * 200);
            KnTimeWin32::Tick();
            server.Tick();
            break;
        case 2:
            FromDevice(device, new KmNetworkClientLeave(0, player));
            FromDevice(device, new KmNetworkClientJoin(0, player));
            break;
        default: server.RejectClient(player, "fuzz");
        }
    }
    for (unsigned char player : players)
        FromDevice(device, new KmNetworkClientLeave(0, player));
    if (server.TableCount() != 0)
        std::abort();
    device.ClearSent();
    return 0;
}
