#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "drivers/netudp/NetworkDeviceUDP.h"
#include "engine/net/NetworkDevice.h"
#include "engine/net/NetworkMessages.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/Registry.h"
#include "engine/world/MultiplayMessages.h"
#include "support/MessageMix.h"
#include "support/UdpTestSocket.h"

// Devices of the plug-in side by side in the test process, each with a
// listener that keeps what it hears, all on the loopback interface.
namespace netudptest
{

const KcGUID application(0x5A1C3E02, 0x7B44, 0x4D19, {0x9E, 0x6A, 0x3F, 0x08, 0xC2, 0xD7, 0x1B, 0x55});

class cListener : public KcObject
{
    KM_DECLARE_CLASS(cListener);

public:
    void OnMessage(KcPtr<KmBase> message) override { m_heard.push_back(message); }

    // The messages of that id heard so far.
    std::vector<KcPtr<KmBase>> Heard(unsigned id) const;
    // The client ids of the joins (or leaves) heard, in order.
    std::vector<unsigned> Clients(unsigned id) const;

    std::vector<KcPtr<KmBase>> m_heard;
};

// Loads the plug-in and sets its configuration; makes devices; unloads.
class cTestbed
{
public:
    explicit cTestbed(float keep_alive = 5.0f);
    ~cTestbed();
    cTestbed(const cTestbed&) = delete;
    cTestbed& operator=(const cTestbed&) = delete;

    struct sNode
    {
        kcNetworkDeviceUDP* m_device;
        std::unique_ptr<cListener> m_listener;
    };

    // A device hosting on 127.0.0.1 with the system's choice of port.
    sNode& Host(int max_players);
    // A device that has found the session at the address and joined it;
    // the join is not yet answered. step runs between updates.
    sNode& Joiner(const std::string& address, const std::function<void()>& step = nullptr);
    // A device with no session.
    sNode& Idle();

    // Updates every device until the condition holds; false after the time.
    bool RunUntil(const std::function<bool()>& done, int milliseconds = 5000,
                  const std::function<void()>& step = nullptr);
    void Run(int milliseconds, const std::function<void()>& step = nullptr);

private:
    std::deque<sNode> m_nodes;
    KcString m_extension;
};

// The labels (sender ids) of the messages heard that were sent reliably
// (ClientReady and CreateSim), in the order heard, and of the others.
std::vector<unsigned> ReliableLabels(const cListener& listener);
std::vector<unsigned> UnreliableLabels(const cListener& listener);

// The tests' loopback socket, with datagrams as byte vectors.
class cRawSocket : public KcUdpTestSocket
{
public:
    explicit cRawSocket(unsigned char host = 1) : KcUdpTestSocket(0, host) {}
    unsigned short Port() const { return static_cast<unsigned short>(KcUdpTestSocket::Port()); }
    void Send(unsigned short port, const std::vector<unsigned char>& bytes)
    {
        SendTo(port, std::string(bytes.begin(), bytes.end()));
    }
    // The next datagram, and the port it came from; false when none waits.
    bool Receive(std::vector<unsigned char>& bytes, unsigned short& from);
};

// Stands between a joiner and the host, which it forwards to: it drops,
// copies, holds back (so that datagrams overtake each other) and, much
// later, replays datagrams, by a seeded generator.
class cRelay
{
public:
    cRelay(unsigned short host_port, unsigned seed);

    unsigned short Port() const { return m_socket.Port(); }
    // Forwards what has arrived and what is due.
    void Step();

    unsigned Dropped() const { return m_dropped; }
    unsigned Copied() const { return m_copied; }
    unsigned Replayed() const { return m_replayed; }

private:
    struct sHeld
    {
        unsigned short m_to;
        std::vector<unsigned char> m_bytes;
        unsigned m_steps;
    };

    void Hold(unsigned short to, const std::vector<unsigned char>& bytes, unsigned low, unsigned high);

    cRawSocket m_socket;
    unsigned short m_host;
    unsigned short m_joiner = 0;
    std::mt19937 m_random;
    std::vector<sHeld> m_held;
    unsigned m_dropped = 0;
    unsigned m_copied = 0;
    unsigned m_replayed = 0;
};

}  // namespace netudptest
