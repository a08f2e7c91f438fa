/*
 * Runs several UDP network devices in one process and keeps each message their listeners hear, so
 * that tests can compare what arrived and in what order. The testbed loads the plug-in and sets
 * its class properties first, and the devices are made after that. Nothing moves by itself:
 * RunUntil updates the devices in turn, and the optional step callback lets a relay or raw socket
 * act between rounds. The relay sits between one joiner and the host and disturbs the datagrams
 * with seeded random draws. Devices are deleted before the plug-in that implements them is
 * unloaded.
 */
#include "NetTestbed.h"

#include <gtest/gtest.h>

KM_DEFINE_CLASS(netudptest::cListener, KcObject);

namespace netudptest
{

std::vector<KcPtr<KmBase>> cListener::Heard(unsigned id) const
{
    std::vector<KcPtr<KmBase>> heard;
    for (const KcPtr<KmBase>& message : m_heard) {
        if (message->ID() == id) {
            heard.push_back(message);
        }
    }
    return heard;
}

std::vector<unsigned> cListener::Clients(unsigned id) const
{
    // Expects the join id or the leave id: anything that is not a join is cast to a leave message.
    std::vector<unsigned> clients;
    for (const KcPtr<KmBase>& message : Heard(id)) {
        clients.push_back(id == KmNetworkClientJoin::m_KmNetworkClientJoin_id
                              ? static_cast<KmNetworkClientJoin&>(*message).ClientUID()
                              : static_cast<KmNetworkClientLeave&>(*message).ClientUID());
    }
    return clients;
}

cTestbed::cTestbed(float keep_alive)
{
    // The probe is made only to load the plug-in and learn the extension to unload later. The
    // properties below are set on the class, before Idle creates the first device.
    KcObject* probe = KcRegistry::Instance().CreateInstance("netudp.kcNetworkDeviceUDP", &m_extension);
    delete probe;
    KcClass* device_class = KcRegistry::Instance().ClassFromName("kcNetworkDeviceUDP");
    EXPECT_NE(device_class, nullptr);
    if (device_class) {
        device_class->SetProperty("bind_address", KcValue(KcString("127.0.0.1")));
        device_class->SetProperty("game_port", KcValue(0));
        device_class->SetProperty("keep_alive_timeout", KcValue(keep_alive));
    }
}

cTestbed::~cTestbed()
{
    // The devices go first, while their listeners still exist and the plug-in's code is still
    // loaded.
    for (sNode& node : m_nodes) {
        delete node.m_device;
    }
    m_nodes.clear();
    if (!m_extension.IsEmpty()) {
        KcRegistry::Instance().UnloadExtension(m_extension);
    }
}

cTestbed::sNode& cTestbed::Idle()
{
    auto* device = static_cast<kcNetworkDeviceUDP*>(KcRegistry::Instance().CreateInstance("kcNetworkDeviceUDP"));
    device->SetApplicationGUID(application);
    device->Initialise();
    // A deque keeps references to its elements valid when it grows at the end, so nodes handed out
    // earlier stay usable.
    m_nodes.push_back({device, std::make_unique<cListener>()});
    return m_nodes.back();
}

cTestbed::sNode& cTestbed::Host(int max_players)
{
    sNode& node = Idle();
    EXPECT_TRUE(node.m_device->ConnectToAddress(""));
    EXPECT_TRUE(node.m_device->HostSession("test session", node.m_listener->ID(), max_players));
    return node;
}

cTestbed::sNode& cTestbed::Joiner(const std::string& address, const std::function<void()>& step)
{
    sNode& node = Idle();
    EXPECT_TRUE(node.m_device->ConnectToAddress(address.c_str()));
    node.m_device->BeginSessionSearch();
    // The search updates the host in the same loop, so a host in this testbed can answer while the
    // joiner waits.
    EXPECT_TRUE(RunUntil([&] { return node.m_device->Sessions().Count() > 0; }, 5000, step));
    EXPECT_TRUE(node.m_device->JoinSession(0, node.m_listener->ID()));
    return node;
}

bool cTestbed::RunUntil(const std::function<bool()>& done, int milliseconds, const std::function<void()>& step)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The condition is tested before the clock, so one that already holds costs no update, and one
    // met in the last round counts even if the time has just run out.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        for (sNode& node : m_nodes) {
            node.m_device->Update();
        }
        if (step) {
            step();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

void cTestbed::Run(int milliseconds, const std::function<void()>& step)
{
    RunUntil([] { return false; }, milliseconds, step);
}

std::vector<unsigned> ReliableLabels(const cListener& listener)
{
    std::vector<unsigned> labels;
    for (const KcPtr<KmBase>& message : listener.m_heard) {
        if (message->ID() == KmMultiplayCreateSim::m_KmMultiplayCreateSim_id ||
            message->ID() == KmMultiplayClientReady::m_KmMultiplayClientReady_id) {
            labels.push_back(message->Sender());
        }
    }
    return labels;
}

std::vector<unsigned> UnreliableLabels(const cListener& listener)
{
    std::vector<unsigned> labels;
    for (const KcPtr<KmBase>& message : listener.Heard(KmMultiplayUpdateSim::m_KmMultiplayUpdateSim_id)) {
        labels.push_back(message->Sender());
    }
    return labels;
}

bool cRawSocket::Receive(std::vector<unsigned char>& bytes, unsigned short& from)
{
    int port = 0;
    const std::optional<std::string> received = KcUdpTestSocket::Receive(0, &port);
    if (!received) {
        return false;
    }
    bytes.assign(received->begin(), received->end());
    from = static_cast<unsigned short>(port);
    return true;
}

cRelay::cRelay(unsigned short host_port, unsigned seed) : m_host(host_port), m_random(seed) {}

void cRelay::Hold(unsigned short to, const std::vector<unsigned char>& bytes, unsigned low, unsigned high)
{
    // The count is drawn with both bounds included and is the number of Step calls that pass the
    // datagram over before it is sent.
    m_held.push_back({to, bytes, std::uniform_int_distribution<unsigned>(low, high)(m_random)});
}

void cRelay::Step()
{
    std::vector<unsigned char> bytes;
    unsigned short from = 0;
    // At most 256 datagrams are taken in one step, so steady traffic cannot keep the loop from
    // reaching the sending part.
    for (int i = 0; i < 256 && m_socket.Receive(bytes, from); ++i) {
        // The first sender other than the host becomes the joiner for good; datagrams from further
        // ports are ignored.
        if (m_joiner == 0 && from != m_host) {
            m_joiner = from;
        }
        if (from != m_host && from != m_joiner) {
            continue;
        }
        const unsigned short to = from == m_host ? m_joiner : m_host;
        // A roll of 0 to 19 drops the datagram, 20 to 24 also replays it, and 90 to 99 also copies
        // it. A roll of 22 sends it within three steps and again after 200 to 400; no roll both
        // copies and replays.
        const unsigned roll = std::uniform_int_distribution<unsigned>(0, 99)(m_random);
        if (roll < 20) {
            ++m_dropped;
            continue;
        }
        Hold(to, bytes, 0, 3);
        if (roll >= 90) {
            ++m_copied;
            Hold(to, bytes, 0, 6);
        }
        if (roll < 25) {
            ++m_replayed;
            Hold(to, bytes, 200, 400);
        }
    }
    // A datagram drawn with 0 leaves in the step it arrived in, one drawn with 2 leaves two steps
    // later, so a later arrival with a smaller count overtakes it.
    std::vector<sHeld> waiting;
    for (sHeld& held : m_held) {
        if (held.m_steps == 0) {
            m_socket.Send(held.m_to, held.m_bytes);
        } else {
            --held.m_steps;
            waiting.push_back(std::move(held));
        }
    }
    m_held.swap(waiting);
}

}  // namespace netudptest
