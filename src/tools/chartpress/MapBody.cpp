/*
 * Reads a celestial body from its database columns, places it, gives it a look and writes its
 * chunk data. Parse stores the values in the database's units; the first placing pass converts
 * them, sets the orbit and picks the appearance. The second pass replaces bodies whose type stands
 * for a sun, a nebula, an asteroid belt or an asteroid base by an entity of that kind, handing
 * over the converted sizes. The first pass must therefore run exactly once and before the second.
 */
#include "tools/chartpress/MapBody.h"

#include "engine/resources/IFFFile.h"
#include "tools/chartpress/MapFields.h"
#include "tools/chartpress/MapOthers.h"
#include "tools/chartpress/MapStation.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr double metres_per_au = 149598076928.0;

// 0 to 1 as 0 to 255, truncated; out of range (or NaN) held to the ends.
std::uint8_t Byte(float unit)
{
    const float v = unit * 255;
    // The negated test sends NaN to 0 before the cast to int, which would be undefined for it. 0.5
    // becomes 127.
    if (!(v > 0)) {
        return 0;
    }
    return v < 255 ? std::uint8_t(int(v)) : std::uint8_t(255);
}

void WriteColour(KcIFFFile& iff, const KcColour& c)
{
    iff.WriteNat8(Byte(c.r));
    iff.WriteNat8(Byte(c.g));
    iff.WriteNat8(Byte(c.b));
}
}  // namespace

void cMapBody::Parse(cMapFields& fields, int index, int parent_index)
{
    // The base class takes its columns first. From here on the order of reads and the Skip counts
    // follow the column layout, so one read more or less shifts every value after it.
    cMapEntity::Parse(fields, index, parent_index);
    m_columns.m_body_type = fields.Int();
    m_radius = fields.Float();
    m_distance = fields.Float();
    m_tilt = fields.Float();
    m_eccentricity = fields.Float();
    m_period = fields.Float();
    m_hours = fields.Float();
    fields.Skip(3);
    m_columns.m_atmosphere_density = fields.Float();
    m_columns.m_second_colour = fields.Float();
    fields.Skip(3);
    for (KcString& composition : m_columns.m_compositions) {
        composition = fields.Text();
    }
    fields.Skip(1);
    m_columns.m_brown_weight = fields.Int();
    fields.Skip(1);
    m_columns.m_green_weight = fields.Int();
    fields.Skip(8);
    m_star_class = fields.Text();
    m_inclination = fields.Float();
    m_phase = fields.Float();
    fields.Skip(1);
    if (m_columns.m_body_type == 9) {
        std::printf("\nBad celestial body type for entity %s [%d].\n", m_name.CString(), index);
    }
    // Registered as read from the database; the conversion to radians comes later, in PlaceFirst.
    RegisterPhase(m_phase);
}

void cMapBody::Place(int /*index*/, int pass)
{
    if (pass == 0) {
        PlaceFirst();
    } else {
        PlaceSpecial();
    }
}

void cMapBody::PlaceFirst()
{
    // The fields are converted in place, so a second call would convert them again. Days and hours
    // become seconds: 365 days give 31536000.
    m_tilt = KMapRadians(m_tilt);
    m_inclination = KMapRadians(m_inclination);
    m_phase = KMapRadians(m_phase);
    m_period *= 86400;
    m_hours *= 3600;
    m_distance = float(m_distance * metres_per_au);
    // From kilometres to metres, like the distance above, so that both can be added.
    m_radius *= 1000;
    double distance = m_distance;
    // The orbit is counted from the parent's surface, so its radius is added to reach the centre.
    // The parent comes earlier in the table and already has its radius in metres.
    if (m_p_parent && std::fabs(m_p_parent->m_radius) >= 1e-6f) {
        distance += m_p_parent->m_radius;
    }
    OrbitPlace(distance, m_tilt, m_eccentricity, m_period, m_inclination, m_phase);
    AttachToParent();
    // Draws from the generator that PlacePass seeded with this entity's name.
    m_look = KChooseAppearance(m_columns, *m_state.m_p_planets, m_state.m_entity_random);
}

int cMapBody::StarClass() const
{
    static const char* const classes[] = {"Star A3_V", "Star F3_V", "Star F5_V", "Star G1_V", "Star G0_V", "Star G5_V",
                                          "Star G8_V", "Star K0_V", "Star K1_V", "Star K4_V", "Star K7_V", "Star M0_V",
                                          "Star M2_V", "Star M4_V", "Star M7_V", "Star M9_V"};
    // The position in the list is the class number. An unknown name is reported and becomes 6,
    // "Star G8_V".
    for (int i = 0; i < int(sizeof(classes) / sizeof(classes[0])); ++i) {
        if (std::strcmp(m_star_class.CString(), classes[i]) == 0) {
            return i;
        }
    }
    std::printf("\nBad class %s", m_star_class.CString());
    std::printf(" for entity %s [%d].\n", m_name.CString(), m_index);
    return 6;
}

void cMapBody::PlaceSpecial()
{
    switch (m_columns.m_body_type) {
    case 5:
        // The first station child without an orbit of its own takes over the body. The new base is
        // a copy of that station and receives the body's child lists before the replacement;
        // nothing of the body is used after ReplaceBy.
        for (cMapEntity* child : m_children) {
            auto* station = child->Kind() == map_kind_station ? static_cast<cMapStation*>(child) : nullptr;
            if (station && !station->HasOrbit()) {
                std::printf("\nCelestial body promoted to asteroid base for entity %s [%d].\n", m_name.CString(),
                            m_index);
                auto* base = new cMapStation(*station);
                base->BecomeAsteroidBase(m_state.m_entity_random);
                base->m_children = m_children;
                base->m_zero_phase_children = m_zero_phase_children;
                ReplaceBy(base);
                return;
            }
        }
        return;
    case 1: {
        std::printf("\nFound star %s [%d]", m_name.CString(), m_index);
        std::printf(" of class %s\n", m_star_class.CString());
        auto* sun = new cMapSun(m_state, StarClass());
        sun->m_radius = m_radius;
        ReplaceBy(sun);
        return;
    }
    case 8: {
        auto* nebula = new cMapNebula(m_state);
        nebula->m_radius = m_radius;
        ReplaceBy(nebula);
        return;
    }
    case 7: {
        // The constructor gets the body's radius, while m_radius takes the orbit distance, already
        // in metres from the first pass.
        auto* belt = new cMapAsteroidBelt(m_state, m_radius);
        belt->m_radius = m_distance;
        ReplaceBy(belt);
        return;
    }
    default: return;
    }
}

void cMapBody::Write(KcIFFFile& iff) const
{
    // The order and widths of these writes are the chunk's layout, so any change here needs a
    // matching change in whatever reads the map.
    iff.WriteNat8(std::uint8_t(m_columns.m_body_type));
    iff.WriteFloat32(m_radius);
    iff.WriteNat8(std::uint8_t(m_look.m_surface_kind));
    iff.WriteNat8(std::uint8_t(m_look.m_texture1));
    iff.WriteNat8(std::uint8_t(m_look.m_texture2));
    WriteColour(iff, m_look.m_colour1);
    WriteColour(iff, m_look.m_colour2);
    WriteColour(iff, m_look.m_atmosphere_colour);
    // Signed, because -1 stands for no atmosphere texture.
    iff.WriteInt8(std::int8_t(m_look.m_atmosphere_texture));
    iff.WriteNat8(std::uint8_t(m_look.m_rings));
    iff.WriteNat8(Byte(m_look.m_atmosphere));
}
