/*
 * Compresses a 4 by 4 block of colours into 8 bytes: two 565 end points, then a 2-bit palette
 * index for each texel. The palette comes from the same Dxt1Palette the decoder uses, so indices
 * are chosen against the colours that will be read back.
 */
#include "platform/raster/Dxt1.h"

#include <algorithm>

namespace raster
{
namespace
{

// Adding a half rounds to the nearest step: 0.5 in red gives 15.5 + 0.5 = 16.
uint16_t To565(const Colour& c)
{
    return static_cast<uint16_t>(static_cast<uint32_t>(Saturate(c.r) * 31.0f + 0.5f) << 11 |
                                 static_cast<uint32_t>(Saturate(c.g) * 63.0f + 0.5f) << 5 |
                                 static_cast<uint32_t>(Saturate(c.b) * 31.0f + 0.5f));
}

float Distance(const Colour& a, const Colour& b)
{
    const float r = a.r - b.r, g = a.g - b.g, bl = a.b - b.b;
    return r * r + g * g + bl * bl;
}

}

void EncodeDxt1(const Colour texels[16], uint8_t block[8])
{
    // The two texels farthest apart span the line; a two-colour block is then exact.
    int first = 0, second = 0;
    // Starts below zero so that even 16 equal texels select a pair.
    float widest = -1.0f;
    for (int i = 0; i < 16; ++i) {
        for (int j = i + 1; j < 16; ++j) {
            const float d = Distance(texels[i], texels[j]);
            if (d > widest) {
                widest = d;
                first = i;
                second = j;
            }
        }
    }
    uint16_t c0 = To565(texels[first]), c1 = To565(texels[second]);
    // Four-colour mode needs c0 above c1; a single colour keeps three-colour mode, whose index 0 is exact.
    if (c0 < c1) {
        std::swap(c0, c1);
    }
    Colour palette[4];
    Dxt1Palette(c0, c1, palette);
    // In three-colour mode index 3 is transparent, so opaque texels must not pick it.
    const int choices = c0 > c1 ? 4 : 3;
    block[0] = static_cast<uint8_t>(c0);
    block[1] = static_cast<uint8_t>(c0 >> 8);
    block[2] = static_cast<uint8_t>(c1);
    block[3] = static_cast<uint8_t>(c1 >> 8);
    for (int y = 0; y < 4; ++y) {
        uint8_t row = 0;
        for (int x = 0; x < 4; ++x) {
            int best = 0;
            for (int i = 1; i < choices; ++i) {
                if (Distance(texels[y * 4 + x], palette[i]) < Distance(texels[y * 4 + x], palette[best])) {
                    best = i;
                }
            }
            // Texel 0 takes the lowest bits; index 2 at x = 3 sets 0x80.
            row = static_cast<uint8_t>(row | best << (2 * x));
        }
        block[4 + y] = row;
    }
}

}
