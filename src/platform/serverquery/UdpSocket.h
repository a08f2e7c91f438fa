#pragma once

#include <cstdint>

#include <netinet/in.h>

// A non-blocking IPv4 UDP socket, shared by both sides of the kit.
namespace serverquery
{

class UdpSocket
{
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Makes the socket; false when the system refuses one.
    bool Open();
    bool IsOpen() const { return m_fd >= 0; }
    // 0 when bound, else the errno of the refusal.
    int Bind(const sockaddr_in& address);
    // The local port, in host order.
    int LocalPort() const;
    // Reads one pending datagram; its whole length (which may exceed
    // capacity: the rest is lost), or -1 when none is pending.
    int Receive(char* buffer, int capacity, sockaddr_in& sender);
    // Waits at most timeout_ms for a datagram; true when one is pending.
    bool Wait(int timeout_ms);
    // Sends one datagram without waiting; false when it was not taken.
    bool Send(const char* bytes, int count, const sockaddr_in& to);
    // Lets datagrams go to broadcast addresses.
    void AllowBroadcast();

private:
    int m_fd = -1;
};

// Dotted IPv4 text and a port into an address; false when the text is not one.
bool MakeAddress(const char* dotted, int port, sockaddr_in& address);

}  // namespace serverquery
