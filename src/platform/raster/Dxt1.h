#pragma once

#include "platform/raster/Inline.h"
#include "platform/raster/Maths.h"

#include <cstdint>

namespace raster
{

// Decoding is always inlined, as texels are read one at a time: a call per
// texel into this library would cross a library boundary from every caller
// outside it.

// A 565 colour with its channels widened to 8 bits.
RASTER_INLINE Colour Expand565(uint16_t v)
{
    const int r = v >> 11, g = (v >> 5) & 63, b = v & 31;
    return {(r << 3 | r >> 2) / 255.0f, (g << 2 | g >> 4) / 255.0f, (b << 3 | b >> 2) / 255.0f, 1.0f};
}

// The four (or three and transparent) colours a block's end points give.
RASTER_INLINE void Dxt1Palette(uint16_t c0, uint16_t c1, Colour palette[4])
{
    const auto mix = [&](float t) {
        const Colour &a = palette[0], &b = palette[1];
        return Colour{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f};
    };
    palette[0] = Expand565(c0);
    palette[1] = Expand565(c1);
    if (c0 > c1) {
        palette[2] = mix(1.0f / 3.0f);
        palette[3] = mix(2.0f / 3.0f);
    } else {
        palette[2] = mix(0.5f);
        palette[3] = Colour{0, 0, 0, 0};
    }
}

// The four colours of one 8-byte block; the texel bits pick among them.
RASTER_INLINE void Dxt1Palette(const uint8_t* block, Colour palette[4])
{
    const uint16_t c0 = static_cast<uint16_t>(block[0] | block[1] << 8);
    const uint16_t c1 = static_cast<uint16_t>(block[2] | block[3] << 8);
    Dxt1Palette(c0, c1, palette);
}

// Palette index of texel (x, y), each 0..3, of one block.
RASTER_INLINE int Dxt1Index(const uint8_t* block, int x, int y)
{
    return (block[4 + y] >> (2 * x)) & 3;
}

// Colour of texel (x, y), each 0..3, of one 8-byte block.
RASTER_INLINE Colour DecodeDxt1(const uint8_t* block, int x, int y)
{
    Colour palette[4];
    Dxt1Palette(block, palette);
    return palette[Dxt1Index(block, x, y)];
}
// Encodes 16 opaque colours (row by row) into one block. Two distinct colours
// (after 565 rounding) come back exactly; others take the nearest of four
// points on the line between the two colours farthest apart.
void EncodeDxt1(const Colour texels[16], uint8_t block[8]);

}
