#pragma once

#include "platform/raster/Maths.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace raster
{

enum class Format
{
    RGB555,  // 16 bits, x1r5g5b5
    RGB565,  // 16 bits
    RGB888,  // 24 bits, blue in the lowest byte
    XRGB8888,  // 32 bits
    ARGB4444,  // 16 bits
    ARGB8888,  // 32 bits
    DXT1,  // 4x4 blocks of 8 bytes
    Z16,
    Z24X8,  // depth in the low 24 bits of 32
    Z32,
};

// Bytes per pixel, or per 4x4 block for DXT1.
int BytesPerUnit(Format format);
bool IsDepth(Format format);
uint32_t DepthMax(Format format);

// A block of pixels in one format; rows are `Pitch` bytes apart (a row of blocks for DXT1).
class Image
{
public:
    // Sides of at most this many pixels; anything larger is refused.
    static constexpr int kMaxSide = 4096;

    bool Create(Format format, int width, int height);
    bool Empty() const { return m_width == 0; }

    Format PixelFormat() const { return m_format; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Pitch() const { return m_pitch; }
    // Rows of storage: the height, or its rows of 4x4 blocks.
    int Rows() const;
    uint8_t* Bits() { return m_bytes.data(); }
    const uint8_t* Bits() const { return m_bytes.data(); }
    size_t ByteSize() const { return m_bytes.size(); }

    // Colour of one pixel; x and y must be inside.
    Colour Read(int x, int y) const;
    // Stores a colour at one pixel of an uncompressed colour format; x and y must be inside.
    void Write(int x, int y, const Colour& colour);
    uint32_t ReadRaw(int x, int y) const;
    void WriteRaw(int x, int y, uint32_t value);

    // Fills a rectangle (clipped to the image) with a raw value of the format.
    void Fill(int x0, int y0, int x1, int y1, uint32_t raw);

private:
    Format m_format = Format::XRGB8888;
    int m_width = 0;
    int m_height = 0;
    int m_pitch = 0;
    std::vector<uint8_t> m_bytes;
};

// Converts a colour to the raw value of an uncompressed colour format, and back.
uint32_t Encode(Format format, const Colour& colour);
Colour Decode(Format format, uint32_t raw);

}
