#include "engine/utils/Colour.h"

#include "engine/utils/Truncate.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float sector_to_radians = 1.0471976f;
constexpr float radians_to_sector = 0.95492965f;
constexpr float no_hue = -1.0f;

uint32_t PackComponent(float component, unsigned shift)
{
    return uint32_t(KTruncateToInt(component * 255.0f)) << shift;
}

// Which sixth of the hue circle the largest component puts the colour in,
// as a fraction of sectors from red.
float HueSectors(const KcColour& c, float max, float delta)
{
    if (c.r == max)
        return (c.g - c.b) / delta;
    if (c.g == max)
        return 2.0f + (c.b - c.r) / delta;
    return 4.0f + (c.r - c.g) / delta;
}
}  // namespace

uint32_t KcColour::Pack(float r, float g, float b, float a)
{
    return PackComponent(a, 24) + PackComponent(r, 16) + PackComponent(g, 8) + PackComponent(b, 0);
}

KcGenericVector<float> KcColour::GetHSV() const
{
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    if (max == 0.0f)
        return KcGenericVector<float>(no_hue, 0.0f, max);
    const float delta = max - min;
    const float saturation = delta / max;
    if (saturation == 0.0f)
        return KcGenericVector<float>(no_hue, saturation, max);
    float hue = HueSectors(*this, max, delta) * sector_to_radians;
    if (hue < 0.0f)
        hue += KMathTwoPi;
    return KcGenericVector<float>(hue, saturation, max);
}

void KcColour::SetHSV(const KcGenericVector<float>& hsv)
{
    const float saturation = hsv.y;
    const float value = hsv.z;
    if (saturation == 0.0f) {
        if (hsv.x == no_hue)
            *this = KcColour(value, value, value);
        return;
    }
    const float hue = hsv.x == KMathTwoPi ? 0.0f : hsv.x;
    const float sectors = hue * radians_to_sector;
    const float sector = std::floor(sectors);
    // Also keeps a NaN hue from reaching the integer conversion.
    if (!(sector >= 0.0f && sector <= 5.0f))
        return;
    const float f = sectors - sector;
    const float p = value * (1.0f - saturation);
    const float q = value * (1.0f - saturation * f);
    const float t = value * (1.0f - saturation * (1.0f - f));
    switch (int(sector)) {
    case 0: *this = KcColour(value, t, p); break;
    case 1: *this = KcColour(q, value, p); break;
    case 2: *this = KcColour(p, value, t); break;
    case 3: *this = KcColour(p, q, value); break;
    case 4: *this = KcColour(t, p, value); break;
    default: *this = KcColour(value, p, q); break;
    }
}

// Keys without a position are left out, an empty table gives black and a key
// sharing its position with the one before gives that earlier key's colour:
// none of these may read outside the arrays or divide by zero.
KcColour KcColour::TableLERP(const KcArray<KcColour>& colours, const KcArray<float>& positions, float x)
{
    const unsigned n = std::min(colours.Count(), std::max(positions.Count(), 1u));
    if (n == 0)
        return KcColour();
    unsigned i = 1;
    while (i < n && x > positions[i])
        ++i;
    if (i == n)
        return colours[n - 1];
    const float width = positions[i] - positions[i - 1];
    if (width == 0.0f)
        return colours[i - 1];
    return LERP(colours[i - 1], colours[i], (x - positions[i - 1]) / width);
}
