/*
 * Turns text into IPv4 addresses and moves datagrams through a non-blocking UDP socket. Addresses
 * stay in host byte order on the caller's side and are converted only where they meet the system
 * calls. Parsing checks the port and the host's characters first, and asks the resolver only when
 * the host is not already a dotted address. A socket must be opened before it can send or receive;
 * until then both calls simply fail.
 */
#include "platform/netudp/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/utils/Debug.h"

namespace netudp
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

// Digits only, 1 to 65535.
bool ParsePort(const char* text, std::uint16_t& port)
{
    // Five digits at most keep the sum below 100000, so it cannot overflow before the range check.
    if (*text == '\0' || std::strlen(text) > 5) {
        return false;
    }
    unsigned value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(*c - '0');
    }
    if (value == 0 || value > 65535) {
        return false;
    }
    port = static_cast<std::uint16_t>(value);
    return true;
}

// Letters, digits, dots and hyphens, as host names and dotted addresses are
// written; nothing else reaches the resolver.
bool IsHostText(const KcString& host)
{
    // 253 characters is the longest a DNS name can be in text form.
    if (host.IsEmpty() || host.Length() > 253) {
        return false;
    }
    for (unsigned i = 0; i < host.Length(); ++i) {
        const char c = host.GetAt(i);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '.' && c != '-') {
            return false;
        }
    }
    return true;
}

// A dotted address is taken as it is; a name goes to getaddrinfo, which can block the caller while
// it looks the name up. Of several results the first is used.
bool ResolveHost(const KcString& host, std::uint32_t& ip)
{
    if (ParseIP(host, ip)) {
        return true;
    }
    addrinfo hints{};
    // Asking for IPv4 alone is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.CString(), nullptr, &hints, &found) != 0 || !found) {
        return false;
    }
    ip = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return true;
}
}  // namespace

bool ParseIP(const KcString& text, std::uint32_t& ip)
{
    in_addr dotted{};
    if (inet_pton(AF_INET, text.CString(), &dotted) != 1) {
        return false;
    }
    ip = ntohl(dotted.s_addr);
    return true;
}

// The text is split at the first colon, so "host:80:1" fails because "80:1" is not all digits. A
// default_port of 0 makes the port compulsory. The address is written only on success.
bool ParseAddress(const KcString& text, std::uint16_t default_port, sAddress& address)
{
    const int colon = text.Find(':');
    KcString host = colon < 0 ? text : text.Left(static_cast<unsigned>(colon));
    std::uint16_t port = default_port;
    if (colon >= 0 && !ParsePort(text.CString() + colon + 1, port)) {
        return false;
    }
    if (port == 0 || !IsHostText(host)) {
        return false;
    }
    std::uint32_t ip = 0;
    if (!ResolveHost(host, ip)) {
        return false;
    }
    address.m_ip = ip;
    address.m_port = port;
    return true;
}

KcString AddressText(const sAddress& address)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", address.m_ip >> 24, (address.m_ip >> 16) & 0xFF,
                  (address.m_ip >> 8) & 0xFF, address.m_ip & 0xFF, address.m_port);
    return KcString(text);
}

bool cSocket::Open(const sAddress& local)
{
    Close();
    m_handle = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_handle < 0) {
        KTrace(1, "Could not make a UDP socket: %s\n", std::strerror(errno));
        return false;
    }
    const sockaddr_in bound = SocketAddress(local);
    // Reading the bound address back gives the real port when the caller asked for port 0.
    sockaddr_in actual{};
    socklen_t size = sizeof(actual);
    if (bind(m_handle, reinterpret_cast<const sockaddr*>(&bound), sizeof(bound)) != 0 ||
        getsockname(m_handle, reinterpret_cast<sockaddr*>(&actual), &size) != 0) {
        // Traced before Close, as closing the handle may overwrite errno.
        KTrace(1, "Could not bind a UDP socket to %s: %s\n", AddressText(local).CString(), std::strerror(errno));
        Close();
        return false;
    }
    m_port = ntohs(actual.sin_port);
    return true;
}

void cSocket::Close()
{
    if (m_handle >= 0) {
        close(m_handle);
    }
    // Resetting the handle lets Close run again harmlessly, as it does from Open and the
    // destructor.
    m_handle = -1;
    m_port = 0;
}

bool cSocket::Send(const sAddress& to, const unsigned char* bytes, unsigned count)
{
    if (m_handle < 0) {
        return false;
    }
    // A datagram goes out whole or not at all; with a full send buffer the call fails at once
    // instead of waiting.
    const sockaddr_in target = SocketAddress(to);
    return sendto(m_handle, bytes, count, 0, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) ==
           static_cast<ssize_t>(count);
}

int cSocket::Receive(unsigned char* bytes, unsigned capacity, sAddress& from)
{
    if (m_handle < 0) {
        return -1;
    }
    for (;;) {
        sockaddr_in source{};
        socklen_t size = sizeof(source);
        // MSG_TRUNC makes the call return the datagram's full length: 1500 bytes arriving in a
        // 1400-byte buffer give 1500.
        const ssize_t count =
            recvfrom(m_handle, bytes, capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&source), &size);
        if (count >= 0) {
            from.m_ip = ntohl(source.sin_addr.s_addr);
            from.m_port = ntohs(source.sin_port);
            return static_cast<int>(count);
        }
        // A refused earlier send is reported here; the next datagram may wait.
        if (errno != ECONNREFUSED && errno != EINTR) {
            return -1;
        }
    }
}

}  // namespace netudp
