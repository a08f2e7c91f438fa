#pragma once

#include "platform/raster/Maths.h"

#include <cstdint>

namespace raster
{

// The four colours of one 8-byte block; the texel bits pick among them.
void Dxt1Palette(const uint8_t* block, Colour palette[4]);
// Palette index of texel (x, y), each 0..3, of one block.
inline int Dxt1Index(const uint8_t* block, int x, int y)
{
    return (block[4 + y] >> (2 * x)) & 3;
}
// Colour of texel (x, y), each 0..3, of one 8-byte block.
Colour DecodeDxt1(const uint8_t* block, int x, int y);
// Encodes 16 opaque colours (row by row) into one block. Two distinct colours
// (after 565 rounding) come back exactly; others take the nearest of four
// points on the line between the two colours farthest apart.
void EncodeDxt1(const Colour texels[16], uint8_t block[8]);

}
