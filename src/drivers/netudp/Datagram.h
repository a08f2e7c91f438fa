#pragma once

#include <cstdint>
#include <cstring>

#include "engine/utils/GUID.h"

// The datagrams the device exchanges: a kind byte, then the kind's fields,
// little-endian. Nothing in a datagram is trusted until it has been read in
// full without running past its end.
namespace netudp
{

// Safe on any path a datagram may take: below the usual Ethernet payload.
constexpr unsigned max_datagram = 1400;

enum eKind : std::uint8_t
{
    kind_search = 1,  // guid, zeros up to search_size
    kind_session = 2,  // guid, players, max players, name
    kind_join = 3,  // guid, nonce
    kind_challenge = 4,  // nonce, cookie
    kind_echo = 5,  // guid, nonce, cookie
    kind_accept = 6,  // nonce, token, player
    kind_full = 7,  // nonce
    kind_data = 8,  // token, ack, records
    kind_leave = 9,  // token
    // Sent before kind_full, which a joiner that does not know this kind
    // still takes as its refusal.
    kind_refused = 10  // nonce, reason
};

// Why a host refused a join.
enum eRefusal : std::uint8_t
{
    refusal_none = 0,
    refusal_full = 1,
    refusal_address = 2
};

enum eRecord : std::uint8_t
{
    record_reliable = 1,
    record_unreliable = 2
};

// A search asks with as many bytes as the longest answer, so that nobody
// can have a host send more to a forged address than was sent to it.
constexpr unsigned max_session_name = 255;
constexpr unsigned search_size = 1 + 16 + 3 + max_session_name;
// Bytes of a data datagram before its records, and of a record before the
// message's own bytes.
constexpr unsigned data_header_size = 1 + 4 + 4;
constexpr unsigned record_header_size = 1 + 4 + 4 + 4 + 2;
// The largest message that fits one datagram beside its framing.
constexpr unsigned max_message = max_datagram - data_header_size - record_header_size;

class cWriter
{
public:
    void U8(std::uint8_t value);
    void U16(std::uint16_t value);
    void U32(std::uint32_t value);
    void Bytes(const void* bytes, unsigned count);
    void GUID(const KcGUID& guid);

    const unsigned char* Data() const { return m_bytes; }
    unsigned Size() const { return m_size; }
    unsigned Room() const { return max_datagram - m_size; }
    // False once a write did not fit; nothing past the limit is written.
    bool Fits() const { return m_fits; }
    void Clear();

private:
    unsigned char m_bytes[max_datagram];
    unsigned m_size = 0;
    bool m_fits = true;
};

class cReader
{
public:
    cReader(const unsigned char* bytes, unsigned count) : m_p_bytes(bytes), m_left(count) {}

    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    // The next count bytes, or null when fewer are left.
    const unsigned char* Bytes(unsigned count);
    KcGUID GUID();

    // False once a read ran past the end; such reads return zeros.
    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_left == 0; }
    // Read in full: no error and nothing left over.
    bool Whole() const { return m_ok && m_left == 0; }

private:
    const unsigned char* m_p_bytes;
    unsigned m_left;
    bool m_ok = true;
};

// Inline: a datagram is read and written a field at a time.
inline void cWriter::U8(std::uint8_t value)
{
    Bytes(&value, 1);
}

inline void cWriter::U16(std::uint16_t value)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    Bytes(bytes, 2);
}

inline void cWriter::U32(std::uint32_t value)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    Bytes(bytes, 4);
}

inline void cWriter::Bytes(const void* bytes, unsigned count)
{
    if (!m_fits || count > Room()) {
        m_fits = false;
        return;
    }
    if (count != 0) {
        std::memcpy(m_bytes + m_size, bytes, count);
    }
    m_size += count;
}

inline const unsigned char* cReader::Bytes(unsigned count)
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

inline std::uint8_t cReader::U8()
{
    const unsigned char* bytes = Bytes(1);
    return bytes ? bytes[0] : 0;
}

inline std::uint16_t cReader::U16()
{
    const unsigned char* bytes = Bytes(2);
    return bytes ? static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8) : 0;
}

inline std::uint32_t cReader::U32()
{
    const unsigned char* bytes = Bytes(4);
    if (!bytes) {
        return 0;
    }
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace netudp
