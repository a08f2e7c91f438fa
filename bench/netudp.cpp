// Messages from a joiner to the host through the UDP network device on
// loopback, a 100-byte UpdateSim at a time, unguaranteed and guaranteed,
// against a plain sendto/recvfrom loop moving 100 bytes per datagram: the
// reference of the same run. Batches of 32 are sent, then received.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

#include "drivers/netudp/NetworkDeviceUDP.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/Registry.h"
#include "engine/world/MultiplayMessages.h"

namespace
{
constexpr int batch = 32;
// Polls of the receiving side before a batch counts as lost.
constexpr int patience = 100000;

int LoopbackSocket(sockaddr_in& address)
{
    const int handle = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(handle, reinterpret_cast<sockaddr*>(&address), &size);
    return handle;
}

void BM_PlainUDP(benchmark::State& state)
{
    sockaddr_in from_address{};
    sockaddr_in to_address{};
    const int from = LoopbackSocket(from_address);
    const int to = LoopbackSocket(to_address);
    std::array<unsigned char, 100> bytes{};
    std::array<unsigned char, 2048> received{};
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            bytes[0] = static_cast<unsigned char>(i);
            sendto(from, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to_address), sizeof(to_address));
        }
        int got = 0;
        for (int poll = 0; got < batch && poll < patience; ++poll) {
            got += recvfrom(to, received.data(), received.size(), 0, nullptr, nullptr) > 0;
        }
        if (got < batch) {
            state.SkipWithError("datagrams lost on loopback");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
    close(from);
    close(to);
}
BENCHMARK(BM_PlainUDP);

class cCounter : public KcObject
{
    KM_DECLARE_CLASS(cCounter);

public:
    void OnMessage(KcPtr<KmBase>) override { ++m_count; }
    int m_count = 0;
};

KM_DEFINE_CLASS(cCounter, KcObject);

// A host and a joiner of the plug-in in session on loopback.
class cSession
{
public:
    cSession()
    {
        delete KcRegistry::Instance().CreateInstance("netudp.kcNetworkDeviceUDP", &m_extension);
        KcClass* device_class = KcRegistry::Instance().ClassFromName("kcNetworkDeviceUDP");
        device_class->SetProperty("bind_address", KcValue(KcString("127.0.0.1")));
        device_class->SetProperty("game_port", KcValue(0));
        m_host = Make();
        m_joiner = Make();
        m_host->ConnectToAddress("");
        m_host->HostSession("bench", m_counter.ID(), 2);
        m_joiner->ConnectToAddress(("127.0.0.1:" + std::to_string(m_host->BoundPort())).c_str());
        m_joiner->BeginSessionSearch();
        for (int i = 0; i < patience && m_joiner->Sessions().Count() == 0; ++i) {
            m_host->Update();
        }
        m_joiner->JoinSession(0, m_joiner_counter.ID());
        for (int i = 0; i < patience && !m_joiner->IsClientSession(); ++i) {
            m_host->Update();
            m_joiner->Update();
        }
    }
    ~cSession()
    {
        delete m_host;
        delete m_joiner;
        KcRegistry::Instance().UnloadExtension(m_extension);
    }

    bool IsReady() const { return m_joiner->IsClientSession(); }

    // One batch; false when it did not all arrive.
    bool Batch(const KcPtr<KmBase>& message, bool guaranteed)
    {
        const int expected = m_counter.m_count + batch;
        for (int i = 0; i < batch; ++i) {
            m_joiner->SendMessage(1, 0, message, guaranteed, 0);
        }
        for (int poll = 0; m_counter.m_count < expected && poll < patience; ++poll) {
            m_host->Update();
        }
        // The acknowledgements go back to the joiner.
        m_joiner->Update();
        return m_counter.m_count >= expected;
    }

private:
    static kcNetworkDeviceUDP* Make()
    {
        return static_cast<kcNetworkDeviceUDP*>(KcRegistry::Instance().CreateInstance("kcNetworkDeviceUDP"));
    }

    KcString m_extension;
    cCounter m_counter;
    cCounter m_joiner_counter;
    kcNetworkDeviceUDP* m_host = nullptr;
    kcNetworkDeviceUDP* m_joiner = nullptr;
};

// 18 bytes of fields around 82 bytes of packet: 100 bytes on the wire.
KcPtr<KmBase> UpdateSim()
{
    KcBitArchive packet(KcArchive::Store);
    std::array<unsigned char, 82> bytes{};
    packet.SerialiseBytes(bytes.data(), bytes.size());
    return KcPtr<KmBase>(new KmMultiplayUpdateSim(0x01000005, 1.5f, 0.1f, true, packet));
}

void BM_Device(benchmark::State& state, bool guaranteed)
{
    cSession session;
    if (!session.IsReady()) {
        state.SkipWithError("the joiner did not join");
        return;
    }
    const KcPtr<KmBase> message = UpdateSim();
    for (auto _ : state) {
        if (!session.Batch(message, guaranteed)) {
            state.SkipWithError("messages lost on loopback");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK_CAPTURE(BM_Device, Unguaranteed, false);
BENCHMARK_CAPTURE(BM_Device, Guaranteed, true);
}  // namespace
