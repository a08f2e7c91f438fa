/*
 * Computes texture coordinates by projecting points along an axis as a plane, a cylinder or a
 * sphere. The polygon mappings hand a per-point function to MapPolygon, which fills the output in
 * vertex order. Points are taken relative to the centre; the planar and spherical forms divide by
 * the size, while the cylindrical form uses it for the height and for mirroring. Without an axis
 * flag the result is a default coordinate. Nothing is kept between calls.
 */
#include "engine/render/UVGenerator.h"

#include <algorithm>
#include <cmath>

namespace
{
typedef KcUVGenerator::tVector tVector;
typedef KcUVGenerator::tUV tUV;

const float pi = 3.1415927f;

enum eAxis
{
    AxisNone,
    AxisX,
    AxisY,
    AxisZ
};

// If several axis flags are set, X wins over Y and Y over Z.
eAxis ChooseAxis(KcLWO::eTextureFlag flags)
{
    if (flags & KcLWO::TextureAxisX)
        return AxisX;
    if (flags & KcLWO::TextureAxisY)
        return AxisY;
    if (flags & KcLWO::TextureAxisZ)
        return AxisZ;
    return AxisNone;
}

// Keeps the height division in CylinderFrame defined for a flat size: an offset of 0 then gives
// 0.5.
float NonZero(float size)
{
    return size == 0 ? 1 : size;
}

// Per component: a zero size gives 1 instead of the quotient.
tVector Divide(const tVector& offset, const tVector& size)
{
    tVector d;
    for (unsigned i = 0; i < 3; ++i)
        d[i] = size[i] == 0 ? 1 : offset[i] / size[i];
    return d;
}

// Replaces the old contents of out with one coordinate per vertex, at the vertex's own index; a
// polygon without vertices leaves it empty.
template<class Map>
void MapPolygon(KcArray<tUV>& out, const KcGenericPolygon<float>& polygon, Map map)
{
    out.Clear(false);
    out.SetSize(polygon.VertexCount());
    for (unsigned i = 0; i < polygon.VertexCount(); ++i)
        out[i] = map(polygon.Vertex(i));
}

tUV Planar(const tVector& point, eAxis axis, const tVector& size, const tVector& centre)
{
    // Adding half the size moves the range from -half..half to 0..1. With size 4 and centre 0, a
    // point at 1 gives (1 + 2) / 4 = 0.75, or 0.25 where the component is flipped for v. A zero
    // size gives 1, so u is 1 and v is 0.
    const tVector d = Divide(point - centre + size * 0.5f, size);
    switch (axis) {
    case AxisX: return tUV(d.z, 1 - d.y);
    case AxisY: return tUV(d.x, 1 - d.z);
    case AxisZ: return tUV(d.x, 1 - d.y);
    default: return tUV();
    }
}

// Brings u into [0, 1] as repeatedly adding or subtracting 1 would, without
// looping on large values.
float Reduce(float u)
{
    // 2.5 loses ceil(1.5) = 2 and becomes 0.5, and -0.25 gains 1 and becomes 0.75. Exactly 1 is
    // kept, and 3 comes down to 1 rather than 0, so the far edge of the texture does not jump to
    // the near one.
    if (u > 1)
        u -= std::ceil(u - 1);
    else if (u < 0)
        u += std::ceil(-u);
    return u;
}

// The sine and cosine are not normalised, since atan2 needs only their ratio and signs. Both being
// zero marks a point on the axis.
struct sCylinder
{
    float m_sine;
    float m_cosine;
    float m_height;
    float m_start;  // degrees
};

// The angle's two coordinates, the height and the start angle for one axis.
sCylinder CylinderFrame(eAxis axis, tVector d, const KcUVGenerator::sCylinderInfo* info, const tVector& size,
                        float range)
{
    sCylinder c{0, 0, 0, info ? static_cast<float>(info->m_start_angle) : 0.0f};
    const bool plain = info == nullptr;
    switch (axis) {
    case AxisX:
        c.m_sine = -d.y;
        c.m_cosine = -d.z;
        c.m_start -= 90;
        // Brings the shifted start back into one turn: 30 becomes -60 and then 300.
        if (c.m_start < 0)
            c.m_start += 360;
        // Negative sizes flip a component here only without cylinder info; with it, Cylindrical
        // has already mirrored the offset.
        if (plain && size.y < 0)
            c.m_cosine = -c.m_cosine;
        if (plain && size.z < 0)
            c.m_sine = -c.m_sine;
        // Maps the offset along the axis to a fraction of the height: size 2 and offset 0.5 give
        // (1 + 0.5) / 2 = 0.75.
        c.m_height = (NonZero(size.x) / 2 + d.x) / NonZero(size.x);
        break;
    case AxisY:
        c.m_sine = d.z;
        c.m_cosine = d.x;
        c.m_start += 90;
        if (c.m_start > 360)
            c.m_start -= 360;
        if (plain && size.x < 0)
            c.m_sine = -c.m_sine;
        if (plain && size.z < 0)
            c.m_cosine = -c.m_cosine;
        c.m_height = (NonZero(size.y) / 2 + d.y) / NonZero(size.y);
        break;
    default:
        c.m_sine = -d.y;
        c.m_cosine = d.x;
        c.m_start = 360 - c.m_start - 90;
        if (c.m_start < 0)
            c.m_start += 360;
        // Taken off after the wrap, so the start may be negative here: start 0 with range 360
        // gives 270 - 360 = -90. Cylindrical folds the resulting angle back into one turn.
        c.m_start -= range;
        if (plain && size.x < 0)
            c.m_cosine = -c.m_cosine;
        if (!plain && size.y < 0)
            c.m_sine = -c.m_sine;
        c.m_height = (NonZero(size.z) / 2 + d.z) / NonZero(size.z);
        break;
    }
    return c;
}

tUV Cylindrical(const tVector& point, eAxis axis, const KcUVGenerator::sCylinderInfo* info, float range, float wrap,
                const tVector& size, const tVector& centre)
{
    if (axis == AxisNone)
        return tUV();
    tVector d = point - centre;
    if (info != nullptr) {
        for (unsigned i = 0; i < 3; ++i) {
            if (size[i] < 0)
                d[i] = -point[i] - centre[i];
        }
    }
    const sCylinder c = CylinderFrame(axis, d, info, size, range);
    // A point on the axis has no angle, so u is 0 and v snaps to the nearer end: 0 for the upper
    // half, 1 for the lower.
    if (c.m_sine * c.m_sine + c.m_cosine * c.m_cosine == 0)
        return tUV(0, c.m_height >= 0.5f ? 0.0f : 1.0f);
    float theta = std::atan2(c.m_sine, c.m_cosine);
    if (info != nullptr) {
        // atan2 returns -pi to pi; adding pi makes that 0 to a full turn before the start angle is
        // taken off.
        theta = pi + theta - KMathTwoPi * c.m_start / 360;
        // Rounding can leave a point on the seam just below 0, which the wrap below would send to
        // the opposite edge. Angles this close to 0 or a full turn are snapped first.
        if (std::fabs(theta) < 1e-5f)
            theta = 0;
        if (std::fabs(theta - KMathTwoPi) < 1e-5f)
            theta = KMathTwoPi;
        if (theta > KMathTwoPi)
            theta -= KMathTwoPi;
        else if (theta < 0)
            theta += KMathTwoPi;
    } else {
        theta -= pi / 2;
    }
    // The covered range, not the full circle, spans the texture: with range 180 an angle of 90
    // degrees gives 0.5. A range of 0 counts as a full turn, which also avoids dividing by zero.
    // The wrap multiplies after Reduce, so u can reach the wrap count.
    const float turn = KMathTwoPi * (range == 0 ? 360.0f : range) / 360;
    return tUV(Reduce(theta / turn) * wrap, 1 - c.m_height);
}

}  // namespace

