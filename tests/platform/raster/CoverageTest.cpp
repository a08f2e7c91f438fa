// Coverage of large, thin and nearly axis-aligned triangles under a viewport
// that cuts them, against each pixel centre tested by the top-left rule on its
// own: the rows' bounds are followed incrementally from the first row down, so
// long triangles with steep and shallow edges are where a slip would show.
#include "RasterTesting.h"

#include <gtest/gtest.h>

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

TEST(RasterCoverage, LargeAndThinTrianglesCoverTheirPixelCentres)
{
    Canvas canvas(300, 200);
    canvas.state.viewport = {37, 23, 230, 150, 0, 1};
    const Viewport& view = canvas.state.viewport;
    std::mt19937 random(41);
    int drawn = 0;
    for (int n = 0; n < 240; ++n) {
        std::vector<Corner> corners = Shape(random, n % 4);
        std::vector<ScreenVertex> triangle;
        for (const Corner& c : corners) {
            triangle.push_back(
                {static_cast<float>(c.x) / kSubPixel, static_cast<float>(c.y) / kSubPixel, 0.5f, 1, 0xFFFFFFFF, 0, 0});
            // The corners must reach the rasterizer exactly as chosen.
            ASSERT_EQ(static_cast<double>(triangle.back().x) * kSubPixel, static_cast<double>(c.x));
            ASSERT_EQ(static_cast<double>(triangle.back().y) * kSubPixel, static_cast<double>(c.y));
        }
        canvas.colour.Fill(0, 0, 300, 200, 0);
        ASSERT_EQ(canvas.Draw(triangle, Primitive::Triangles), DrawResult::Ok);
        int mismatches = 0, covered = 0;
        for (int py = 0; py < 200; ++py) {
            for (int px = 0; px < 300; ++px) {
                const bool inView =
                    px >= view.x && px < view.x + view.width && py >= view.y && py < view.y + view.height;
                const bool expected = inView && Covers(corners.data(), px, py);
                covered += expected;
                mismatches += expected != (canvas.Pixel(px, py) != 0);
            }
        }
        drawn += covered > 0;
        ASSERT_EQ(mismatches, 0) << "triangle " << n << " covering " << covered;
    }
    // Most shapes other than the slivers reach the viewport, so the comparison is not between empty images.
    EXPECT_GT(drawn, 90) << drawn;
}

}
