#pragma once

#include "platform/raster/State.h"

#include <cstddef>
#include <cstdint>

namespace raster
{

// Where each part of a vertex lies: position (3 floats, or x, y, z and 1/w when
// already transformed), normal (3 floats), diffuse and specular (32-bit ARGB),
// then the coordinate sets (1 to 4 floats each).
struct VertexLayout
{
    bool transformed = false;
    bool normal = false;
    bool diffuse = false;
    bool specular = false;
    int coordSets = 0;
    int coordSize[kMaxCoordSets] = {2, 2, 2, 2, 2, 2, 2, 2};

    int Stride() const;
};

// Values carried from the vertices to the pixels: diffuse colour, the vertex fog
// factor, then u and v of each stage.
constexpr int kColour = 0;
constexpr int kFog = 4;
constexpr int kCoords = 5;
constexpr int kAttributes = kCoords + 2 * kMaxStages;

// Whether pixels read stage s's coordinates: that stage and every one before it
// are enabled and it has a texture. Other stages' coordinates never reach a pixel.
bool SamplesTexture(const State& state, int stage);

// A vertex during clipping: x, y, z, w then the attributes. After projection the
// same slots hold screen x, y, depth, 1/w and the attributes times 1/w, all of
// which vary linearly across the screen.
struct ClipVertex
{
    double v[4 + kAttributes];
};

// Builds a clip-space vertex (or a screen vertex for transformed input) from the
// raw vertex: transform, lighting, fog factor and stage coordinates.
class VertexProcessor
{
public:
    VertexProcessor(const State& state, const VertexLayout& layout);
    void Process(const uint8_t* vertex, ClipVertex& out) const;

private:
    void Illuminate(const Vec3& world, const Vec3& normal, double* colour) const;
    void Coordinates(const uint8_t* vertex, const Vec3& camera, const Vec3& cameraNormal, ClipVertex& out) const;

    const State& m_state;
    const VertexLayout& m_layout;
    Matrix m_worldView;
    Matrix m_worldViewProjection;
    Matrix m_normalWorld;
    Matrix m_normalView;
    int m_normalOffset = 0, m_diffuseOffset = 0, m_specularOffset = 0;
    int m_coordOffset[kMaxCoordSets] = {};
    bool m_sampled[kMaxStages] = {};
};

// The clipped polygon of a primitive, at most every plane's worth of extra corners.
struct Polygon
{
    static constexpr int kMax = 16;
    ClipVertex vertex[kMax];
    int count = 0;
};

// Coordinate wrapping: each wrapped coordinate of a primitive's corners moves by
// whole units to lie within half a unit of the first corner's, so interpolation
// takes the short way round.
void Wrap(Polygon& polygon, const State& state);

// Clips to the view volume (w small, near, far, and the guard band in x and y)
// and projects into the viewport. False when nothing is left or a position is not
// finite. Transformed input is clipped to the guard band only.
bool ClipAndProject(Polygon& polygon, bool transformed, const Viewport& viewport);

// A corner's screen form in `out` where any polygon of such corners passes
// clipping unchanged: what ClipAndProject makes of it there. False where its
// polygons must be clipped (or dropped) as a whole.
bool ProjectAlone(const ClipVertex& vertex, bool transformed, const Viewport& viewport, ClipVertex& out);

// The guard band: no screen position beyond this many pixels reaches the rasterizer.
constexpr double kGuardBand = 16384.0;

}
