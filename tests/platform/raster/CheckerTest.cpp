// Coverage, shared edges, Gouraud colours and perspective-correct texels compared
// with an independent checker in exact arithmetic.
#include "RasterTesting.h"

#include "support/RasterCheck.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

using namespace raster;
using namespace rastertest;

namespace
{

// A position on the sub-pixel grid, written exactly for the checker.
struct GridPoint
{
    int x, y;  // in 1/256 pixel
    // Dividing by 256 is exact in float for the coordinates used here, at most 72 * 256 = 18432 in
    // size, so the rasterizer gets the very position that Text() spells out.
    float X() const { return static_cast<float>(x) / 256.0f; }
    float Y() const { return static_cast<float>(y) / 256.0f; }
    // Leaves the fraction unreduced, so 384 reads "384/256", and no decimal rounding enters the
    // scene.
    std::string Text() const { return std::to_string(x) + "/256 " + std::to_string(y) + "/256"; }
};

// Braced initialisers are evaluated left to right, so x is drawn before y and a seed gives the
// same points on each run.
GridPoint RandomPoint(std::mt19937& random)
{
    // A third of the corners lie on whole or half pixels, so edges run through centres.
    std::uniform_int_distribution<int> coarse(-8, 72), fine(-8 * 256, 72 * 256), kind(0, 2);
    switch (kind(random)) {
    case 0: return {coarse(random) * 256, coarse(random) * 256};
    // A coarse value of 3 gives x = 384, or 1.5 pixels. Steps of half a pixel span only -4 to 36
    // pixels in x, while y takes any sub-pixel position.
    case 1: return {coarse(random) * 128, fine(random)};
    default: return {fine(random), fine(random)};
    }
}

// Scenes and the images drawn from them, checked together in one run of the checker.
class Batch
{
public:
    // Each call appends two paths, the scene and then its image, so half the list's size numbers
    // the pair: the third call finds four paths and writes 2.txt and 2.ppm. The canvas is only
    // read during the call.
    void Add(const std::string& scene, const Canvas& canvas)
    {
        const std::string name = std::to_string(m_paths.size() / 2);
        m_folder.Write(name + ".txt", scene);
        m_paths.push_back(m_folder.Path(name + ".txt"));
        m_paths.push_back(m_folder.Path(name + ".ppm"));
        WritePpm(m_paths.back(), canvas.colour.Width(), canvas.colour.Height(), canvas.Rgb());
    }
    // Passes the paths as alternating scene and image, so it belongs after the last Add.
    std::string Check(const std::string& mode) const { return RunRasterCheck(mode, m_paths); }
    const KcTempFolder& Folder() const { return m_folder; }

private:
    KcTempFolder m_folder;
    std::vector<std::string> m_paths;
};

// Looks for the phrase anywhere in the report; an empty report counts as a failure.
bool AllOk(const std::string& report)
{
    return report.find("all ok") != std::string::npos;
}

TEST(RasterChecker, SeededTrianglesCoverExactlyTheirPixels)
{
    Batch batch;
    std::mt19937 random(20);
    for (int n = 0; n < 12; ++n) {
        Canvas canvas;
        GridPoint p[3] = {RandomPoint(random), RandomPoint(random), RandomPoint(random)};
        std::vector<ScreenVertex> triangle;
        // The step equals the channel value a triangle is drawn with: 255 for white here, 1 in the
        // additive tests below.
        std::string scene = "step 255\ntri";
        for (const GridPoint& q : p) {
            triangle.push_back({q.X(), q.Y(), 0.5f, 1, 0xFFFFFFFF, 0, 0});
            scene += " " + q.Text();
        }
        ASSERT_EQ(canvas.Draw(triangle, Primitive::Triangles), DrawResult::Ok);
        batch.Add(scene + "\n", canvas);
    }
    const std::string report = batch.Check("coverage");
    EXPECT_TRUE(AllOk(report)) << report;
}

TEST(RasterChecker, SharedEdgesOfAMeshHitEveryPixelOnce)
{
    std::mt19937 random(7);
    // A 6 x 6 grid of corners reaching past the target on every side, moved about
    // inside their cells, every cell split along one of its diagonals.
    constexpr int kCells = 5;
    GridPoint grid[kCells + 1][kCells + 1];
    std::uniform_int_distribution<int> jitter(-3 * 256, 3 * 256);
    for (int j = 0; j <= kCells; ++j) {
        for (int i = 0; i <= kCells; ++i) {
            const bool inner = i > 0 && i < kCells && j > 0 && j < kCells;
            // Corners lie 18 pixels apart from -13 to 77. The outer ones stay put, so the outline
            // still encloses the target, and shifts of at most 3 pixels keep neighbouring jittered
            // corners at least 12 apart along their row or column.
            grid[j][i] = {(i * 18 - 13) * 256 + (inner ? jitter(random) : 0),
                          (j * 18 - 13) * 256 + (inner ? jitter(random) : 0)};
        }
    }
    // Some corners on whole pixels, so shared edges run through pixel centres.
    grid[2][2] = {32 * 256, 32 * 256};
    // With its neighbours this gives a horizontal edge at y = 32, a vertical one at x = 32, and a
    // diagonal from (48, 32) to (32, 40) that meets centres such as (40, 36).
    grid[2][3] = {48 * 256, 32 * 256};
    grid[3][2] = {32 * 256, 40 * 256};
    Canvas canvas;
    // Adding source to target in full turns each channel into a hit counter: a triangle of
    // 0xFF010101 adds 1, so a gap adds nothing and a doubly drawn edge adds 2.
    canvas.state.blend = true;
    canvas.state.sourceBlend = BlendFactor::One;
    canvas.state.targetBlend = BlendFactor::One;
    std::vector<ScreenVertex> triangles;
    std::string scene = "step 1\n";
    // Appends one triangle to the scene text and the vertex list together, so the checker and the
    // rasterizer see the same mesh.
    const auto add = [&](const GridPoint& a, const GridPoint& b, const GridPoint& c) {
        scene += "tri " + a.Text() + " " + b.Text() + " " + c.Text() + "\n";
        for (const GridPoint* q : {&a, &b, &c}) {
            triangles.push_back({q->X(), q->Y(), 0.5f, 1, 0xFF010101, 0, 0});
        }
    };
    for (int j = 0; j < kCells; ++j) {
        for (int i = 0; i < kCells; ++i) {
            // The diagonal alternates like a chessboard, and all four corner orders turn the same
            // way on screen.
            if ((i + j) % 2) {
                add(grid[j][i], grid[j][i + 1], grid[j + 1][i + 1]);
                add(grid[j][i], grid[j + 1][i + 1], grid[j + 1][i]);
            } else {
                add(grid[j][i], grid[j][i + 1], grid[j + 1][i]);
                add(grid[j + 1][i], grid[j][i + 1], grid[j + 1][i + 1]);
            }
        }
    }
    ASSERT_EQ(canvas.Draw(triangles, Primitive::Triangles), DrawResult::Ok);
    Batch batch;
    batch.Add(scene, canvas);
    const std::string report = batch.Check("coverage");
    EXPECT_TRUE(AllOk(report)) << report;
    // 4096 is 64 x 64: with a highest count of 1, every pixel of the target is hit exactly once.
    EXPECT_NE(report.find("covered=4096 max_count=1"), std::string::npos) << report;
}

TEST(RasterChecker, FanAroundAPixelCentreHitsItOnce)
{
    Canvas canvas(16, 16);
    canvas.state.blend = true;
    canvas.state.sourceBlend = BlendFactor::One;
    canvas.state.targetBlend = BlendFactor::One;
    const GridPoint centre{8 * 256, 8 * 256};
    // Walks the target's border from the top left. The edges at 0 run through pixel centres that
    // must be drawn, while those at 16 lie past the last centre, 15.
    const GridPoint rim[8] = {{0, 0},           {8 * 256, 0},        {16 * 256, 0}, {16 * 256, 8 * 256},
                              {16 * 256, 4096}, {8 * 256, 16 * 256}, {0, 16 * 256}, {0, 8 * 256}};
    std::vector<ScreenVertex> triangles;
    std::string scene = "step 1\n";
    for (int k = 0; k < 8; ++k) {
        const GridPoint& a = rim[k];
        // The remainder closes the fan: k = 7 joins rim[7] to rim[0].
        const GridPoint& b = rim[(k + 1) % 8];
        scene += "tri " + centre.Text() + " " + a.Text() + " " + b.Text() + "\n";
        for (const GridPoint* q : {&centre, &a, &b}) {
            triangles.push_back({q->X(), q->Y(), 0.5f, 1, 0xFF010101, 0, 0});
        }
    }
    ASSERT_EQ(canvas.Draw(triangles, Primitive::Triangles), DrawResult::Ok);
    Batch batch;
    batch.Add(scene, canvas);
    const std::string report = batch.Check("coverage");
    EXPECT_TRUE(AllOk(report)) << report;
    EXPECT_NE(report.find("covered=256 max_count=1"), std::string::npos) << report;
}

TEST(RasterChecker, GouraudColoursFollowTheCorners)
{
    Batch batch;
    std::mt19937 random(3);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int n = 0; n < 4; ++n) {
        Canvas canvas;
        std::vector<ScreenVertex> triangle;
        std::string scene = "tri";
        for (int k = 0; k < 3; ++k) {
            const GridPoint q = RandomPoint(random);
            const int r = byte(random), g = byte(random), b = byte(random);
            // The same bytes go to the checker as fractions of 255. A 1/w of 1 at each corner
            // keeps the colours linear across the screen.
            triangle.push_back({q.X(), q.Y(), 0.5f, 1, 0xFF000000u | r << 16 | g << 8 | b, 0, 0});
            scene += " " + q.Text() + " " + std::to_string(r) + "/255 " + std::to_string(g) + "/255 " +
                     std::to_string(b) + "/255";
        }
        ASSERT_EQ(canvas.Draw(triangle, Primitive::Triangles), DrawResult::Ok);
        batch.Add(scene + "\n", canvas);
    }
    const std::string report = batch.Check("gouraud");
    EXPECT_TRUE(AllOk(report)) << report;
}

