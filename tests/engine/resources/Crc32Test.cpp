#include "engine/resources/Crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
// The CRC a bit at a time, straight from the reflected polynomial.
std::uint32_t BitwiseCrc(std::uint32_t crc, const unsigned char* bytes, std::size_t size)
{
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

std::vector<unsigned char> Noise(std::size_t size)
{
    std::vector<unsigned char> bytes(size);
    std::uint32_t state = 12345;
    for (unsigned char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(state >> 16);
    }
    return bytes;
}
}  // namespace

TEST(Crc32Test, TheCheckValueOfTheDigits)
{
    EXPECT_EQ(KCrc32(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(KCrc32(0, "", 0), 0u);
}

// Every length around the folded sizes, from every alignment, and continued
// from an earlier value, as a member read in pieces would be.
TEST(Crc32Test, AgreesWithTheBitwiseCrcAtEveryLengthAndAlignment)
{
    const std::vector<unsigned char> bytes = Noise(4096);
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (std::size_t size = 0; size <= 300; ++size) {
            const unsigned char* start = bytes.data() + offset;
            ASSERT_EQ(KCrc32(0, start, size), BitwiseCrc(0, start, size)) << offset << " " << size;
            const std::uint32_t earlier = BitwiseCrc(0, bytes.data() + 2048, size);
            ASSERT_EQ(KCrc32(earlier, start, size + 100), BitwiseCrc(earlier, start, size + 100))
                << offset << " " << size;
        }
    }
    EXPECT_EQ(KCrc32(0, bytes.data(), bytes.size()), BitwiseCrc(0, bytes.data(), bytes.size()));
}
