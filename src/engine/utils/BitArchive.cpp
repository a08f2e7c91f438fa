#include "engine/utils/BitArchive.h"

#include <cstring>
#include <new>

#include "engine/utils/Debug.h"

namespace
{
// The first n (at most 32) bits of data, which holds no more bytes than they
// touch.
std::uint64_t ReadChunk(const unsigned char* data, unsigned n)
{
    std::uint64_t value = 0;
    for (unsigned i = 0; 8 * i < n; ++i)
        value |= std::uint64_t(data[i]) << (8 * i);
    return value & ((std::uint64_t(1) << n) - 1);
}

// Sets the first n (at most 32) bits of data to value's; bits of data beyond
// them keep theirs.
void WriteChunk(unsigned char* data, unsigned n, std::uint64_t value)
{
    for (unsigned i = 0; 8 * i < n; ++i) {
        const unsigned kept = n - 8 * i >= 8 ? 0 : 0xFFu << (n - 8 * i);
        data[i] = static_cast<unsigned char>((data[i] & kept) | ((value >> (8 * i)) & ~kept & 0xFFu));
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
    StorageUpTo(m_bit_count + bits);
    // Only read while storing.
    MoveBits(static_cast<unsigned char*>(const_cast<void*>(data)), bits);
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
    MoveBits(static_cast<unsigned char*>(data), bits);
}

// Whole bytes between byte-aligned ends, the common case of messages, are
// copied at once; numbers go faster in words.
void KcBitArchive::MoveBits(unsigned char* data, unsigned bits)
{
    unsigned char* storage = m_bytes.begin();
    unsigned& position = IsStoring() ? m_bit_count : m_read_position;
    if (position % 8 == 0 && bits > 2 * word_bits) {
        const unsigned whole = bits / 8;
        if (IsStoring()) {
            std::memmove(storage + position / 8, data, whole);
        } else {
            std::memmove(data, storage + position / 8, whole);
        }
        position += 8 * whole;
        data += whole;
        bits -= 8 * whole;
    }
    for (; bits > 0; data += word_bits / 8) {
        const unsigned n = bits < word_bits ? bits : word_bits;
        if (IsStoring()) {
            StoreAt(storage, position, ReadChunk(data, n));
        } else {
            WriteChunk(data, n, LoadAt(storage, position));
        }
        position += n;
        bits -= n;
    }
}

void KcBitArchive::StoreBitGrowing(bool bit)
{
    if (IsLoading()) {
        KDebugSignalError(error_archive_wrong_direction);
        return;
    }
    if (m_bit_count == UINT32_MAX) {
        throw std::bad_alloc();
    }
    StoreAt(StorageUpTo(m_bit_count + 1), m_bit_count, bit ? 1 : 0);
    ++m_bit_count;
}

bool KcBitArchive::LoadBitFailing()
{
    KDebugSignalError(IsStoring() ? error_archive_wrong_direction : error_archive_read_past_end);
    return false;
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
    m_bytes.SetSize(bytes + slack_bytes);
    std::memmove(&m_bytes[0], data, bytes);
    std::memset(&m_bytes[bytes], 0, slack_bytes);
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

// Grown by the array rule, so that a stream stored bit by bit allocates
// seldom. What lies beyond the content is never read out.
unsigned char* KcBitArchive::StorageUpTo(unsigned end)
{
    const unsigned needed = end / 8 + 1 + slack_bytes;
    if (m_bytes.Count() < needed) {
        m_bytes[needed - 1] = 0;
    }
    return &m_bytes[0];
}
