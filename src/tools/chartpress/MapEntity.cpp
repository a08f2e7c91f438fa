/*
 * Links entities to their parents and works out where they sit in space. A derived Parse runs the
 * base Parse first, which finds the parent; RegisterPhase then queues a child whose phase is 0,
 * and FixPhases spreads the queued children round their parent. OrbitPlace gives a position
 * relative to the parent and AttachToParent makes it absolute, so a parent has to be placed before
 * its children.
 */
#include "tools/chartpress/MapEntity.h"

#include "engine/resources/IFFFile.h"
#include "tools/chartpress/MapFields.h"

#include <cmath>
#include <cstdio>

float KMapRadians(float degrees)
{
    return degrees * 0.017453292f;
}

tMapRotation KMapRotationZ(float angle)
{
    return {std::cos(angle / 2), 0, 0, std::sin(angle / 2)};
}

tMapVector KMapRotate(const tMapRotation& q, const tMapVector& v)
{
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    return {(1 - 2 * (y * y + z * z)) * v.x + 2 * (x * y - w * z) * v.y + 2 * (x * z + w * y) * v.z,
            2 * (x * y + w * z) * v.x + (1 - 2 * (x * x + z * z)) * v.y + 2 * (y * z - w * x) * v.z,
            2 * (x * z - w * y) * v.x + 2 * (y * z + w * x) * v.y + (1 - 2 * (x * x + y * y)) * v.z};
}

void cMapEntity::Parse(cMapFields& fields, int index, int parent_index)
{
    m_parent_index = parent_index;
    // The unsigned cast turns a negative index into a huge one, so one comparison covers both
    // ends. A parent not yet in the table leaves m_p_parent null.
    if (unsigned(parent_index) < m_state.m_entities.Count() && m_state.m_entities[unsigned(parent_index)] &&
        parent_index != index) {
        m_p_parent = m_state.m_entities[unsigned(parent_index)];
        m_p_parent->m_children.Add(this);
    }
    m_label = fields.Text();
    m_name = fields.Text();
    m_index = index;
}

void cMapEntity::RegisterPhase(float phase)
{
    if (m_index == 0) {
        std::printf("\nEntity %s is the system centre.  Allowing a phase of 0\n", m_name.CString());
        return;
    }
    if (std::fabs(phase) >= 1e-6f || !m_p_parent) {
        return;
    }
    m_p_parent->m_zero_phase_children.Add(this);
}

void cMapEntity::FixPhases()
{
    // SetPhase takes degrees, so this must run before cMapStation::Place turns the phase into
    // radians.
    const unsigned n = m_zero_phase_children.Count();
    if (n == 0) {
        return;
    }
    const float step = 360.0f / float(n);
    std::printf("\nFixing phases for %u children (%.1f degrees)\n", n, double(step));
    float start = m_state.m_phase_random.Float(0, 360);
    for (cMapEntity* child : m_zero_phase_children) {
        // The jitter of 0.3 steps either way keeps neighbours at least 0.4 steps apart: 4 children
        // have a step of 90, move by up to 27 and stay 36 degrees or more apart.
        float phase = start + m_state.m_phase_random.Float(-0.3f * step, 0.3f * step);
        while (phase > 360) {
            phase -= 360;
        }
        child->SetPhase(phase);
        start += step;
    }
}

void cMapEntity::OrbitPlace(double distance, float tilt, float eccentricity, float period, float inclination,
                            float phase)
{
    m_position = {0, 0, 0};
    m_orientation = KMapRotationZ(tilt);
    if (std::fabs(distance) < 1e-14) {
        std::printf("Entity %s [%d] has no orbit! Assuming it will be translated.\n", m_name.CString(), m_index);
    } else {
        const double pi = 3.14159265358979323846;
        // A period of 0 would divide by zero, so such an entity stays at its phase.
        const double s = std::fabs(period) >= 1e-6f ? phase + 2 * pi * sChartState::orbit_time / period : phase;
        const double u = std::tan(s);
        const double e2 = 1.0 - double(eccentricity) * eccentricity;
        const double v = u * u + e2;
        // The point at angle s, seen from the centre of an ellipse with half axis distance. The
        // root loses the sign, which cos(s) restores. The shift by distance * eccentricity then
        // puts the focus at the origin: distance 10 and eccentricity 0.5 give x = 5 at s = 0 and x
        // = -15 at half a turn.
        double w = std::fabs(v) >= 1e-6 ? std::sqrt(e2 * distance * distance / v) : 0;
        if (std::cos(s) < 0) {
            w = -w;
        }
        m_position = {w - distance * eccentricity, 0, u * w};
        const tMapRotation q = KMapRotationZ(inclination);
        m_orientation = m_orientation * q;
        m_position = KMapRotate(q, m_position);
    }
    // Inclination tips x into y, and dropping y leaves x shortened by its cosine; the orientation
    // keeps the full inclination.
    m_position.y = 0;
}

void cMapEntity::AttachToParent()
{
    if (!m_p_parent) {
        return;
    }
    m_orientation = m_orientation * m_p_parent->m_orientation;
    const tMapVector turned = KMapRotate(m_orientation, m_position);
    m_position = {turned.x + m_p_parent->m_position.x, turned.y + m_p_parent->m_position.y,
                  turned.z + m_p_parent->m_position.z};
    m_position.y = 0;
}

void cMapEntity::ReplaceBy(cMapEntity* replacement)
{
    replacement->m_position = m_position;
    replacement->m_orientation = m_orientation;
    replacement->m_name = m_name;
    replacement->m_kept = true;
    replacement->m_parent_index = m_parent_index;
    replacement->m_p_parent = m_p_parent;
    replacement->m_index = m_index;
    for (cMapEntity* entity : m_state.m_entities) {
        if (entity && entity->m_p_parent == this) {
            entity->m_p_parent = replacement;
        }
    }
    // The table slot and the children's parent pointers must lead to the replacement before this
    // object goes. Callers may not touch their own members afterwards.
    m_state.m_entities[unsigned(m_index)] = replacement;
    delete this;
}

void cMapEntity::WriteHeader(KcIFFFile& iff) const
{
    iff.WriteString(m_name);
    iff.WriteFloat64(m_position.x);
    iff.WriteFloat64(m_position.y);
    iff.WriteFloat64(m_position.z);
    iff.WriteFloat32(m_orientation.w);
    iff.WriteFloat32(m_orientation.x);
    iff.WriteFloat32(m_orientation.y);
    iff.WriteFloat32(m_orientation.z);
    // Narrowed to 16 bits, so a parent index of -1 is stored as 65535.
    iff.WriteNat16(std::uint16_t(m_parent_index));
}
