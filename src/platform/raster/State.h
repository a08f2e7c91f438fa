/*
 * Describes everything a draw needs to know apart from its vertices and target images, as plain
 * values without checks of their own. State gathers the transforms, tests, blending, fog, lights
 * and stages; each stage carries its texture levels as borrowed pointers. Samplers and vector
 * spans keep references into the state rather than copies, so the state and its images must stay
 * alive and unchanged until the draw ends.
 */
#pragma once

#include "platform/raster/Image.h"
#include "platform/raster/Maths.h"

namespace raster
{

// The order matters: each value is its passing outcomes as bits, less 1, equal 2 and greater 4.
// LessEqual is 3, so 1 | 2; the branch-free depth test reads these bits.
enum class Compare
{
    Never,
    Less,
    Equal,
    LessEqual,
    Greater,
    NotEqual,
    GreaterEqual,
    Always
};
enum class BlendFactor
{
    Zero,
    One,
    SourceColour,
    InverseSourceColour,
    SourceAlpha,
    InverseSourceAlpha,
    TargetAlpha,
    InverseTargetAlpha,
    TargetColour,
    InverseTargetColour,
    // The colour factor is min(source alpha, 1 - target alpha), the alpha factor 1: alphas 0.8 and
    // 0.5 give 0.5.
    SourceAlphaSaturated,
};
// Which screen winding is removed: clockwise or counter-clockwise as seen with y downwards.
enum class Cull
{
    None,
    Clockwise,
    CounterClockwise
};
enum class Fill
{
    Point,
    Wireframe,
    Solid
};
enum class DepthMode
{
    Off,
    Z,
    W
};
// Fog is linear; per vertex or per pixel.
enum class FogMode
{
    Off,
    Vertex,
    Pixel
};
enum class StageOp
{
    Disable,
    SelectArg1,
    SelectArg2,
    Modulate,
    Modulate2x
};
enum class StageArg
{
    Diffuse,
    Current,
    Texture
};
enum class Address
{
    Wrap,
    Clamp,
    Border
};
enum class Filter
{
    None,
    Point,
    Linear
};
enum class CoordSource
{
    Vertex,
    CameraPosition,
    CameraReflection
};
enum class Primitive
{
    Points,
    Lines,
    LineStrip,
    Triangles,
    TriangleStrip,
    TriangleFan
};

constexpr int kMaxStages = 3;
constexpr int kMaxLights = 8;
constexpr int kMaxCoordSets = 8;
constexpr int kMaxLevels = 13;  // 4096 down to 1

struct Light
{
    enum class Kind
    {
        Directional,
        Point
    } kind = Kind::Directional;
    Colour diffuse{1, 1, 1, 0};
    Colour ambient{0, 0, 0, 0};
    Vec3 position;
    Vec3 direction{0, 0, 1};
    float range = 0;
    float attenuation[3] = {1, 0, 0};
};

struct Material
{
    Colour diffuse{1, 1, 1, 1};
    Colour ambient{0, 0, 0, 0};
    Colour emissive{0, 0, 0, 0};
};

// The levels of a texture, largest first; none bound when count is 0.
struct TextureLevels
{
    const Image* level[kMaxLevels] = {};
    int count = 0;
};

struct Stage
{
    // The first stage with Disable here ends the chain; later stages are ignored, whatever they
    // hold.
    StageOp colourOp = StageOp::Disable;
    StageArg colourArg1 = StageArg::Texture;
    StageArg colourArg2 = StageArg::Current;
    // Disable here passes the current alpha through unchanged.
    StageOp alphaOp = StageOp::Disable;
    StageArg alphaArg1 = StageArg::Texture;
    StageArg alphaArg2 = StageArg::Current;
    TextureLevels texture;
    Address addressU = Address::Wrap;
    Address addressV = Address::Wrap;
    Colour border{0, 0, 0, 0};
    Filter magFilter = Filter::Point;
    Filter minFilter = Filter::Point;
    // Applies above level of detail 0 with several levels: at 1.6, Point reads level 2, while
    // Linear mixes levels 1 and 2 by 0.6.
    Filter mipFilter = Filter::None;
    int coordSet = 0;
    CoordSource source = CoordSource::Vertex;
    // Two transformed coordinates from the texture matrix when set.
    bool transform = false;
    Matrix matrix;
};

struct Viewport
{
    int x = 0, y = 0, width = 0, height = 0;
    float minZ = 0, maxZ = 1;
};

struct State
{
    Matrix world, view, projection;
    Viewport viewport;

    Fill fill = Fill::Solid;
    Cull cull = Cull::CounterClockwise;
    DepthMode depth = DepthMode::Z;
    Compare depthCompare = Compare::LessEqual;
    bool depthWrite = true;
    bool alphaTest = false;
    Compare alphaCompare = Compare::Always;
    // Compared with alpha rounded to 8 bits: 0.5 becomes 128.
    uint32_t alphaReference = 0;  // 0..255
    bool blend = false;
    BlendFactor sourceBlend = BlendFactor::One;
    BlendFactor targetBlend = BlendFactor::Zero;

    FogMode fog = FogMode::Off;
    Colour fogColour{1, 1, 1, 1};
    // Per pixel, the colour's share is (fogEnd - w) / (fogEnd - fogStart), clamped to 0..1: from
    // 10 to 30, w = 15 keeps 0.75.
    float fogStart = 0, fogEnd = 1;

    bool lighting = false;
    bool localViewer = false;
    Colour ambient{0, 0, 0, 0};
    Material material;
    Light lights[kMaxLights];
    bool lightEnabled[kMaxLights] = {};

    // Coordinate wrapping per coordinate set: bit 0 in u, bit 1 in v.
    uint32_t wrap[kMaxCoordSets] = {};
    Stage stages[kMaxStages];
};

}
