#include "engine/net/MessageWire.h"

#include <algorithm>
#include <array>

#include "engine/utils/BitArchive.h"
#include "engine/utils/Debug.h"

namespace
{
// Far beyond any datagram, and small enough to count its bits.
constexpr unsigned largest_wire_message = 1u << 20;

constexpr std::array<unsigned, 21> wire_ids = {0xF0065, 0xF0066, 0xF0069, 0xF006A, 0xF006B, 0xF006C, 0xF006D,
                                               0xF00CE, 0xF00C8, 0xF00C9, 0xF00CA, 0xF00CB, 0xF00CC, 0xF00CD,
                                               0xF00CF, 0xF00D0, 0xF00D1, 0xF00D2, 0xF00D3, 0xF00D4, 0xF00D5};

// Reads the message's fields; the error the read signalled, or 0. One
// archive per thread serves every message: making one costs more than
// reading a small message. Messages carry no objects, so nothing of one
// message's read stays in it for the next.
unsigned Decode(KmBase& message, const unsigned char* bytes, unsigned count, bool& whole)
{
    const unsigned earlier = KDebugLastError();
    thread_local KcBitArchive archive(KcArchive::Load);
    archive.SetBits(bytes, count * 8);
    message.Serialise(archive);
    whole = archive.BitsLeft() < 8;
    const unsigned error = KDebugLastError();
    if (error != 0 || earlier != 0) {
        KDebugSignalError(error != 0 ? error : earlier);
    }
    return error;
}
}  // namespace

bool KIsWireMessageID(unsigned id)
{
    return std::find(wire_ids.begin(), wire_ids.end(), id) != wire_ids.end();
}

KcPtr<KmBase> KReadWireMessage(unsigned id, const unsigned char* bytes, unsigned count, KcRefusalRun* refusals)
{
    const auto refuse = [refusals] { return !refusals || refusals->Refuse(); };
    if (!KIsWireMessageID(id)) {
        if (refuse()) {
            KTrace(1, "Dropped a message with id 0x%X, which no peer may send\n", id);
        }
        return nullptr;
    }
    if (count > largest_wire_message) {
        if (refuse()) {
            KTrace(1, "Dropped a message of %u bytes\n", count);
        }
        return nullptr;
    }
    KcPtr<KmBase> message(KcMessageRegistry::Instance().CreateMessage(id));
    if (!message) {
        if (refuse()) {
            KTrace(1, "Dropped a message with id 0x%X, which is not registered\n", id);
        }
        return nullptr;
    }
    bool whole = false;
    if (Decode(*message, bytes, count, whole) != 0 || !whole) {
        if (refuse()) {
            KTrace(1, "Dropped a malformed %s of %u bytes\n", message->Name(), count);
        }
        return nullptr;
    }
    return message;
}