void KcUVGenerator::PlanarMapping(KcArray<tUV>& out, const KcGenericPolygon<float>& polygon, KcLWO::eTextureFlag axis,
                                  const tVector& size, const tVector& centre)
{
    const eAxis chosen = ChooseAxis(axis);
    MapPolygon(out, polygon, [&](const tVector& point) { return Planar(point, chosen, size, centre); });
}

void KcUVGenerator::CylindericalMapping(KcArray<tUV>& out, const KcGenericPolygon<float>& polygon,
                                        const sCylinderInfo* info, float wrap, KcLWO::eTextureFlag axis,
                                        const tVector& size, const tVector& centre)
{
    // Worked in floating point: the difference of two extreme angles does not
    // fit 32 bits.
    float range = 360;
    if (info != nullptr) {
        range = static_cast<float>(static_cast<double>(info->m_end_angle) - info->m_start_angle);
        // An end below the start means the arc crosses zero: 270 to 90 gives -180 + 360 = 180.
        if (info->m_end_angle < info->m_start_angle)
            range += 360;
    }
    const eAxis chosen = ChooseAxis(axis);
    MapPolygon(out, polygon,
               [&](const tVector& point) { return Cylindrical(point, chosen, info, range, wrap, size, centre); });
}

void KcUVGenerator::SphericalMapping(const tVector& point, KcLWO::eTextureFlag axis, const tVector& size,
                                     const tVector& centre, float width_wrap, float height_wrap, tUV& out)
{
    const tVector d = Divide(point - centre, size);
    float a = 0, b = 0, c = 0;
    switch (ChooseAxis(axis)) {
    // a and b span the plane around the axis and c runs along it, so the rest needs no axis cases.
    case AxisX: a = d.y, b = d.z, c = d.x; break;
    case AxisY: a = d.z, b = d.x, c = d.y; break;
    case AxisZ: a = d.x, b = d.y, c = d.z; break;
    default: out = tUV(); return;
    }
    const float r2 = a * a + b * b;
    // On the axis the longitude is undefined, so u takes the middle. The centre itself falls in
    // the c <= 0 case and gets v 1.
    if (r2 == 0) {
        out = tUV(0.5f, c > 0 ? 0.0f : 1.0f);
        return;
    }
    // The latitude runs from v 0 at the positive pole through 0.5 at c = 0 to 1 at the negative
    // pole. For a = b = 1, the longitude of pi / 4 gives u = 0.125 + 0.5 = 0.625. The clamps
    // absorb rounding past either end before the wraps scale the result.
    const float v = std::min(0.5f - std::atan2(c, std::sqrt(r2)) / pi, 1.0f);
    const float u = std::min(std::atan2(b, a) / KMathTwoPi + 0.5f, 1.0f);
    out = tUV(width_wrap * std::max(u, 0.0f), height_wrap * std::max(v, 0.0f));
}

void KcUVGenerator::SphericalMapping(KcArray<tUV>& out, const KcGenericPolygon<float>& polygon, float width_wrap,
                                     float height_wrap, KcLWO::eTextureFlag axis, const tVector& size,
                                     const tVector& centre)
{
    MapPolygon(out, polygon, [&](const tVector& point) {
        tUV uv;
        SphericalMapping(point, axis, size, centre, width_wrap, height_wrap, uv);
        return uv;
    });
}
