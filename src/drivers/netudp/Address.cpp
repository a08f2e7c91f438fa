/*
 * Turns address text into an IP and port in host byte order, and back. ParseAddress splits off the
 * port, checks it and the host's characters, and only then lets ResolveHost read a dotted address
 * or, failing that, look the name up, which can block. The caller's address is written only when
 * every step has succeeded.
 */
#include "drivers/netudp/Address.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace netudp
{

namespace
{
// Digits only, 1 to 65535.
bool ParsePort(const char* text, std::uint16_t& port)
{
    // Five digits at most keep the value below 100000, so it cannot overflow; 65536 gets through
    // here and fails the range check below.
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
    // 253 characters is the longest a DNS name can be written.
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

bool ResolveHost(const KcString& host, std::uint32_t& ip)
{
    if (udp::ParseIP(host.CString(), ip)) {
        return true;
    }
    addrinfo hints{};
    // Asking for IPv4 only is what makes the sockaddr_in cast below valid.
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

bool ParseAddress(const KcString& text, std::uint16_t default_port, sAddress& address)
{
    const int colon = text.Find(':');
    KcString host = colon < 0 ? text : text.Left(static_cast<unsigned>(colon));
    std::uint16_t port = default_port;
    // A colon with nothing after it is refused and does not fall back to default_port.
    if (colon >= 0 && !ParsePort(text.CString() + colon + 1, port)) {
        return false;
    }
    // ParsePort never yields 0, so this catches a default_port of 0 when the text names no port.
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

}  // namespace netudp
