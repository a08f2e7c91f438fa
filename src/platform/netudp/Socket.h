#pragma once

#include <cstdint>

#include "engine/utils/String.h"

// IPv4 addresses and a non-blocking UDP socket.
namespace netudp
{

struct sAddress
{
    std::uint32_t m_ip = 0;  // host order
    std::uint16_t m_port = 0;

    bool operator==(const sAddress& other) const { return m_ip == other.m_ip && m_port == other.m_port; }
    bool operator!=(const sAddress& other) const { return !(*this == other); }
};

// A dotted IPv4 address or a host name, optionally followed by ":port" (1 to
// 65535); without one the port is default_port. False for anything else,
// and for a name that does not resolve to an IPv4 address.
bool ParseAddress(const KcString& text, std::uint16_t default_port, sAddress& address);
// A dotted IPv4 address alone.
bool ParseIP(const KcString& text, std::uint32_t& ip);
// "a.b.c.d:port", for trace lines.
KcString AddressText(const sAddress& address);

class cSocket
{
public:
    cSocket() = default;
    ~cSocket() { Close(); }
    cSocket(const cSocket&) = delete;
    cSocket& operator=(const cSocket&) = delete;

    // Binds to the address (port 0: the system picks); false with a trace.
    bool Open(const sAddress& local);
    void Close();
    bool IsOpen() const { return m_handle >= 0; }
    // The port the socket is bound to.
    std::uint16_t Port() const { return m_port; }

    // False when the datagram was not handed to the system.
    bool Send(const sAddress& to, const unsigned char* bytes, unsigned count);
    // The size of the next waiting datagram, or -1 when none is waiting. A
    // datagram longer than capacity is cut there and reported longer than
    // capacity, so that callers can drop it.
    int Receive(unsigned char* bytes, unsigned capacity, sAddress& from);

private:
    int m_handle = -1;
    std::uint16_t m_port = 0;
};

}  // namespace netudp
