/*
 * Turns raw vertex bytes into screen-space corners ready for rasterising. VertexProcessor reads a
 * vertex by its layout and fills a ClipVertex: position in the first four slots, then colour, fog
 * and texture coordinates. Wrap may then shift texture coordinates, and ClipAndProject cuts the
 * polygon and maps it to the viewport, while ProjectAlone does the same for a single point.
 * Afterwards slot 3 holds 1/w and the attributes are already multiplied by it, whichever path the
 * vertex took.
 */
#include "platform/raster/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace raster
{
namespace
{

// Copied rather than cast, because a vertex in a byte stream need not be aligned for a float.
float ReadFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

uint32_t ReadU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

Vec3 ReadVec3(const uint8_t* p)
{
    return {ReadFloat(p), ReadFloat(p + 4), ReadFloat(p + 8)};
}

void StoreColour(const Colour& c, double* out)
{
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// 1 means no fog and 0 full fog: with a start of 10 and an end of 30, a distance of 15 gives 15 /
// 20 = 0.75.
float Fog(const State& state, float distance)
{
    return Saturate((state.fogEnd - distance) / (state.fogEnd - state.fogStart));
}

// A clip plane: distance = a.x + b.y + c.z + d.w + e, inside when not negative.
struct Plane
{
    double a, b, c, d, e;
    double Distance(const ClipVertex& v) const { return a * v.v[0] + b * v.v[1] + c * v.v[2] + d * v.v[3] + e; }
};

// Keeps w above zero, so that Project can divide by it.
constexpr double kMinW = 1e-6;
// In units of w: the guard band's half-width over the viewport's, with room for
// a viewport that sits anywhere on a target of the largest size.
constexpr double kGuardW = 4.0;

// In order: w at least kMinW, z not below 0, z not above w, then x and y within kGuardW times w on
// each side. WithinView tests the same limits and must change together with this table.
const Plane kClipPlanes[] = {
    {0, 0, 0, 1, -kMinW},   {0, 0, 1, 0, 0},       {0, 0, -1, 1, 0},       {1, 0, 0, kGuardW, 0},
    {-1, 0, 0, kGuardW, 0}, {0, 1, 0, kGuardW, 0}, {0, -1, 0, kGuardW, 0},
};

// These work on positions already in pixels, so they serve only transformed vertices.
const Plane kScreenPlanes[] = {
    {1, 0, 0, 0, kGuardBand},
    {-1, 0, 0, 0, kGuardBand},
    {0, 1, 0, 0, kGuardBand},
    {0, -1, 0, 0, kGuardBand},
};

// Position and attributes are blended alike. That is right for clip-space corners before the
// division by w, and for transformed corners once Weigh has run.
ClipVertex Between(const ClipVertex& a, const ClipVertex& b, double t)
{
    ClipVertex out;
    for (int i = 0; i < 4 + kAttributes; ++i) {
        out.v[i] = a.v[i] + (b.v[i] - a.v[i]) * t;
    }
    return out;
}

// Both cuts measure t from vertex 0, so the ends keep their order: distances of -1 and 3 move
// vertex 0 to t = 0.25, while 3 and -1 move vertex 1 to t = 0.75.
void ClipSegment(Polygon& polygon, const Plane& plane)
{
    const double d0 = plane.Distance(polygon.vertex[0]), d1 = plane.Distance(polygon.vertex[1]);
    if (d0 < 0 && d1 < 0) {
        polygon.count = 0;
    } else if (d0 < 0) {
        polygon.vertex[0] = Between(polygon.vertex[0], polygon.vertex[1], d0 / (d0 - d1));
    } else if (d1 < 0) {
        polygon.vertex[1] = Between(polygon.vertex[0], polygon.vertex[1], d0 / (d0 - d1));
    }
}

void ClipPolygon(Polygon& polygon, const Plane& plane)
{
    // Wholly inside (the usual case) leaves the polygon as it is.
    bool inside = true;
    for (int i = 0; i < polygon.count && inside; ++i) {
        inside = plane.Distance(polygon.vertex[i]) >= 0;
    }
    if (inside) {
        return;
    }
    // Built separately, since each edge still needs the uncut next corner, and the last edge needs
    // the first.
    Polygon out;
    for (int i = 0; i < polygon.count; ++i) {
        const ClipVertex& a = polygon.vertex[i];
        const ClipVertex& b = polygon.vertex[(i + 1) % polygon.count];
        // Walking the edges in order keeps the winding. A corner on the plane counts as inside.
        // Where an edge crosses, da and db lie on different sides, so da - db is not zero.
        const double da = plane.Distance(a), db = plane.Distance(b);
        if (da >= 0) {
            out.vertex[out.count++] = a;
        }
        if ((da >= 0) != (db >= 0) && out.count < Polygon::kMax) {
            out.vertex[out.count++] = Between(a, b, da / (da - db));
        }
    }
    polygon = out;
}

// Cuts by one plane after another and stops as soon as nothing is left. Points are kept or
// dropped, segments shortened, and larger polygons may gain corners, so the count can change
// between planes.
template<size_t N>
bool Clip(Polygon& polygon, const Plane (&planes)[N])
{
    for (const Plane& plane : planes) {
        if (polygon.count == 1) {
            polygon.count = plane.Distance(polygon.vertex[0]) >= 0 ? 1 : 0;
        } else if (polygon.count == 2) {
            ClipSegment(polygon, plane);
        } else {
            ClipPolygon(polygon, plane);
        }
        if (polygon.count == 0) {
            return false;
        }
    }
    return true;
}

// Looks at the position only; the attributes are not checked.
bool Finite(const ClipVertex& vertex)
{
    const double* v = vertex.v;
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]) && std::isfinite(v[3]);
}

// Whether `each` holds for every corner of the polygon, asked in turn until one fails.
template<typename P, typename Each>
bool Every(P& polygon, Each each)
{
    // The polygon may be non-const, so that Weigh can alter corners as it goes; after a failure
    // the earlier corners stay altered.
    return std::all_of(polygon.vertex, polygon.vertex + polygon.count, each);
}

bool Finite(const Polygon& polygon)
{
    return Every(polygon, [](const ClipVertex& v) { return Finite(v); });
}

// After clipping and projection every corner must be finite and inside the guard
// band: rounding between corners of vastly different w can leave a corner with w
// of 0, and such a sliver is dropped.
bool OnScreen(const ClipVertex& vertex)
{
    const double* v = vertex.v;
    // By now v[3] holds 1/w. The limit is twice the band used for clipping, so a corner that
    // rounding pushes slightly past the band is still kept.
    return Finite(vertex) && std::fabs(v[0]) <= 2 * kGuardBand && std::fabs(v[1]) <= 2 * kGuardBand && v[3] > 0;
}

bool OnScreen(const Polygon& polygon)
{
    return Every(polygon, [](const ClipVertex& v) { return OnScreen(v); });
}

// Whether a corner lies within the guard band, where each screen plane's
// distance is not negative: a polygon of such corners passes the screen planes
// unchanged.
bool WithinGuardBand(const ClipVertex& vertex)
{
    return std::fabs(vertex.v[0]) <= kGuardBand && std::fabs(vertex.v[1]) <= kGuardBand;
}

// Whether a finite corner lies inside each clip plane, tested as the planes'
// distances come out: exact comparisons with the same products, so a polygon
// of such corners passes the planes unchanged.
bool WithinView(const ClipVertex& vertex)
{
    const double* v = vertex.v;
    const double x = v[0], y = v[1], z = v[2], w = v[3], band = kGuardW * w;
    return w >= kMinW && z >= 0 && w >= z && std::fabs(x) <= band && std::fabs(y) <= band;
}

// A transformed corner's attributes times its 1/w, false where that is not positive.
bool Weigh(ClipVertex& vertex)
{
    double* v = vertex.v;
    // Written as a negated test so that NaN fails too.
    if (!(v[3] > 0)) {
        return false;
    }
    for (int k = 4; k < 4 + kAttributes; ++k) {
        // An attribute divided by w varies linearly across the screen, which the attribute itself
        // does not. With w = 4, a u of 0.5 becomes 0.5 * 0.25 = 0.125.
        v[k] *= v[3];
    }
    return true;
}

// A corner inside the view volume into the viewport.
void Project(ClipVertex& vertex, const Viewport& viewport)
{
    const double halfWidth = viewport.width * 0.5, halfHeight = viewport.height * 0.5;
    double* v = vertex.v;
    const double rhw = 1.0 / v[3];
    // Clip space spans -w to w: in a 640 wide viewport at 0, x = 1 with w = 2 lands at 1.5 * 320 =
    // 480. The sign of y is flipped because clip y points up while rows count down.
    v[0] = viewport.x + (1.0 + v[0] * rhw) * halfWidth;
    v[1] = viewport.y + (1.0 - v[1] * rhw) * halfHeight;
    v[2] = viewport.minZ + v[2] * rhw * (viewport.maxZ - viewport.minZ);
    // From here on slot 3 means 1/w instead of w, so a corner must not be projected twice.
    v[3] = rhw;
    for (int k = 4; k < 4 + kAttributes; ++k) {
        v[k] *= rhw;
    }
}

}

