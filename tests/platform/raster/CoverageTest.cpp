// Coverage of large, thin and nearly axis-aligned triangles under a viewport
// that cuts them, against each pixel centre tested by the top-left rule on its
// own: the rows' bounds are followed incrementally from the first row down, so
// long triangles with steep and shallow edges are where a slip would show.
#include "RasterTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace raster;
using namespace rastertest;

namespace
{

constexpr int kSubPixel = 256;

struct Corner
{
    int64_t x, y;  // in 1/256 pixel
};

// Whether the centre of pixel (px, py) lies inside, or on a top or left edge.
bool Covers(Corner c[3], int px, int py)
{
    const int64_t area = (c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[2].x - c[0].x) * (c[1].y - c[0].y);
    if (area == 0) {
        return false;
    }
    Corner v[3] = {c[0], area > 0 ? c[1] : c[2], area > 0 ? c[2] : c[1]};
    for (int k = 0; k < 3; ++k) {
        const Corner& from = v[k];
        const Corner& to = v[(k + 1) % 3];
        const int64_t dx = to.x - from.x, dy = to.y - from.y;
        const int64_t side = dx * (py * kSubPixel - from.y) - dy * (px * kSubPixel - from.x);
        const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
        if (side < 0 || (side == 0 && !topLeft)) {
            return false;
        }
    }
    return true;
}

// Corners on the sub-pixel grid, far past the viewport on every side but within
// the guard band, so nothing is clipped before rasterization.
std::vector<Corner> Shape(std::mt19937& random, int kind)
{
    std::uniform_int_distribution<int64_t> far(-1200 * kSubPixel, 1500 * kSubPixel),
        near(-20 * kSubPixel, 320 * kSubPixel), nudge(-3, 3), wobble(-300, 300);
    const Corner a{far(random), far(random)};
    switch (kind) {
    case 0: return {a, {far(random), far(random)}, {far(random), far(random)}};
    case 1: {
        // A sliver: two corners a few sub-pixels apart, one far away.
        const Corner b{near(random), near(random)};
        return {a, b, {b.x + nudge(random), b.y + nudge(random)}};
    }
    case 2: {
        // Nearly horizontal and nearly vertical edges across the whole target.
        const Corner b{a.x + wobble(random), far(random)};
        return {a, b, {far(random), b.y + wobble(random)}};
    }
    default: return {{near(random), near(random)}, {near(random), near(random)}, {near(random), near(random)}};
    }
}

// Draws a white triangle at the given positions and counts the pixels whose
// coverage differs from the top-left rule over `expected` (sub-pixel corners).
struct Outcome
{
    int mismatches = 0, covered = 0;
};

Outcome CompareCoverage(Canvas& canvas, const float (&position)[3][2], const Corner (&expected)[3])
{
    std::vector<ScreenVertex> triangle;
    for (const auto& p : position) {
        triangle.push_back({p[0], p[1], 0.5f, 1, 0xFFFFFFFF, 0, 0});
    }
    canvas.colour.Fill(0, 0, canvas.colour.Width(), canvas.colour.Height(), 0);
    EXPECT_EQ(canvas.Draw(triangle, Primitive::Triangles), DrawResult::Ok);
    Corner corners[3] = {expected[0], expected[1], expected[2]};
    const Viewport& view = canvas.state.viewport;
    Outcome outcome;
    for (int py = 0; py < canvas.colour.Height(); ++py) {
        for (int px = 0; px < canvas.colour.Width(); ++px) {
            const bool inView = px >= view.x && px < view.x + view.width && py >= view.y && py < view.y + view.height;
            const bool covers = inView && Covers(corners, px, py);
            outcome.covered += covers;
            outcome.mismatches += covers != (canvas.Pixel(px, py) != 0);
        }
    }
    return outcome;
}

TEST(RasterCoverage, LargeAndThinTrianglesCoverTheirPixelCentres)
{
    Canvas canvas(300, 200);
    canvas.state.viewport = {37, 23, 230, 150, 0, 1};
    std::mt19937 random(41);
    int drawn = 0;
    for (int n = 0; n < 240; ++n) {
        std::vector<Corner> corners = Shape(random, n % 4);
        float position[3][2];
        Corner expected[3];
        for (int i = 0; i < 3; ++i) {
            const Corner& c = corners[i];
            position[i][0] = static_cast<float>(c.x) / kSubPixel;
            position[i][1] = static_cast<float>(c.y) / kSubPixel;
            // The corners must reach the rasterizer exactly as chosen.
            ASSERT_EQ(static_cast<double>(position[i][0]) * kSubPixel, static_cast<double>(c.x));
            ASSERT_EQ(static_cast<double>(position[i][1]) * kSubPixel, static_cast<double>(c.y));
            expected[i] = c;
        }
        const Outcome outcome = CompareCoverage(canvas, position, expected);
        drawn += outcome.covered > 0;
        ASSERT_EQ(outcome.mismatches, 0) << "triangle " << n << " covering " << outcome.covered;
    }
    // Most shapes other than the slivers reach the viewport, so the comparison is not between empty images.
    EXPECT_GT(drawn, 90) << drawn;
}

// Corners halfway between two sub-pixel steps, on either side of 0, snap away
// from 0. Rounding them up, or towards 0, would move an edge by a step, which
// the table's triangles are chosen to show in their coverage.
TEST(RasterCoverage, CornersHalfwayBetweenStepsSnapAwayFromZero)
{
    Canvas canvas(64, 48);
    const auto away = [](int64_t twice) { return static_cast<int64_t>(std::round(twice / 2.0)); };
    const auto up = [](int64_t twice) { return static_cast<int64_t>(std::floor(twice / 2.0 + 0.5)); };
    const auto towardZero = [](int64_t twice) { return static_cast<int64_t>(std::trunc(twice / 2.0)); };
    std::mt19937 random(5);
    // Twice the corners in sub-pixel steps, always odd: from past the left and
    // top of the target to its far side.
    std::uniform_int_distribution<int64_t> half(-8 * kSubPixel, 72 * kSubPixel);
    int drawn = 0, telling = 0;
    for (int n = 0; n < 200; ++n) {
        float position[3][2];
        Corner expected[3], roundedUp[3], truncated[3];
        for (int i = 0; i < 3; ++i) {
            const int64_t tx = 2 * half(random) + 1, ty = 2 * half(random) + 1;
            position[i][0] = static_cast<float>(tx) / (2 * kSubPixel);
            position[i][1] = static_cast<float>(ty) / (2 * kSubPixel);
            ASSERT_EQ(static_cast<double>(position[i][0]) * 2 * kSubPixel, static_cast<double>(tx));
            expected[i] = {away(tx), away(ty)};
            roundedUp[i] = {up(tx), up(ty)};
            truncated[i] = {towardZero(tx), towardZero(ty)};
        }
        const Outcome outcome = CompareCoverage(canvas, position, expected);
        ASSERT_EQ(outcome.mismatches, 0) << "triangle " << n << " covering " << outcome.covered;
        drawn += outcome.covered > 0;
        telling += CompareCoverage(canvas, position, roundedUp).mismatches > 0 ||
                   CompareCoverage(canvas, position, truncated).mismatches > 0;
    }
    EXPECT_GT(drawn, 150) << drawn;
    // The other roundings give other coverage for enough of the triangles.
    EXPECT_GT(telling, 20) << telling;
}

}
