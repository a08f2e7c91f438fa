/*
 * Packs small hand-written databases with the map packer and checks the bytes of the chunks it
 * writes. Each test asserts a zero status before looking at the map, since Pack fills the map only
 * then, and finds chunks by name or by position. Field offsets count from the end of a chunk's
 * header, so the length of a name does not shift them. Planet settings have to be written before
 * Pack, because Pack is what runs the tool.
 */
#include "ChartpressTesting.h"

using namespace chartpress_testing;

namespace
{
// Offsets of a BODY chunk's fields after the header.
enum eBodyField : size_t
{
    body_surface = 5,
    body_colour1 = 8,
    body_colour2 = 11,
    body_atmosphere_colour = 14,
    body_atmosphere_texture = 17,
    body_rings = 18,
    body_atmosphere = 19,
};

// Widens the bytes to int so that a colour compares with a plain list and prints as numbers on
// failure. A range past the chunk's end throws, as Byte reads through at().
std::vector<int> Bytes(const sChunk& chunk, size_t offset, size_t count)
{
    std::vector<int> bytes;
    for (size_t i = 0; i < count; ++i) {
        bytes.push_back(chunk.Byte(offset + i));
    }
    return bytes;
}

class ChartpressOutputTest : public ChartpressTest
{};

TEST_F(ChartpressOutputTest, AtmospheresAndSurfacesFollowTheirColumns)
{
    WritePlanets("atmosphere_threshold=1\r\nrings_prob=1\r\nmax_rings=5\r\n");
    sMap map;
    const sRun run =
        Pack(centre + Body(1, 0, "Air", {{1, "3"}, {3, "1"}, {11, "4"}, {16, "N2 78;O2 21;Ar 1"}, {33, "10"}}) +
                 Body(2, 0, "Thin", {{1, "4"}, {3, "2"}, {11, "2"}, {33, "20"}}) +
                 Body(3, 0, "Bare", {{1, "2"}, {3, "3"}, {11, "0.5"}, {33, "30"}}) +
                 Body(4, 0, "Green", {{1, "2"}, {3, "4"}, {22, "6"}, {33, "40"}}) +
                 Body(5, 0, "Brown", {{1, "2"}, {3, "5"}, {20, "6"}, {33, "50"}}),
             map);
    ASSERT_EQ(run.m_status, 0) << run.Text();
    const sChunk& air = *map.Find("Air");
    EXPECT_EQ(air.Byte(body_surface), 2);
    EXPECT_EQ(Bytes(air, body_atmosphere_colour, 3), (std::vector<int>{153, 76, 38}));
    EXPECT_EQ(Bytes(air, body_colour1, 3), (std::vector<int>{153, 76, 38}));
    EXPECT_EQ(Bytes(air, body_colour2, 3), (std::vector<int>{63, 51, 178}));
    EXPECT_EQ(air.Byte(body_atmosphere), 255);

    const sChunk& thin = *map.Find("Thin");
    EXPECT_EQ(thin.Byte(body_surface), 1);
    // Column 11 goes from 4 in Air to 2 here and 0.5 in Bare, and this byte from 255 to 170 to 0.
    // Only Bare's value lies under the atmosphere_threshold of 1 set above.
    EXPECT_EQ(thin.Byte(body_atmosphere), 170);
    EXPECT_EQ(thin.Byte(body_atmosphere_texture), 0);
    // A rocky ringed type never has rings.
    EXPECT_EQ(thin.Byte(body_rings), 0);

    const sChunk& bare = *map.Find("Bare");
    EXPECT_EQ(bare.Byte(body_surface), 1);
    EXPECT_EQ(bare.Byte(body_atmosphere), 0);
    // 0xFF takes the place of an index here; 0, as in Thin, is already the one atmosphere texture
    // that WritePlanets lists.
    EXPECT_EQ(bare.Byte(body_atmosphere_texture), 0xFF);

    EXPECT_EQ(Bytes(*map.Find("Green"), body_colour1, 3), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(Bytes(*map.Find("Brown"), body_colour1, 3), (std::vector<int>{35, 66, 0}));
}

TEST_F(ChartpressOutputTest, DroppedEntitiesLeaveNoChunkAndTheParentsFollow)
{
    sMap map;
    // The "0" in column 57 survives because Station only emplaces its defaults, which never
    // replace a given column.
    const sRun run =
        Pack(centre + Body(1, 0, "Planet", {{1, "2"}, {2, "1000"}, {3, "1"}, {33, "10"}}) +
                 Station(2, 1, "Surface", {{57, "0"}}) +
                 Body(3, 1, "Moon", {{1, "2"}, {2, "10"}, {3, "0.01"}, {33, "10"}}) + Station(4, 3, "Ab", {{7, "1"}}),
             map);
    ASSERT_EQ(run.m_status, 0) << run.Text();
    // Entity 2 is dropped, so later entities move down by one: Moon goes from 3 to 2 and "Ab" from
    // 4 to 3. The parent of "Ab" must move as well, from database index 3 to chunk 2.
    ASSERT_EQ(map.m_chunks.size(), 4u);
    EXPECT_EQ(map.m_chunks[0].m_parent, 0u);
    EXPECT_EQ(map.m_chunks[2].m_name, "Moon");
    EXPECT_EQ(map.m_chunks[2].m_parent, 1u);
    EXPECT_EQ(map.m_chunks[3].m_parent, 2u);
    const std::string bytes = m_folder.ReadBytes("out.map");
    EXPECT_EQ(map.m_type, "MAP ");
    // The form's size leaves out the "FORM" identifier and the size word itself, 8 bytes together.
    EXPECT_EQ(map.m_form_size, bytes.size() - 8);
    // "Ab" makes the station's data odd: one zero byte pads it, the last in the file.
    EXPECT_EQ(map.m_chunks[3].m_data.size() % 2, 1u);
    EXPECT_EQ(bytes.back(), '\0');
}

TEST_F(ChartpressOutputTest, PopulationUnitsAndGunstarArrays)
{
    sMap map;
    const sRun run = Pack(centre + Station(1, 0, "None", {}) + Station(2, 0, "One", {{7, "1"}, {2, "1"}}) +
                              Station(3, 0, "Two hundred", {{7, "200"}, {2, "200"}}) +
                              Station(4, 0, "More", {{7, "201"}, {2, "201"}}) + Station(5, 0, "Guns", {{3, "117"}}),
                          map);
    ASSERT_EQ(run.m_status, 0) << run.Text();
    // The byte counts units of 200, rounded up: 0 gives 0, 1 and 200 both give 1, and 201 gives 2.
    EXPECT_EQ(map.Find("None")->Byte(3), 0);
    EXPECT_EQ(map.Find("One")->Byte(3), 1);
    EXPECT_EQ(map.Find("Two hundred")->Byte(3), 1);
    EXPECT_EQ(map.Find("More")->Byte(3), 2);
    EXPECT_TRUE(run.Printed("Entity Guns (5) is a gunstar array with an invalid parent.  Allowing standalone."));
    const sChunk& guns = *map.Find("Guns");
    EXPECT_EQ(guns.m_id, "GUNS");
    // A GUNS chunk has no fields of its own, so its data ends where the header does.
    EXPECT_EQ(guns.m_data.size(), guns.m_fields);
    EXPECT_EQ(guns.m_parent, 0u);
}
}  // namespace