// The first disabled stage ends the chain, so a texture on any later stage is not sampled even if
// that stage is enabled.
bool SamplesTexture(const State& state, int stage)
{
    for (int s = 0; s < stage; ++s) {
        if (state.stages[s].colourOp == StageOp::Disable) {
            return false;
        }
    }
    return state.stages[stage].colourOp != StageOp::Disable && state.stages[stage].texture.count > 0;
}

// The components are counted in the order the VertexProcessor constructor lays them out, and the
// two must agree. Position, normal and one pair of coordinates give 12 + 12 + 8 = 32 bytes.
int VertexLayout::Stride() const
{
    int bytes = transformed ? 16 : 12;
    bytes += normal ? 12 : 0;
    bytes += diffuse ? 4 : 0;
    bytes += specular ? 4 : 0;
    for (int i = 0; i < coordSets && i < kMaxCoordSets; ++i) {
        bytes += 4 * coordSize[i];
    }
    return bytes;
}

VertexProcessor::VertexProcessor(const State& state, const VertexLayout& layout) : m_state(state), m_layout(layout)
{
    // The products are formed once here rather than for each vertex.
    m_worldView = Multiply(state.world, state.view);
    m_worldViewProjection = Multiply(m_worldView, state.projection);
    m_normalWorld = NormalMatrix(state.world);
    m_normalView = NormalMatrix(m_worldView);
    // A missing component adds no bytes, so its offset is that of whatever follows. Process
    // therefore checks the layout's flag before reading through one.
    int offset = layout.transformed ? 16 : 12;
    m_normalOffset = offset;
    offset += layout.normal ? 12 : 0;
    m_diffuseOffset = offset;
    offset += layout.diffuse ? 4 : 0;
    m_specularOffset = offset;
    offset += layout.specular ? 4 : 0;
    for (int i = 0; i < layout.coordSets && i < kMaxCoordSets; ++i) {
        m_coordOffset[i] = offset;
        offset += 4 * layout.coordSize[i];
    }
    for (int s = 0; s < kMaxStages; ++s) {
        m_sampled[s] = SamplesTexture(state, s);
    }
}

