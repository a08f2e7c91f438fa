#include "platform/raster/Image.h"

#include "platform/raster/Dxt1.h"

#include <algorithm>
#include <cstring>

namespace raster
{
namespace
{

uint32_t Bits(float v, int bits)
{
    return static_cast<uint32_t>(Saturate(v) * static_cast<float>((1u << bits) - 1) + 0.5f);
}

float Unbits(uint32_t v, int bits)
{
    return static_cast<float>(v) / static_cast<float>((1u << bits) - 1);
}

// Repeats the low `unit` bytes of a raw value (little-endian) over `bytes` bytes.
void FillBytes(uint8_t* out, size_t bytes, uint32_t raw, size_t unit)
{
    uint8_t pattern[4];
    std::memcpy(pattern, &raw, sizeof pattern);
    if (std::all_of(pattern + 1, pattern + unit, [&](uint8_t b) { return b == pattern[0]; })) {
        std::memset(out, pattern[0], bytes);
        return;
    }
    if (unit == 4) {
        for (size_t at = 0; at < bytes; at += 4) {
            std::memcpy(out + at, &raw, 4);
        }
        return;
    }
    for (size_t at = 0; at < bytes; at += unit) {
        std::memcpy(out + at, pattern, unit);
    }
}

}

int BytesPerUnit(Format format)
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

bool IsDepth(Format format)
{
    return format == Format::Z16 || format == Format::Z24X8 || format == Format::Z32;
}

uint32_t DepthMax(Format format)
{
    switch (format) {
    case Format::Z16: return 0xFFFF;
    case Format::Z24X8: return 0xFFFFFF;
    default: return 0xFFFFFFFF;
    }
}

bool Image::Create(Format format, int width, int height)
{
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        return false;
    }
    m_format = format;
    m_width = width;
    m_height = height;
    const int units = format == Format::DXT1 ? (width + 3) / 4 : width;
    m_pitch = units * BytesPerUnit(format);
    m_bytes.assign(static_cast<size_t>(m_pitch) * static_cast<size_t>(Rows()), 0);
    return true;
}

int Image::Rows() const
{
    return m_format == Format::DXT1 ? (m_height + 3) / 4 : m_height;
}

uint32_t Image::ReadRaw(int x, int y) const
{
    const uint8_t* p =
        m_bytes.data() + static_cast<size_t>(y) * m_pitch + static_cast<size_t>(x) * BytesPerUnit(m_format);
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

void Image::WriteRaw(int x, int y, uint32_t value)
{
    uint8_t* p = m_bytes.data() + static_cast<size_t>(y) * m_pitch + static_cast<size_t>(x) * BytesPerUnit(m_format);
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

Colour Image::Read(int x, int y) const
{
    if (m_format == Format::DXT1) {
        const uint8_t* block = m_bytes.data() + static_cast<size_t>(y / 4) * m_pitch + static_cast<size_t>(x / 4) * 8;
        return DecodeDxt1(block, x & 3, y & 3);
    }
    return Decode(m_format, ReadRaw(x, y));
}

void Image::Write(int x, int y, const Colour& colour)
{
    WriteRaw(x, y, Encode(m_format, colour));
}

void Image::Fill(int x0, int y0, int x1, int y1, uint32_t raw)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, m_width);
    y1 = std::min(y1, m_height);
    if (m_format == Format::DXT1 || x0 >= x1 || y0 >= y1) {
        return;
    }
    const size_t unit = static_cast<size_t>(BytesPerUnit(m_format));
    uint8_t* first = m_bytes.data() + static_cast<size_t>(y0) * m_pitch + static_cast<size_t>(x0) * unit;
    const size_t bytes = static_cast<size_t>(x1 - x0) * unit;
    if (bytes == static_cast<size_t>(m_pitch)) {
        // Whole rows lie end to end.
        FillBytes(first, bytes * static_cast<size_t>(y1 - y0), raw, unit);
        return;
    }
    // One row is written pixel by pixel; the others copy it while it is in cache.
    FillBytes(first, bytes, raw, unit);
    for (int y = y0 + 1; y < y1; ++y) {
        std::memcpy(first + static_cast<size_t>(y - y0) * m_pitch, first, bytes);
    }
}

uint32_t Encode(Format format, const Colour& c)
{
    switch (format) {
    case Format::RGB555: return Bits(c.r, 5) << 10 | Bits(c.g, 5) << 5 | Bits(c.b, 5);
    case Format::RGB565: return Bits(c.r, 5) << 11 | Bits(c.g, 6) << 5 | Bits(c.b, 5);
    case Format::RGB888:
    case Format::XRGB8888: return Bits(c.r, 8) << 16 | Bits(c.g, 8) << 8 | Bits(c.b, 8);
    case Format::ARGB4444: return Bits(c.a, 4) << 12 | Bits(c.r, 4) << 8 | Bits(c.g, 4) << 4 | Bits(c.b, 4);
    case Format::ARGB8888: return Bits(c.a, 8) << 24 | Bits(c.r, 8) << 16 | Bits(c.g, 8) << 8 | Bits(c.b, 8);
    default: return 0;
    }
}

Colour Decode(Format format, uint32_t v)
{
    switch (format) {
    case Format::RGB555: return {Unbits(v >> 10 & 31, 5), Unbits(v >> 5 & 31, 5), Unbits(v & 31, 5), 1};
    case Format::RGB565: return {Unbits(v >> 11 & 31, 5), Unbits(v >> 5 & 63, 6), Unbits(v & 31, 5), 1};
    case Format::RGB888:
    case Format::XRGB8888: return {Unbits(v >> 16 & 255, 8), Unbits(v >> 8 & 255, 8), Unbits(v & 255, 8), 1};
    case Format::ARGB4444:
        return {Unbits(v >> 8 & 15, 4), Unbits(v >> 4 & 15, 4), Unbits(v & 15, 4), Unbits(v >> 12 & 15, 4)};
    case Format::ARGB8888:
        return {Unbits(v >> 16 & 255, 8), Unbits(v >> 8 & 255, 8), Unbits(v & 255, 8), Unbits(v >> 24, 8)};
    default: return {};
    }
}

}
