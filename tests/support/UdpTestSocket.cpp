/*
 * Wraps one IPv4 datagram socket, bound in the constructor and closed in the destructor. If it
 * cannot be created or bound, the port stays 0, which IsBound() reports.
 */
#include "support/UdpTestSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
sockaddr_in Loopback(int port, unsigned char host = 1)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl((INADDR_LOOPBACK & ~0xFFu) | host);
    return address;
}
}  // namespace

KcUdpTestSocket::KcUdpTestSocket(int port, unsigned char host)
{
    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        return;
    }
    sockaddr_in address = Loopback(port, host);
    socklen_t length = sizeof address;
    // For port 0 the system's choice is known only after the bind, so it is read back from the
    // socket.
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        m_port = ntohs(address.sin_port);
    }
}

KcUdpTestSocket::~KcUdpTestSocket()
{
    if (m_fd >= 0) {
        close(m_fd);
    }
}

bool KcUdpTestSocket::SendTo(int port, const std::string& bytes)
{
    const sockaddr_in to = Loopback(port);
    // True means that the system took the whole datagram, not that anyone received it.
    return sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(bytes.size());
}

std::optional<std::string> KcUdpTestSocket::Receive(int timeout_ms, int* from_port)
{
    pollfd ready{m_fd, POLLIN, 0};
    // A timeout gives 0 and an error -1; both end without a value.
    if (poll(&ready, 1, timeout_ms) != 1) {
        return std::nullopt;
    }
    // An IPv4 UDP payload is at most 65507 bytes, so no datagram is cut short.
    std::string bytes(65536, '\0');
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t count = recvfrom(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (count < 0) {
        return std::nullopt;
    }
    // An empty datagram has count 0 and comes back as an empty string, distinct from no value.
    bytes.resize(static_cast<size_t>(count));
    if (from_port) {
        *from_port = ntohs(from.sin_port);
    }
    return bytes;
}
