// Datagrams read by the UDP network device, on a host and on a joiner that are
// in a session with peers this program plays over loopback sockets. Per
// datagram: one byte of control (bit 0: to the joiner rather than the host;
// bit 1: the peer's token written over bytes 1 to 4; bit 2: from an address
// outside the session), two bytes of length (little-endian), then the
// datagram.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "drivers/netudp/NetworkDeviceUDP.h"
#include "engine/net/NetworkMessages.h"
#include "engine/utils/Registry.h"

namespace
{
// Both sessions name their listener by object ID, and the harness learns from m_left that a peer
// has been dropped.
class cFuzzListener : public KcObject
{
    KM_DECLARE_CLASS(cFuzzListener);

public:
    void OnMessage(KcPtr<KmBase> message) override
    {
        // Sticky: later messages must not hide a leave, so only Settle clears it.
        m_left = m_left || message->ID() == KmNetworkClientLeave::m_KmNetworkClientLeave_id;
    }
    bool m_left = false;
};

KM_DEFINE_CLASS(cFuzzListener, KcObject);

// Port 0 lets the system choose a free port at Bind; Peer and FakeHost read the chosen one back
// from the socket.
const netudp::sAddress loopback{0x7F000001, 0};
constexpr std::uint32_t joiner_token = 0x5EED1234;

// The zeros go in after the type byte and push the rest back: {3, 0, 0, 0, 0} with 16 zeros gives
// 21 bytes, the last four starting at offset 17. The list must not be empty.
std::vector<unsigned char> Datagram(std::initializer_list<unsigned> bytes, unsigned zeros = 0)
{
    std::vector<unsigned char> datagram(bytes.begin(), bytes.end());
    datagram.insert(datagram.begin() + 1, zeros, 0);
    return datagram;
}

// Little-endian, and cut off at the end of the datagram: a word put at 1 in a three-byte datagram
// leaves only its two low bytes there.
void PutWord(std::vector<unsigned char>& bytes, unsigned at, std::uint32_t word)
{
    for (unsigned i = 0; i < 4 && at + i < bytes.size(); ++i) {
        bytes[at + i] = static_cast<unsigned char>(word >> (8 * i));
    }
}

// The inverse of PutWord but without its bounds check, so callers test the received length first.
// The cast keeps a top byte of 128 or more from overflowing int.
std::uint32_t Word(const unsigned char* bytes)
{
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

class cHarness
{
public:
    cHarness()
    {
        // Both devices already exist as members by now, so the properties go on their class, ahead
        // of the first connect.
        KcClass* device_class = KcRegistry::Instance().ClassFromName("kcNetworkDeviceUDP");
        device_class->SetProperty("bind_address", KcValue(KcString("127.0.0.1")));
        device_class->SetProperty("game_port", KcValue(0));
        device_class->SetProperty("keep_alive_timeout", KcValue(3600.0f));
        for (udp::cSocket* socket : {&m_peer, &m_fake_host}) {
            socket->Open();
            socket->Bind(loopback);
        }
        m_host.ConnectToAddress("");
        m_host.HostSession("fuzz", m_host_listener.ID(), 8);
    }

    // The host admits the peer socket; the joiner joins the fake host.
    void Settle()
    {
        if (m_host_token == 0 || m_host_listener.m_left) {
            // Cleared before the handshake, so that a leave reported while joining still counts at
            // the next Settle.
            m_host_listener.m_left = false;
            JoinHost();
        }
        if (!m_joiner.IsClientSession()) {
            JoinFakeHost();
        }
    }

    // Hands the bytes straight to ReadDatagram with a claimed sender, bypassing the sockets.
    // Control 3, for example, goes to the joiner with joiner_token in bytes 1 to 4.
    void Feed(unsigned control, std::vector<unsigned char> bytes)
    {
        const bool to_joiner = control & 1;
        if (control & 2) {
            PutWord(bytes, 1, to_joiner ? joiner_token : m_host_token);
        }
        netudp::sAddress from = to_joiner ? FakeHost() : Peer();
        if (control & 4) {
            ++from.m_port;
        }
        (to_joiner ? m_joiner : m_host).ReadDatagram(bytes.data(), static_cast<unsigned>(bytes.size()), from);
    }

    // The devices' replies are drained afterwards, or a later Await could take a stale one for its
    // answer.
    void Update()
    {
        m_host.Update();
        m_joiner.Update();
        Drain(m_peer);
        Drain(m_fake_host);
    }

private:
    netudp::sAddress Peer() const { return {loopback.m_ip, m_peer.Port()}; }
    netudp::sAddress FakeHost() const { return {loopback.m_ip, m_fake_host.Port()}; }

    static void Drain(udp::cSocket& socket)
    {
        unsigned char bytes[netudp::max_datagram + 1];
        netudp::sAddress from;
        for (int i = 0; i < 256 && socket.Receive(bytes, sizeof(bytes), from) >= 0; ++i) {
        }
    }

    // The next datagram the socket receives, within a bounded number of
    // updates of the device.
    int Await(udp::cSocket& socket, kcNetworkDeviceUDP& device, unsigned char* bytes, netudp::sAddress& from)
    {
        // The device is updated before each look at the socket, since it must run to answer. An
        // empty datagram counts as received; -1 means none came.
        for (int i = 0; i < 1000; ++i) {
            device.Update();
            const int count = socket.Receive(bytes, netudp::max_datagram + 1, from);
            if (count >= 0) {
                return count;
            }
        }
        return -1;
    }

    // Plays a joining client: request (3) with a nonce, reply (4) with a word at 5, echo (5) of
    // nonce and word, then accept (6) with the token at 5.
    void JoinHost()
    {
        const netudp::sAddress host{loopback.m_ip, m_host.BoundPort()};
        unsigned char bytes[netudp::max_datagram + 1];
        netudp::sAddress from;
        std::vector<unsigned char> join = Datagram({3, 0, 0, 0, 0}, 16);
        PutWord(join, 17, ++m_nonce);
        m_peer.Send(host, join.data(), static_cast<unsigned>(join.size()));
        if (Await(m_peer, m_host, bytes, from) != 9 || bytes[0] != 4) {
            return;
        }
        std::vector<unsigned char> echo = Datagram({5, 0, 0, 0, 0, 0, 0, 0, 0}, 16);
        PutWord(echo, 17, m_nonce);
        PutWord(echo, 21, Word(bytes + 5));
        m_peer.Send(host, echo.data(), static_cast<unsigned>(echo.size()));
        if (Await(m_peer, m_host, bytes, from) == 10 && bytes[0] == 6) {
            m_host_token = Word(bytes + 5);
        }
    }

    // The same handshake from the other side, with this program as host; the address a datagram
    // came from is where the answer goes.
    void JoinFakeHost()
    {
        unsigned char bytes[netudp::max_datagram + 1];
        netudp::sAddress from;
        if (!m_joiner.ConnectToAddress(("127.0.0.1:" + std::to_string(m_fake_host.Port())).c_str())) {
            return;
        }
        m_joiner.BeginSessionSearch();
        if (Await(m_fake_host, m_joiner, bytes, from) < 0) {
            return;
        }
        const std::vector<unsigned char> session = Datagram({2, 1, 8, 0}, 16);
        m_fake_host.Send(from, session.data(), static_cast<unsigned>(session.size()));
        for (int i = 0; i < 1000 && m_joiner.Sessions().Count() == 0; ++i) {
        }
        if (!m_joiner.JoinSession(0, m_joiner_listener.ID()) || Await(m_fake_host, m_joiner, bytes, from) != 21) {
            return;
        }
        // Ten bytes, as JoinHost expects of an accept: the nonce from offset 17 of the join
        // request returns at 1, and the token follows at 5.
        std::vector<unsigned char> accept = {6, 0, 0, 0, 0, 0, 0, 0, 0, 2};
        PutWord(accept, 1, Word(bytes + 17));
        PutWord(accept, 5, joiner_token);
        m_fake_host.Send(from, accept.data(), static_cast<unsigned>(accept.size()));
        for (int i = 0; i < 1000 && !m_joiner.IsClientSession(); ++i) {
            m_joiner.Update();
        }
    }

    cFuzzListener m_host_listener;
    cFuzzListener m_joiner_listener;
    kcNetworkDeviceUDP m_host;
    kcNetworkDeviceUDP m_joiner;
    udp::cSocket m_peer;
    udp::cSocket m_fake_host;
    // Zero until the host has accepted the peer, which makes Settle try to join.
    std::uint32_t m_host_token = 0;
    std::uint32_t m_nonce = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Kept across inputs, so sessions are set up once and Settle only restores those an earlier
    // input broke.
    static cHarness harness;
    harness.Settle();
    for (size_t at = 0; at + 3 <= size;) {
        const unsigned control = data[at];
        // A length beyond the input is cut to what is left: with 10 bytes in all, a first record
        // claiming 65535 gets 7. Zero is allowed and feeds an empty datagram.
        const size_t length = std::min<size_t>(data[at + 1] | data[at + 2] << 8, size - at - 3);
        harness.Feed(control, std::vector<unsigned char>(data + at + 3, data + at + 3 + length));
        at += 3 + length;
    }
    harness.Update();
    return 0;
}
