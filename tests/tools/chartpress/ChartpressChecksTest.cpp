/*
 * Runs the chartpress tool on small databases and checks its exit status, its messages and the map
 * it writes. Most tests put stations after a centre entry, hand the text to Pack() and look the
 * entries up by name in the resulting map. Columns are set by index, so each case states just the
 * values it is about. The rest cover databases that stop the run and the command line.
 */
#include "ChartpressTesting.h"

using namespace chartpress_testing;

namespace
{
// A station's population spread over its fifty count columns.
tColumns Population(int each, tColumns columns)
{
    // Columns 7 to 56 are fifty, so 100 in each makes a population of 5000 and 90 makes 4500.
    for (int i = 7; i <= 56; ++i) {
        columns[i] = std::to_string(each);
    }
    return columns;
}

// Adds nothing to its base; it gives these tests a suite name of their own.
class ChartpressChecksTest : public ChartpressTest
{};

TEST_F(ChartpressChecksTest, AllegiancesAndPopulationsAreCorrectedWithTheirMessages)
{
    sMap map;
    const sRun run = Pack(centre + Station(1, 0, "Eight", {{1, "8"}}) + Station(2, 0, "Late", {{1, "124"}}) +
                              Station(3, 0, "Crowded", Population(100, {{2, "3000"}})) +
                              Station(4, 0, "Full", Population(90, {{2, "3000"}})),
                          map);
    ASSERT_EQ(run.m_status, 0) << run.Text();
    EXPECT_TRUE(run.Printed("Bad allegiance for entity Eight [1].  Setting to independent.")) << run.Text();
    EXPECT_FALSE(run.Printed("Bad allegiance for entity Late [2].  Setting to independent."));
    EXPECT_TRUE(run.Printed("Current population (5000) > Maximum population (3000) for entity Crowded [3]"));
    EXPECT_TRUE(run.Printed("Telling it off and setting current to maximum population."));
    // Exceeding the maximum is not enough for a correction: 4500 against 3000 passes without a
    // message, while 5000 is cut to 3000.
    EXPECT_EQ(run.Text().find("for entity Full"), std::string::npos);
    // The centre and the four stations: a corrected entry stays in the map.
    ASSERT_EQ(map.m_chunks.size(), 5u);
    // The rejected 8 becomes 1, the code for independent, while 124 is accepted and stored as 15.
    EXPECT_EQ(map.Find("Eight")->Byte(2), 1);
    EXPECT_EQ(map.Find("Late")->Byte(2), 15);
    // Units of 200: 3000 gives 15, the kept 4500 gives 23.
    EXPECT_EQ(map.Find("Crowded")->Byte(3), 15);
    // 4500 / 200 is 22.5, so this also checks the rounding; plain integer division would give 22.
    EXPECT_EQ(map.Find("Full")->Byte(3), 23);
}

TEST_F(ChartpressChecksTest, HabitatCodesComeFromTheTypeTableOrTheSetupScenes)
{
    sMap map;
    const sRun run =
        Pack(centre + Station(1, 0, "Military", {{1, "17"}, {3, "60"}}) +
                 Station(2, 0, "Civil", {{1, "5"}, {3, "60"}}) + Station(3, 0, "Numbered", {{3, "11"}, {6, "0.00"}}) +
                 Station(4, 0, "Mine", {{3, "11"}, {6, "ini:/sims/stations/mine"}}) +
                 Station(5, 0, "Bogus", {{3, "11"}, {6, "ini:/sims/stations/bogus"}}) +
                 Station(6, 0, "Stalk", {{3, "121"}}) + Station(7, 0, "Odd", {{3, "77"}}) +
                 Station(8, 0, "Nowhere", {{3, "0"}}),
             map);
    ASSERT_EQ(run.m_status, 0) << run.Text();
    // These two share type 60 and differ only in allegiance, 17 against 5, which is enough to give
    // them different codes.
    EXPECT_EQ(map.Find("Military")->Byte(0), 13);
    EXPECT_EQ(map.Find("Civil")->Byte(0), 16);
    // Both have type 11, and column 6 decides: a plain number gives 1, the mine's setup scene
    // gives 2.
    EXPECT_EQ(map.Find("Numbered")->Byte(0), 1);
    EXPECT_EQ(map.Find("Mine")->Byte(0), 2);
    // Four different causes, each with its own message below, end in the same "Ditching" line.
    // Losing these entries does not fail the run, whose status is still 0.
    for (const char* dropped : {"Bogus", "Stalk", "Odd", "Nowhere"}) {
        EXPECT_EQ(map.Find(dropped), nullptr) << dropped;
        EXPECT_NE(run.Text().find(std::string("Ditching surface habitat ") + dropped), std::string::npos);
    }
    EXPECT_TRUE(run.Printed("ini:/sims/stations/bogus is not a valid setup ini for Bogus (5)")) << run.Text();
    EXPECT_TRUE(run.Printed("Entity Stalk (6) is a beanstalk.  Losing."));
    EXPECT_TRUE(run.Printed("ERROR: Habitat type 77 for Odd (7) not recognised."));
    EXPECT_TRUE(run.Printed("Bad original location type for entity Nowhere [8].  Station will be lost."));
}

TEST_F(ChartpressChecksTest, TabsAndCommasSplitAlikeAndQuotesAreDropped)
{
    std::string commas = Station(1, 0, "\"Comma Base\"", {});
    // Leaves this line separated by commas alone, while the next station keeps its tabs.
    std::replace(commas.begin(), commas.end(), '\t', ',');
    sMap map;
    const sRun run = Pack(centre + commas + Station(2, 0, "Tab, with comma", {}), map);
    ASSERT_EQ(run.m_status, 0) << run.Text();
    EXPECT_NE(map.Find("Comma Base"), nullptr) << run.Text();
    // In a tabbed line a comma is part of the name. Both kinds stand in one database, so the
    // separator cannot be fixed for the whole file.
    EXPECT_NE(map.Find("Tab, with comma"), nullptr);
}

TEST_F(ChartpressChecksTest, DatabasesOutOfOrderEndTheRunWithoutAMap)
{
    const struct
    {
        std::string m_database;
        std::string m_line;
    } cases[] = {
        {centre + Line(1, 0, 3, "Odd", 3, {}), "FATAL ERROR : Entry 1 has a bad type [3]"},
        {centre + Body(5, 0, "Far", {}), "FATAL ERROR : Line 2 has the index 5"},
        {centre + Body(1, 1, "Self", {}),
         "FATAL ERROR : Entry 1 on line 2 names the parent 1, which is not an earlier entry"},
        {centre + Body(1, -4, "Below", {}),
         "FATAL ERROR : Entry 1 on line 2 names the parent -4, which is not an earlier entry"},
        {Body(0, 3, "Centre", {}), "FATAL ERROR : Entry 0 on line 1 names the parent 3, which is not an earlier entry"},
        {centre + "\r\n", "FATAL ERROR : Line 2 has the index 0"},
        {centre + "1\r2\r\n", "FATAL ERROR : Line 2 could not be read"},
    };
    for (const auto& c : cases) {
        sMap map;
        const sRun run = Pack(c.m_database, map);
        // 255 sets a bad database apart from an input that cannot be opened, which gives 1 in the
        // command-line test.
        EXPECT_EQ(run.m_status, 255) << c.m_line;
        EXPECT_TRUE(run.Printed(c.m_line)) << run.Text();
        EXPECT_FALSE(m_folder.Exists("out.map")) << c.m_line;
        // Checked as well as the map, so that no partial output is left behind either.
        EXPECT_FALSE(m_folder.Exists("out.map.part")) << c.m_line;
    }
}

TEST_F(ChartpressChecksTest, TheCommandLineGivesTheUsageOrTheDefaultOutput)
{
    // Without arguments the tool prints its usage and counts that as success.
    const sRun usage = Run({});
    EXPECT_EQ(usage.m_status, 0);
    EXPECT_TRUE(usage.Printed("Usage: chartpress <in_file> <out_file>")) << usage.Text();

    m_folder.Write("db.txt", centre);
    const sRun one = Run({"db.txt"});
    EXPECT_EQ(one.m_status, 0) << one.Text();
    EXPECT_TRUE(one.Printed("Output file : mout.")) << one.Text();
    EXPECT_TRUE(one.Printed("FINISHED"));
    sMap map;
    // Reading the map back from the default name, which ends in a dot, shows that it was written
    // there and not just announced.
    ASSERT_TRUE(ReadMap(m_folder.ReadBytes("mout."), map));
    EXPECT_EQ(map.m_chunks.size(), 1u);

    const sRun missing = Run({"absent.txt", "out.map"});
    EXPECT_EQ(missing.m_status, 1);
    EXPECT_TRUE(missing.Printed("Failed to open \"absent.txt\" for reading. It may already be opened elsewhere."));
    EXPECT_FALSE(m_folder.Exists("out.map"));
}
}  // namespace
