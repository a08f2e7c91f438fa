// The packed star-system file's reader, on files that the content's own map
// writer (Python) makes, damaged in place where a case needs it.
#include "game/universe/PackedSystemFile.h"

#include "engine/resources/DiskFile.h"
#include "engine/resources/MemoryFile.h"
#include "support/ArchiveTesting.h"
#include "support/PackedSystemWriter.h"
#include "support/SupportScript.h"
#include "support/TempFolder.h"
#include "support/TraceCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
using archive_testing::SignalledBy;
using Entity = qcSolarSystem::sEntity;

// One record of each type, the Lagrange point's line last.
const char* const every_type = R"([centre]
type = body
name = Centre
parent = 0
[planet]
type = body
name = Harrow
parent = 0
position = 1.5, -2.25, 1e11
orientation = 0.5, 0.5, -0.5, 0.5
body_type = 5
radius = 6400
planet_kind = 2
surface0 = 3
surface1 = 4
tint0 = 255, 0, 127.5
tint1 = 51, 102, 204
atmosphere_tint = 0, 255, 0
atmosphere_texture = -1
rings = 2
atmosphere_intensity = 255
[station]
type = location
name = Yard
parent = 1
location_type = 28
habitat_type = 3
allegiance = 2
population_class = 4
[belt]
type = belt
name = Belt
parent = 1
radius = 1200
width = 300
[sun]
type = sun
name = Sun
parent = 0
class = 15
radius = 7e8
[guns]
type = gunstar
name = Guns
parent = 2
[nebula]
type = nebula
name = Veil
parent = 0
radius = 3e9
[gate]
type = lagrange
name = Gate
parent = 1
destinations = Alpha;;BETA
)";

// The gate is the eighth and last record, so its line begins at byte 360 * 8 = 2880 and runs to
// the end of the file; WithLine relies on that.
constexpr unsigned gate_index = 7;

// The packed file the content's writer makes of the system text.
std::string WrittenSystem(const std::string& text)
{
    KcTempFolder folder;
    folder.Write("system.ini", text);
    const std::string command = "python3 '" TARN_MAP_WRITER "' '" + folder.Path("system.ini") + "' '" +
                                folder.Path("system.map") + "' '" + folder.Path("system.csv") + "'";
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a string; after a failure the read below still runs.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return folder.ReadBytes("system.map");
}

// The static local runs the Python writer on the first call and keeps its bytes, so the cases
// share one run. They are const; a case that damages them works on its own copy.
const std::string& EveryType()
{
    static const std::string bytes = WrittenSystem(every_type);
    return bytes;
}

bool Read(const std::string& bytes, KcArray<qcPackedRecord>& records)
{
    // The copy gives Open a writable buffer, which the const bytes cannot, and being declared
    // before the file it outlives it.
    std::string copy = bytes;
    KcMemoryFile file;
    EXPECT_TRUE(file.Open(copy.data(), KiFile::mode_read, static_cast<unsigned>(copy.size()), false));
    return QReadPackedSystem(file, records);
}

KcArray<qcPackedRecord> ReadWhole(const std::string& bytes)
{
    KcArray<qcPackedRecord> records;
    EXPECT_TRUE(Read(bytes, records));
    return records;
}

// Joins with a bar because a quoted name may itself hold a semicolon: the names a;b and c give
// a;b|c, which stays distinct from three names.
std::string Destinations(const qcPackedRecord& record)
{
    std::string joined;
    for (const KcString& name : record.m_destinations) {
        joined += (joined.empty() ? "" : "|") + std::string(name.CString());
    }
    return joined;
}

