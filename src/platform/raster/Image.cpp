#include "platform/raster/Image.h"

#include <algorithm>
#include <cstring>

namespace raster
{
namespace
{

// Rows of at most this many bytes are stored in place rather than through memset.
constexpr size_t kShortRow = 64;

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

bool IsDepth(Format format)
{
    return format == Format::Z16 || format == Format::Z24X8 || format == Format::Z32;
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
    if (y1 - y0 == 1 && unit == 4 && bytes <= kShortRow) {
        // A short row, such as a small triangle's, is quicker stored unit by unit.
        for (size_t at = 0; at < bytes; at += 4) {
            std::memcpy(first + at, &raw, 4);
        }
        return;
    }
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

}
