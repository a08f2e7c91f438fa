#include "platform/raster/Sampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace raster
{
namespace
{

int MaskOf(int side)
{
    return (side & (side - 1)) == 0 ? side - 1 : -1;
}

// How far from a whole power of two rho must lie, in units of its fraction
// bits (here 2^-10 of the way to the next), for its level of detail to be
// judged from its exponent alone; log2 is far more precise than this.
constexpr uint64_t kLodMargin = uint64_t{1} << 42;

}

Sampler::Sampler(const Stage& stage) : m_stage(stage)
{
    const TextureLevels& levels = stage.texture;
    m_count = std::clamp(levels.count, 0, kMaxLevels);
    for (int l = 0; l < m_count; ++l) {
        const Image& image = *levels.level[l];
        m_levels[l] = {&image, image.Width(), image.Height(), MaskOf(image.Width()), MaskOf(image.Height())};
    }
    // The level of detail picks the filter and the level; with one filter and
    // one level it changes nothing.
    m_needsLod =
        m_count > 0 && (stage.minFilter != stage.magFilter || (stage.mipFilter != Filter::None && m_count > 1));
}

float Sampler::Lod(double rho) const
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
