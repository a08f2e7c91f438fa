// The rasterizer's output pinned bit for bit over a table of states: seeded
// overlapping triangles, perspective-divided, under each combination the
// specialised span loops choose between, hashed over every colour and depth
// byte. The hashes were taken from the plain per-pixel shading, so any faster
// path must reproduce it exactly.
#include "RasterTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <random>

using namespace raster;
using namespace rastertest;

namespace
{

constexpr int kSide = 64;

// FNV-1a over the bytes of an image.
uint64_t Hash(const Image& image, uint64_t hash = 14695981039346656037ull)
{
    const uint8_t* bytes = image.Bits();
    for (size_t i = 0; i < image.ByteSize(); ++i) {
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    return hash;
}

// Two small textures with a mip chain each, with every texel different.
struct Textures
{
    Image levels[2][6];

    Textures()
    {
        const Format formats[2] = {Format::XRGB8888, Format::ARGB4444};
        std::mt19937 random(7);
        for (int t = 0; t < 2; ++t) {
            for (int l = 0; l < 6; ++l) {
                const int side = 32 >> l;
                levels[t][l].Create(formats[t], side, side);
                for (int y = 0; y < side; ++y) {
                    for (int x = 0; x < side; ++x) {
                        levels[t][l].WriteRaw(x, y, random());
                    }
                }
            }
        }
    }

    void Bind(Stage& stage, int texture, int count)
    {
        stage.texture.count = count;
        for (int l = 0; l < count; ++l) {
            stage.texture.level[l] = &levels[texture][l];
        }
    }
};

// Seeded triangles across and past a 64 x 64 target, at varying depth and 1/w,
// with distinct colours, alphas and coordinates; some of them clipped.
std::vector<ScreenVertex> Triangles(unsigned seed, float coordScale, bool oneColour)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> position(-12.0f, 76.0f), depth(-0.1f, 1.1f), rhw(0.2f, 3.0f),
        coord(-1.5f, 2.5f);
    std::vector<ScreenVertex> vertices;
    uint32_t colour = random();
    for (int i = 0; i < 3 * 24; ++i) {
        colour = oneColour && i % 3 ? colour : static_cast<uint32_t>(random());
        vertices.push_back({position(random), position(random), depth(random), rhw(random), colour,
                            coord(random) * coordScale, coord(random) * coordScale});
    }
    return vertices;
}

struct Case
{
    const char* name;
    std::function<void(State&, Textures&)> set;
    Format colour = Format::XRGB8888;
    Format depth = Format::Z24X8;
    float coordScale = 1.0f;
    Primitive primitive = Primitive::Triangles;
    // Every triangle in one colour, for the loops that only test depth.
    bool oneColour = false;
    // Lit model-space triangles through a perspective projection instead.
    bool model = false;
};

// Seeded lit triangles in front of the camera, some crossing the near plane.
std::vector<ModelVertex> ModelTriangles(unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> side(-3.0f, 3.0f), depth(0.5f, 6.0f), unit(-1.0f, 1.0f), coord(-1.5f, 2.5f);
    std::vector<ModelVertex> vertices;
    for (int i = 0; i < 3 * 24; ++i) {
        vertices.push_back({side(random), side(random), depth(random), unit(random), unit(random), -1.0f,
                            static_cast<uint32_t>(random()), coord(random), coord(random)});
    }
    return vertices;
}

void Perspective(State& state)
{
    const float n = 1.0f, f = 8.0f;
    state.projection = Matrix{};
    state.projection.m[2][2] = f / (f - n);
    state.projection.m[3][2] = -n * f / (f - n);
    state.projection.m[2][3] = 1;
    state.projection.m[3][3] = 0;
    state.lighting = true;
    state.ambient = {0.2f, 0.1f, 0.1f, 0};
    state.material.ambient = {1, 1, 1, 1};
    state.material.diffuse = {0.9f, 0.8f, 0.7f, 0.6f};
    state.lightEnabled[0] = true;
    state.lights[0].direction = Normalise({0.3f, -0.4f, 1.0f});
}

void Modulated(State& state, Textures& textures, Filter filter)
{
    Stage& stage = state.stages[0];
    textures.Bind(stage, 0, 1);
    stage.colourOp = StageOp::Modulate;
    stage.colourArg1 = StageArg::Texture;
    stage.colourArg2 = StageArg::Diffuse;
    stage.magFilter = stage.minFilter = filter;
}

// Draws the case's vertices as a list, or with `indexed` through indices naming
// each vertex in turn.
uint64_t Render(const Case& c, Textures& textures, bool indexed = false)
{
    Canvas canvas(kSide, kSide, c.colour);
    canvas.depth.Create(c.depth, kSide, kSide);
    canvas.depth.Fill(0, 0, kSide, kSide, 0xFFFFFFFF);
    canvas.colour.Fill(0, 0, kSide, kSide, 0x80604020);
    canvas.state.depth = DepthMode::Z;
    canvas.state.depthCompare = Compare::LessEqual;
    canvas.state.projection.m[2][2] = 1.25f;
    canvas.state.projection.m[3][2] = -1.25f;
    if (c.model) {
        Perspective(canvas.state);
    }
    c.set(canvas.state, textures);
    const auto draw = [&](const auto& vertices) {
        std::vector<uint16_t> indices;
        for (size_t i = 0; indexed && i < vertices.size(); ++i) {
            indices.push_back(static_cast<uint16_t>(i));
        }
        return canvas.Draw(vertices, c.primitive, indices);
    };
    const DrawResult result = c.model ? draw(ModelTriangles(5)) : draw(Triangles(3, c.coordScale, c.oneColour));
    EXPECT_EQ(result, DrawResult::Ok);
    return Hash(canvas.depth, Hash(canvas.colour));
}

TEST(RasterPinned, OutputOfEachStateIsUnchanged)
{
    Textures textures;
    const auto none = [](State&, Textures&) {};
    const auto flat = [](State& s, Textures&) {
        s.stages[0].colourOp = StageOp::SelectArg1;
        s.stages[0].colourArg1 = StageArg::Diffuse;
    };
    const auto point = [](State& s, Textures& t) { Modulated(s, t, Filter::Point); };
    const auto linear = [](State& s, Textures& t) { Modulated(s, t, Filter::Linear); };
    const auto mipmapped = [](Filter mip) {
        return [mip](State& s, Textures& t) {
            Modulated(s, t, Filter::Linear);
            t.Bind(s.stages[0], 0, 6);
            s.stages[0].magFilter = Filter::Point;
            s.stages[0].mipFilter = mip;
        };
    };
    const auto blended = [](BlendFactor source, BlendFactor target) {
        return [source, target](State& s, Textures& t) {
            Modulated(s, t, Filter::Point);
            s.stages[0].alphaOp = StageOp::Modulate;
            s.blend = true;
            s.sourceBlend = source;
            s.targetBlend = target;
            s.depthWrite = false;
        };
    };
    Case cases[] = {
        {"gouraud", none},
        {"gouraud 565 z16", none, Format::RGB565, Format::Z16},
        {"gouraud 555 z32", none, Format::RGB555, Format::Z32},
        {"selected diffuse", flat},
        {"one colour", none, Format::XRGB8888, Format::Z24X8, 1.0f, Primitive::Triangles, true},
        {"one colour 565 z16", none, Format::RGB565, Format::Z16, 1.0f, Primitive::Triangles, true},
        {"one colour 565 z32", none, Format::RGB565, Format::Z32, 1.0f, Primitive::Triangles, true},
        {"one colour w-buffer", [](State& s, Textures&) { s.depth = DepthMode::W; }, Format::XRGB8888, Format::Z24X8,
         1.0f, Primitive::Triangles, true},
        {"one colour greater",
         [](State& s, Textures&) {
             s.depthCompare = Compare::Greater;
             s.depthWrite = false;
         },
         Format::XRGB8888, Format::Z16, 1.0f, Primitive::Triangles, true},
        {"one colour always", [](State& s, Textures&) { s.depthCompare = Compare::Always; }, Format::XRGB8888,
         Format::Z24X8, 1.0f, Primitive::Triangles, true},
        {"one colour no depth", [](State& s, Textures&) { s.depth = DepthMode::Off; }, Format::RGB565, Format::Z16,
         1.0f, Primitive::Triangles, true},
        {"lines", linear, Format::XRGB8888, Format::Z24X8, 1.0f, Primitive::Lines},
        {"points", point, Format::RGB565, Format::Z16, 1.0f, Primitive::Points},
        {"wireframe",
         [&](State& s, Textures& t) {
             point(s, t);
             s.fill = Fill::Wireframe;
         }},
        {"point", point},
        {"point 565", point, Format::RGB565, Format::Z16},
        {"point argb", point, Format::ARGB8888},
        {"point w-buffer",
         [&](State& s, Textures& t) {
             point(s, t);
             s.depth = DepthMode::W;
         }},
        {"point greater, no depth writes",
         [&](State& s, Textures& t) {
             point(s, t);
             s.depthCompare = Compare::Greater;
             s.depthWrite = false;
         }},
        {"point no depth",
         [&](State& s, Textures& t) {
             point(s, t);
             s.depth = DepthMode::Off;
         }},
        {"linear", linear},
        {"linear clamp",
         [&](State& s, Textures& t) {
             linear(s, t);
             s.stages[0].addressU = Address::Clamp;
             s.stages[0].addressV = Address::Clamp;
         }},
        {"linear border",
         [&](State& s, Textures& t) {
             linear(s, t);
             s.stages[0].addressU = Address::Border;
             s.stages[0].addressV = Address::Wrap;
             s.stages[0].border = {0.25f, 0.5f, 0.75f, 1};
         }},
        {"linear wrap0",
         [&](State& s, Textures& t) {
             linear(s, t);
             s.wrap[0] = 3;
         }},
        {"linear 4444 modulate2x",
         [&](State& s, Textures& t) {
             linear(s, t);
             t.Bind(s.stages[0], 1, 1);
             s.stages[0].colourOp = StageOp::Modulate2x;
         }},
        {"mip none minified", mipmapped(Filter::None), Format::XRGB8888, Format::Z24X8, 8.0f},
        {"mip point", mipmapped(Filter::Point), Format::XRGB8888, Format::Z24X8, 8.0f},
        {"mip linear", mipmapped(Filter::Linear), Format::XRGB8888, Format::Z24X8, 8.0f},
        {"mip linear magnified", mipmapped(Filter::Linear), Format::XRGB8888, Format::Z24X8, 0.25f},
        {"add", blended(BlendFactor::One, BlendFactor::One)},
        {"multiply", blended(BlendFactor::TargetColour, BlendFactor::Zero)},
        {"translucent", blended(BlendFactor::SourceAlpha, BlendFactor::InverseSourceAlpha)},
        {"translucent 565", blended(BlendFactor::SourceAlpha, BlendFactor::InverseSourceAlpha), Format::RGB565},
        {"saturated over target alpha", blended(BlendFactor::SourceAlphaSaturated, BlendFactor::InverseTargetAlpha),
         Format::ARGB8888},
        {"alpha test",
         [&](State& s, Textures& t) {
             point(s, t);
             t.Bind(s.stages[0], 1, 1);
             s.stages[0].alphaOp = StageOp::SelectArg1;
             s.alphaTest = true;
             s.alphaCompare = Compare::GreaterEqual;
             s.alphaReference = 0x70;
         }},
        {"lit", point, Format::XRGB8888, Format::Z24X8, 1.0f, Primitive::Triangles, false, true},
        {"lit vertex fog",
         [&](State& s, Textures& t) {
             linear(s, t);
             s.fog = FogMode::Vertex;
             s.fogColour = {0.2f, 0.4f, 0.6f, 1};
             s.fogStart = 2.0f;
             s.fogEnd = 5.0f;
         },
         Format::RGB565, Format::Z16, 1.0f, Primitive::Triangles, false, true},
        {"lit reflection",
         [&](State& s, Textures& t) {
             linear(s, t);
             s.stages[0].source = CoordSource::CameraReflection;
         },
         Format::XRGB8888, Format::Z24X8, 1.0f, Primitive::Triangles, false, true},
        {"pixel fog",
         [&](State& s, Textures& t) {
             linear(s, t);
             s.fog = FogMode::Pixel;
             s.fogStart = 0.5f;
             s.fogEnd = 3.0f;
         }},
        {"two stages",
         [&](State& s, Textures& t) {
             point(s, t);
             Stage& second = s.stages[1];
             t.Bind(second, 1, 1);
             second.colourOp = StageOp::Modulate2x;
             second.colourArg1 = StageArg::Texture;
             second.colourArg2 = StageArg::Current;
             second.alphaOp = StageOp::SelectArg2;
             second.magFilter = second.minFilter = Filter::Linear;
         }},
    };
    // In the order of the cases.
    const uint64_t expected[] = {
        0xfeba861be6b73638ull,  // gouraud
        0x4e46f9f48c4d4f75ull,  // gouraud 565 z16
        0xbee37e2d8fc745a1ull,  // gouraud 555 z32
        0xfeba861be6b73638ull,  // selected diffuse
        0xe22fdb47c823b185ull,  // one colour
        0x439351e5f7227ee0ull,  // one colour 565 z16
        0x8e72fceb048eede2ull,  // one colour 565 z32
        0x57571b54d349a3faull,  // one colour w-buffer
        0x068245e25c12c325ull,  // one colour greater
        0xce7e07259458beb7ull,  // one colour always
        0xb368c8e384050780ull,  // one colour no depth
        0x8c3574fd93a4e3f6ull,  // lines
        0x06cf94dd44635efcull,  // points
        0x0accc13917183a84ull,  // wireframe
        0x4429d91a582415d7ull,  // point
        0x5080dfa797281a2dull,  // point 565
        0x2805bd0147c29b44ull,  // point argb
        0x6e82f46881b9a703ull,  // point w-buffer
        0x450f8b29189e6325ull,  // point greater, no depth writes
        0xdd2082c8ba0cc886ull,  // point no depth
        0x5720698c010df53full,  // linear
        0x77ba325ae0424398ull,  // linear clamp
        0xbdc7b7d2ea19317dull,  // linear border
        0x45667371d363349eull,  // linear wrap0
        0x4164d08d50cd1accull,  // linear 4444 modulate2x
        0xb9742263f3e6f9feull,  // mip none minified
        0x28003c99cf1f4d39ull,  // mip point
        0xc257cdc3ca4605f2ull,  // mip linear
        0xc09aa6285493e3bcull,  // mip linear magnified
        0x0b68c99d59d37619ull,  // add
        0xb134b0cf7902526cull,  // multiply
        0xd22f891860ce4b1eull,  // translucent
        0xb5d8418229473394ull,  // translucent 565
        0xccd0e048a5ba57ecull,  // saturated over target alpha
        0x1e39d51ced0965d5ull,  // alpha test
        0xd372cbf754e84248ull,  // lit
        0xbfaac794c24c01afull,  // lit vertex fog
        0xede40e785ac545c7ull,  // lit reflection
        0xe87058868c0a7c88ull,  // pixel fog
        0x44420788210c090full,  // two stages
    };
    ASSERT_EQ(std::size(expected), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Render(cases[i], textures), expected[i]) << cases[i].name;
        // Indexed vertices are processed once into a table the primitives copy
        // from; a list's go straight into their primitive. Both draw the same.
        EXPECT_EQ(Render(cases[i], textures, true), expected[i]) << cases[i].name << " through indices";
    }
}