TEST(PackedSystemFile, EveryTypeGivesItsFieldsIndexesAndParents)
{
    const KcArray<qcPackedRecord> records = ReadWhole(EveryType());
    ASSERT_EQ(records.Count(), 8u);
    // In the order of the sections: a body is 0, a location 1, a Lagrange point 2, a belt 4, a sun
    // 5, a gunstar 6 and a nebula 7. Type 3 is absent, and the damage cases expect it to be
    // refused.
    const unsigned types[] = {0, 0, 1, 4, 5, 6, 7, 2};
    const char* const names[] = {"Centre", "Harrow", "Yard", "Belt", "Sun", "Guns", "Veil", "Gate"};
    const short parents[] = {0, 0, 1, 1, 0, 2, 0, 1};
    for (unsigned i = 0; i < records.Count(); ++i) {
        EXPECT_EQ(records[i].m_entity.Type(), types[i]) << i;
        EXPECT_EQ(records[i].m_entity.Name(), KcString(names[i])) << i;
        EXPECT_EQ(records[i].m_entity.ParentIndex(), parents[i]) << i;
    }

    const Entity& planet = records[1].m_entity;
    EXPECT_EQ(planet.Position(0), 1.5);
    EXPECT_EQ(planet.Position(1), -2.25);
    // 1e11 needs 26 significant bits: a position narrowed to a float on the way would come back as
    // 99999997952 and fail here.
    EXPECT_EQ(planet.Position(2), 1e11);
    EXPECT_EQ(planet.Orientation(0), 0.5f);
    EXPECT_EQ(planet.Orientation(2), -0.5f);
    EXPECT_EQ(planet.Byte(Entity::O_BodyType), 5u);
    EXPECT_EQ(planet.Float(Entity::O_BodyRadius), 6400.0f);
    EXPECT_EQ(planet.Byte(Entity::O_PlanetKind), 2u);
    EXPECT_EQ(planet.Byte(Entity::O_Surface0), 3u);
    EXPECT_EQ(planet.Byte(Entity::O_Surface1), 4u);
    const qcSolarSystem::sColour tint = planet.Colour(Entity::O_Tint0);
    // Colour components are divided by 255: 255 gives 1, 127.5 gives 0.5 and 204 gives 0.8. The
    // half step in 127.5 would not survive storage as a whole byte.
    EXPECT_FLOAT_EQ(tint.red, 1.0f);
    EXPECT_EQ(tint.green, 0.0f);
    EXPECT_FLOAT_EQ(tint.blue, 0.5f);
    EXPECT_FLOAT_EQ(planet.Colour(Entity::O_Tint1).blue, 0.8f);
    EXPECT_FLOAT_EQ(planet.Colour(Entity::O_AtmosphereTint).green, 1.0f);
    EXPECT_EQ(planet.SignedByte(Entity::O_AtmosphereTexture), -1);
    EXPECT_EQ(planet.Byte(Entity::O_Rings), 2u);
    EXPECT_FLOAT_EQ(planet.Fraction(Entity::O_AtmosphereIntensity), 1.0f);

    const Entity& station = records[2].m_entity;
    EXPECT_EQ(station.Byte(Entity::O_LocationType), 28u);
    EXPECT_EQ(station.Byte(Entity::O_HabitatType), 3u);
    EXPECT_EQ(station.Byte(Entity::O_Allegiance), 2u);
    EXPECT_EQ(station.Byte(Entity::O_PopulationClass), 4u);
    EXPECT_EQ(records[3].m_entity.Float(Entity::O_BeltRadius), 1200.0f);
    EXPECT_EQ(records[3].m_entity.Float(Entity::O_BeltWidth), 300.0f);
    EXPECT_EQ(records[4].m_entity.Byte(Entity::O_SunClass), 15u);
    EXPECT_EQ(records[4].m_entity.Float(Entity::O_SunRadius), 7e8f);
    EXPECT_EQ(records[6].m_entity.Float(Entity::O_NebulaRadius), 3e9f);
    // Two semicolons skip the empty field; the line arrives lower-cased.
    EXPECT_EQ(Destinations(records[gate_index]), "alpha|beta");
}

// The file with the Lagrange point's line replaced.
std::string WithLine(const std::string& line)
{
    // Only a Lagrange point's record is followed by a line, so the seven records before it and its
    // own fixed part fill exactly the first 2880 bytes; the old line is cut off whole.
    return EveryType().substr(0, 360 * (gate_index + 1)) + line;
}

// A line of 0, of a blank or of nothing means no destinations. Quotes keep a semicolon inside a
// name, and a carriage return ends the line only together with a line feed, so a lone one stays in
// the name.
TEST(PackedSystemFile, DestinationLines)
{
    const struct
    {
        const char* line;
        const char* destinations;
    } cases[] = {
        {"0\r\n", ""},        {" \r\n", ""}, {"\r\n", ""}, {"Kestrel\r\n", "kestrel"}, {"\"a;b\";C\r\n", "a;b|c"},
        {"x\ry\r\n", "x\ry"},
    };
    for (const auto& c : cases) {
        const KcArray<qcPackedRecord> records = ReadWhole(WithLine(c.line));
        ASSERT_EQ(records.Count(), gate_index + 1) << c.line;
        EXPECT_EQ(Destinations(records[gate_index]), c.destinations) << c.line;
    }
    // The longest line reads; the record after it still counts.
    const std::string longest(QLongestDestinationLine, 'a');
    // Bytes 360 to 719 are Harrow's record. Placed after the line it becomes record 8, and its
    // name comes out right only if the reader stops exactly behind the line's end.
    const KcArray<qcPackedRecord> records = ReadWhole(WithLine(longest + "\r\n") + EveryType().substr(360, 360));
    ASSERT_EQ(records.Count(), gate_index + 2);
    EXPECT_EQ(records[gate_index].m_destinations[0].Length(), QLongestDestinationLine);
    EXPECT_EQ(records[gate_index + 1].m_entity.Name(), KcString("Harrow"));
}

