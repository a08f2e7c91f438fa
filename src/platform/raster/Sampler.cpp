#include "platform/raster/Sampler.h"

#include <algorithm>

namespace raster
{
namespace
{

// Texel index along one side, or -1 for the border.
int Address1(Address mode, int i, int size)
{
    switch (mode) {
    case Address::Wrap: return ((i % size) + size) % size;
    case Address::Clamp: return std::clamp(i, 0, size - 1);
    case Address::Border: return i < 0 || i >= size ? -1 : i;
    }
    return 0;
}

Colour Texel(const Stage& stage, const Image& image, int x, int y)
{
    const int tx = Address1(stage.addressU, x, image.Width());
    const int ty = Address1(stage.addressV, y, image.Height());
    return tx < 0 || ty < 0 ? stage.border : image.Read(tx, ty);
}

Colour Lerp(const Colour& a, const Colour& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Colour SampleLevel(const Stage& stage, const Image& image, float u, float v, Filter filter)
{
    const float x = u * static_cast<float>(image.Width());
    const float y = v * static_cast<float>(image.Height());
    if (filter != Filter::Linear) {
        return Texel(stage, image, SafeFloor(x), SafeFloor(y));
    }
    const int x0 = SafeFloor(x - 0.5f), y0 = SafeFloor(y - 0.5f);
    // Coordinates past the pinning limit have no fraction worth keeping.
    const float fx = Saturate(x - 0.5f - static_cast<float>(x0));
    const float fy = Saturate(y - 0.5f - static_cast<float>(y0));
    const Colour top = Lerp(Texel(stage, image, x0, y0), Texel(stage, image, x0 + 1, y0), fx);
    const Colour bottom = Lerp(Texel(stage, image, x0, y0 + 1), Texel(stage, image, x0 + 1, y0 + 1), fx);
    return Lerp(top, bottom, fy);
}

}

Colour Sample(const Stage& stage, float u, float v, float lod)
{
    const TextureLevels& levels = stage.texture;
    if (levels.count == 0) {
        return {1, 1, 1, 1};
    }
    const bool minifying = lod > 0.0f;
    const Filter filter = minifying ? stage.minFilter : stage.magFilter;
    if (!minifying || stage.mipFilter == Filter::None || levels.count == 1) {
        return SampleLevel(stage, *levels.level[0], u, v, filter);
    }
    const float last = static_cast<float>(levels.count - 1);
    const float level = std::min(lod, last);
    if (stage.mipFilter == Filter::Point) {
        return SampleLevel(stage, *levels.level[static_cast<int>(level + 0.5f)], u, v, filter);
    }
    const int lower = static_cast<int>(level);
    const int upper = std::min(lower + 1, levels.count - 1);
    return Lerp(SampleLevel(stage, *levels.level[lower], u, v, filter),
                SampleLevel(stage, *levels.level[upper], u, v, filter), level - static_cast<float>(lower));
}

}
