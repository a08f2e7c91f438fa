// The texel index's floor: exact for every float below the pinning limit,
// pinned at it for larger magnitudes and NaN.
#include "platform/raster/Maths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace raster;

TEST(RasterMaths, SafeFloorIsTheFloorBelowTheLimitAndPinnedBeyond)
{
    constexpr float limit = 1048576.0f;
    // Floats just under 2^20 are 1/16 apart, so this is 1048575.9375, whose floor is 1048575,
    // while its negative already floors to -1048576.
    const float below = std::nextafter(limit, 0.0f);
    // Negative fractions separate a floor from a truncation: -0.5 and even -1e-30 must give -1,
    // and the neighbours of -5 give -5 and -6.
    const float exact[] = {0.0f,
                           -0.0f,
                           0.5f,
                           -0.5f,
                           1.0f,
                           -1.0f,
                           2.75f,
                           -2.75f,
                           1e-30f,
                           -1e-30f,
                           below,
                           -below,
                           -3.0f,
                           7.0f,
                           -0.99999994f,
                           0.99999994f,
                           std::nextafter(-5.0f, 0.0f),
                           std::nextafter(-5.0f, -10.0f)};
    for (const float v : exact) {
        EXPECT_EQ(SafeFloor(v), static_cast<int32_t>(std::floor(v))) << v;
    }
    const float pinned[] = {limit, 2 * limit, 1e30f, std::numeric_limits<float>::infinity()};
    for (const float v : pinned) {
        // Expected values are written out because converting 1e30 or infinity to int32_t is
        // undefined.
        EXPECT_EQ(SafeFloor(v), 1048576) << v;
        EXPECT_EQ(SafeFloor(-v), -1048576) << v;
    }
    // NaN has no sign to follow here; it must land on the low end.
    EXPECT_EQ(SafeFloor(std::numeric_limits<float>::quiet_NaN()), -1048576);
    std::mt19937 random(3);
    // Draws over the whole range seldom fall near 0, so every other value comes from -4 to 4.
    std::uniform_real_distribution<float> any(-limit, limit), small(-4.0f, 4.0f);
    for (int i = 0; i < 100000; ++i) {
        const float v = i % 2 ? any(random) : small(random);
        ASSERT_EQ(SafeFloor(v), static_cast<int32_t>(std::floor(v))) << v;
    }
}