// Overwrites as many bytes as it is given, so the file keeps its length and each record up to the
// gate stays at 360 times its index.
std::string Changed(unsigned index, unsigned offset, const std::string& bytes)
{
    std::string file = EveryType();
    file.replace(360 * index + offset, bytes.size(), bytes);
    return file;
}

TEST(PackedSystemFile, DamagedFilesFailNamingTheRecordAndGiveNothing)
{
    const std::string no_nul = Changed(4, Entity::O_Name, std::string(Entity::name_size, 'n'));
    // Types 3 and 8 (octal 10) are refused. Record 5 naming 5 would be its own parent. Cutting at
    // 360 * 3 - 1 = 1079 bytes leaves record 2 one byte short. A line without its full end counts
    // as truncated, and one letter beyond the longest as too long.
    const struct
    {
        std::string bytes;
        unsigned error;
        const char* record;
    } cases[] = {
        {Changed(3, 0, std::string(1, '\3')), error_system_record_type, "record 3:"},
        {Changed(2, 0, std::string(1, '\10')), error_system_record_type, "record 2:"},
        {Changed(5, Entity::O_ParentIndex, std::string("\5\0", 2)), error_system_record_parent, "record 5:"},
        {Changed(5, Entity::O_ParentIndex, std::string("\377\377", 2)), error_system_record_parent, "record 5:"},
        {no_nul, error_system_record_name, "record 4:"},
        {EveryType().substr(0, 360 * 3 - 1), error_system_record_truncated, "record 2:"},
        {WithLine("alpha"), error_system_line_truncated, "record 7:"},
        {WithLine("alpha\r"), error_system_line_truncated, "record 7:"},
        {WithLine(std::string(QLongestDestinationLine + 1, 'a') + "\r\n"), error_system_line_too_long, "record 7:"},
        {"", error_system_file_empty, "record 0:"},
    };
    for (const auto& c : cases) {
        KcTraceCapture trace;
        // The array starts with eight records, so a count of 0 afterwards shows that the failed
        // read emptied it.
        KcArray<qcPackedRecord> records = ReadWhole(EveryType());
        bool read = true;
        EXPECT_EQ(SignalledBy([&] { read = Read(c.bytes, records); }), c.error) << c.record;
        EXPECT_FALSE(read) << c.record;
        EXPECT_EQ(records.Count(), 0u) << c.record;
        EXPECT_TRUE(trace.Contains(c.record)) << c.record;
    }
    // Record 0's parent is not read.
    EXPECT_EQ(ReadWhole(Changed(0, Entity::O_ParentIndex, "\7\0")).Count(), gate_index + 1);
}

// Every point of a system leads to every other, so a file of more points
// than the bound is refused at the first point past it.
TEST(PackedSystemFile, ASystemHoldsAtMostItsBoundOfLagrangePoints)
{
    KcPackedSystemWriter writer;
    writer.AddBody("Centre", 0, 0, 0);
    for (unsigned i = 0; i < QMostLagrangePoints; ++i) {
        writer.AddLagrangePoint("p" + std::to_string(i), i, 0, 0, "0");
    }
    writer.AddBody("Moon", 0, 1, 0);
    EXPECT_EQ(ReadWhole(writer.Bytes()).Count(), QMostLagrangePoints + 2);
    writer.AddLagrangePoint("one_more", 0, 0, 1, "alpha");
    KcTraceCapture trace;
    // The first record alone is a valid system; it fills the array so that emptying it on failure
    // shows.
    KcArray<qcPackedRecord> records = ReadWhole(writer.Bytes().substr(0, Entity::size));
    bool read = true;
    EXPECT_EQ(SignalledBy([&] { read = Read(writer.Bytes(), records); }), error_system_too_many_points);
    EXPECT_FALSE(read);
    EXPECT_EQ(records.Count(), 0u);
    // Centre is record 0, the points follow from 1, then Moon, then the refused point at the bound
    // plus 2; 258 therefore holds for a bound of 256 and moves with it.
    EXPECT_TRUE(trace.Contains("record 258:"));
}

TEST(PackedSystemFile, OneCentreRecordIsAWholeSystem)
{
    const KcArray<qcPackedRecord> records = ReadWhole(EveryType().substr(0, 360));
    ASSERT_EQ(records.Count(), 1u);
    EXPECT_EQ(records[0].m_entity.Name(), KcString("Centre"));
}