TEST(RasterChecker, TexelsArePerspectiveCorrect)
{
    Batch batch;
    // An 8 x 8 texture of distinct colours.
    Image texture;
    texture.Create(Format::XRGB8888, 8, 8);
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Red and green alone tell the texels apart. Blue takes the remainder before scaling:
            // x = 3, y = 2 gives 27 % 8 * 32 = 96.
            const uint32_t r = 16 + x * 32, g = 16 + y * 32, b = (x * 7 + y * 3) % 8 * 32;
            texture.WriteRaw(x, y, r << 16 | g << 8 | b);
            rgb.insert(rgb.end(), {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
        }
    }
    const std::string texturePath = batch.Folder().Path("texture.ppm");
    WritePpm(texturePath, 8, 8, rgb);
    Canvas canvas;
    canvas.state.stages[0].colourOp = StageOp::SelectArg1;
    // The stage holds a pointer, so the texture has to outlive the draw.
    canvas.state.stages[0].texture.level[0] = &texture;
    canvas.state.stages[0].texture.count = 1;
    // A floor seen at a slant: the far corners have a quarter of the near ones' 1/w.
    const std::vector<ScreenVertex> corners = {{2, 60, 0.5f, 1, 0, 0, 2},
                                               {62, 60, 0.5f, 1, 0, 2, 2},
                                               {46, 4, 0.5f, 0.25f, 0, 2, 0},
                                               {18, 4, 0.5f, 0.25f, 0, 0, 0}};
    // Both triangles share the diagonal from corner 0 to corner 2. Halfway up the left edge, v is
    // (2 * 1 + 0 * 0.25) / (1 + 0.25) = 1.6, where plain screen interpolation would give 1.
    const std::vector<ScreenVertex> triangles = {corners[0], corners[1], corners[2],
                                                 corners[0], corners[2], corners[3]};
    ASSERT_EQ(canvas.Draw(triangles, Primitive::Triangles), DrawResult::Ok);
    std::string scene = "texture " + texturePath + "\n";
    for (int t = 0; t < 2; ++t) {
        scene += "tri";
        for (int k = 0; k < 3; ++k) {
            const ScreenVertex& v = triangles[t * 3 + k];
            std::ostringstream words;
            // Only 1 and 0.25 occur as 1/w; another value would be written as 1/4 too. The other
            // numbers are small integers, which the stream prints exactly.
            words << " " << v.x << " " << v.y << " " << (v.rhw == 1 ? "1" : "1/4") << " " << v.u << " " << v.v;
            scene += words.str();
        }
        scene += "\n";
    }
    batch.Add(scene, canvas);
    const std::string report = batch.Check("texture");
    EXPECT_TRUE(AllOk(report)) << report;
}

}
