#pragma once

#include "platform/raster/Dxt1.h"
#include "platform/raster/Maths.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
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
constexpr int BytesPerUnit(Format format)
{
    switch (format) {
    case Format::RGB555:
    case Format::RGB565:
    case Format::ARGB4444:
    case Format::Z16: return 2;
    case Format::RGB888: return 3;
    case Format::DXT1: return 8;
    default: return 4;
    }
}

bool IsDepth(Format format);
inline uint32_t DepthMax(Format format)
{
    switch (format) {
    case Format::Z16: return 0xFFFF;
    case Format::Z24X8: return 0xFFFFFF;
    default: return 0xFFFFFFFF;
    }
}

// A block of pixels in one format; rows are `Pitch` bytes apart (a row of blocks for DXT1).
// The per-pixel accessors are always inlined: a call per pixel into this
// library, or into an out-of-line copy of another's, would go through the PLT.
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
    // The address of pixel (x, y) of an uncompressed format.
    [[gnu::always_inline]] const uint8_t* At(int x, int y) const
    {
        return m_bytes.data() + static_cast<size_t>(y) * m_pitch + static_cast<size_t>(x) * BytesPerUnit(m_format);
    }
    [[gnu::always_inline]] uint8_t* At(int x, int y)
    {
        return m_bytes.data() + static_cast<size_t>(y) * m_pitch + static_cast<size_t>(x) * BytesPerUnit(m_format);
    }

    // Fills a rectangle (clipped to the image) with a raw value of the format.
    void Fill(int x0, int y0, int x1, int y1, uint32_t raw);

private:
    Format m_format = Format::XRGB8888;
    int m_width = 0;
    int m_height = 0;
    int m_pitch = 0;
    std::vector<uint8_t> m_bytes;
};

// A channel in [0, 1] as a whole number of the given bits.
inline uint32_t ChannelBits(float v, int bits)
{
    return static_cast<uint32_t>(Saturate(v) * static_cast<float>((1u << bits) - 1) + 0.5f);
}

// v / (2^bits - 1) for every v of 4, 5, 6 and 8 bits, worked out once: the
// divisions were most of the cost of reading a texel.
struct UnitTables
{
    float four[16] = {}, five[32] = {}, six[64] = {}, eight[256] = {};

    constexpr UnitTables()
    {
        Spread(four, 4);
        Spread(five, 5);
        Spread(six, 6);
        Spread(eight, 8);
    }
    static constexpr void Spread(float* table, int bits)
    {
        for (uint32_t v = 0; v < (1u << bits); ++v) {
            table[v] = static_cast<float>(v) / static_cast<float>((1u << bits) - 1);
        }
    }
};
inline constexpr UnitTables kUnitTables;

// Converts a colour to the raw value of an uncompressed colour format, and back.
[[gnu::always_inline]] inline uint32_t Encode(Format format, const Colour& c)
{
    switch (format) {
    case Format::RGB555: return ChannelBits(c.r, 5) << 10 | ChannelBits(c.g, 5) << 5 | ChannelBits(c.b, 5);
    case Format::RGB565: return ChannelBits(c.r, 5) << 11 | ChannelBits(c.g, 6) << 5 | ChannelBits(c.b, 5);
    case Format::RGB888:
    case Format::XRGB8888: return ChannelBits(c.r, 8) << 16 | ChannelBits(c.g, 8) << 8 | ChannelBits(c.b, 8);
    case Format::ARGB4444:
        return ChannelBits(c.a, 4) << 12 | ChannelBits(c.r, 4) << 8 | ChannelBits(c.g, 4) << 4 | ChannelBits(c.b, 4);
    case Format::ARGB8888:
        return ChannelBits(c.a, 8) << 24 | ChannelBits(c.r, 8) << 16 | ChannelBits(c.g, 8) << 8 | ChannelBits(c.b, 8);
    default: return 0;
    }
}

[[gnu::always_inline]] inline Colour Decode(Format format, uint32_t v)
{
    const UnitTables& u = kUnitTables;
    switch (format) {
    case Format::RGB555: return {u.five[v >> 10 & 31], u.five[v >> 5 & 31], u.five[v & 31], 1};
    case Format::RGB565: return {u.five[v >> 11 & 31], u.six[v >> 5 & 63], u.five[v & 31], 1};
    case Format::RGB888:
    case Format::XRGB8888: return {u.eight[v >> 16 & 255], u.eight[v >> 8 & 255], u.eight[v & 255], 1};
    case Format::ARGB4444: return {u.four[v >> 8 & 15], u.four[v >> 4 & 15], u.four[v & 15], u.four[v >> 12 & 15]};
    case Format::ARGB8888:
        return {u.eight[v >> 16 & 255], u.eight[v >> 8 & 255], u.eight[v & 255], u.eight[v >> 24 & 255]};
    default: return {};
    }
}

[[gnu::always_inline]] inline uint32_t Image::ReadRaw(int x, int y) const
{
    const uint8_t* p = At(x, y);
    switch (BytesPerUnit(m_format)) {
    case 2: return static_cast<uint32_t>(p[0] | p[1] << 8);
    case 3: return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
    default: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

[[gnu::always_inline]] inline void Image::WriteRaw(int x, int y, uint32_t value)
{
    uint8_t* p = At(x, y);
    switch (BytesPerUnit(m_format)) {
    case 2:
        p[0] = static_cast<uint8_t>(value);
        p[1] = static_cast<uint8_t>(value >> 8);
        break;
    case 3:
        p[0] = static_cast<uint8_t>(value);
        p[1] = static_cast<uint8_t>(value >> 8);
        p[2] = static_cast<uint8_t>(value >> 16);
        break;
    default: std::memcpy(p, &value, 4);
    }
}

[[gnu::always_inline]] inline Colour Image::Read(int x, int y) const
{
    if (m_format == Format::DXT1) {
        const uint8_t* block = m_bytes.data() + static_cast<size_t>(y / 4) * m_pitch + static_cast<size_t>(x / 4) * 8;
        return DecodeDxt1(block, x & 3, y & 3);
    }
    return Decode(m_format, ReadRaw(x, y));
}

[[gnu::always_inline]] inline void Image::Write(int x, int y, const Colour& colour)
{
    WriteRaw(x, y, Encode(m_format, colour));
}

}
