/*
 * Carries datagrams for callers that keep addresses as plain host-order numbers. SocketAddress
 * turns them to network order on the way into the system, and ParseIP, Bind and Receive turn them
 * back on the way out. Open comes first, then Bind where a known local port matters. Send, Receive
 * and Wait report failure on a closed socket instead of passing its handle on.
 */
#include "platform/udp/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace udp
{

namespace
{
sockaddr_in SocketAddress(const sAddress& address)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_addr.s_addr = htonl(address.m_ip);
    result.sin_port = htons(address.m_port);
    return result;
}
}  // namespace

bool ParseIP(const char* text, std::uint32_t& ip)
{
    in_addr dotted{};
    if (!text || inet_pton(AF_INET, text, &dotted) != 1) {
        return false;
    }
    ip = ntohl(dotted.s_addr);
    return true;
}

bool cSocket::Open()
{
    // Opening again drops the old handle and port, so a reused object leaks no descriptor.
    Close();
    m_handle = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    return m_handle >= 0;
}

int cSocket::Bind(const sAddress& local)
{
    const sockaddr_in bound = SocketAddress(local);
    sockaddr_in actual{};
    socklen_t size = sizeof(actual);
    // The address is read back because port 0 lets the system choose; m_port then holds the number
    // it picked.
    if (bind(m_handle, reinterpret_cast<const sockaddr*>(&bound), sizeof(bound)) != 0 ||
        getsockname(m_handle, reinterpret_cast<sockaddr*>(&actual), &size) != 0) {
        return errno;
    }
    m_port = ntohs(actual.sin_port);
    return 0;
}

void cSocket::Close()
{
    if (m_handle >= 0) {
        close(m_handle);
    }
    m_handle = -1;
    m_port = 0;
}

bool cSocket::Send(const sAddress& to, const void* bytes, unsigned count)
{
    if (m_handle < 0) {
        return false;
    }
    const sockaddr_in target = SocketAddress(to);
    return sendto(m_handle, bytes, count, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) ==
           static_cast<ssize_t>(count);
}

int cSocket::Receive(void* bytes, unsigned capacity, sAddress& from)
{
    if (m_handle < 0) {
        return -1;
    }
    for (;;) {
        sockaddr_in source{};
        socklen_t size = sizeof(source);
        const ssize_t count =
            recvfrom(m_handle, bytes, capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&source), &size);
        if (count >= 0) {
            from.m_ip = ntohl(source.sin_addr.s_addr);
            from.m_port = ntohs(source.sin_port);
            return static_cast<int>(count);
        }
        // A refused earlier send is reported here; the next datagram may wait.
        if (errno != ECONNREFUSED && errno != EINTR) {
            // An empty queue ends the loop here, since the non-blocking socket reports EAGAIN
            // instead of waiting.
            return -1;
        }
    }
}

bool cSocket::Wait(int timeout_ms)
{
    pollfd pending{m_handle, POLLIN, 0};
    // poll skips a negative descriptor and would sit out the whole timeout, so a closed socket is
    // answered first.
    return m_handle >= 0 && poll(&pending, 1, timeout_ms) == 1;
}

void cSocket::AllowBroadcast()
{
    const int on = 1;
    setsockopt(m_handle, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
}

}  // namespace udp
