/*
 * Packs a text database of a star system, one entry per line, into an IFF map. cChartpress::Run
 * reads the lines into the entity table, fixes phases, places and spaces the entities in two
 * passes with a shrink between them if the system is too wide, moves children off dropped parents,
 * and writes the rest as chunks. The steps share m_state and depend on their order: table
 * positions equal database indices until WriteMap renumbers the parents. Output goes to a
 * temporary file that takes the final name only after a complete write.
 */
#include "tools/chartpress/Chartpress.h"

#include "engine/resources/DiskFile.h"
#include "engine/resources/IFFFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TextFile.h"
#include "engine/utils/Registry.h"
#include "game/visuals/PlanetProperties.h"
#include "tools/chartpress/MapBody.h"
#include "tools/chartpress/MapFields.h"
#include "tools/chartpress/MapOthers.h"
#include "tools/chartpress/MapStation.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
const char* const rule = "----------------------------------------------------------------------\n";
// For a database that is refused; failures to open or write the files return 1.
const int exit_refused = 255;
// By kind code; kind 3 has no chunk.
constexpr std::uint32_t chunk_ids[] = {
    KcIFFFile::MakeID("BODY"), KcIFFFile::MakeID("LOCN"), KcIFFFile::MakeID("LAGR"), 0,
    KcIFFFile::MakeID("ASTB"), KcIFFFile::MakeID("SUN "), KcIFFFile::MakeID("GUNS"), KcIFFFile::MakeID("NEBL")};

void Title(const char* title)
{
    std::printf("\n%s%s%s", rule, title, rule);
}

// Tells which entities the spacing rules may move or measure against: dropped ones, bodies of
// types outside 2 to 6 and stations that decline are left out.
bool TakesPart(const cMapEntity& e)
{
    if (!e.Kept()) {
        return false;
    }
    if (e.Kind() == map_kind_body) {
        const int type = static_cast<const cMapBody&>(e).BodyType();
        return type >= 2 && type <= 6;
    }
    if (e.Kind() == map_kind_station) {
        return static_cast<const cMapStation&>(e).TakesPartInSpacing();
    }
    return true;
}

enum ePairClass
{
    pair_body,
    pair_station,
    pair_lagrange,
    pair_none
};

// Suns are spaced like bodies. A kind that falls to pair_none, such as a belt, neither pushes nor
// is pushed.
ePairClass PairClass(const cMapEntity& e)
{
    switch (e.Kind()) {
    case map_kind_body:
    case map_kind_sun: return pair_body;
    case map_kind_station: return pair_station;
    case map_kind_lagrange: return pair_lagrange;
    default: return pair_none;
    }
}