// The last part of the name becomes the table's, and a folder between, such as fellmarch, is
// dropped. Without a folder name before the last slash the result is an empty string.
TEST(PackedSystemFile, CompanionTableName)
{
    EXPECT_EQ(QGeographyTableName("map:/geog/fellmarch/kestrel"), KcString("csv:/text/geog/kestrel"));
    EXPECT_EQ(QGeographyTableName("geog\\x/lumen"), KcString("csv:/text/geog/lumen"));
    EXPECT_EQ(QGeographyTableName("/kestrel"), KcString());
    EXPECT_EQ(QGeographyTableName("kestrel"), KcString());
}

// The record as the independent reader prints it.
std::string Line(unsigned index, const qcPackedRecord& record)
{
    const Entity& e = record.m_entity;
    // One buffer for each piece in turn: it is appended to line before the next snprintf
    // overwrites it.
    char text[1024];
    std::string line;
    // 17 significant digits bring a double back exactly and 9 a float, so equal text from both
    // readers means equal values.
    std::snprintf(text, sizeof(text), "%u %u %s %u %.17g %.17g %.17g ", index, e.Type(), e.Name().CString(),
                  e.Word(Entity::O_ParentIndex), e.Position(0), e.Position(1), e.Position(2));
    line = text;
    auto colour = [&](unsigned at) {
        char components[128];
        std::snprintf(components, sizeof(components), "%.9g %.9g %.9g ", e.Float(at), e.Float(at + 4), e.Float(at + 8));
        return std::string(components);
    };
    switch (e.Type()) {
    case Entity::T_Body:
        std::snprintf(text, sizeof(text), "%u %.9g %u %u %u ", e.Byte(Entity::O_BodyType),
                      e.Float(Entity::O_BodyRadius), e.Byte(Entity::O_PlanetKind), e.Byte(Entity::O_Surface0),
                      e.Byte(Entity::O_Surface1));
        line += text;
        line += colour(Entity::O_Tint0) + colour(Entity::O_Tint1) + colour(Entity::O_AtmosphereTint);
        std::snprintf(text, sizeof(text), "%d %u %u", e.SignedByte(Entity::O_AtmosphereTexture),
                      e.Byte(Entity::O_Rings), e.Byte(Entity::O_AtmosphereIntensity));
        break;
    case Entity::T_Location:
        std::snprintf(text, sizeof(text), "%u %u %u %u", e.Byte(Entity::O_LocationType), e.Byte(Entity::O_HabitatType),
                      e.Byte(Entity::O_Allegiance), e.Byte(Entity::O_PopulationClass));
        break;
    case Entity::T_AsteroidBelt:
        std::snprintf(text, sizeof(text), "%.9g %.9g", e.Float(Entity::O_BeltRadius), e.Float(Entity::O_BeltWidth));
        break;
    case Entity::T_Sun:
        std::snprintf(text, sizeof(text), "%u %.9g", e.Byte(Entity::O_SunClass), e.Float(Entity::O_SunRadius));
        break;
    case Entity::T_Nebula: std::snprintf(text, sizeof(text), "%.9g", e.Float(Entity::O_NebulaRadius)); break;
    case Entity::T_LagrangePoint: std::snprintf(text, sizeof(text), " %s", Destinations(record).c_str()); break;
    // A type without fields of its own, such as a gunstar, must empty the buffer: it still holds
    // the header, which would be appended a second time.
    default: text[0] = '\0';
    }
    line += text;
    // The header ends in a blank, so a record with nothing after it is trimmed back to its last
    // digit.
    line.erase(line.find_last_not_of(' ') + 1);
    return line + "\n";
}

TEST(PackedSystemFile, SampleMapsAgreeWithAnIndependentReader)
{
    for (const char* system : {"kestrel", "lumen", "morrow"}) {
        const std::string path = std::string(TARN_UNIVERSE_CONTENT) + "/resource/geog/fellmarch/" + system + ".map";
        KcDiskFile file;
        ASSERT_TRUE(file.Open(path.c_str(), KiFile::mode_read)) << path;
        KcArray<qcPackedRecord> records;
        ASSERT_TRUE(QReadPackedSystem(file, records)) << path;
        std::string lines;
        for (unsigned i = 0; i < records.Count(); ++i) {
            lines += Line(i, records[i]);
        }
        // Two empty outputs would agree as well; a least count keeps the comparison from passing
        // on nothing.
        EXPECT_GE(records.Count(), 6u);
        EXPECT_EQ(lines, RunSupportScript("system_reader.py", "'" + path + "'")) << path;
    }
}

}  // namespace
