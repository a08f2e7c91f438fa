#pragma once

#include "platform/raster/Dxt1.h"
#include "platform/raster/Inline.h"
#include "platform/raster/State.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace raster
{

// A stage's texture made ready for one draw: the levels' sizes, wrap masks and
// the palettes of compressed blocks lately read are kept, so a texel costs a
// read and a table look-up.
class Sampler
{
public:
    explicit Sampler(const Stage& stage);

    bool Textured() const { return m_count > 0; }
    // Whether a sample depends on its level of detail at all.
    bool NeedsLod() const { return m_needsLod; }
    // The level of detail from rho, the larger squared screen derivative in
    // texels of the top level.
    float Lod(double rho) const;
    // The levels and the filter a sample at a level of detail reads: one
    // level, or when `mixed` two mixed by `fraction`.
    struct Choice
    {
        int lower = 0, upper = 0;
        float fraction = 0;
        Filter filter = Filter::Point;
        bool mixed = false;
    };
    Choice Choose(float lod) const;
    // Colour at (u, v); lod is log2 of texels per pixel at the top level.
    Colour Sample(float u, float v, float lod);

private:
    struct Level
    {
        const Image* image = nullptr;
        int width = 0, height = 0;
        // Side minus one for sides of a power of two, when wrapping is a mask; else -1.
        int maskU = -1, maskV = -1;
    };
    struct Block
    {
        const uint8_t* bits = nullptr;
        Colour palette[4];
    };

    Colour SampleLevel(const Level& level, float u, float v, Filter filter);
    Colour Texel(const Level& level, int tx, int ty);
    const Colour* Palette(const uint8_t* block);

    const Stage& m_stage;
    Level m_levels[kMaxLevels];
    int m_count = 0;
    bool m_needsLod = false;
    Block m_blocks[32];
};

// Per texel, so kept where the span loops can inline them.
// Texel index along one side, or -1 for the border. A mask wraps a side of a
// power of two: the same index as the remainder, negative ones included.
inline int Address1(Address mode, int i, int size, int mask)
{
    switch (mode) {
    case Address::Wrap: return mask >= 0 ? i & mask : ((i % size) + size) % size;
    case Address::Clamp: return std::clamp(i, 0, size - 1);
    case Address::Border: return i < 0 || i >= size ? -1 : i;
    }
    return 0;
}

RASTER_INLINE Colour Lerp(const Colour& a, const Colour& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

RASTER_INLINE const Colour* Sampler::Palette(const uint8_t* block)
{
    Block& slot = m_blocks[(reinterpret_cast<uintptr_t>(block) >> 3) % (sizeof m_blocks / sizeof *m_blocks)];
    if (slot.bits != block) {
        slot.bits = block;
        Dxt1Palette(block, slot.palette);
    }
    return slot.palette;
}

RASTER_INLINE Colour Sampler::Texel(const Level& level, int x, int y)
{
    const int tx = Address1(m_stage.addressU, x, level.width, level.maskU);
    const int ty = Address1(m_stage.addressV, y, level.height, level.maskV);
    if (tx < 0 || ty < 0) {
        return m_stage.border;
    }
    const Image& image = *level.image;
    if (image.PixelFormat() != Format::DXT1) {
        return Decode(image.PixelFormat(), image.ReadRaw(tx, ty));
    }
    const uint8_t* block = image.Bits() + static_cast<size_t>(ty / 4) * image.Pitch() + static_cast<size_t>(tx / 4) * 8;
    return Palette(block)[Dxt1Index(block, tx & 3, ty & 3)];
}

RASTER_INLINE Colour Sampler::SampleLevel(const Level& level, float u, float v, Filter filter)
{
    const float x = u * static_cast<float>(level.width);
    const float y = v * static_cast<float>(level.height);
    if (filter != Filter::Linear) {
        return Texel(level, SafeFloor(x), SafeFloor(y));
    }
    const int x0 = SafeFloor(x - 0.5f), y0 = SafeFloor(y - 0.5f);
    // Coordinates past the pinning limit have no fraction worth keeping.
    const float fx = Saturate(x - 0.5f - static_cast<float>(x0));
    const float fy = Saturate(y - 0.5f - static_cast<float>(y0));
    const Colour top = Lerp(Texel(level, x0, y0), Texel(level, x0 + 1, y0), fx);
    const Colour bottom = Lerp(Texel(level, x0, y0 + 1), Texel(level, x0 + 1, y0 + 1), fx);
    return Lerp(top, bottom, fy);
}

RASTER_INLINE Sampler::Choice Sampler::Choose(float lod) const
{
    Choice choice;
    const bool minifying = lod > 0.0f;
    choice.filter = minifying ? m_stage.minFilter : m_stage.magFilter;
    if (!minifying || m_stage.mipFilter == Filter::None || m_count <= 1) {
        return choice;
    }
    const float last = static_cast<float>(m_count - 1);
    const float level = std::min(lod, last);
    if (m_stage.mipFilter == Filter::Point) {
        choice.lower = choice.upper = static_cast<int>(level + 0.5f);
        return choice;
    }
    choice.lower = static_cast<int>(level);
    choice.upper = std::min(choice.lower + 1, m_count - 1);
    choice.fraction = level - static_cast<float>(choice.lower);
    choice.mixed = true;
    return choice;
}

RASTER_INLINE Colour Sampler::Sample(float u, float v, float lod)
{
    if (m_count == 0) {
        return {1, 1, 1, 1};
    }
    const Choice choice = Choose(lod);
    const Colour lower = SampleLevel(m_levels[choice.lower], u, v, choice.filter);
    if (!choice.mixed) {
        return lower;
    }
    return Lerp(lower, SampleLevel(m_levels[choice.upper], u, v, choice.filter), choice.fraction);
}

// How far from a whole power of two rho must lie, in units of its fraction
// bits (here 2^-10 of the way to the next), for its level of detail to be
// judged from its exponent alone; log2 is far more precise than this.
inline constexpr uint64_t kLodMargin = uint64_t{1} << 42;

inline float Sampler::Lod(double rho) const
{
    // Only linear mip filtering reads the fraction. Otherwise what matters is
    // the side of 0 and the nearest whole level, which change where rho crosses
    // 1 and the odd powers of two: away from those the exponent decides.
    if (m_stage.mipFilter != Filter::Linear && rho >= std::numeric_limits<double>::min() && rho < 1e300) {
        // rho = (1 + fraction / 2^52) * 2^(exponent - 1), a normal number.
        uint64_t bits = 0;
        std::memcpy(&bits, &rho, sizeof bits);
        const int exponent = static_cast<int>(bits >> 52) - 1022;
        const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
        const bool nearWhole = fraction < kLodMargin || fraction > (uint64_t{1} << 52) - kLodMargin;
        if (!nearWhole) {
            // log2(rho) lies strictly inside (exponent - 1, exponent): below 0
            // magnifies; (0, 1) minifies at level 0; (2k - 1, 2k + 1) is level k.
            return exponent <= 0 ? -1.0f : exponent == 1 ? 0.25f : static_cast<float>(exponent / 2);
        }
    }
    return static_cast<float>(0.5 * std::log2(rho));
}

}
