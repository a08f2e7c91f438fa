// Tables of the fixed-function state: depth, blending, alpha test, fog, culling,
// clipping, addressing, lighting and the texture stages.
#include "RasterTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace raster;
using namespace rastertest;

namespace
{

// A 4 x 4 canvas fully covered by one quad of constant colour, coordinates and depth.
uint32_t DrawFlat(Canvas& canvas, uint32_t colour, float u = 0.5f, float v = 0.5f, float z = 0.5f)
{
    std::vector<ScreenVertex> quad = Quad(0, 0, 4, 4, colour, z);
    for (ScreenVertex& vertex : quad) {
        vertex.u = u;
        vertex.v = v;
    }
    EXPECT_EQ(canvas.Draw(quad, Primitive::Triangles), DrawResult::Ok);
    return canvas.Pixel(1, 1);
}

TEST(RasterState, DepthTests)
{
    struct Case
    {
        Compare compare;
        uint32_t stored;
        bool drawn;
    };
    // z 0.5 stores as 0x800000 in 24 bits.
    const Case cases[] = {
        {Compare::Less, 0x800000, false},        {Compare::Less, 0x800001, true},
        {Compare::LessEqual, 0x800000, true},    {Compare::LessEqual, 0x7FFFFF, false},
        {Compare::Greater, 0x800000, false},     {Compare::Greater, 0x7FFFFF, true},
        {Compare::GreaterEqual, 0x800000, true}, {Compare::Equal, 0x800000, true},
        {Compare::Equal, 0x800001, false},       {Compare::NotEqual, 0x800000, false},
        {Compare::Never, 0xFFFFFF, false},       {Compare::Always, 0, true},
    };
    for (const Case& c : cases) {
        Canvas canvas(4, 4);
        canvas.state.depth = DepthMode::Z;
        canvas.state.depthCompare = c.compare;
        canvas.depth.Fill(0, 0, 4, 4, c.stored);
        EXPECT_EQ(DrawFlat(canvas, 0xFFFFFFFF) != 0, c.drawn) << static_cast<int>(c.compare) << " " << c.stored;
        EXPECT_EQ(canvas.depth.ReadRaw(1, 1), c.drawn ? 0x800000u : c.stored);
    }
}

// A flat triangle's depth runs through its own wide span loop; the same
// triangle with one corner's colour a step off is shaded pixel by pixel. Both
// must pass and store exactly the same depths, sloped past 0 and 1 as well.
TEST(RasterState, FlatSpansStoreTheDepthsOfShadedOnes)
{
    const Compare compares[] = {Compare::Never,   Compare::Less,     Compare::Equal,        Compare::LessEqual,
                                Compare::Greater, Compare::NotEqual, Compare::GreaterEqual, Compare::Always};
    for (const Format depthFormat : {Format::Z16, Format::Z24X8}) {
        for (const Format colourFormat : {Format::XRGB8888, Format::RGB565}) {
            for (const Compare compare : compares) {
                for (const bool write : {true, false}) {
                    std::mt19937 random(7);
                    std::uniform_real_distribution<float> position(-8.0f, 72.0f), depth(-0.25f, 1.25f);
                    std::uniform_int_distribution<uint32_t> stored(0, DepthMax(depthFormat));
                    Canvas canvas[2] = {Canvas(64, 64, colourFormat), Canvas(64, 64, colourFormat)};
                    for (Canvas& c : canvas) {
                        c.depth.Create(depthFormat, 64, 64);
                        c.state.depth = DepthMode::Z;
                        c.state.depthCompare = compare;
                        c.state.depthWrite = write;
                    }
                    for (int y = 0; y < 64; ++y) {
                        for (int x = 0; x < 64; ++x) {
                            const uint32_t value = stored(random);
                            canvas[0].depth.WriteRaw(x, y, value);
                            canvas[1].depth.WriteRaw(x, y, value);
                        }
                    }
                    for (int t = 0; t < 24; ++t) {
                        std::vector<ScreenVertex> triangle;
                        for (int k = 0; k < 3; ++k) {
                            triangle.push_back(
                                {position(random), position(random), depth(random), 1, 0xFF336699, 0, 0});
                        }
                        ASSERT_EQ(canvas[0].Draw(triangle, Primitive::Triangles), DrawResult::Ok);
                        triangle[2].diffuse = 0xFF33669A;
                        ASSERT_EQ(canvas[1].Draw(triangle, Primitive::Triangles), DrawResult::Ok);
                    }
                    for (int y = 0; y < 64; ++y) {
                        for (int x = 0; x < 64; ++x) {
                            ASSERT_EQ(canvas[0].depth.ReadRaw(x, y), canvas[1].depth.ReadRaw(x, y))
                                << x << " " << y << " compare " << static_cast<int>(compare);
                            ASSERT_EQ(canvas[0].colour.ReadRaw(x, y) != 0, canvas[1].colour.ReadRaw(x, y) != 0)
                                << x << " " << y << " compare " << static_cast<int>(compare);
                        }
                    }
                }
            }
        }
    }
}

TEST(RasterState, DepthWritesOffKeepTheBuffer)
{
    Canvas canvas(4, 4);
    canvas.state.depth = DepthMode::Z;
    canvas.state.depthWrite = false;
    EXPECT_EQ(DrawFlat(canvas, 0xFFFFFFFF), 0xFFFFFFu);
    EXPECT_EQ(canvas.depth.ReadRaw(1, 1), 0xFFFFFFu);
}

TEST(RasterState, WBufferStoresDistanceOverFar)
{
    // Perspective with near 1 and far 100: a square at distance 25 stores 0.25.
    Canvas canvas(4, 4);
    canvas.state.depth = DepthMode::W;
    const float q = 100.0f / 99.0f;
    canvas.state.projection.m[2][2] = q;
    canvas.state.projection.m[2][3] = 1;
    canvas.state.projection.m[3][2] = -q;
    canvas.state.projection.m[3][3] = 0;
    const float s = 50;
    const std::vector<ModelVertex> quad = {{-s, -s, 25, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                                           {s, -s, 25, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                                           {s, s, 25, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                                           {-s, s, 25, 0, 0, -1, 0xFFFFFFFF, 0, 0}};
    ASSERT_EQ(canvas.Draw(quad, Primitive::TriangleFan), DrawResult::Ok);
    EXPECT_NEAR(static_cast<double>(canvas.depth.ReadRaw(1, 1)) / 0xFFFFFF, 0.25, 1e-4);
}

TEST(RasterState, BlendFactors)
{
    struct Case
    {
        BlendFactor source, target;
        uint32_t incoming, existing, expected;
    };
    const Case cases[] = {
        {BlendFactor::One, BlendFactor::Zero, 0x80402010, 0x00FFFFFF, 0x402010},
        {BlendFactor::One, BlendFactor::One, 0xFF402010, 0x00101010, 0x503020},
        {BlendFactor::One, BlendFactor::One, 0xFFF0F0F0, 0x00202020, 0xFFFFFF},  // saturates
        {BlendFactor::SourceAlpha, BlendFactor::InverseSourceAlpha, 0x80FF0000, 0x000000FF, 0x80007F},
        {BlendFactor::SourceAlpha, BlendFactor::One, 0x80FF0000, 0x000000FF, 0x8000FF},
        {BlendFactor::Zero, BlendFactor::SourceColour, 0xFF808080, 0x00FF4020, 0x802010},
        {BlendFactor::TargetColour, BlendFactor::Zero, 0xFF808080, 0x00FF4020, 0x802010},
        {BlendFactor::InverseSourceColour, BlendFactor::Zero, 0xFF00FF40, 0x00000000, 0x000030},
        {BlendFactor::Zero, BlendFactor::InverseTargetColour, 0xFF000000, 0x00FF0040, 0x000030},
    };
    for (const Case& c : cases) {
        Canvas canvas(4, 4);
        canvas.colour.Fill(0, 0, 4, 4, c.existing);
        canvas.state.blend = true;
        canvas.state.sourceBlend = c.source;
        canvas.state.targetBlend = c.target;
        EXPECT_EQ(DrawFlat(canvas, c.incoming), c.expected) << std::hex << c.incoming << " over " << c.existing;
    }
}

TEST(RasterState, TargetAlphaOfAnAlphaTarget)
{
    Canvas canvas(4, 4, Format::ARGB8888);
    canvas.colour.Fill(0, 0, 4, 4, 0x40FFFFFF);
    canvas.state.blend = true;
    canvas.state.sourceBlend = BlendFactor::TargetAlpha;
    canvas.state.targetBlend = BlendFactor::InverseTargetAlpha;
    // 0x40/255 of black over white leaves 0xBF.
    EXPECT_EQ(DrawFlat(canvas, 0xFF000000), 0xBFBFBFu);
}

TEST(RasterState, AlphaTest)
{
    struct Case
    {
        Compare compare;
        uint32_t reference, alpha;
        bool drawn;
    };
    const Case cases[] = {
        {Compare::GreaterEqual, 1, 0, false},  {Compare::GreaterEqual, 1, 1, true},
        {Compare::Greater, 0x80, 0x80, false}, {Compare::Less, 0x80, 0x7F, true},
        {Compare::Equal, 0x80, 0x80, true},    {Compare::Never, 0, 0xFF, false},
    };
    for (const Case& c : cases) {
        Canvas canvas(4, 4);
        canvas.state.alphaTest = true;
        canvas.state.alphaCompare = c.compare;
        canvas.state.alphaReference = c.reference;
        canvas.state.depth = DepthMode::Z;
        EXPECT_EQ(DrawFlat(canvas, c.alpha << 24 | 0xFFFFFF) != 0, c.drawn) << c.alpha;
        // A pixel the alpha test drops writes no depth either.
        EXPECT_EQ(canvas.depth.ReadRaw(1, 1), c.drawn ? 0x800000u : 0xFFFFFFu);
    }
}

// A camera looking along +z through a 90-degree perspective with near 1 and far 100.
void LitPerspective(State& state)
{
    const float q = 100.0f / 99.0f;
    state.projection.m[2][2] = q;
    state.projection.m[2][3] = 1;
    state.projection.m[3][2] = -q;
    state.projection.m[3][3] = 0;
}

std::vector<ModelVertex> Square(float distance, float half, uint32_t colour = 0xFFFFFFFF)
{
    return {{-half, -half, distance, 0, 0, -1, colour, 0, 1},
            {-half, half, distance, 0, 0, -1, colour, 0, 0},
            {half, half, distance, 0, 0, -1, colour, 1, 0},
            {half, -half, distance, 0, 0, -1, colour, 1, 1}};
}

TEST(RasterState, LinearFog)
{
    struct Case
    {
        FogMode mode;
        float distance;
        uint32_t expected;
    };
    // Fog from 10 to 20 in red over a white square.
    const Case cases[] = {
        {FogMode::Vertex, 5, 0xFFFFFF}, {FogMode::Vertex, 15, 0xFF8080},  {FogMode::Vertex, 30, 0xFF0000},
        {FogMode::Pixel, 15, 0xFF8080}, {FogMode::Pixel, 17.5, 0xFF4040}, {FogMode::Off, 30, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        Canvas canvas(4, 4);
        LitPerspective(canvas.state);
        canvas.state.fog = c.mode;
        canvas.state.fogColour = {1, 0, 0, 1};
        canvas.state.fogStart = 10;
        canvas.state.fogEnd = 20;
        ASSERT_EQ(canvas.Draw(Square(c.distance, c.distance), Primitive::TriangleFan), DrawResult::Ok);
        EXPECT_EQ(canvas.Pixel(1, 1), c.expected) << static_cast<int>(c.mode) << " at " << c.distance;
    }
}

TEST(RasterState, Culling)
{
    struct Case
    {
        Cull cull;
        bool clockwise;
        bool drawn;
    };
    const Case cases[] = {
        {Cull::None, true, true},
        {Cull::None, false, true},
        {Cull::Clockwise, true, false},
        {Cull::Clockwise, false, true},
        {Cull::CounterClockwise, true, true},
        {Cull::CounterClockwise, false, false},
    };
    for (const Case& c : cases) {
        Canvas canvas(4, 4);
        canvas.state.cull = c.cull;
        // Right, then down-left: clockwise on a screen whose y runs downwards.
        std::vector<ScreenVertex> triangle = {
            {0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {8, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {0, 8, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
        if (!c.clockwise) {
            std::swap(triangle[1], triangle[2]);
        }
        ASSERT_EQ(canvas.Draw(triangle, Primitive::Triangles), DrawResult::Ok);
        EXPECT_EQ(canvas.Pixel(1, 1) != 0, c.drawn) << static_cast<int>(c.cull) << " " << c.clockwise;
    }
}

TEST(RasterState, NearPlaneClipping)
{
    struct Case
    {
        float nearZ, farZ;  // distances of the floor's near and far edges
        int rows;  // rows of the 16-row canvas holding any pixel
    };
    // The floor lies 1 below the camera: its far edge sits just below the horizon
    // (row 8), a near edge at distance 2 on row 12, one at the near plane (distance
    // 1) on the bottom edge.
    const Case cases[] = {
        {2, 102, 3},  // all in front
        {-5, -1, 0},  // all behind the camera
        {-5, 102, 7},  // crossing: clipped at the near plane, reaching the bottom
        {0.5f, 102, 7},  // between the camera and the near plane: clipped the same
    };
    for (const Case& c : cases) {
        Canvas canvas(16, 16);
        LitPerspective(canvas.state);
        const std::vector<ModelVertex> floor = {{-50, -1, c.nearZ, 0, 1, 0, 0xFFFFFFFF, 0, 0},
                                                {50, -1, c.nearZ, 0, 1, 0, 0xFFFFFFFF, 0, 0},
                                                {50, -1, c.farZ, 0, 1, 0, 0xFFFFFFFF, 0, 0},
                                                {-50, -1, c.farZ, 0, 1, 0, 0xFFFFFFFF, 0, 0}};
        ASSERT_EQ(canvas.Draw(floor, Primitive::TriangleFan), DrawResult::Ok);
        int rows = 0;
        for (int y = 0; y < 16; ++y) {
            bool any = false;
            for (int x = 0; x < 16; ++x) {
                any = any || canvas.Pixel(x, y) != 0;
            }
            rows += any;
        }
        EXPECT_EQ(rows, c.rows) << c.nearZ << " to " << c.farZ;
    }
}

TEST(RasterState, NonFiniteAndHugeCoordinatesDrawNothingOrClip)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float bad[] = {inf, -inf, nan, 3e38f, -3e38f};
    for (float value : bad) {
        Canvas canvas(8, 8);
        std::vector<ScreenVertex> triangle = {{0, 0, 0.5f, 1, 0xFFFFFFFF, value, value},
                                              {value, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                              {0, 8, value, 1, 0xFFFFFFFF, 0, 0}};
        EXPECT_EQ(canvas.Draw(triangle, Primitive::Triangles), DrawResult::Ok);
        Canvas model(8, 8);
        LitPerspective(model.state);
        std::vector<ModelVertex> square = Square(value, value);
        square[0].x = value;
        EXPECT_EQ(model.Draw(square, Primitive::TriangleFan), DrawResult::Ok);
    }
    // A huge but finite triangle is clipped to the guard band and still fills the canvas.
    Canvas canvas(8, 8);
    const std::vector<ScreenVertex> huge = {{-3e38f, -1e30f, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                            {3e38f, -1e30f, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                            {0, 1e30f, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    EXPECT_EQ(canvas.Draw(huge, Primitive::Triangles), DrawResult::Ok);
    EXPECT_EQ(canvas.Pixel(4, 4), 0xFFFFFFu);
}

// Shared corners are processed once for all their triangles: seeded triangles
// in and around the view volume (behind the eye, past the near and far planes
// and the guard band), drawn by indices into shared corners and as a list of
// their own corners, store the same bytes; in a viewport so wide that corners
// in view land past the guard band too.
// Triangles of 120 random picks of the corners drawn by index and as a list
// into targets of the given widths: the same bytes, some of them drawn.
template<typename Vertex, typename Setup>
void ExpectSharedCornersDrawAsListed(const std::vector<Vertex>& shared, std::mt19937& random, Setup setup)
{
    std::vector<uint16_t> indices;
    std::vector<Vertex> listed;
    for (int i = 0; i < 3 * 120; ++i) {
        indices.push_back(static_cast<uint16_t>(random() % shared.size()));
        listed.push_back(shared[indices.back()]);
    }
    for (const int width : {64, 100000}) {
        SCOPED_TRACE(width);
        const auto draw = [&](bool byIndex) {
            Canvas canvas;
            setup(canvas.state);
            canvas.state.depth = DepthMode::Z;
            canvas.state.depthCompare = Compare::LessEqual;
            canvas.state.viewport = {width == 64 ? 0 : -width / 2, 0, width, 64, 0, 1};
            EXPECT_EQ(byIndex ? canvas.Draw(shared, Primitive::Triangles, indices)
                              : canvas.Draw(listed, Primitive::Triangles),
                      DrawResult::Ok);
            std::vector<uint8_t> bytes(canvas.colour.Bits(), canvas.colour.Bits() + canvas.colour.ByteSize());
            bytes.insert(bytes.end(), canvas.depth.Bits(), canvas.depth.Bits() + canvas.depth.ByteSize());
            return bytes;
        };
        const std::vector<uint8_t> byIndex = draw(true), byList = draw(false);
        EXPECT_TRUE(byIndex == byList);
        // Some of the colour target, which comes first, is drawn.
        EXPECT_TRUE(std::any_of(byIndex.begin(), byIndex.begin() + 64 * 64 * 4, [](uint8_t b) { return b != 0; }));
    }
}

// Corners inside the view and beyond it (behind the eye, past the guard band,
// with 1/w of 0 or less, not finite), some triangles of each kind.
TEST(RasterState, SharedCornersDrawAsTheirListedTrianglesDo)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<float> across(-12.0f, 12.0f), deep(-3.0f, 120.0f);
    std::vector<ModelVertex> model;
    for (int i = 0; i < 40; ++i) {
        model.push_back({across(random), across(random), deep(random), 0, 0, -1, static_cast<uint32_t>(random()),
                         across(random), across(random)});
    }
    ExpectSharedCornersDrawAsListed(model, random, [](State& state) { LitPerspective(state); });
    std::uniform_real_distribution<float> screen(-8.0f, 72.0f), far(-40000.0f, 40000.0f), unit(0.0f, 1.0f);
    std::vector<ScreenVertex> transformed;
    for (int i = 0; i < 40; ++i) {
        const bool beyond = i % 4 == 3;
        const float rhw = i % 10 == 9 ? (i % 20 == 9 ? 0.0f : -0.5f) : 0.1f + unit(random);
        transformed.push_back({beyond ? far(random) : screen(random), screen(random), unit(random),
                               i == 39 ? std::numeric_limits<float>::infinity() : rhw, static_cast<uint32_t>(random()),
                               unit(random), unit(random)});
    }
    ExpectSharedCornersDrawAsListed(transformed, random, [](State&) {});
}

// A finite triangle whose corners' w differ by some 65 powers of two, found by
// the fuzzer: clipping it left a corner with w of 0 and an infinite screen
// position, which reached the integer edge set-up. Such a sliver is dropped.
TEST(RasterState, ClippedCornerWithoutAScreenPositionDropsTheSliver)
{
    const float clip[3][4] = {{0x1.7f9798p-24f, -0x1.a11322p-22f, 0x1.7e198p-24f, 0x1.464da6p+1f},
                              {-0x1.1bdff4p-20f, -0x1.9c1e36p-20f, -0x1.fe4206p-23f, 0x1.14p+44f},
                              {0x1.19130ap+2f, 0x1.191308p+2f, 0x1.85e9p+1f, -0x1.60d8d8p+65f}};
    Canvas canvas;
    // Unit points through a projection whose rows are the corners' clip coordinates.
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            canvas.state.projection.m[row][column] = row < 3 ? clip[row][column] : 0.0f;
        }
    }
    const std::vector<ModelVertex> corners = {{1, 0, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                                              {0, 1, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                                              {0, 0, 1, 0, 0, -1, 0xFFFFFFFF, 0, 0}};
    EXPECT_EQ(canvas.Draw(corners, Primitive::Triangles), DrawResult::Ok);
    int drawn = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            drawn += canvas.Pixel(x, y) != 0;
        }
    }
    EXPECT_EQ(drawn, 0);
}

TEST(RasterState, IndexAtOrAboveTheVertexCountIsRefusedAndNothingDrawn)
{
    Canvas canvas(4, 4);
    const std::vector<ScreenVertex> quad = Quad(0, 0, 4, 4, 0xFFFFFFFF);
    EXPECT_EQ(canvas.Draw(quad, Primitive::Triangles, {0, 1, 2, 3, 4, 6}), DrawResult::IndexOutOfRange);
    EXPECT_EQ(canvas.Pixel(1, 1), 0u);
    EXPECT_EQ(canvas.Draw(quad, Primitive::Triangles, {0, 1, 2, 3, 4, 5}), DrawResult::Ok);
    EXPECT_EQ(canvas.Pixel(1, 1), 0xFFFFFFu);
}

// A texture of four texels in a row: red, green, blue, white.
struct RowTexture
{
    Image image;
    RowTexture()
    {
        image.Create(Format::XRGB8888, 4, 1);
        const uint32_t texels[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        for (int x = 0; x < 4; ++x) {
            image.WriteRaw(x, 0, texels[x]);
        }
    }
    void Bind(Stage& stage) const
    {
        stage.texture.level[0] = &image;
        stage.texture.count = 1;
        stage.colourOp = StageOp::SelectArg1;
        stage.colourArg1 = StageArg::Texture;
    }
};

TEST(RasterState, AddressModes)
{
    struct Case
    {
        Address address;
        float u;
        uint32_t expected;
    };
    const Case cases[] = {
        {Address::Wrap, 0.3f, 0x00FF00},    {Address::Wrap, 1.3f, 0x00FF00},   {Address::Wrap, -0.1f, 0xFFFFFF},
        {Address::Clamp, 1.3f, 0xFFFFFF},   {Address::Clamp, -2.0f, 0xFF0000}, {Address::Border, 1.3f, 0x123456},
        {Address::Border, -0.1f, 0x123456}, {Address::Border, 0.6f, 0x0000FF},
    };
    const RowTexture texture;
    for (const Case& c : cases) {
        Canvas canvas(4, 4);
        Stage& stage = canvas.state.stages[0];
        texture.Bind(stage);
        stage.addressU = c.address;
        stage.border = Unpack(0xFF123456);
        EXPECT_EQ(DrawFlat(canvas, 0xFFFFFFFF, c.u), c.expected) << static_cast<int>(c.address) << " " << c.u;
    }
}

TEST(RasterState, CoordinateWrapTakesTheShortWayRound)
{
    // Across 16 pixels u runs from 0.875 to 1.125 with wrapping, through red at u = 1;
    // without it, from 0.875 back to 0.125 through the texture's middle.
    const RowTexture texture;
    for (bool wrap : {false, true}) {
        Canvas canvas(16, 4);
        texture.Bind(canvas.state.stages[0]);
        canvas.state.wrap[0] = wrap ? 1 : 0;
        std::vector<ScreenVertex> quad = Quad(0, 0, 16, 4, 0xFFFFFFFF);
        for (ScreenVertex& v : quad) {
            v.u = v.x == 0 ? 0.875f : 0.125f;
        }
        ASSERT_EQ(canvas.Draw(quad, Primitive::Triangles), DrawResult::Ok);
        EXPECT_EQ(canvas.Pixel(0, 1), 0xFFFFFFu);
        EXPECT_EQ(canvas.Pixel(8, 1), wrap ? 0xFF0000u : 0x0000FFu) << wrap;
        EXPECT_EQ(canvas.Pixel(15, 1), wrap ? 0xFF0000u : 0xFF0000u);
    }
}

TEST(RasterState, LinearFilterAndMipLevels)
{
    Image top, small;
    top.Create(Format::XRGB8888, 2, 1);
    top.WriteRaw(0, 0, 0x000000);
    top.WriteRaw(1, 0, 0xFFFFFF);
    small.Create(Format::XRGB8888, 1, 1);
    small.WriteRaw(0, 0, 0x00FF00);
    Canvas canvas(4, 4);
    Stage& stage = canvas.state.stages[0];
    stage.texture.level[0] = &top;
    stage.texture.level[1] = &small;
    stage.texture.count = 2;
    stage.colourOp = StageOp::SelectArg1;
    stage.magFilter = Filter::Linear;
    stage.addressU = Address::Clamp;
    // Magnified: u = 0.5 lies between the two texel centres.
    EXPECT_EQ(DrawFlat(canvas, 0xFFFFFFFF, 0.5f), 0x808080u);
    // Minified by two: the second level.
    stage.mipFilter = Filter::Point;
    std::vector<ScreenVertex> quad = Quad(0, 0, 4, 4, 0xFFFFFFFF);
    for (ScreenVertex& v : quad) {
        v.u = v.x == 0 ? 0.0f : 4.0f;
    }
    ASSERT_EQ(canvas.Draw(quad, Primitive::Triangles), DrawResult::Ok);
    EXPECT_EQ(canvas.Pixel(1, 1), 0x00FF00u);
    // Without mip filtering the top level stays in use.
    stage.mipFilter = Filter::None;
    ASSERT_EQ(canvas.Draw(quad, Primitive::Triangles), DrawResult::Ok);
    EXPECT_NE(canvas.Pixel(1, 1), 0x00FF00u);
}

TEST(RasterState, Lighting)
{
    struct Case
    {
        const char* name;
        Light light;
        Material material;
        bool enabled;
        uint32_t expected;
    };
    Light overhead;  // shining along -z onto the square, which faces -z
    overhead.direction = {0, 0, 1};
    Light slanted = overhead;
    slanted.direction = {0, std::sqrt(3.0f), 1};  // 60 degrees off the normal
    Light point;
    point.kind = Light::Kind::Point;
    point.position = {0, 0, 0};
    point.range = 100;
    point.attenuation[0] = 2;
    Light outOfRange = point;
    outOfRange.range = 5;
    Material red;
    red.diffuse = {1, 0, 0, 1};
    Material glowing;
    glowing.diffuse = {0, 0, 0, 1};
    glowing.emissive = {0, 0.5f, 0, 1};
    const Case cases[] = {
        {"directional", overhead, red, true, 0xFF0000},
        {"slanted", slanted, red, true, 0x800000},
        {"point", point, red, true, 0x4A0000},  // corners 55 degrees off the light, halved
        {"out of range", outOfRange, red, true, 0x000000},
        {"emissive", overhead, glowing, true, 0x008000},
        {"disabled", overhead, red, false, 0x000000},
    };
    for (const Case& c : cases) {
        Canvas canvas(4, 4);
        LitPerspective(canvas.state);
        canvas.state.lighting = true;
        canvas.state.lights[0] = c.light;
        canvas.state.lightEnabled[0] = c.enabled;
        canvas.state.material = c.material;
        ASSERT_EQ(canvas.Draw(Square(10, 10, 0xFF0000FF), Primitive::TriangleFan), DrawResult::Ok);
        EXPECT_EQ(canvas.Pixel(2, 2), c.expected) << c.name;
    }
    // Lighting off: the vertex colour.
    Canvas canvas(4, 4);
    LitPerspective(canvas.state);
    ASSERT_EQ(canvas.Draw(Square(10, 10, 0xFF0000FF), Primitive::TriangleFan), DrawResult::Ok);
    EXPECT_EQ(canvas.Pixel(2, 2), 0x0000FFu);
}

TEST(RasterState, StageOperations)
{
    struct Case
    {
        StageOp op;
        StageArg arg1, arg2;
        uint32_t expected;
    };
    // Texel green (u = 0.3 in the row texture) over a diffuse of 0x808080.
    const Case cases[] = {
        {StageOp::SelectArg1, StageArg::Texture, StageArg::Diffuse, 0x00FF00},
        {StageOp::SelectArg2, StageArg::Texture, StageArg::Diffuse, 0x808080},
        {StageOp::Modulate, StageArg::Texture, StageArg::Diffuse, 0x008000},
        {StageOp::Modulate2x, StageArg::Texture, StageArg::Diffuse, 0x00FF00},
        {StageOp::Modulate, StageArg::Texture, StageArg::Current, 0x008000},
        {StageOp::Disable, StageArg::Texture, StageArg::Diffuse, 0x808080},
    };
    const RowTexture texture;
    for (const Case& c : cases) {
        Canvas canvas(4, 4);
        Stage& stage = canvas.state.stages[0];
        texture.Bind(stage);
        stage.colourOp = c.op;
        stage.colourArg1 = c.arg1;
        stage.colourArg2 = c.arg2;
        EXPECT_EQ(DrawFlat(canvas, 0xFF808080, 0.3f), c.expected) << static_cast<int>(c.op);
    }
}

TEST(RasterState, StagesChainThroughCurrent)
{
    // Stage 0 takes green from the texture, stage 1 modulates it by two with the diffuse
    // 0x404040, stage 2 is off; alpha follows the diffuse when its operation is off.
    const RowTexture texture;
    Canvas canvas(4, 4, Format::ARGB8888);
    texture.Bind(canvas.state.stages[0]);
    Stage& second = canvas.state.stages[1];
    second.colourOp = StageOp::Modulate2x;
    second.colourArg1 = StageArg::Current;
    second.colourArg2 = StageArg::Diffuse;
    EXPECT_EQ(DrawFlat(canvas, 0x40404040, 0.3f), 0x008000u);
    EXPECT_EQ(canvas.colour.ReadRaw(1, 1) >> 24, 0x40u);
}

TEST(RasterState, CameraSpaceCoordinatesThroughTheTextureMatrix)
{
    // u = camera x / 40 + 0.5 across a square 40 wide at distance 20: the four
    // texels of the row appear in order from left to right.
    const RowTexture texture;
    Canvas canvas(8, 8);
    LitPerspective(canvas.state);
    Stage& stage = canvas.state.stages[0];
    texture.Bind(stage);
    stage.source = CoordSource::CameraPosition;
    stage.transform = true;
    stage.matrix = Matrix{};
    stage.matrix.m[0][0] = 1.0f / 40.0f;
    stage.matrix.m[3][0] = 0.5f;
    stage.matrix.m[1][1] = 0;
    ASSERT_EQ(canvas.Draw(Square(20, 20), Primitive::TriangleFan), DrawResult::Ok);
    EXPECT_EQ(canvas.Pixel(0, 4), 0xFF0000u);
    EXPECT_EQ(canvas.Pixel(3, 4), 0x00FF00u);
    EXPECT_EQ(canvas.Pixel(4, 4), 0x0000FFu);
    EXPECT_EQ(canvas.Pixel(7, 4), 0xFFFFFFu);
}

TEST(RasterState, ReflectionCoordinatesFollowTheNormal)
{
    // Facing the camera, the reflection points straight back along -z; a texture
    // matrix taking u from -z lands on the fourth texel.
    const RowTexture texture;
    Canvas canvas(4, 4);
    LitPerspective(canvas.state);
    canvas.state.localViewer = false;
    Stage& stage = canvas.state.stages[0];
    texture.Bind(stage);
    stage.source = CoordSource::CameraReflection;
    stage.transform = true;
    stage.matrix = Matrix{};
    stage.matrix.m[0][0] = 0;
    stage.matrix.m[2][0] = -0.4f;
    stage.matrix.m[3][0] = 0.5f;
    ASSERT_EQ(canvas.Draw(Square(10, 10), Primitive::TriangleFan), DrawResult::Ok);
    EXPECT_EQ(canvas.Pixel(2, 2), 0xFFFFFFu);
}

TEST(RasterState, Targets565)
{
    Canvas canvas(4, 4, Format::RGB565);
    DrawFlat(canvas, 0xFFFF8000);
    EXPECT_EQ(canvas.colour.ReadRaw(1, 1), 31u << 11 | 32u << 5);
}

TEST(RasterState, LinesAndPoints)
{
    Canvas canvas(8, 8);
    const std::vector<ScreenVertex> line = {{0, 2, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {6, 2, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    ASSERT_EQ(canvas.Draw(line, Primitive::Lines), DrawResult::Ok);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(canvas.Pixel(x, 2), x < 6 ? 0xFFFFFFu : 0u) << x;
    }
    const std::vector<ScreenVertex> point = {{5.2f, 6.7f, 0.5f, 1, 0xFF00FF00, 0, 0}};
    ASSERT_EQ(canvas.Draw(point, Primitive::Points), DrawResult::Ok);
    EXPECT_EQ(canvas.Pixel(5, 7), 0x00FF00u);
    EXPECT_EQ(canvas.Pixel(5, 6), 0u);
}

// A line whose colour and 1/w are the same at both ends is shaded once for all
// its pixels: it must draw what the same pixels drawn one by one as points
// draw, whatever the blend, alpha test, fog and depth test.
TEST(RasterState, AUniformLineDrawsWhatItsPixelsDrawAsPoints)
{
    struct Case
    {
        const char* name;
        uint32_t colour;
        BlendFactor source, target;
        bool alphaTest;
        FogMode fog;
        DepthMode depth;
    };
    const Case cases[] = {
        {"mixed", 0x80FF8040, BlendFactor::SourceAlpha, BlendFactor::InverseSourceAlpha, false, FogMode::Off,
         DepthMode::Off},
        {"added", 0xC0603090, BlendFactor::One, BlendFactor::One, false, FogMode::Off, DepthMode::Off},
        {"alpha test drops", 0x30FFFFFF, BlendFactor::One, BlendFactor::Zero, true, FogMode::Off, DepthMode::Off},
        {"alpha test keeps", 0xA020F0C0, BlendFactor::SourceAlpha, BlendFactor::One, true, FogMode::Off,
         DepthMode::Off},
        {"fogged", 0xFF80FF20, BlendFactor::One, BlendFactor::Zero, false, FogMode::Pixel, DepthMode::Off},
        {"depth tested", 0xFFFF00FF, BlendFactor::One, BlendFactor::Zero, false, FogMode::Off, DepthMode::Z},
    };
    // Across and down, the line's first end on its pixel's centre and its
    // depth rising along it through the buffer's stripes.
    const ScreenVertex ends[][2] = {{{1, 5.25f, 0.1f, 0.5f, 0, 0, 0}, {29, 5.25f, 0.9f, 0.5f, 0, 0, 0}},
                                    {{7.75f, 30, 0.9f, 0.5f, 0, 0, 0}, {7.75f, 2, 0.1f, 0.5f, 0, 0, 0}}};
    for (const Case& c : cases) {
        for (const auto& end : ends) {
            Canvas line(32, 32), points(32, 32);
            for (Canvas* canvas : {&line, &points}) {
                for (int y = 0; y < 32; ++y) {
                    for (int x = 0; x < 32; ++x) {
                        canvas->colour.WriteRaw(x, y, 0x10305070u * static_cast<uint32_t>(x + 3 * y) >> 4);
                        canvas->depth.WriteRaw(x, y, x % 4 < 2 && y % 4 < 2 ? 0x300000u : 0xD00000u);
                    }
                }
                State& state = canvas->state;
                state.blend = c.source != BlendFactor::One || c.target != BlendFactor::Zero;
                state.sourceBlend = c.source;
                state.targetBlend = c.target;
                state.alphaTest = c.alphaTest;
                state.alphaCompare = Compare::Greater;
                state.alphaReference = 0x80;
                state.fog = c.fog;
                state.fogColour = {0, 0.5f, 1, 1};
                state.fogStart = 1;
                state.fogEnd = 4;
                state.depth = c.depth;
                state.depthCompare = Compare::Less;
            }
            std::vector<ScreenVertex> vertices = {end[0], end[1]};
            for (ScreenVertex& v : vertices) {
                v.diffuse = c.colour;
            }
            ASSERT_EQ(line.Draw(vertices, Primitive::Lines), DrawResult::Ok);
            // The line's pixels along its major axis, each at its depth there.
            const bool across = end[0].y == end[1].y;
            const double start = across ? end[0].x : end[0].y,
                         length = across ? end[1].x - end[0].x : end[1].y - end[0].y;
            std::vector<ScreenVertex> dots;
            const int lo = length > 0 ? static_cast<int>(std::ceil(start)) : static_cast<int>(start + length) + 1;
            const int hi = length > 0 ? static_cast<int>(std::ceil(start + length)) : static_cast<int>(start) + 1;
            for (int i = lo; i < hi; ++i) {
                const double t = (i - start) / length;
                const float z = static_cast<float>(end[0].z + (static_cast<double>(end[1].z) - end[0].z) * t);
                const float minor = std::floor((across ? end[0].y : end[0].x) + 0.5f);
                dots.push_back({across ? static_cast<float>(i) : minor, across ? minor : static_cast<float>(i), z, 0.5f,
                                c.colour, 0, 0});
            }
            ASSERT_EQ(points.Draw(dots, Primitive::Points), DrawResult::Ok);
            EXPECT_EQ(line.Rgb(), points.Rgb()) << c.name << (across ? " across" : " down");
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 32; ++x) {
                    ASSERT_EQ(line.depth.ReadRaw(x, y), points.depth.ReadRaw(x, y)) << c.name << " " << x << "," << y;
                }
            }
        }
    }
}

TEST(RasterState, WireframeDrawsTheEdgesOnly)
{
    Canvas canvas(8, 8);
    canvas.state.fill = Fill::Wireframe;
    ASSERT_EQ(canvas.Draw(Quad(1, 1, 7, 7, 0xFFFFFFFF), Primitive::Triangles), DrawResult::Ok);
    EXPECT_EQ(canvas.Pixel(3, 1), 0xFFFFFFu);
    EXPECT_EQ(canvas.Pixel(1, 3), 0xFFFFFFu);
    EXPECT_EQ(canvas.Pixel(3, 5), 0u);
    EXPECT_EQ(canvas.Pixel(4, 4), 0xFFFFFFu);  // the diagonal
}

}
