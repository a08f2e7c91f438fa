/*
 * Tells whether an 8 by 8 tile of a level has any texel bit in common with the draw's ink mask.
 * Map builds the byte pattern and marks the tiles Unseen; Blank, in the header, then calls Look
 * for an Unseen tile, and Look stores its verdict so that later questions only read it. Map must
 * have returned true first, as Look follows the level pointer unchecked.
 */
#include "platform/raster/InkMap.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace raster
{
namespace
{

constexpr int kTile = 1 << InkMap::kTileShift;

// The ink of texels x0 to x1 (exclusive) of a row of texels of `bytes` bytes.
uint32_t TexelsInk(const uint8_t* row, int bytes, int x0, int x1, uint32_t ink)
{
    uint32_t found = 0;
    for (int x = x0; x < x1; ++x) {
        uint32_t raw = 0;
        // Texels of 2 or 3 bytes fill only the low bytes, so raw must start at zero.
        std::memcpy(&raw, row + static_cast<size_t>(x) * bytes, static_cast<size_t>(bytes));
        found |= raw;
    }
    return found & ink;
}

// The ink of a whole tile's row of texels, the 16 to 32 bytes from p, under
// the pattern: a nonzero byte where there is any.
__m128i TileRowInk(const uint8_t* p, int bytes, const uint8_t* pattern)
{
    const __m128i first = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                        _mm_load_si128(reinterpret_cast<const __m128i*>(pattern)));
    if (bytes == 2) {
        return first;
    }
    // Eight 3-byte texels end at byte 24; a full second load would read 8 bytes past them.
    const __m128i rest = bytes == 3 ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16))
                                    : _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    return _mm_or_si128(first, _mm_and_si128(rest, _mm_load_si128(reinterpret_cast<const __m128i*>(pattern + 16))));
}

}

bool InkMap::Map(const Image& level, uint32_t ink)
{
    // Cleared first, so a refused level does not leave the previous one mapped.
    m_level = nullptr;
    const int width = level.Width(), height = level.Height();
    if (level.PixelFormat() == Format::DXT1 || width <= 0 || height <= 0 || width * height > kMostTexels) {
        return false;
    }
    const int bytes = BytesPerUnit(level.PixelFormat());
    for (int i = 0; i < 32; ++i) {
        // For 3-byte texels and ink 0xFF0000, bytes 2, 5, 8 and so on up to 23 become 0xFF.
        m_pattern[i] = i < kTile * bytes ? static_cast<uint8_t>(ink >> 8 * (i % bytes)) : 0;
    }
    m_level = &level;
    m_ink = ink;
    // Rounded up: a width of 20 gives 3 columns, the last 4 texels wide.
    m_columns = (width + kTile - 1) / kTile;
    m_tiles.assign(static_cast<size_t>(m_columns) * ((height + kTile - 1) / kTile), Tile::Unseen);
    return true;
}

InkMap::Tile InkMap::Look(int column, int row)
{
    Tile& tile = m_tiles[static_cast<size_t>(row) * m_columns + column];
    const Image& level = *m_level;
    const int bytes = BytesPerUnit(level.PixelFormat());
    const int x0 = column * kTile, x1 = std::min(level.Width(), x0 + kTile);
    const int y0 = row * kTile, y1 = std::min(level.Height(), y0 + kTile);
    bool inked = false;
    if (x1 - x0 == kTile) {
        __m128i found = _mm_setzero_si128();
        for (int y = y0; y < y1; ++y) {
            found = _mm_or_si128(found, TileRowInk(level.At(x0, y), bytes, m_pattern));
        }
        // A mask of 0xFFFF means all 16 gathered bytes are zero.
        inked = _mm_movemask_epi8(_mm_cmpeq_epi8(found, _mm_setzero_si128())) != 0xFFFF;
    } else {
        // A tile cut by the level's side, texel by texel.
        for (int y = y0; y < y1; ++y) {
            inked = inked || TexelsInk(level.At(0, y), bytes, x0, x1, m_ink) != 0;
        }
    }
    tile = inked ? Tile::Inked : Tile::Blank;
    return tile;
}

}
