#include "engine/resources/Crc32.h"

#include <immintrin.h>
#include <zlib.h>

#include <climits>

namespace
{
// The polynomial's remainders for the folding distances (512 and 128 bits,
// then 64 to 32) and its Barrett constants, bit-reflected as the CRC is.
alignas(16) const std::uint64_t fold_by_four[2] = {0x154442bd4, 0x1c6e41596};
alignas(16) const std::uint64_t fold_by_one[2] = {0x1751997d0, 0x0ccaa009e};
alignas(16) const std::uint64_t fold_to_32[2] = {0x163cd6124, 0};
alignas(16) const std::uint64_t barrett[2] = {0x1db710641, 0x1f7011641};

const std::size_t fold_block = 16;
const std::size_t shortest_folded = 4 * fold_block;

bool CanFold()
{
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return can;
}

// The folding functions run only where CanFold says the processor has them.
__attribute__((target("pclmul,sse4.1"))) __m128i Load(const unsigned char* bytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

__attribute__((target("pclmul,sse4.1"))) __m128i Constants(const std::uint64_t* pair)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(pair));
}

// Carries x forward over the distance k stands for, onto next.
__attribute__((target("pclmul,sse4.1"))) __m128i Fold(__m128i x, __m128i k, __m128i next)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// 128 bits of remainder to the 32 of the CRC register.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t Reduce(__m128i r)
{
    const __m128i low_halves = _mm_setr_epi32(~0, 0, ~0, 0);
    r = _mm_xor_si128(_mm_clmulepi64_si128(r, Constants(fold_by_one), 0x10), _mm_srli_si128(r, 8));
    r = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(r, low_halves), Constants(fold_to_32), 0x00),
                      _mm_srli_si128(r, 4));
    const __m128i p = Constants(barrett);
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(r, low_halves), p, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low_halves), p, 0x00);
    return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(r, t), 1));
}

// size: at least four blocks, whole blocks only. register_value is the CRC
// register, that is the CRC inverted.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t Folded(const unsigned char* data, std::size_t size,
                                                              std::uint32_t register_value)
{
    __m128i x[4] = {Load(data), Load(data + 16), Load(data + 32), Load(data + 48)};
    x[0] = _mm_xor_si128(x[0], _mm_cvtsi32_si128(static_cast<int>(register_value)));
    const __m128i by_four = Constants(fold_by_four);
    std::size_t at = shortest_folded;
    for (; at + shortest_folded <= size; at += shortest_folded) {
        for (int i = 0; i < 4; ++i)
            x[i] = Fold(x[i], by_four, Load(data + at + fold_block * i));
    }
    const __m128i by_one = Constants(fold_by_one);
    __m128i r = Fold(Fold(Fold(x[0], by_one, x[1]), by_one, x[2]), by_one, x[3]);
    for (; at < size; at += fold_block)
        r = Fold(r, by_one, Load(data + at));
    return Reduce(r);
}

// zlib counts in its own unsigned int.
std::uint32_t TableCrc(std::uint32_t crc, const unsigned char* bytes, std::size_t size)
{
    while (size > 0) {
        const std::size_t step = size < UINT_MAX ? size : UINT_MAX;
        crc = static_cast<std::uint32_t>(crc32(crc, bytes, static_cast<uInt>(step)));
        bytes += step;
        size -= step;
    }
    return crc;
}
}  // namespace

std::uint32_t KCrc32(std::uint32_t crc, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (size >= shortest_folded && CanFold()) {
        const std::size_t folded = size - size % fold_block;
        crc = ~Folded(bytes, folded, ~crc);
        bytes += folded;
        size -= folded;
    }
    return TableCrc(crc, bytes, size);
}
