#pragma once

#include <cstdint>

#include "engine/utils/String.h"
#include "platform/udp/Socket.h"

// The device's addresses: parsed from the text the game gives, written into
// trace lines.
namespace netudp
{

using udp::sAddress;

// A dotted IPv4 address or a host name, optionally followed by ":port" (1 to
// 65535); without one the port is default_port. False for anything else,
// and for a name that does not resolve to an IPv4 address.
bool ParseAddress(const KcString& text, std::uint16_t default_port, sAddress& address);
// "a.b.c.d:port", for trace lines.
KcString AddressText(const sAddress& address);

}  // namespace netudp
