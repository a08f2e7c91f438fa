/*
 * Reads a station's database line, settles its allegiance and habitat code, and places it in two
 * passes. Parse marks stations that cannot be used as not kept but leaves them in the table. Place
 * converts units in pass 0 only, recomputes an orbiting station's position in each pass, and in
 * pass 1 swaps a gunstar array for a cMapGunstar, which deletes the station. The habitat code
 * chosen in Parse steers the later steps: 28 means a fixed position, 254 and 255 mean gunstars.
 */
#include "tools/chartpress/MapStation.h"

#include "engine/resources/IFFFile.h"
#include "engine/resources/INIFile.h"
#include "engine/world/ObjectTemplate.h"
#include "game/universe/Station.h"
#include "tools/chartpress/MapFields.h"
#include "tools/chartpress/MapOthers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Database allegiance code to the game's; 0 for a bad code.
int AllegianceOf(int code)
{
    // Code 8 matches none of the ranges and so counts as bad.
    if (code >= 1 && code <= 22 && code != 8) {
        return code;
    }
    // 121 to 123 become 23 to 25.
    if (code >= 121 && code <= 123) {
        return code - 98;
    }
    if (code == 124) {
        return 15;
    }
    // 125 to 153 become 26 to 54, following on from the range above; 124 shares 15 with the plain
    // code 15.
    if (code >= 125 && code <= 153) {
        return code - 99;
    }
    return 0;
}

// Both ends belong to the range. HabitatFromType takes the first range that matches.
struct sHabitatRange
{
    int m_first, m_last, m_code;
};

// Habitat types by range; 13 stands for "13 with allegiance 17, else 16".
constexpr sHabitatRange habitat_ranges[] = {
    {2, 10, 0},     {53, 53, 0},    {11, 20, 1},   {48, 48, 2},  {112, 112, 2},  {49, 52, 3},    {107, 107, 3},
    {109, 109, 3},  {1, 1, 4},      {46, 46, 4},   {59, 59, 4},  {61, 63, 4},    {67, 67, 4},    {97, 97, 4},
    {100, 100, 4},  {108, 108, 4},  {114, 114, 4}, {22, 33, 5},  {39, 43, 6},    {96, 96, 6},    {98, 98, 6},
    {110, 110, 6},  {21, 21, 7},    {37, 37, 7},   {76, 76, 7},  {113, 113, 7},  {36, 36, 8},    {38, 38, 8},
    {64, 65, 8},    {84, 84, 8},    {122, 122, 8}, {44, 44, 9},  {92, 95, 9},    {54, 54, 10},   {68, 69, 10},
    {66, 66, 11},   {105, 106, 11}, {86, 87, 12},  {60, 60, 13}, {75, 75, 13},   {101, 104, 13}, {111, 111, 13},
    {35, 35, 14},   {55, 55, 14},   {70, 74, 15},  {78, 81, 15}, {85, 85, 15},   {45, 45, 17},   {47, 47, 17},
    {34, 34, 18},   {88, 91, 18},   {56, 58, 19},  {99, 99, 19}, {115, 115, 26}, {116, 116, 27}, {118, 118, 28},
    {119, 119, 29}, {120, 120, 30},
};

const KcArray<KcString>& Scenes(sChartState& state)
{
    if (!state.m_scenes_read) {
        // Set before loading, so a failed load is not tried again and leaves the list empty.
        state.m_scenes_read = true;
        KcINIFile ini;
        bool found = false;
        if (KLoadObjectTemplate("ini:/resource/station_creation", ini, found)) {
            for (unsigned i = 0;; ++i) {
                const KcString scene = ini.NumberedString("Stations", "Scene", i, KcString());
                // The first empty entry ends the list; scenes numbered after a gap are not read.
                if (scene.IsEmpty()) {
                    break;
                }
                state.m_scenes.Add(scene);
            }
        }
    }
    return state.m_scenes;
}
}  // namespace

unsigned KPopulationUnits(int population)
{
    // Handled apart because 0 - 1 would wrap round to the largest unsigned value.
    if (population == 0) {
        return 0;
    }
    // With a multiplier of M, populations 1 to M give 1 unit and M + 1 gives 2. Only the low byte
    // is kept, so 256 units come out as 0.
    return ((unsigned(population) - 1) / qcStation::PopulationMultiplier() + 1) & 0xFF;
}

