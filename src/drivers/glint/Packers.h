#pragma once

#include <cstdint>

// Conversion of 24-bit bitmaps into texture levels.
namespace glint
{

// Red, green and blue bytes per pixel, rows top to bottom; the alpha of a
// pixel is the first byte of the alpha source's pixel (opaque without one).
struct sPackSource
{
    const uint8_t* rgb = nullptr;
    const uint8_t* alpha = nullptr;
    unsigned width = 0, height = 0;
};

// One texel of an uncompressed texture format (kcGraphicsDeviceD3D::eTextureFormat).
uint32_t PackTexel(int format, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

// Writes a width x height level that samples the top-left pixel of every
// 2^level x 2^level block. False for a compressed format or a level that
// would sample outside the source.
bool PackLevel(int format, const sPackSource& source, unsigned level, uint8_t* bits, int pitch, unsigned width,
               unsigned height);

}
