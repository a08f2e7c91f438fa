#include "platform/raster/Sampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace raster
{
namespace
{

int MaskOf(int side)
{
    return (side & (side - 1)) == 0 ? side - 1 : -1;
}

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

}