void cMapStation::Parse(cMapFields& fields, int index, int parent_index)
{
    // Must come first: it consumes the leading columns and sets the name and parent that the
    // checks below use.
    cMapEntity::Parse(fields, index, parent_index);
    m_allegiance = fields.Int();
    m_max_population = fields.Int();
    m_location_type = fields.Int();
    m_pass_through = fields.Int();
    fields.Skip(1);
    m_scene = fields.Text();
    // The current population is the sum of 50 columns.
    unsigned sum = 0;
    for (unsigned i = 0; i < 50; ++i) {
        sum += unsigned(fields.Int());
    }
    m_population = int(sum);
    m_orbit = fields.Int();
    m_offset = fields.Float();
    m_tilt = fields.Float();
    m_eccentricity = fields.Float();
    m_period = fields.Float();
    m_hours = fields.Float();
    m_inclination = fields.Float();
    m_phase = fields.Float();
    // The columns hold the fixed position in the order z, y, x.
    m_fixed.z = fields.Float();
    m_fixed.y = fields.Float();
    m_fixed.x = fields.Float();
    m_radius = fields.Float();
    fields.Skip(34);

    // Has to run before the habitat is chosen, because HabitatFromType compares the converted
    // allegiance with 17.
    CheckAllegiance();
    if (m_location_type == 0) {
        std::printf("\nBad original location type for entity %s [%u].  Station will be lost.\n", m_name.CString(),
                    m_state.m_entities.Count());
        m_kept = false;
    }
    // An excess of up to half is accepted: with a maximum of 1000, 1500 stays and 1501 becomes
    // 1000.
    if (double(m_population) > 1.5 * m_max_population) {
        std::printf("\nCurrent population (%d) > Maximum population (%d) for entity %s [%d]\n"
                    "Telling it off and setting current to maximum population.\n",
                    m_population, m_max_population, m_name.CString(), index);
        m_population = m_max_population;
    }
    RegisterPhase(m_phase);
    const char* scene = m_scene.CString();
    // An empty scene, "0" or "0.00" means none was given, so the location type decides.
    m_habitat = m_scene.IsEmpty() || std::strcmp(scene, "0") == 0 || std::strcmp(scene, "0.00") == 0
                    ? HabitatFromType()
                    : HabitatFromScene();
    if (m_habitat == -1 || m_orbit == 0) {
        m_kept = false;
    }
}

void cMapStation::CheckAllegiance()
{
    // Overwrites the database code, so it may run only once: a second run would take the 23 made
    // from 121 for a bad code and store 1.
    const int allegiance = AllegianceOf(m_allegiance);
    if (allegiance == 0) {
        std::printf("\nBad allegiance for entity %s [%u].  Setting to independent.\n", m_name.CString(),
                    m_state.m_entities.Count());
        m_allegiance = 1;
    } else {
        m_allegiance = allegiance;
    }
}

int cMapStation::HabitatFromType() const
{
    const char* name = m_name.CString();
    // The parent's kind and kept flag are read here, so the parent must have been parsed already.
    // PlaceGunstar later acts on the 254 or 255.
    if (m_location_type == 117) {
        const bool proper = m_p_parent && m_p_parent->Kept() &&
                            (m_p_parent->Kind() == map_kind_station || m_p_parent->Kind() == map_kind_lagrange);
        if (proper) {
            std::printf("\nEntity %s (%d) is a parented gunstar array. ", name, m_index);
            return 254;
        }
        std::printf("\nEntity %s (%d) is a gunstar array with an invalid parent.  Allowing standalone.\n", name,
                    m_index);
        return 255;
    }
    if (m_location_type == 121) {
        std::printf("\nEntity %s (%d) is a beanstalk.  Losing.\n", name, m_index);
        return -1;
    }
    for (const sHabitatRange& range : habitat_ranges) {
        if (m_location_type >= range.m_first && m_location_type <= range.m_last) {
            // Location type 60 gives 13 for allegiance 17 and 16 for the others.
            return range.m_code == 13 && m_allegiance != 17 ? 16 : range.m_code;
        }
    }
    std::printf("\nERROR: Habitat type %d for %s (%d) not recognised.\n", m_location_type, name, m_index);
    return -1;
}

