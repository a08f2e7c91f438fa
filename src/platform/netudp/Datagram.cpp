/*
 * Packs values into a datagram buffer and unpacks them again as little-endian bytes, whatever the
 * host's byte order. The typed calls go through the writer's or reader's Bytes, which checks the
 * space left. An overrun sticks, so a caller can run a whole series of calls and test for failure
 * once at the end.
 */
#include "platform/netudp/Datagram.h"

#include <cstring>

namespace netudp
{

void cWriter::U8(std::uint8_t value)
{
    Bytes(&value, 1);
}

void cWriter::U16(std::uint16_t value)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    Bytes(bytes, 2);
}

void cWriter::U32(std::uint32_t value)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    Bytes(bytes, 4);
}

// All or nothing: a field that does not fit leaves the buffer as it was, and later fields are
// refused too, even ones small enough to fit, until Clear.
void cWriter::Bytes(const void* bytes, unsigned count)
{
    if (!m_fits || count > Room()) {
        m_fits = false;
        return;
    }
    // memcpy must not be given a null pointer even for zero bytes.
    if (count != 0) {
        std::memcpy(m_bytes + m_size, bytes, count);
    }
    m_size += count;
}

void cWriter::GUID(const KcGUID& guid)
{
    U32(guid.m_data1);
    U16(guid.m_data2);
    U16(guid.m_data3);
    Bytes(guid.m_data4, sizeof(guid.m_data4));
}

void cWriter::Clear()
{
    m_size = 0;
    m_fits = true;
}

const unsigned char* cReader::Bytes(unsigned count)
{
    if (!m_ok || count > m_left) {
        m_ok = false;
        return nullptr;
    }
    const unsigned char* bytes = m_p_bytes;
    m_p_bytes += count;
    m_left -= count;
    return bytes;
}

std::uint8_t cReader::U8()
{
    const unsigned char* bytes = Bytes(1);
    return bytes ? bytes[0] : 0;
}

std::uint16_t cReader::U16()
{
    const unsigned char* bytes = Bytes(2);
    return bytes ? static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8) : 0;
}

std::uint32_t cReader::U32()
{
    const unsigned char* bytes = Bytes(4);
    if (!bytes) {
        return 0;
    }
    // Widened before shifting, as a top byte of 0x80 or more would overflow a signed int.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

KcGUID cReader::GUID()
{
    KcGUID guid;
    guid.m_data1 = U32();
    guid.m_data2 = U16();
    guid.m_data3 = U16();
    if (const unsigned char* bytes = Bytes(sizeof(guid.m_data4))) {
        std::memcpy(guid.m_data4, bytes, sizeof(guid.m_data4));
    }
    return guid;
}

}  // namespace netudp