// Moves m away from f to at least l.
void Push(cMapEntity& m, const cMapEntity& f, double l)
{
    const tMapVector d{m.m_position.x - f.m_position.x, m.m_position.y - f.m_position.y,
                       m.m_position.z - f.m_position.z};
    const float distance = float(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    // Written as a negation so that a NaN distance also leaves m where it is.
    if (!(distance < l)) {
        return;
    }
    // Coinciding points give no direction to push in, and dividing by the distance would fail, so
    // m goes straight along z.
    if (distance < 1e-6f) {
        m.m_position = {f.m_position.x, f.m_position.y, f.m_position.z + l};
        return;
    }
    // Stretches the offset to length l: at distance 2 with l = 10, s is 5 and the offset grows
    // fivefold in the same direction.
    const double s = l / distance;
    m.m_position = {f.m_position.x + d.x * s, f.m_position.y + d.y * s, f.m_position.z + d.z * s};
}

// The pair rule: E earlier, C just placed.
void Space(cMapEntity& c, cMapEntity& e)
{
    // Usually the later entity c gives way. The earlier one moves in two cases: when c is a body
    // and e is not, and when c is a station and e a Lagrange point.
    const ePairClass ce = PairClass(e), cc = PairClass(c);
    if (ce == pair_none || cc == pair_none) {
        return;
    }
    if (ce == pair_body && cc == pair_body) {
        // Radii of 6000 and 2000 km keep two bodies at least 120000 km apart.
        Push(c, e, 15.0 * (double(e.m_radius) + c.m_radius));
    } else if (ce == pair_body) {
        // Only the body's radius counts here: a station stays 4 radii from its centre, a Lagrange
        // point 10.
        Push(c, e, (cc == pair_station ? 4.0 : 10.0) * e.m_radius);
    } else if (cc == pair_body) {
        Push(e, c, (ce == pair_station ? 4.0 : 10.0) * c.m_radius);
    } else if (ce == pair_station && cc == pair_station) {
        // Positions are in metres, so stations keep 500 km between them.
        Push(c, e, 500000);
    } else if (ce == pair_lagrange && cc == pair_station) {
        Push(e, c, 5000);
    } else if (ce == pair_station) {
        Push(c, e, 5000);
    } else {
        // Only two Lagrange points are left for this branch.
        Push(c, e, 1e9);
    }
}

double Distance(const cMapEntity& a, const cMapEntity& b)
{
    const double x = a.m_position.x - b.m_position.x, y = a.m_position.y - b.m_position.y,
                 z = a.m_position.z - b.m_position.z;
    return std::sqrt(x * x + y * y + z * z);
}

// Holds the files and the state of one run. It owns the entities in the table and deletes them at
// the end, which is why it cannot be copied.
class cChartpress
{
public:
    cChartpress(const char* input, const char* output) : m_input(input), m_output(output)
    {
        // Written beside the output under its own name, so an existing map stays untouched until
        // the new one is complete.
        m_temporary = std::string(output) + ".part";
        m_state.m_p_planets = qcPlanetProperties::Instance();
    }
    cChartpress(const cChartpress&) = delete;
    cChartpress& operator=(const cChartpress&) = delete;
    ~cChartpress()
    {
        for (cMapEntity* entity : m_state.m_entities) {
            delete entity;
        }
    }

    int Run();

private:
    bool OpenFiles();
    // False when the run must end (the message is printed).
    bool ReadEntry(const KcString& line, int line_number);
    bool ReadAll();
    void FixPhases();
    void PlacePass(int pass);
    void Shrink();
    void Reparent();
    void WriteMap();
    int Refuse();

    const char* m_input;
    const char* m_output;
    std::string m_temporary;
    KcDiskFile m_in;
    KcDiskFile m_out;
    KcTextFile m_text;
    KcIFFFile m_iff;
    sChartState m_state;
};

bool cChartpress::OpenFiles()
{
    if (!m_in.Open(m_input, KiFile::mode_read)) {
        std::printf("Failed to open \"%s\" for reading. It may already be opened elsewhere.\n", m_input);
        return false;
    }
    m_text.BindToFile(&m_in);
    if (!m_out.Open(m_temporary.c_str(), KiFile::mode_write)) {
        std::printf("Failed to open \"%s\" for writing. It may be opened elsewhere.\n", m_output);
        return false;
    }
    m_iff.BindToFile(&m_out);
    if (!m_iff.Open(KcIFFFile::MakeID("MAP "))) {
        std::printf("Failed to open \"%s\" for writing. It may be opened elsewhere.\n", m_output);
        return false;
    }
    return true;
}

bool cChartpress::ReadEntry(const KcString& line, int line_number)
{
    // The fields are read from left to right; Parse below carries on from the column after these
    // three.
    cMapFields fields(line);
    const int index = fields.Int();
    const int parent_index = fields.Int();
    const int type = fields.Int();
    // The table is indexed by the database's own numbers: they must count the
    // lines, and each parent must come before its child.
    if (index != line_number) {
        std::printf("\nFATAL ERROR : Line %d has the index %d\n", line_number + 1, index);
        return false;
    }
    // Entry 0 must name itself as its parent, and entry 5 may name 0 to 4. Later loops rely on
    // this: a parent is placed and renumbered before its children.
    if (index == 0 ? parent_index != 0 : (parent_index < 0 || parent_index >= index)) {
        std::printf("\nFATAL ERROR : Entry %d on line %d names the parent %d, which is not an earlier entry\n", index,
                    line_number + 1, parent_index);
        return false;
    }
    // Only a warning; the entry is still read by its type.
    if (index == 0 && type != 0) {
        std::printf("\nEntry 0 was expected to be a celestial body but wasn't.\n");
    }
    cMapEntity* entity = nullptr;
    switch (type) {
    case 0: entity = new cMapBody(m_state); break;
    case 1: entity = new cMapStation(m_state); break;
    case 2: entity = new cMapLagrangePoint(m_state); break;
    default: std::printf("\nFATAL ERROR : Entry %d has a bad type [%d]\n", index, type); return false;
    }
    entity->Parse(fields, index, parent_index);
    // The index equals the line number here, so the table fills in order without gaps.
    m_state.m_entities[unsigned(index)] = entity;
    std::printf(".");
    return true;
}

bool cChartpress::ReadAll()
{
    Title("Reading data : \n");
    KcString line;
    for (int number = 0; !m_text.Eof(); ++number) {
        // A CR without its LF, or a failing read, is no line of the database.
        if (!m_text.ReadString(line)) {
            std::printf("\nFATAL ERROR : Line %d could not be read\n", number + 1);
            return false;
        }
        // The line feed is cut off before parsing. An empty line without one at the end of the
        // file is just what follows the last line feed, and ends the loop; a blank line in the
        // middle still goes to ReadEntry.
        if (line.Length() > 0 && line.CString()[line.Length() - 1] == '\n') {
            line.TrimRight(1);
        } else if (line.IsEmpty() && m_text.Eof()) {
            break;
        }
        if (!ReadEntry(line, number)) {
            return false;
        }
    }
    return true;
}

void cChartpress::FixPhases()
{
    Title("Fixing phases : \n");
    for (cMapEntity* entity : m_state.m_entities) {
        // Runs after reading, when all phases are registered, and before the first pass, which
        // converts a body's phase to radians.
        entity->FixPhases();
        std::printf(".");
    }
}

void cChartpress::PlacePass(int pass)
{
    KcArray<cMapEntity*>& table = m_state.m_entities;
    for (unsigned i = 0; i < table.Count(); ++i) {
        // Seeding from the name makes an entity's draws independent of its place in the table and
        // of what the others drew. Both passes start from the same seed.
        m_state.m_entity_random.SetSeed(KHashItem(table[i]->Name()));
        table[i]->Place(int(i), pass);
        // Fetched after Place, because the second pass may put another entity in this body's
        // place.
        cMapEntity& c = *table[i];
        // Looking only at earlier entries handles each pair once per pass, when both have been
        // placed.
        for (unsigned j = 0; j < i; ++j) {
            cMapEntity& e = *table[j];
            if (TakesPart(c) && TakesPart(e)) {
                Space(c, e);
            }
            // Measured after any push, and also for pairs that take no part in spacing.
            const double d = Distance(c, e);
            if (d > sChartState::max_world_size) {
                // Keeps the smallest factor needed: a pair twice as far apart as allowed gives
                // 0.5, and a pair at four times the limit lowers it to 0.25.
                m_state.m_scale = std::fmin(m_state.m_scale, float(sChartState::max_world_size / d));
            }
        }
        std::printf(".");
    }
}

void cChartpress::Shrink()
{
    const float scale = m_state.m_scale;
    std::printf("World size is %.1f%% too big.  Scaling with %.2f.  Jiggering the whotsit : \n", 100.0 / scale,
                double(scale));
    const tMapVector origin = m_state.m_entities[0]->m_position;
    for (cMapEntity* entity : m_state.m_entities) {
        const int kind = entity->Kind();
        // Only bodies, belts and suns directly under entry 0 are moved. Entry 0 names itself as
        // parent and passes too, but its offset from the origin is zero, so it stays put.
        if (entity->m_parent_index != 0 || (kind != map_kind_body && kind != map_kind_belt && kind != map_kind_sun)) {
            continue;
        }
        const tMapVector& p = entity->m_position;
        // With a scale of 0.5 and the origin at x = 100, an entity at x = 300 moves to 200.
        entity->m_position = {origin.x + (p.x - origin.x) * scale, origin.y + float(p.y - origin.y) * scale,
                              origin.z + float(p.z - origin.z) * scale};
        std::printf(".");
    }
}

void cChartpress::Reparent()
{
    Title("Reparenting around bad entities:\n");
    for (cMapEntity* entity : m_state.m_entities) {
        if (!entity->Kept()) {
            std::printf("\nDitching surface habitat %s (%d)\n", entity->Name().CString(), entity->m_index);
            continue;
        }
        cMapEntity* ancestor = entity->m_p_parent;
        // Climbs past a whole chain of dropped parents, so a child ends up under its nearest kept
        // ancestor.
        while (ancestor && !ancestor->Kept()) {
            ancestor = ancestor->m_p_parent;
        }
        if (ancestor != entity->m_p_parent) {
            if (ancestor) {
                std::printf("\n%s (%d) now parented to ", entity->Name().CString(), entity->m_index);
                std::printf("%s", ancestor->Name().CString());
            }
            entity->m_p_parent = ancestor;
            // With no kept ancestor the entity falls back to index 0. WriteMap reads this index,
            // so it has to change together with the pointer.
            entity->m_parent_index = ancestor ? ancestor->m_index : 0;
        }
        std::printf(".");
    }
}

void cChartpress::WriteMap()
{
    Title("Writing out map:\n");
    KcArray<cMapEntity*>& table = m_state.m_entities;
    KcArray<int> shifts;
    int shift = 0;
    for (unsigned i = 0; i < table.Count(); ++i) {
        cMapEntity& entity = *table[i];
        if (!entity.Kept()) {
            // Counts the entries dropped so far. If entry 2 of five is dropped, the shifts are 0,
            // 0, -1, -1, -1, and a parent index of 3 is written as 2.
            shifts[i] = --shift;
            continue;
        }
        shifts[i] = shift;
        // The parent's shift is already known because parents come earlier; entry 0 finds its own,
        // set on the line before.
        entity.m_parent_index += shifts[unsigned(entity.m_parent_index)];
        entity.m_p_parent = nullptr;
        // The range test guards the lookup, and kind 3 yields 0, so both cases end in the same
        // error.
        const std::uint32_t id = unsigned(entity.Kind()) < 8 ? chunk_ids[entity.Kind()] : 0;
        if (id == 0) {
            std::printf("\nFATAL ERROR : Could not work out chunk for entity %u\n", i);
            break;
        }
        m_iff.WriteChunkStart(id);
        entity.WriteHeader(m_iff);
        entity.Write(m_iff);
        m_iff.WriteChunkEnd();
        std::printf(".");
    }
    std::printf("\n");
}

int cChartpress::Refuse()
{
    // Both are closed before the removal, since some platforms do not delete an open file. The
    // error code keeps remove from throwing when the file was never created.
    m_iff.Close();
    m_out.Close();
    std::error_code ignored;
    std::filesystem::remove(m_temporary, ignored);
    return exit_refused;
}

int cChartpress::Run()
{
    std::printf("------------------------------------------------------\n");
    std::printf("chartpress: the star system map packer\n");
    std::printf("\"Geography heal thyself\"\n");
    std::printf("Input file  : %s\n", m_input);
    std::printf("Output file : %s\n", m_output);
    std::printf("------------------------------------------------------\n\n");
    if (!OpenFiles()) {
        // Called for its cleanup alone; its status is replaced by 1, since the database was not at
        // fault.
        Refuse();
        return 1;
    }
    if (!ReadAll()) {
        return Refuse();
    }
    if (m_state.m_entities.Count() == 0) {
        std::printf("\nFATAL ERROR : The database holds no entries\n");
        return Refuse();
    }
    FixPhases();
    Title("First pass spatial partitioning : \n");
    PlacePass(0);
    // The first pass brings m_scale below 1 when two entities lie further apart than
    // max_world_size.
    if (m_state.m_scale < 1) {
        Shrink();
    }
    Title("Second pass spatial partitioning:\n");
    PlacePass(1);
    // Must come before WriteMap, which needs each parent index to name an entry that is itself
    // written.
    Reparent();
    std::printf("\n\n");
    WriteMap();
    // m_iff writes through m_out, so it has to close first. Failures reported by either close
    // count as a failed write.
    const bool written = m_iff.Close() && m_out.Close();
    m_in.Close();
    std::error_code error;
    if (written) {
        std::filesystem::rename(m_temporary, m_output, error);
    }
    if (!written || error) {
        std::printf("\nFATAL ERROR : Could not write \"%s\"\n", m_output);
        std::filesystem::remove(m_temporary, error);
        return 1;
    }
    std::printf("\nFINISHED\n");
    return 0;
}
}  // namespace

int KChartpressMain(int argc, const char* const* argv)
{
    KcRegistry::Instance().LoadSystemConfiguration();
    KcResourceManager::Instance().Initialise();
    // Must exist before cChartpress is constructed, as the constructor stores the instance in its
    // state.
    qcPlanetProperties::SetInstance(new qcPlanetProperties);
    int status = 0;
    if (argc < 2) {
        std::printf("Usage: chartpress <in_file> <out_file>\n");
    } else {
        // The block destroys the run before the planet properties it points to are destroyed
        // below.
        cChartpress run(argv[1], argc > 2 ? argv[2] : "mout.");
        status = run.Run();
    }
    std::fflush(stdout);
    qcPlanetProperties::Destroy();
    KcResourceManager::Instance().Terminate();
    return status;
}