int cMapStation::HabitatFromScene() const
{
    // The habitat code is the scene's position in the list, so reordering the scenes changes the
    // codes.
    const KcArray<KcString>& scenes = Scenes(m_state);
    for (unsigned n = 0; n < scenes.Count(); ++n) {
        if (scenes[n] == m_scene) {
            return int(n);
        }
    }
    std::printf("\n%s is not a valid setup ini for ", m_scene.CString());
    std::printf("%s (%d)\n", m_name.CString(), m_index);
    return -1;
}

void cMapStation::BecomeAsteroidBase(KcRandom& random)
{
    // Makes HasOrbit true, so that Place computes an orbit. The kept flag, which Parse cleared for
    // a station without one, is not touched here.
    m_orbit = 1;
    const int p = m_population;
    if (p <= 1000) {
        m_habitat = random.Int(20, 25);
    } else if (p <= 5000) {
        m_habitat = random.Int(20, 21);
    } else if (p <= 10000) {
        m_habitat = random.Int(22, 23);
    } else {
        m_habitat = random.Int(24, 25);
    }
}

void cMapStation::Place(int /*index*/, int pass)
{
    // Degrees become radians, and days and hours become seconds. The members are changed in place,
    // so a second run of this pass would scale them again.
    if (pass == 0) {
        m_tilt = KMapRadians(m_tilt);
        m_inclination = KMapRadians(m_inclination);
        m_phase = KMapRadians(m_phase);
        m_period *= 86400;
        m_hours *= 3600;
        m_offset *= 1000;
        m_radius *= 1000;
    }
    if (HasOrbit()) {
        PlaceInOrbit(pass);
    }
    AttachToParent();
    // A missing radius comes from the population, with a floor: 1000 people would give 50000 and
    // get 100000, while 3000 give 150000.
    if (std::fabs(m_radius) < 1e-6f) {
        m_radius = float(m_population) * 50;
        if (m_radius < 100000) {
            m_radius = 100000;
        }
    }
    // Must stay last, since ReplaceBy deletes this station.
    if (pass == 1 && m_location_type == 117) {
        PlaceGunstar();
    }
}

void cMapStation::PlaceInOrbit(int pass)
{
    if (!m_p_parent || m_habitat == 28) {
        m_position = m_fixed;
        return;
    }
    // The offset counts from the parent's surface, so the parent's radius is added, or 3000 if it
    // has none. The sum stays in m_offset, so a later pass must not add it again. An offset of
    // 500, scaled to 500000, round a radius of 6000000 gives a distance of 6500000.
    if (pass == 0) {
        if (std::strcmp(m_name.CString(), "Odile's Base") == 0) {
            std::printf("\nFound Odile's Base exception\n");
            m_offset += 3000;
        } else if (std::fabs(m_p_parent->m_radius) >= 1e-6f) {
            m_offset += m_p_parent->m_radius;
        } else {
            m_offset += 3000;
        }
    }
    OrbitPlace(m_offset, m_tilt, m_eccentricity, m_period, m_inclination, m_phase);
    if (std::fabs(m_inclination) < 1e-6f) {
        // Without an inclination the station gets a random turn about z, drawn afresh at each
        // call.
        m_orientation = m_orientation * KMapRotationZ(float(KRand()) / 32767 * 2 * 3.14159265f);
    }
}

void cMapStation::PlaceGunstar()
{
    if (m_habitat == 254) {
        // Saved first, because ReplaceBy deletes this object. The parent's position is set after
        // it, as ReplaceBy copies the station's own.
        cMapEntity* parent = m_p_parent;
        cMapEntity* gunstar = new cMapGunstar(m_state);
        ReplaceBy(gunstar);
        if (parent) {
            gunstar->m_position = parent->m_position;
            gunstar->m_orientation = parent->m_orientation;
        }
    } else if (m_habitat == 255) {
        // Cleared before ReplaceBy, which copies both to the replacement.
        m_parent_index = 0;
        m_p_parent = nullptr;
        ReplaceBy(new cMapGunstar(m_state));
    }
}

void cMapStation::Write(KcIFFFile& iff) const
{
    iff.WriteNat8(std::uint8_t(m_habitat));
    iff.WriteNat8(std::uint8_t(m_pass_through));
    iff.WriteNat8(std::uint8_t(m_allegiance));
    iff.WriteNat8(std::uint8_t(KPopulationUnits(m_population)));
}