// Magnified triangles sample their top level without each pixel's level of
// detail; these scenes hold triangles well inside magnification, some about its
// edge and some across it, with mild and steep perspective, stretched along u or
// v, under a filter and a mip level that the level of detail picks.
TEST(RasterPinned, SamplingByTheLevelOfDetailIsUnchanged)
{
    struct Scene
    {
        const char* name;
        float rhwLow, rhwHigh, scaleU, scaleV;
    };
    const Scene scenes[] = {
        {"flat, well magnified", 1.0f, 1.0f, 0.05f, 0.05f},
        {"mild perspective, about the edge", 0.8f, 1.25f, 0.12f, 0.12f},
        {"mild perspective, stretched along v", 0.8f, 1.25f, 0.02f, 0.2f},
        {"mild perspective, stretched along u", 0.9f, 1.1f, 0.2f, 0.02f},
        {"steep perspective", 0.2f, 3.0f, 0.1f, 0.1f},
        {"minified", 0.8f, 1.25f, 2.0f, 2.0f},
    };
    // Taken before magnified triangles skipped the per-pixel level of detail.
    const uint64_t expected[] = {
        0x70ef44ad5979c68full,  // flat, well magnified
        0xfd0e1e80a53ba316ull,  // mild perspective, about the edge
        0xb27449cec6fa18bcull,  // mild perspective, stretched along v
        0xcaa8064230bed967ull,  // mild perspective, stretched along u
        0x291cdb6f9573ee7dull,  // steep perspective
        0xb60fa454475000edull,  // minified
    };
    ASSERT_EQ(std::size(expected), std::size(scenes));
    Textures textures;
    for (size_t i = 0; i < std::size(scenes); ++i) {
        const Scene& scene = scenes[i];
        Canvas canvas(kSide, kSide);
        Modulated(canvas.state, textures, Filter::Point);
        textures.Bind(canvas.state.stages[0], 0, 6);
        canvas.state.stages[0].magFilter = Filter::Linear;
        canvas.state.stages[0].mipFilter = Filter::Point;
        std::mt19937 random(11);
        std::uniform_real_distribution<float> position(-12.0f, 76.0f), rhw(scene.rhwLow, scene.rhwHigh),
            coord(-1.5f, 2.5f);
        std::vector<ScreenVertex> vertices;
        for (int n = 0; n < 3 * 40; ++n) {
            vertices.push_back({position(random), position(random), 0.5f, rhw(random), static_cast<uint32_t>(random()),
                                coord(random) * scene.scaleU, coord(random) * scene.scaleV});
        }
        ASSERT_EQ(canvas.Draw(vertices, Primitive::Triangles), DrawResult::Ok);
        EXPECT_EQ(Hash(canvas.colour), expected[i]) << scene.name;
    }
}

}
