#pragma once

#include "platform/raster/Image.h"

#include <cstdint>
#include <vector>

namespace raster
{

// Which tiles of an uncompressed level hold "ink": texels with any of a given
// set of bits, those a draw's blend can see. A rectangle of texels without
// ink leaves the target as it is, so the lanes skip the pixels reading it.
// Each tile is looked through when first asked about, so that a draw pays
// only for the part of a level it reads.
class InkMap
{
public:
    static constexpr int kTileShift = 3;
    // Levels of more texels are not mapped.
    static constexpr int kMostTexels = 1 << 18;
    // A rectangle over more tiles than this is taken to hold ink: the pixels
    // asking about it read a level far minified, whose tiles are rarely blank.
    static constexpr int kMostTiles = 4;

    // Maps the level, nothing looked at yet; false, leaving nothing mapped,
    // for a compressed or overlarge one. The level must outlive the map.
    bool Map(const Image& level, uint32_t ink);
    bool Mapped() const { return m_level != nullptr; }
    // Whether texels x0 to x1 and y0 to y1, all inside the level, hold no ink.
    bool Blank(int x0, int y0, int x1, int y1)
    {
        const int c0 = x0 >> kTileShift, c1 = x1 >> kTileShift, r0 = y0 >> kTileShift, r1 = y1 >> kTileShift;
        if ((c1 - c0 + 1) * (r1 - r0 + 1) > kMostTiles) {
            return false;
        }
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                const Tile tile = m_tiles[static_cast<size_t>(r) * m_columns + c];
                if (tile == Tile::Inked || (tile == Tile::Unseen && Look(c, r) == Tile::Inked)) {
                    return false;
                }
            }
        }
        return true;
    }

private:
    enum class Tile : uint8_t
    {
        Unseen,
        Blank,
        Inked
    };
    // Looks through a tile not yet seen.
    Tile Look(int column, int row);

    const Image* m_level = nullptr;
    uint32_t m_ink = 0;
    // The ink's bytes repeated over a tile's row of texels.
    alignas(16) uint8_t m_pattern[32] = {};
    int m_columns = 0;
    std::vector<Tile> m_tiles;
};

}
