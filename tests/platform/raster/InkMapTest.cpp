// The ink map of a level against a look through every texel of the tiles a
// rectangle touches (or none where it touches too many): for levels of each
// byte size, sides off the tiles' grid, and ink that is all of a texel's bits
// or some of them.
#include "platform/raster/InkMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

using namespace raster;

namespace
{

// Whether texels x0 to x1 and y0 to y1 hold none of the ink, texel by texel.
bool BlankByLook(const Image& level, uint32_t ink, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (level.ReadRaw(x, y) & ink) {
                return false;
            }
        }
    }
    return true;
}

TEST(InkMap, RectanglesAreBlankExactlyWhereNoTexelHoldsInk)
{
    const struct
    {
        Format format;
        int width, height;
        uint32_t ink;
    } levels[] = {
        {Format::ARGB4444, 37, 21, 0xF000},   {Format::ARGB8888, 16, 16, 0xFF000000},
        {Format::RGB888, 13, 40, 0xFFFFFF},   {Format::RGB565, 64, 9, 0xFFFF},
        {Format::RGB555, 24, 8, 0x7FFF},      {Format::XRGB8888, 3, 20, 0xFFFFFF},
        {Format::ARGB4444, 256, 256, 0x0FFF},
    };
    std::mt19937 random(3);
    for (const auto& kind : levels) {
        SCOPED_TRACE(static_cast<int>(kind.format));
        Image level;
        ASSERT_TRUE(level.Create(kind.format, kind.width, kind.height));
        // Bits outside the ink everywhere; the ink itself at the middle and a
        // few other texels.
        for (int y = 0; y < kind.height; ++y) {
            for (int x = 0; x < kind.width; ++x) {
                const bool inked = random() % 97 == 0 || (x == kind.width / 2 && y == kind.height / 2);
                level.WriteRaw(
                    x, y, (random() & ~kind.ink) | (inked ? kind.ink & (random() | 1u << __builtin_ctz(kind.ink)) : 0));
            }
        }
        InkMap map;
        ASSERT_TRUE(map.Map(level, kind.ink));
        ASSERT_TRUE(map.Mapped());
        int blank = 0;
        for (int n = 0; n < 4000; ++n) {
            const int x0 = static_cast<int>(random() % kind.width), y0 = static_cast<int>(random() % kind.height);
            const int x1 = x0 + static_cast<int>(random() % (kind.width - x0) % 20);
            const int y1 = y0 + static_cast<int>(random() % (kind.height - y0) % 20);
            // The map answers for whole tiles of 8 x 8 texels.
            const int tx0 = x0 & ~7, ty0 = y0 & ~7;
            const int tx1 = std::min(kind.width - 1, x1 | 7), ty1 = std::min(kind.height - 1, y1 | 7);
            const bool few = ((tx1 >> 3) - (tx0 >> 3) + 1) * ((ty1 >> 3) - (ty0 >> 3) + 1) <= InkMap::kMostTiles;
            const bool expected = few && BlankByLook(level, kind.ink, tx0, ty0, tx1, ty1);
            blank += expected;
            ASSERT_EQ(map.Blank(x0, y0, x1, y1), expected) << x0 << ", " << y0 << " to " << x1 << ", " << y1;
        }
        // Both answers come up.
        EXPECT_GT(blank, 0);
        EXPECT_LT(blank, 4000);
    }
}

TEST(InkMap, CompressedAndOverlargeLevelsAreNotMapped)
{
    InkMap map;
    Image dxt1, large, largest;
    ASSERT_TRUE(dxt1.Create(Format::DXT1, 16, 16));
    ASSERT_TRUE(large.Create(Format::ARGB4444, 513, 512));
    ASSERT_TRUE(largest.Create(Format::ARGB4444, 512, 512));
    ASSERT_TRUE(map.Map(largest, 0xF000));
    EXPECT_FALSE(map.Map(dxt1, 0xFFFFFF));
    EXPECT_FALSE(map.Mapped());
    ASSERT_TRUE(map.Map(largest, 0xF000));
    EXPECT_FALSE(map.Map(large, 0xF000));
    EXPECT_FALSE(map.Mapped());
}

}
