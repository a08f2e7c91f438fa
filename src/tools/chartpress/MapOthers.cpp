/*
 * Places Lagrange points and writes the fields that belong to points, belts, suns and nebulae. A
 * point lies on the line between its parent and its parent's parent, so both must be placed first;
 * Fault checks everything the arithmetic in Place relies on.
 */
#include "tools/chartpress/MapOthers.h"

#include "engine/resources/IFFFile.h"
#include "tools/chartpress/MapFields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
bool IsPlaceBody(const cMapEntity* entity)
{
    const int kind = entity->Kind();
    return kind == map_kind_body || kind == map_kind_belt || kind == map_kind_sun;
}
}  // namespace

void cMapLagrangePoint::Parse(cMapFields& fields, int index, int parent_index)
{
    cMapEntity::Parse(fields, index, parent_index);
    fields.Skip(2);
    m_destination = fields.Text();
}

const char* cMapLagrangePoint::Fault() const
{
    // The order matters: the null checks come before any use of the bodies. The later checks keep
    // Place from dividing by a zero distance or a zero sum of radii.
    const cMapEntity* minor = m_p_parent;
    const cMapEntity* major = minor ? minor->m_p_parent : nullptr;
    if (!minor || !major) {
        return "missing either major or minor body";
    }
    if (!IsPlaceBody(minor)) {
        return "minor body is not the right type";
    }
    if (!IsPlaceBody(major)) {
        return "major body is not the right type";
    }
    const tMapVector& a = minor->m_position;
    const tMapVector& b = major->m_position;
    if (std::fabs(b.x - a.x) < 1e-6 && std::fabs(b.y - a.y) < 1e-6 && std::fabs(b.z - a.z) < 1e-6) {
        return "has coincident major and minor bodies";
    }
    // Weighting by radii needs one of them.
    if (!(double(minor->m_radius) + major->m_radius != 0)) {
        return "has major and minor bodies of radius 0";
    }
    return nullptr;
}

void cMapLagrangePoint::Place(int /*index*/, int /*pass*/)
{
    // A faulty point is only reported; it keeps the position and orientation it had.
    if (const char* fault = Fault()) {
        std::printf("\nERROR : Lagrange point %s [%d] %s\n", m_name.CString(), m_index, fault);
        return;
    }
    const cMapEntity& minor = *m_p_parent;
    const cMapEntity& major = *minor.m_p_parent;
    const tMapVector d{major.m_position.x - minor.m_position.x, major.m_position.y - minor.m_position.y,
                       major.m_position.z - minor.m_position.z};
    // The fraction of the way from the minor body to the major one: radii of 1 and 3 give 0.75.
    const double weight = double(major.m_radius) / (double(minor.m_radius) + major.m_radius);
    m_position = {minor.m_position.x + d.x * weight, 0, minor.m_position.z + d.z * weight};
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const tMapVector n{d.x / length, d.y / length, d.z / length};
    // The orientation turns the z axis onto n, the direction from minor to major. At both poles
    // the cross product vanishes and gives no axis, so these cases are set by hand: no turn, or
    // half a turn about y.
    if (std::fabs(n.z - 1) < 1e-6) {
        m_orientation = {1, 0, 0, 0};
    } else if (std::fabs(n.z + 1) < 1e-6) {
        m_orientation = {0, 0, 1, 0};
    } else {
        // (0, 0, 1) x n, normalised; its length is never 0 away from the poles.
        const double ax = -n.y, ay = n.x;
        const double axis_length = std::sqrt(ax * ax + ay * ay);
        // Rounding can push n.z just past 1, where acos has no value, hence the clamp. For n = (1,
        // 0, 0) the half angle is 45 degrees and the result about (0.707, 0, 0.707, 0), a quarter
        // turn about y.
        const double half = std::acos(std::clamp(n.z, -1.0, 1.0)) / 2;
        const double s = std::sin(half) / axis_length;
        m_orientation = {float(std::cos(half)), float(ax * s), float(ay * s), 0};
    }
}

void cMapLagrangePoint::Write(KcIFFFile& iff) const
{
    iff.WriteString(m_destination);
}

void cMapAsteroidBelt::Write(KcIFFFile& iff) const
{
    iff.WriteFloat32(m_radius);
    iff.WriteFloat32(m_width);
}

void cMapSun::Write(KcIFFFile& iff) const
{
    iff.WriteNat8(std::uint8_t(m_class));
    iff.WriteFloat32(m_radius);
}

void cMapNebula::Write(KcIFFFile& iff) const
{
    iff.WriteFloat32(m_radius);
}
