#pragma once

#include <cstdint>

// IPv4 addresses and a non-blocking UDP socket, for the plug-ins and kits that
// talk UDP.
namespace udp
{

struct sAddress
{
    std::uint32_t m_ip = 0;  // host order
    std::uint16_t m_port = 0;

    bool operator==(const sAddress& other) const { return m_ip == other.m_ip && m_port == other.m_port; }
    bool operator!=(const sAddress& other) const { return !(*this == other); }
};

// A dotted IPv4 address alone; false for anything else, null included.
bool ParseIP(const char* text, std::uint32_t& ip);

class cSocket
{
public:
    cSocket() = default;
    ~cSocket() { Close(); }
    cSocket(const cSocket&) = delete;
    cSocket& operator=(const cSocket&) = delete;

    // Makes a fresh socket; false when the system refuses one (errno says
    // why).
    bool Open();
    // Binds it (port 0: the system picks); 0, else the errno of the refusal.
    int Bind(const sAddress& local);
    void Close();
    bool IsOpen() const { return m_handle >= 0; }
    // The port the socket is bound to.
    std::uint16_t Port() const { return m_port; }

    // False when the datagram was not handed to the system.
    bool Send(const sAddress& to, const void* bytes, unsigned count);
    // The size of the next waiting datagram, or -1 when none is waiting. A
    // datagram longer than capacity is cut there and reported longer than
    // capacity, so that callers can drop it.
    int Receive(void* bytes, unsigned capacity, sAddress& from);
    // Waits at most timeout_ms for a datagram; true when one is waiting.
    bool Wait(int timeout_ms);
    // Lets datagrams go to broadcast addresses.
    void AllowBroadcast();

private:
    int m_handle = -1;
    std::uint16_t m_port = 0;
};

}  // namespace udp
