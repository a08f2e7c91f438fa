// Reads arbitrary bytes as a multiplayer message off the wire: the first byte
// picks the family (odd: the network device's own ids, which no peer may
// send), the second the id within it, the rest is the message. Only the
// message set's ids may be read, and a message read must store what it read:
// stored again and read back, it stores the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/net/ControlMessages.h"
#include "engine/net/GameMessages.h"
#include "engine/net/MessageWire.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/Debug.h"

namespace
{
std::string Stored(KmBase& message)
{
    KcBitArchive archive(KcArchive::Store);
    message.Serialise(archive);
    return std::string(reinterpret_cast<const char*>(archive.Bytes()), archive.ByteCount());
}

KcPtr<KmBase> Read(unsigned id, const std::string& bytes)
{
    return KReadWireMessage(id, reinterpret_cast<const unsigned char*>(bytes.data()), unsigned(bytes.size()));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 1u << 16)
        return 0;
    KDebugLastError();
    const unsigned id = ((data[0] & 1) ? 0xE0000u : 0xF0000u) | data[1];
    KcPtr<KmBase> message = Read(id, std::string(reinterpret_cast<const char*>(data + 2), size - 2));
    if (!message)
        return 0;
    if (!KIsWireMessageID(id) || message->ID() != id)
        std::abort();
    const std::string first = Stored(*message);
    KcPtr<KmBase> again = Read(id, first);
    if (!again || Stored(*again) != first)
        std::abort();
    return 0;
}
