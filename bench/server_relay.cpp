// An update pass of a hosting server relaying 50 texts and 50 user messages
// to 32 clients in the game, beside the capture device taking the same
// sends alone: the reference for what the sends themselves cost. Figures are
// read as the ratio of the two.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/net/GameMessages.h"
#include "engine/net/Server.h"
#include "engine/utils/NativeTime.h"
#include "engine/world/World.h"
#include "support/CaptureNetworkDevice.h"
#include "support/ServerHosting.h"
#include "support/TestClock.h"

namespace
{
constexpr unsigned clients = 32;
constexpr unsigned texts = 50;
constexpr unsigned user_messages = 50;
constexpr auto chat = static_cast<KmMultiplayBroadcastPlayer::eBcastMessageType>(1);

unsigned Object(unsigned char id)
{
    return (unsigned(id) << 24) | 0x100;
}

class BenchServer : public KcServer
{
public:
    KcWorld* CreateWorld(const KcString&) override { return new KcWorld(); }
};

// What one pass relays.
struct sTraffic
{
    sTraffic()
    {
        for (unsigned i = 0; i < texts; ++i)
            m_texts.push_back(("player " + std::to_string(i) + " says something of a usual length").c_str());
        for (unsigned i = 0; i < user_messages; ++i)
            m_data.push_back(("objective=" + std::to_string(i) + ";state=taken;team=red").c_str());
    }

    std::vector<KcString> m_texts;
    std::vector<KcString> m_data;
};

// A hosting server whose clients are all in the game; the test clock runs
// its passes.
struct sHost
{
    sHost()
    {
        KHostOnLoopback(m_device);
        m_up = m_server.Initialise("benchworld", "UDP", "bench", clients);
        m_server.Start();
        for (unsigned char id = 2; id < 2 + clients; ++id) {
            m_server.OnClientConnect(id);
            KcServer::Client* client = m_server.FindClient(id);
            client->m_state = KcServer::client_in_game;
            client->m_object_id = Object(id);
        }
    }
    ~sHost() { m_server.Terminate(); }

    KcTestClock m_clock;
    KcCaptureNetworkDevice m_device;
    BenchServer m_server;
    bool m_up;
};

void ServerPassRelays(benchmark::State& state)
{
    sHost host;
    const sTraffic traffic;
    if (!host.m_up) {
        state.SkipWithError("no server");
        return;
    }
    for (auto _ : state) {
        for (const KcString& text : traffic.m_texts)
            host.m_server.BroadcastMessage(0, text, chat);
        for (const KcString& data : traffic.m_data)
            host.m_server.AddUserMessage(0, 7, data);
        host.m_clock.Advance(101);
        KnTimeWin32::Tick();
        host.m_server.Tick();
        if (host.m_device.Sent().size() != clients * (texts + user_messages)) {
            state.SkipWithError("not every message was sent");
            break;
        }
        host.m_device.ClearSent();
    }
    state.SetItemsProcessed(state.iterations() * clients * (texts + user_messages));
}
BENCHMARK(ServerPassRelays);

// The reference: the same messages made and handed to the device directly.
void DeviceSendsAlone(benchmark::State& state)
{
    KcCaptureNetworkDevice device;
    const sTraffic traffic;
    for (auto _ : state) {
        const float stamp = static_cast<float>(KnTimeWin32::GameTime()) * 0.001f;
        for (unsigned char id = 2; id < 2 + clients; ++id) {
            for (const KcString& text : traffic.m_texts)
                device.SendMessage(id, Object(id), KcPtr<KmBase>(new KmMultiplayBroadcastPlayer(0, stamp, text, chat)),
                                   false, 0);
            for (const KcString& data : traffic.m_data)
                device.SendMessage(id, Object(id), KcPtr<KmBase>(new KmMultiplayUser(0, stamp, 7, data)), false, 0);
        }
        benchmark::DoNotOptimize(device.Sent().data());
        device.ClearSent();
    }
    state.SetItemsProcessed(state.iterations() * clients * (texts + user_messages));
}
BENCHMARK(DeviceSendsAlone);
}  // namespace
