/*
 * Wraps one IPv4 datagram socket for the server-query code: Open makes the descriptor, the other
 * methods work on it and the destructor closes it. Send and Receive return at once, so a caller
 * that has to wait does so in Wait and then reads. Addresses travel as sockaddr_in in network byte
 * order, which MakeAddress builds from text.
 */
#include "platform/serverquery/UdpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace serverquery
{

UdpSocket::~UdpSocket()
{
    if (m_fd >= 0) {
        close(m_fd);
    }
}

bool UdpSocket::Open()
{
    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    return m_fd >= 0;
}

int UdpSocket::Bind(const sockaddr_in& address)
{
    if (bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return 0;
    }
    return errno;
}

int UdpSocket::LocalPort() const
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

int UdpSocket::Receive(char* buffer, int capacity, sockaddr_in& sender)
{
    socklen_t length = sizeof sender;
    // MSG_TRUNC makes recvfrom return the datagram's real length: 2000 bytes arriving for a
    // capacity of 1400 give 2000, with 1400 of them in buffer.
    const ssize_t count = recvfrom(m_fd, buffer, static_cast<size_t>(capacity), MSG_DONTWAIT | MSG_TRUNC,
                                   reinterpret_cast<sockaddr*>(&sender), &length);
    return count < 0 ? -1 : static_cast<int>(count);
}

bool UdpSocket::Wait(int timeout_ms)
{
    pollfd pending{m_fd, POLLIN, 0};
    return poll(&pending, 1, timeout_ms) == 1;
}

bool UdpSocket::Send(const char* bytes, int count, const sockaddr_in& to)
{
    return sendto(m_fd, bytes, static_cast<size_t>(count), MSG_DONTWAIT | MSG_NOSIGNAL,
                  reinterpret_cast<const sockaddr*>(&to), sizeof to) == count;
}

void UdpSocket::AllowBroadcast()
{
    const int on = 1;
    setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
}

bool MakeAddress(const char* dotted, int port, sockaddr_in& address)
{
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    // The cast keeps the low 16 bits, so callers check the range first: 65537 would become port 1.
    address.sin_port = htons(static_cast<uint16_t>(port));
    return dotted && inet_pton(AF_INET, dotted, &address.sin_addr) == 1;
}

}  // namespace serverquery
