#pragma once

#include <bit>
#include <cstring>

#include "engine/utils/Archive.h"
#include "engine/utils/Array.h"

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

    void SerialiseBits(void* data, unsigned bits)
    {
        if (IsStoring()) {
            StoreBits(data, bits);
        } else {
            LoadBits(data, bits);
        }
    }
    void SerialiseBit(bool& bit);

    // Numbers move as every archive of this kind moves them, their bytes in
    // memory order, but straight to the bits: packets are mostly numbers.
    using KcArchive::operator<<;
    KcBitArchive& operator<<(int& value) { return Numbers(value); }
    KcBitArchive& operator<<(unsigned int& value) { return Numbers(value); }
    KcBitArchive& operator<<(float& value) { return Numbers(value); }
    KcBitArchive& operator<<(double& value) { return Numbers(value); }

    // Numbers in a row, each as operator<< moves it, whole words without a
    // call until the storage must grow or the read fails. The position is
    // kept in hand meanwhile: a byte written may be anything.
    template<class... T>
    KcBitArchive& Numbers(T&... values)
    {
        constexpr unsigned bits = ((8 * sizeof(T)) + ...);
        if (HasRoomFor(bits)) {
            unsigned at = m_bit_count;
            unsigned char* storage = m_bytes.begin();
            (StoreNumber(storage, at, values), ...);
            m_bit_count = at;
        } else if (HasLeft(bits)) {
            unsigned at = m_read_position;
            const unsigned char* storage = m_bytes.begin();
            (LoadNumber(storage, at, values), ...);
            m_read_position = at;
        } else {
            (SerialiseBits(&values, 8 * sizeof(T)), ...);
        }
        return *this;
    }

    // Appends the first bits bits of data (bit k is bit k mod 8 of byte k / 8).
    void StoreBits(const void* data, unsigned bits);
    // Reads bits bits into data, setting or clearing each one; reads nothing
    // when fewer are left.
    void LoadBits(void* data, unsigned bits);
    void StoreBit(bool bit)
    {
        if (HasRoomFor(1)) {
            StoreAt(m_bytes.begin(), m_bit_count++, bit ? 1 : 0);
        } else {
            StoreBitGrowing(bit);
        }
    }
    // False at the end.
    bool LoadBit()
    {
        if (HasLeft(1)) {
            return LoadAt(m_bytes.begin(), m_read_position++) & 1;
        }
        return LoadBitFailing();
    }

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
    // Bits move in words of 32, each through one 8-byte word of the storage,
    // which keeps that many bytes beyond its content to allow it.
    static constexpr unsigned word_bits = 32;
    static constexpr unsigned slack_bytes = 8;

    static std::uint64_t LowBits(unsigned n) { return (std::uint64_t(1) << n) - 1; }

    // Bit k of the stream as bit k of the word, whatever the machine's order.
    template<class Word>
    static Word ReadWord(const unsigned char* p)
    {
        Word word;
        std::memcpy(&word, p, sizeof(word));
        if constexpr (std::endian::native == std::endian::big)
            word = ReverseBytes(word);
        return word;
    }
    template<class Word>
    static void WriteWord(unsigned char* p, Word word)
    {
        if constexpr (std::endian::native == std::endian::big)
            word = ReverseBytes(word);
        std::memcpy(p, &word, sizeof(word));
    }
    static std::uint32_t ReverseBytes(std::uint32_t word) { return __builtin_bswap32(word); }
    static std::uint64_t ReverseBytes(std::uint64_t word) { return __builtin_bswap64(word); }

    // Writes value's bits at bit at of storage, clearing the rest of the
    // 8-byte word above them; the bits below at keep theirs. Only their byte
    // is read: a word read across the last one written would wait for it.
    static void StoreAt(unsigned char* storage, unsigned at, std::uint64_t value)
    {
        unsigned char* p = storage + at / 8;
        WriteWord<std::uint64_t>(p, (p[0] & LowBits(at % 8)) | (value << (at % 8)));
    }
    // The 8-byte word of storage from bit at, its bits above 56 undefined.
    static std::uint64_t LoadAt(const unsigned char* storage, unsigned at)
    {
        return ReadWord<std::uint64_t>(storage + at / 8) >> (at % 8);
    }

    // Whether bits more fit the storage as it is, while storing.
    bool HasRoomFor(unsigned bits) const
    {
        return IsStoring() && (std::uint64_t(m_bit_count) + bits) / 8 + 1 + slack_bytes <= m_bytes.Count();
    }
    // Whether bits more are there to read, while loading.
    bool HasLeft(unsigned bits) const { return IsLoading() && m_bit_count - m_read_position >= bits; }

    // A number's words at bit at of storage, or from it; at moves past them.
    template<class T>
    static void StoreNumber(unsigned char* storage, unsigned& at, const T& value)
    {
        static_assert(sizeof(T) % 4 == 0);
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&value);
        for (unsigned i = 0; i < sizeof(T); i += 4, at += word_bits)
            StoreAt(storage, at, ReadWord<std::uint32_t>(bytes + i));
    }
    template<class T>
    static void LoadNumber(const unsigned char* storage, unsigned& at, T& value)
    {
        static_assert(sizeof(T) % 4 == 0);
        unsigned char* bytes = reinterpret_cast<unsigned char*>(&value);
        for (unsigned i = 0; i < sizeof(T); i += 4, at += word_bits)
            WriteWord(bytes + i, static_cast<std::uint32_t>(LoadAt(storage, at)));
    }

    // Between data and the storage at the position of the archive's
    // direction, which has room and content enough.
    void MoveBits(unsigned char* data, unsigned bits);
    void StoreBitGrowing(bool bit);
    bool LoadBitFailing();
    // Storage for bits [0, end) and the slack a word-wide copy takes; its
    // first byte.
    unsigned char* StorageUpTo(unsigned end);

    KcArray<unsigned char> m_bytes;
    unsigned m_read_position;
    unsigned m_bit_count;
};

// Sets the archive to read the bits of the whole byte array (none when it is
// empty).
inline void KLoadBits(KcBitArchive& archive, const KcArray<unsigned char>& bytes)
{
    archive.SetBits(bytes.Count() ? &bytes[0] : nullptr, bytes.Count() * 8);
}
