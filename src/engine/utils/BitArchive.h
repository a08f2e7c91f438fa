#pragma once

#include "engine/utils/Archive.h"

// An archive packed into bits in memory, for network messages and sim
// packets. Bit n of the stream is bit (n mod 8) of byte n / 8; numbers keep
// the machine's byte order, so a value's bit 0 goes first. Never persistent.
class KcBitArchive : public KcArchive
{
public:
    // Empty, both positions at 0.
    explicit KcBitArchive(KcArchive::eMode mode);

    void SerialiseBytes(void* data, unsigned bytes) override;
    // Bits between the read position and the bit count; nothing while
    // storing.
    std::uint64_t BitsLeft() const override;

    void SerialiseBits(void* data, unsigned bits);
    void SerialiseBit(bool& bit);

    // Appends the first bits bits of data (bit k is bit k mod 8 of byte k / 8).
    void StoreBits(const void* data, unsigned bits);
    // Reads bits bits into data, setting or clearing each one; reads nothing
    // when fewer are left.
    void LoadBits(void* data, unsigned bits);
    void StoreBit(bool bit);
    // False at the end.
    bool LoadBit();

    // Gives a loading archive its content, to be read from the start; 0 bits
    // empties it.
    void SetBits(const void* data, unsigned bits);
    // Storing: written again from the start, the storage kept. Loading: read
    // again from the start.
    void Reset();

    unsigned BitCount() const { return m_bit_count; }
    unsigned ByteCount() const { return m_bit_count / 8 + (m_bit_count % 8 != 0); }
    // Null while the archive has never held a byte. Bits of the last byte
    // beyond the bit count are 0 in a storing archive.
    const unsigned char* Bytes() const;

private:
    // Storage for bits [0, end), grown by the array rule; its first byte.
    unsigned char* StorageUpTo(unsigned end);

    KcArray<unsigned char> m_bytes;
    unsigned m_read_position;
    unsigned m_bit_count;
};
