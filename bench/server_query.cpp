// Status queries answered through a hosting server's tick, beside a plain
// UDP echo loop that sends back the same answer bytes: the reference for
// what the loopback itself costs. Figures are read as the ratio of the two.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/net/Server.h"
#include "engine/world/World.h"
#include "support/CaptureNetworkDevice.h"
#include "support/ServerHosting.h"
#include "support/UdpTestSocket.h"

namespace
{
const std::string request = "\\status\\";

class BenchServer : public KcServer
{
public:
    BenchServer()
    {
        SetGameName("orrery2");
        SetGameVersion("1.0");
    }
    KcWorld* CreateWorld(const KcString&) override { return new KcWorld(); }
};

// A hosting server whose query port answers on the loopback.
struct sHost
{
    sHost()
    {
        KHostOnLoopback(m_device);
        m_up = m_server.Initialise("benchworld", "", "bench", 8);
        m_server.Start();
    }
    ~sHost() { m_server.Terminate(); }

    // The answer to one request, ticking until it is in; empty when none
    // came within a bounded number of ticks.
    std::string Ask(KcUdpTestSocket& asker)
    {
        if (!m_up || !asker.SendTo(m_server.BoundQueryPort(), request))
            return std::string();
        for (unsigned tick = 0; tick < 1000; ++tick) {
            m_server.Tick();
            if (auto answer = asker.Receive(0))
                return *answer;
        }
        return std::string();
    }

    KcCaptureNetworkDevice m_device;
    BenchServer m_server;
    bool m_up;
};

void ServerTickAnswers(benchmark::State& state)
{
    sHost host;
    KcUdpTestSocket asker;
    for (auto _ : state) {
        if (host.Ask(asker).empty()) {
            state.SkipWithError("no answer");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ServerTickAnswers);

// The reference: the same request and the server's answer bytes, echoed by
// a socket that does nothing else.
void PlainEchoAnswers(benchmark::State& state)
{
    std::string answer;
    {
        sHost host;
        KcUdpTestSocket asker;
        answer = host.Ask(asker);
    }
    KcUdpTestSocket echo;
    KcUdpTestSocket asker;
    for (auto _ : state) {
        int from = 0;
        if (answer.empty() || !asker.SendTo(echo.Port(), request) || !echo.Receive(1000, &from) ||
            !echo.SendTo(from, answer) || !asker.Receive(1000)) {
            state.SkipWithError("no answer");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PlainEchoAnswers);
}  // namespace