// Every slot of `out` is written on both paths, the coordinates of every stage included.
void VertexProcessor::Process(const uint8_t* vertex, ClipVertex& out) const
{
    const Vec3 position = ReadVec3(vertex);
    const Vec3 normal = m_layout.normal ? ReadVec3(vertex + m_normalOffset) : Vec3{};
    // Without a vertex colour the corner is opaque white, which leaves a texture unchanged when
    // multiplied by it.
    const Colour diffuse = m_layout.diffuse ? Unpack(ReadU32(vertex + m_diffuseOffset)) : Colour{1, 1, 1, 1};
    if (m_layout.transformed) {
        out.v[0] = position.x;
        out.v[1] = position.y;
        out.v[2] = position.z;
        // This slot receives the vertex's own 1/w here but the clip-space w below, so
        // ClipAndProject must be given the same transformed flag as the layout.
        out.v[3] = ReadFloat(vertex + 12);
        StoreColour(diffuse, out.v + 4 + kColour);
        // Transformed vertices bring their own fog factor in the specular alpha.
        out.v[4 + kFog] = m_layout.specular ? (ReadU32(vertex + m_specularOffset) >> 24) / 255.0 : 1.0;
        Coordinates(vertex, position, Vec3{}, out);
        return;
    }
    const Vec4 clip = Transform({position.x, position.y, position.z, 1}, m_worldViewProjection);
    const Vec4 camera = Transform({position.x, position.y, position.z, 1}, m_worldView);
    out.v[0] = clip.x;
    out.v[1] = clip.y;
    out.v[2] = clip.z;
    out.v[3] = clip.w;
    if (m_state.lighting) {
        // Lighting is worked out in world space, while fog and generated texture coordinates use
        // camera space; hence the two normal matrices. With lighting on, the vertex's own colour
        // is not used.
        const Vec4 world = Transform({position.x, position.y, position.z, 1}, m_state.world);
        Illuminate({world.x, world.y, world.z}, Normalise(TransformDirection(normal, m_normalWorld)),
                   out.v + 4 + kColour);
    } else {
        StoreColour(diffuse, out.v + 4 + kColour);
    }
    // Fog follows depth along the camera's z axis, not the straight-line distance to the vertex.
    out.v[4 + kFog] = Fog(m_state, camera.z);
    Coordinates(vertex, {camera.x, camera.y, camera.z}, Normalise(TransformDirection(normal, m_normalView)), out);
}

