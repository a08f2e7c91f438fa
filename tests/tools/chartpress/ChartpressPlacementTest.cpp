/*
 * Checks where the packer puts things: orbit distances, the spreading of moons, Lagrange points,
 * oversized systems and entities whose data needs mending. Each test packs a small database and
 * measures the positions read back from the map, mostly as distances or angles between two chunks,
 * because the packer may turn an orbit. The tool's printed lines are checked too, as they show
 * which rule was applied. Chunks are addressed by index where the order is known and by name
 * elsewhere.
 */
#include "ChartpressTesting.h"

#include <cmath>

using namespace chartpress_testing;

namespace
{
const double pi = 3.14159265358979323846;
// Takes the place of centre as entity 0 when a test needs a real sun. Column 2 is its radius in
// thousands of the map's units: 700000 here is 7e8 in the distances below.
const std::string star = Body(0, 0, "Sol", {{1, "1"}, {2, "700000"}, {31, "Star G0_V"}});

class ChartpressPlacementTest : public ChartpressTest
{};

TEST_F(ChartpressPlacementTest, ZeroPhaseMoonsAreSpreadEvenlyTheSameOnEveryRun)
{
    std::string database =
        Body(0, 0, "Centre", {}) + Body(1, 0, "Giant", {{1, "3"}, {2, "1000"}, {3, "1"}, {33, "10"}});
    // The moons leave column 33 at the default "0", unlike the giant, and the packer then reports
    // fixing the phases of 3 children, 360 / 3 = 120 degrees apart.
    for (int moon = 2; moon <= 4; ++moon) {
        database += Body(moon, 1, "Moon" + std::to_string(moon), {{1, "2"}, {2, "100"}, {3, "0.001"}});
    }
    sMap map;
    const sRun run = Pack(database, map);
    ASSERT_EQ(run.m_status, 0) << run.Text();
    EXPECT_TRUE(run.Printed("Fixing phases for 3 children (120.0 degrees)")) << run.Text();
    // Kept now because the second Pack writes to the same "out.map".
    const std::string first = m_folder.ReadBytes("out.map");
    ASSERT_EQ(map.m_chunks.size(), 5u);
    const sChunk& giant = map.m_chunks[1];
    // Each moon's angle about the giant less its share of the turn: all
    // within the jitter of one start.
    double lowest = 1e9, highest = -1e9;
    for (int k = 0; k < 3; ++k) {
        // Nothing is dropped, so chunk indices equal database indices and the moons are chunks 2
        // to 4.
        const sChunk& moon = map.m_chunks[size_t(2 + k)];
        double angle =
            std::atan2(moon.m_position[2] - giant.m_position[2], moon.m_position[0] - giant.m_position[0]) * 180 / pi -
            120.0 * k;
        // The difference can be as low as -180 - 240 = -420, so adding 720 keeps it positive and
        // fmod lands in 0 to 360.
        angle = std::fmod(angle + 720, 360);
        // Angles near the 0/360 seam are brought to the same side before they are compared. With
        // lowest at 10, an angle of 350 becomes -10; with highest at 350, an angle of 10 becomes
        // 370.
        if (k > 0 && angle - lowest > 180) {
            angle -= 360;
        } else if (k > 0 && highest - angle > 180) {
            angle += 360;
        }
        lowest = std::min(lowest, angle);
        highest = std::max(highest, angle);
    }
    // A spread of at most 72 keeps neighbouring moons at least 120 - 72 = 48 degrees apart. The
    // small extra allows for rounding.
    EXPECT_LE(highest - lowest, 72.0 + 1e-3);

    // A fresh map is needed, since ReadMap appends chunks to whatever the map already holds.
    sMap again;
    Pack(database, again);
    EXPECT_EQ(m_folder.ReadBytes("out.map"), first);
}

TEST_F(ChartpressPlacementTest, OrbitsStartAtTheParentsSurface)
{
    sMap map;
    const sRun run = Pack(star + Body(1, 0, "Earth", {{1, "2"}, {2, "6000"}, {3, "1"}, {33, "30"}}) +
                              Body(2, 0, "Rock", {{2, "1000"}, {3, "2"}, {33, "40"}}) +
                              // A slight inclination keeps the station level: no random turn.
                              Station(3, 2, "Odile's Base", {{58, "10"}, {63, "0.0001"}, {64, "15"}}) +
                              Station(4, 0, "Fixed", {{3, "118"}, {65, "5000000"}, {67, "7000000"}}) +
                              Station(5, 0, "Fixed too", {{3, "118"}, {65, "5001000"}, {67, "7000000"}}),
                          map);
    ASSERT_EQ(run.m_status, 0) << run.Text();
    ASSERT_EQ(map.m_chunks.size(), 6u);
    EXPECT_EQ(map.m_chunks[0].m_id, "SUN ");
    EXPECT_EQ(map.m_chunks[0].Byte(0), 4);
    // The distance is the orbit of 1 in column 3 plus the sun's radius of 7e8; Earth's own radius
    // is not added.
    EXPECT_NEAR(map.m_chunks[1].Distance(map.m_chunks[0]), 149598076928.0 + 7e8, 1.0);
    EXPECT_TRUE(run.Printed("Found Odile's Base exception")) << run.Text();
    EXPECT_NEAR(map.Find("Odile's Base")->Distance(*map.Find("Rock")), 13000.0, 1e-3);
    // Habitat 28 keeps its database place and is not pushed apart.
    const sChunk& fixed = *map.Find("Fixed");
    EXPECT_EQ(fixed.Byte(0), 28);
    // Column 67 becomes x and column 65 becomes z, both unscaled. "Fixed too" differs by 1000 in
    // column 65 alone, hence the distance of 1000 below.
    EXPECT_DOUBLE_EQ(fixed.m_position[0], 7e6);
    EXPECT_DOUBLE_EQ(fixed.m_position[2], 5e6);
    EXPECT_NEAR(fixed.Distance(*map.Find("Fixed too")), 1000.0, 1e-6);
}

TEST_F(ChartpressPlacementTest, LagrangePointsArePushedApartAndBadOnesKeepTheirPlace)
{
    sMap map;
    const sRun run = Pack(star + Body(1, 0, "Earth", {{1, "2"}, {2, "6000"}, {3, "1"}, {33, "30"}}) +
                              Lagrange(2, 1, "Gate A", "lumen") + Lagrange(3, 1, "Gate B", "morrow") +
                              Body(4, 0, "Dust", {{3, "3"}, {33, "50"}}) +
                              Body(5, 4, "Speck", {{3, "0.01"}, {33, "5"}}) + Lagrange(6, 5, "Flat", "kestrel"),
                          map);
    ASSERT_EQ(run.m_status, 0) << run.Text();
    const sChunk& a = *map.Find("Gate A");
    const sChunk& b = *map.Find("Gate B");
    EXPECT_EQ(a.m_id, "LAGR");
    // The destination is the whole of a LAGR chunk's fields, stored with its closing zero byte.
    EXPECT_EQ(a.m_data.substr(a.m_fields), std::string("lumen") + '\0');
    // Both gates have the same parent and so would share one point; the packer leaves them 1e9
    // apart.
    EXPECT_NEAR(a.Distance(b), 1e9, 1e3);
    // Two bodies of radius 0 weigh nothing: the point stays where it was.
    EXPECT_TRUE(run.Printed("ERROR : Lagrange point Flat [6] has major and minor bodies of radius 0")) << run.Text();
    const sChunk& flat = *map.Find("Flat");
    // Weighting by a total of zero would give NaN, which isfinite catches.
    EXPECT_TRUE(std::isfinite(flat.m_position[0]) && std::isfinite(flat.m_position[2]));
}

TEST_F(ChartpressPlacementTest, ATooLargeSystemIsDrawnIn)
{
    sMap map;
    const sRun run = Pack(Body(0, 0, "Centre", {}) + Body(1, 0, "Outer", {{3, "28.877374"}, {33, "90"}}), map);
    ASSERT_EQ(run.m_status, 0) << run.Text();
    // Searched for in the joined text, so the closing "\n" pins the end of the line while anything
    // may stand before it.
    EXPECT_NE(run.Text().find("World size is 200.0% too big.  Scaling with 0.50.  Jiggering the whotsit : \n"),
              std::string::npos)
        << run.Text();
    // One unit of column 3 is 149598076928, as in the orbit test, so 28.877374 gives about
    // 4.32e12, and the scale of 0.50 halves it to 2.16e12. Centre has radius 0 and adds nothing.
    EXPECT_NEAR(map.m_chunks[1].Distance(map.m_chunks[0]), 2.16e12, 2e8);
}

TEST_F(ChartpressPlacementTest, UnknownStarClassesAndDroppedParentsAreMended)
{
    sMap map;
    const sRun run = Pack(Body(0, 0, "Sol", {{1, "1"}, {2, "700000"}, {31, "Star Q9_X"}}) +
                              Body(1, 0, "Earth", {{1, "2"}, {2, "6000"}, {3, "1"}, {33, "30"}}) +
                              Station(2, 1, "Surface", {{57, "0"}}) + Station(3, 2, "Orbiter", {}),
                          map);
    ASSERT_EQ(run.m_status, 0) << run.Text();
    EXPECT_TRUE(run.Printed("Found star Sol [0] of class Star Q9_X"));
    EXPECT_TRUE(run.Printed("Bad class Star Q9_X for entity Sol [0].")) << run.Text();
    // An unknown class does not fail the run: the star is still written, with 6 here where "Star
    // G0_V" gives 4.
    EXPECT_EQ(map.m_chunks[0].Byte(0), 6);
    EXPECT_TRUE(run.Printed("Ditching surface habitat Surface (2)"));
    EXPECT_NE(run.Text().find("\nOrbiter (3) now parented to Earth."), std::string::npos);
    ASSERT_EQ(map.m_chunks.size(), 3u);
    EXPECT_EQ(map.m_chunks[2].m_name, "Orbiter");
    // Orbiter's parent, Surface, is dropped, so it passes to Surface's own parent, Earth, which is
    // chunk 1.
    EXPECT_EQ(map.m_chunks[2].m_parent, 1u);
}
}  // namespace
