#include "engine/utils/Approx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
TEST(ApproxSqrt, GivesExactRootsOfSquares)
{
    const struct
    {
        float x;
        float root;
    } cases[] = {{0.0f, 0.0f}, {-0.0f, 0.0f}, {4.0f, 2.0f},      {0.25f, 0.5f},
                 {9.0f, 3.0f}, {1.0f, 1.0f},  {65536.0f, 256.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(KApproxSqrt(c.x), c.root) << "x = " << c.x;
    EXPECT_NEAR(KApproxSqrt(2.0f), 1.4142135f, 2e-7f);
}

// Every exponent parity and many mantissas, from tiny to huge normal numbers.
TEST(ApproxSqrt, StaysWithinItsRelativeErrorEverywhere)
{
    double worst = 0.0;
    for (float x = 1e-36f; x < 1e36f; x *= 1.0137f) {
        const double exact = std::sqrt(double(x));
        worst = std::max(worst, std::abs(KApproxSqrt(x) - exact) / exact);
    }
    EXPECT_LT(worst, 6e-6);
}

TEST(ApproxTrig, IsExactAtZero)
{
    EXPECT_EQ(KApproxSin(0.0f), 0.0f);
    EXPECT_EQ(KApproxCos(0.0f), 1.0f);
}

// Table entry k holds the sine and cosine of k single-precision additions of
// the step, so the entries carry the rounding error of the sum.
float TableArgument(int k)
{
    const float step = 6.2831855f / 2047.0f;
    float argument = 0.0f;
    for (int i = 0; i < k; ++i)
        argument += step;
    return argument;
}

// 1 radian falls on index 325 and is read through the mirrored entry 1722.
TEST(ApproxTrig, ReadsTheMirroredTableEntry)
{
    EXPECT_NEAR(KApproxSin(1.0f), 0.84020f, 1e-5f);
    const double argument = TableArgument(2047 - 325);
    EXPECT_EQ(KApproxSin(1.0f), -float(std::sin(argument)));
    EXPECT_EQ(KApproxCos(1.0f), float(std::cos(argument)));
    EXPECT_EQ(KApproxSin(-1.0f), -float(std::sin(double(TableArgument(2047 + 325 - 2048)))));
}

TEST(ApproxTrig, StaysWithinItsAbsoluteErrorOverManyTurns)
{
    double worst_sin = 0.0;
    double worst_cos = 0.0;
    for (float x = -100.0f; x <= 100.0f; x += 0.000731f) {
        worst_sin = std::max(worst_sin, std::abs(KApproxSin(x) - std::sin(double(x))));
        worst_cos = std::max(worst_cos, std::abs(KApproxCos(x) - std::cos(double(x))));
    }
    EXPECT_LT(worst_sin, 0.007);
    EXPECT_LT(worst_cos, 0.007);
}

// Index 2^28 is read like index 0, straight from the first entries, while its
// neighbours are mirrored like every other index.
TEST(ApproxTrig, ReadsIndexTwoToTheTwentyEightDirectly)
{
    const float scale = 2048.0f / 6.2831855f;
    float x = 268435456.0f / scale;
    while (std::trunc(x * scale) < 268435456.0f)
        x = std::nextafter(x, 1e9f);
    while (std::trunc(x * scale) > 268435456.0f)
        x = std::nextafter(x, 0.0f);
    ASSERT_EQ(std::trunc(x * scale), 268435456.0f);
    EXPECT_EQ(KApproxSin(x), 0.0f);
    EXPECT_EQ(KApproxCos(x), 1.0f);

    float above = x;
    while (std::trunc(above * scale) == 268435456.0f)
        above = std::nextafter(above, 1e9f);
    EXPECT_GT(std::abs(KApproxSin(above)), 0.05f);
}

TEST(ApproxTrig, AnswersFinitelyForArgumentsBeyondTheIndexRange)
{
    const float inputs[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1e30f,
                            1e30f};
    for (float x : inputs) {
        EXPECT_TRUE(std::isfinite(KApproxSin(x))) << x;
        EXPECT_TRUE(std::isfinite(KApproxCos(x))) << x;
    }
}
}  // namespace
