#pragma once

#include "platform/raster/Maths.h"

#include <cstdint>

namespace raster
{

// Colour of texel (x, y), each 0..3, of one 8-byte block.
Colour DecodeDxt1(const uint8_t* block, int x, int y);
// Encodes 16 opaque colours (row by row) into one block. Two distinct colours
// (after 565 rounding) come back exactly; others take the nearest of four
// points on the line between the two colours farthest apart.
void EncodeDxt1(const Colour texels[16], uint8_t block[8]);

}