// Starts from the material's own glow and the scene's ambient light, then adds each enabled light.
// Alpha comes from the material's diffuse colour alone.
void VertexProcessor::Illuminate(const Vec3& world, const Vec3& normal, double* colour) const
{
    const Material& material = m_state.material;
    double r = material.emissive.r + m_state.ambient.r * material.ambient.r;
    double g = material.emissive.g + m_state.ambient.g * material.ambient.g;
    double b = material.emissive.b + m_state.ambient.b * material.ambient.b;
    for (int i = 0; i < kMaxLights; ++i) {
        if (!m_state.lightEnabled[i]) {
            continue;
        }
        const raster::Light& light = m_state.lights[i];
        // A light's direction points away from it, while the Lambert term needs the vector towards
        // it. Point lights replace this below.
        Vec3 toLight = Scale(light.direction, -1.0f);
        double attenuation = 1.0;
        if (light.kind == raster::Light::Kind::Point) {
            toLight = Sub(light.position, world);
            const double distance = std::sqrt(Dot(toLight, toLight));
            if (!(distance <= light.range)) {
                continue;
            }
            // Constant, linear and quadratic terms: factors 1, 0 and 0.25 at distance 2 give a
            // divisor of 2, halving the light.
            const double divisor =
                light.attenuation[0] + distance * (light.attenuation[1] + distance * light.attenuation[2]);
            attenuation = divisor > 1e-20 ? 1.0 / divisor : 0.0;
        }
        // A surface facing away has a negative dot product, which is clamped so that it cannot
        // subtract light.
        const double lambert = std::fmax(0.0, Dot(normal, Normalise(toLight))) * attenuation;
        r += light.ambient.r * material.ambient.r + lambert * light.diffuse.r * material.diffuse.r;
        g += light.ambient.g * material.ambient.g + lambert * light.diffuse.g * material.diffuse.g;
        b += light.ambient.b * material.ambient.b + lambert * light.diffuse.b * material.diffuse.b;
    }
    // Clamped only after summing, so the order of the lights does not decide where the colour
    // saturates.
    colour[0] = Saturate(static_cast<float>(r));
    colour[1] = Saturate(static_cast<float>(g));
    colour[2] = Saturate(static_cast<float>(b));
    colour[3] = Saturate(material.diffuse.a);
}

