#include "engine/utils/BitArchive.h"

#include <cstring>
#include <new>

#include "engine/utils/Debug.h"

namespace
{
// Up to 8 bits of source from bit at, as the low bits of the result.
unsigned ReadByte(const unsigned char* source, unsigned at, unsigned n)
{
    const unsigned char* p = source + at / 8;
    const unsigned shift = at % 8;
    unsigned v = p[0] >> shift;
    if (shift + n > 8) {
        v |= static_cast<unsigned>(p[1]) << (8 - shift);
    }
    return v & ((1u << n) - 1);
}

// Whatever the alignment of either end. Each step fills the rest of one
// target byte, so after the first one whole bytes are written, each once;
// target bits outside the range keep their values. Whole bytes between
// byte-aligned ends, the common case of messages, are copied at once.
void CopyBits(unsigned char* target, unsigned target_at, const unsigned char* source, unsigned source_at, unsigned bits)
{
    if (target_at % 8 == 0 && source_at % 8 == 0 && bits >= 8) {
        const unsigned whole = bits / 8;
        std::memmove(target + target_at / 8, source + source_at / 8, whole);
        target_at += 8 * whole;
        source_at += 8 * whole;
        bits -= 8 * whole;
    }
    while (bits > 0) {
        const unsigned shift = target_at % 8;
        const unsigned n = bits < 8 - shift ? bits : 8 - shift;
        const unsigned mask = ((1u << n) - 1) << shift;
        unsigned char& byte = target[target_at / 8];
        byte = static_cast<unsigned char>((byte & ~mask) | (ReadByte(source, source_at, n) << shift));
        target_at += n;
        source_at += n;
        bits -= n;
    }
}
}  // namespace

KcBitArchive::KcBitArchive(KcArchive::eMode mode) : KcArchive(mode, false), m_read_position(0), m_bit_count(0) {}

// A whole archive holds at most 2^32 - 1 bits, so larger transfers can be
// neither there to load nor stored.
void KcBitArchive::SerialiseBytes(void* data, unsigned bytes)
{
    const std::uint64_t bits = 8 * static_cast<std::uint64_t>(bytes);
    if (bits > UINT32_MAX) {
        if (IsStoring()) {
            throw std::bad_alloc();
        }
        KDebugSignalError(error_archive_read_past_end);
        return;
    }
    SerialiseBits(data, static_cast<unsigned>(bits));
}

std::uint64_t KcBitArchive::BitsLeft() const
{
    return IsLoading() ? m_bit_count - m_read_position : 0;
}

void KcBitArchive::SerialiseBits(void* data, unsigned bits)
{
    if (IsStoring()) {
        StoreBits(data, bits);
    } else {
        LoadBits(data, bits);
    }
}

void KcBitArchive::SerialiseBit(bool& bit)
{
    if (IsStoring()) {
        StoreBit(bit);
    } else {
        bit = LoadBit();
    }
}

void KcBitArchive::StoreBits(const void* data, unsigned bits)
{
    if (IsLoading()) {
        KDebugSignalError(error_archive_wrong_direction);
        return;
    }
    if (bits == 0) {
        return;
    }
    if (bits > UINT32_MAX - m_bit_count) {
        throw std::bad_alloc();
    }
    const unsigned end = m_bit_count + bits;
    CopyBits(StorageUpTo(end), m_bit_count, static_cast<const unsigned char*>(data), 0, bits);
    m_bit_count = end;
}

void KcBitArchive::LoadBits(void* data, unsigned bits)
{
    if (IsStoring()) {
        KDebugSignalError(error_archive_wrong_direction);
        return;
    }
    if (bits > BitsLeft()) {
        KDebugSignalError(error_archive_read_past_end);
        return;
    }
    if (bits == 0) {
        return;
    }
    CopyBits(static_cast<unsigned char*>(data), 0, Bytes(), m_read_position, bits);
    m_read_position += bits;
}

void KcBitArchive::StoreBit(bool bit)
{
    const unsigned char byte = bit ? 1 : 0;
    StoreBits(&byte, 1);
}

bool KcBitArchive::LoadBit()
{
    unsigned char byte = 0;
    LoadBits(&byte, 1);
    return byte != 0;
}

void KcBitArchive::SetBits(const void* data, unsigned bits)
{
    if (IsStoring()) {
        KDebugSignalError(error_archive_wrong_direction);
        return;
    }
    if (bits == 0) {
        m_bytes.Clear(true);
        m_read_position = 0;
        m_bit_count = 0;
        return;
    }
    if (!data) {
        KDebugSignalError(error_archive_no_data);
        return;
    }
    // The storage is kept, so that an archive loaded again and again
    // allocates only to grow.
    const unsigned bytes = bits / 8 + (bits % 8 != 0);
    m_bytes.Clear(false);
    m_bytes.SetSize(bytes);
    std::memmove(&m_bytes[0], data, bytes);
    m_read_position = 0;
    m_bit_count = bits;
}

void KcBitArchive::Reset()
{
    if (IsStoring()) {
        m_bit_count = 0;
    } else {
        m_read_position = 0;
    }
}

const unsigned char* KcBitArchive::Bytes() const
{
    const KcArray<unsigned char>& bytes = m_bytes;
    return bytes.Count() ? &bytes[0] : nullptr;
}

// Bytes first touched start at zero: the storage comes uninitialised, and
// the bits past the last one stored go out with the whole bytes.
unsigned char* KcBitArchive::StorageUpTo(unsigned end)
{
    const unsigned first = (m_bit_count + 7) / 8;
    const unsigned last = (end - 1) / 8;
    if (first <= last) {
        // Writing the last byte grows the storage once for all of them.
        m_bytes[last] = 0;
        std::memset(&m_bytes[first], 0, last - first);
    }
    return &m_bytes[0];
}