void VertexProcessor::Coordinates(const uint8_t* vertex, const Vec3& camera, const Vec3& cameraNormal,
                                  ClipVertex& out) const
{
    for (int s = 0; s < kMaxStages; ++s) {
        if (!m_sampled[s]) {
            // Unsampled stages are zeroed because clipping and projection run over every attribute
            // slot.
            out.v[4 + kCoords + 2 * s] = 0;
            out.v[4 + kCoords + 2 * s + 1] = 0;
            continue;
        }
        const Stage& stage = m_state.stages[s];
        // Stays all zero when the stage names a coordinate set the vertex lacks.
        Vec4 coord{0, 0, 0, 0};
        switch (stage.source) {
        case CoordSource::Vertex:
            if (stage.coordSet >= 0 && stage.coordSet < m_layout.coordSets) {
                const uint8_t* p = vertex + m_coordOffset[stage.coordSet];
                const int size = m_layout.coordSize[stage.coordSet];
                // Two coordinates meet the texture matrix as (u, v, 1, 0).
                coord = {ReadFloat(p), size > 1 ? ReadFloat(p + 4) : 0.0f, size > 2 ? ReadFloat(p + 8) : 1.0f,
                         size > 3   ? ReadFloat(p + 12)
                         : size > 2 ? 1.0f
                                    : 0.0f};
            }
            break;
        case CoordSource::CameraPosition: coord = {camera.x, camera.y, camera.z, 1}; break;
        case CoordSource::CameraReflection: {
            // The vector from the surface to the viewer. Without a local viewer the eye counts as
            // infinitely far off, so one direction serves every vertex.
            const Vec3 eye = m_state.localViewer ? Scale(Normalise(camera), -1.0f) : Vec3{0, 0, -1};
            // Mirrors the eye vector about the normal: when both are (0, 0, -1), the result is (0,
            // 0, -1) again, straight back at the viewer.
            const Vec3 r = Sub(Scale(cameraNormal, 2.0f * Dot(eye, cameraNormal)), eye);
            coord = {r.x, r.y, r.z, 1};
            break;
        }
        }
        if (stage.transform) {
            coord = Transform(coord, stage.matrix);
        }
        out.v[4 + kCoords + 2 * s] = coord.x;
        out.v[4 + kCoords + 2 * s + 1] = coord.y;
    }
}

// Makes texture coordinates take the short way round a repeating texture. It has to run before
// ClipAndProject, since whole-number shifts mean nothing once the attributes are multiplied by
// 1/w.
void Wrap(Polygon& polygon, const State& state)
{
    for (int s = 0; s < kMaxStages; ++s) {
        const Stage& stage = state.stages[s];
        if (stage.source != CoordSource::Vertex || stage.coordSet < 0 || stage.coordSet >= kMaxCoordSets) {
            continue;
        }
        for (int axis = 0; axis < 2; ++axis) {
            // Bit 0 wraps the first coordinate of the set and bit 1 the second.
            if (!(state.wrap[stage.coordSet] & (1u << axis))) {
                continue;
            }
            const int slot = 4 + kCoords + 2 * s + axis;
            for (int i = 1; i < polygon.count; ++i) {
                double& value = polygon.vertex[i].v[slot];
                // Brings the value within half a repeat of corner 0: for 0.9 there and 0.1 here,
                // round(0.8) adds 1, and the edge spans 0.2 instead of 0.8.
                value += std::round(polygon.vertex[0].v[slot] - value);
            }
        }
    }
}

// False means there is nothing to draw, and the polygon may already be partly changed by then. On
// success it may have more corners than it came with.
bool ClipAndProject(Polygon& polygon, bool transformed, const Viewport& viewport)
{
    // Checked first because NaN compares false with everything, and ClipSegment would take such an
    // end for an inside one.
    if (!Finite(polygon)) {
        return false;
    }
    if (transformed) {
        // Weighted before clipping, so that corners made by the screen planes blend values that
        // are linear on screen.
        if (!Every(polygon, [](ClipVertex& v) { return Weigh(v); })) {
            return false;
        }
        // Corners already checked finite with a positive 1/w that lie within
        // the guard band (the usual case) are on screen as they are.
        return Every(polygon, [](const ClipVertex& v) { return WithinGuardBand(v); }) ||
               (Clip(polygon, kScreenPlanes) && OnScreen(polygon));
    }
    if (!Every(polygon, [](const ClipVertex& v) { return WithinView(v); }) && !Clip(polygon, kClipPlanes)) {
        return false;
    }
    for (int i = 0; i < polygon.count; ++i) {
        Project(polygon.vertex[i], viewport);
    }
    return OnScreen(polygon);
}

// A point is either kept or dropped, so tests take the place of clipping and no Polygon is needed.
// The result is written to out, which may also be overwritten when the answer is false.
bool ProjectAlone(const ClipVertex& vertex, bool transformed, const Viewport& viewport, ClipVertex& out)
{
    if (!Finite(vertex)) {
        return false;
    }
    out = vertex;
    if (transformed) {
        return Weigh(out) && WithinGuardBand(out);
    }
    if (!WithinView(vertex)) {
        return false;
    }
    Project(out, viewport);
    return OnScreen(out);
}

}
