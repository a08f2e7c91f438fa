/*
 * Checks the faction table: how feelings from -1 to 1 fall into five bands, how factions are
 * created, found and altered, and how the table goes to an archive and back. Tests on the fixture
 * each start with a fresh singleton table; the last one creates its own. Feelings are set and read
 * by faction ID, while the list, the records and the feelings inside a record run in order of
 * allegiance, 0 to 54. Allegiance 0 is the neutral faction, which also stands in for gaps, and 8
 * can be looked up but is neither listed nor archived. A load replaces the whole table or, on
 * failure, leaves it as it was.
 */
#include "game/universe/Factions.h"

#include "engine/resources/LocalisedText.h"
#include "engine/resources/ResourceManager.h"
#include "support/ArchiveTesting.h"
#include "support/SupportScript.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace
{
using archive_testing::Deserialise;
using archive_testing::Serialised;
using archive_testing::SignalledBy;
using archive_testing::Word;

// Compares false with everything, so its result depends on how the range tests are ordered. The
// tests pin it to the low end: FT_Hate as a band, -1.0 when stored.
const float not_a_number = std::numeric_limits<float>::quiet_NaN();

// A table of the test's own, made the instance for its lifetime.
class FactionsTest : public ::testing::Test
{
protected:
    void SetUp() override { qcFactions::Create(); }
    void TearDown() override { qcFactions::Destroy(); }
    // Dereferences the instance, so it may only be called between SetUp and TearDown.
    static qcFactions& Table() { return *qcFactions::Instance(); }
};

TEST_F(FactionsTest, EveryBoundaryBelongsToTheBandBelowIt)
{
    const float boundaries[] = {-0.6f, -0.2f, 0.2f, 0.6f};
    const qcFactions::eFeelingType below[] = {qcFactions::FT_Hate, qcFactions::FT_Dislike, qcFactions::FT_Neutral,
                                              qcFactions::FT_Like};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(qcFactions::FeelingType(boundaries[i]), below[i]) << boundaries[i];
        // The very next float above a boundary must already be in the next band, so 0.2 is neutral
        // and its successor is FT_Like. Adding 1 relies on the enumerators being consecutive.
        EXPECT_EQ(qcFactions::FeelingType(std::nextafter(boundaries[i], 2.0f)), below[i] + 1) << boundaries[i];
    }
    EXPECT_EQ(qcFactions::FeelingType(-1.0f), qcFactions::FT_Hate);
    EXPECT_EQ(qcFactions::FeelingType(1.0f), qcFactions::FT_Love);
    EXPECT_EQ(qcFactions::FeelingType(0.61f), qcFactions::FT_Love);
    EXPECT_EQ(qcFactions::FeelingType(not_a_number), qcFactions::FT_Hate);
}

TEST_F(FactionsTest, LevelsAreTheMiddlesOfTheBands)
{
    const float levels[] = {-0.8f, -0.4f, 0.0f, 0.4f, 0.8f};
    for (int type = 0; type < 5; ++type)
        EXPECT_FLOAT_EQ(qcFactions::FeelingLevel(type), levels[type]) << type;
    // Types outside 0 to 4 give the neutral level.
    EXPECT_EQ(qcFactions::FeelingLevel(-1), 0.0f);
    EXPECT_EQ(qcFactions::FeelingLevel(5), 0.0f);
}

TEST_F(FactionsTest, ANewFactionLovesItselfAndIsNeutralToTheRest)
{
    qcFaction* navy = Table().CreateFaction("navy", 1);
    qcFaction* raiders = Table().CreateFaction("raiders", 2);
    EXPECT_EQ(navy->Feeling(navy->FactionID()), 1.0f);
    EXPECT_EQ(navy->Feeling(raiders->FactionID()), 0.0f);
    qcFaction& neutral = Table().NeutralFaction();
    EXPECT_EQ(neutral.Name(), KcString("Neutral"));
    // Unlike a created faction, the neutral one does not love itself.
    EXPECT_EQ(neutral.Feeling(neutral.FactionID()), 0.0f);
    // Not a faction: the neutral level.
    EXPECT_EQ(navy->Feeling(0xFFFFFFu), 0.0f);
}

TEST_F(FactionsTest, SetFeelingLimitsAndTheNeutralFactionStaysNeutral)
{
    qcFaction* navy = Table().CreateFaction("navy", 1);
    const unsigned raiders = Table().CreateFaction("raiders", 2)->FactionID();
    // Values are limited to -1 to 1. The last case leaves -1.0 stored, which the check at the end
    // of the test relies on.
    const struct
    {
        float x;
        float stored;
    } cases[] = {{2.5f, 1.0f}, {-7.0f, -1.0f}, {not_a_number, -1.0f}, {-0.3f, -0.3f}, {-1.0f, -1.0f}};
    for (const auto& c : cases) {
        navy->SetFeeling(raiders, c.x);
        EXPECT_EQ(navy->Feeling(raiders), c.stored) << c.x;
    }
    Table().NeutralFaction().SetFeeling(raiders, 0.9f);
    EXPECT_EQ(Table().NeutralFaction().Feeling(raiders), 0.0f);
    // An ID that belongs to no faction must write nothing, so the -1.0 from the last case is still
    // there.
    navy->SetFeeling(0xFFFFFFu, 0.5f);
    EXPECT_EQ(navy->Feeling(raiders), -1.0f);
}

TEST_F(FactionsTest, AdjustFeelingOnlyStepsTowardsHatred)
{
    qcFaction* navy = Table().CreateFaction("navy", 1);
    const unsigned raiders = Table().CreateFaction("raiders", 2)->FactionID();
    navy->SetFeeling(raiders, 0.6f);
    // A positive amount changes nothing, whatever its size.
    navy->AdjustFeeling(raiders, 8.0f);
    EXPECT_EQ(navy->Feeling(raiders), 0.6f);
    // Takes 0.6 down by 0.8 to -0.2.
    navy->AdjustFeeling(raiders, -2.0f);
    EXPECT_FLOAT_EQ(navy->Feeling(raiders), -0.2f);
    // A step of more than all the way goes all the way.
    navy->AdjustFeeling(raiders, -40.0f);
    EXPECT_FLOAT_EQ(navy->Feeling(raiders), -1.0f);

    // Feelings towards the neutral faction can be set directly, but adjusting leaves them alone.
    const unsigned neutral = Table().NeutralFaction().FactionID();
    navy->SetFeeling(neutral, 0.5f);
    navy->AdjustFeeling(neutral, -2.0f);
    EXPECT_EQ(navy->Feeling(neutral), 0.5f);
}

TEST_F(FactionsTest, TheTableListsFactionsByAllegianceWithNeutralForGaps)
{
    qcFaction* navy = Table().CreateFaction("navy", 1);
    qcFaction* eighth = Table().CreateFaction("eighth", 8);
    EXPECT_EQ(Table().FindFactionByAllegiance(1), navy);
    EXPECT_EQ(Table().FindFactionByAllegiance(8), eighth);
    EXPECT_EQ(Table().FindFactionByAllegiance(3), &Table().NeutralFaction());
    // 55 is one past the last allegiance and gives the neutral faction, not null.
    EXPECT_EQ(Table().FindFactionByAllegiance(55), &Table().NeutralFaction());
    EXPECT_EQ(qcFactions::FindFaction("navy"), navy);
    EXPECT_EQ(qcFactions::FindFaction(navy->FactionID()), navy);

    const KcList<qcFaction*> listed = Table().Factions();
    // Allegiances 0 to 54 make 55 entries, less 8, which is left out. Gaps are listed as the
    // neutral faction, so the count does not depend on how many factions exist.
    ASSERT_EQ(listed.Count(), 54u);
    EXPECT_EQ(KcList<qcFaction*>::Value(listed.Head()), &Table().NeutralFaction());
    EXPECT_EQ(KcList<qcFaction*>::Value(KcList<qcFaction*>::Next(listed.Head())), navy);
    EXPECT_FALSE(listed.Contains(eighth));
}

std::string FeelingText(float feeling)
{
    char text[32];
    // Nine significant digits tell any two floats apart, so equal text means equal values.
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(feeling));
    return text;
}

// The lines the independent reader prints for a stored record whose
// feelings are neutral but towards itself and one other allegiance.
std::string RecordLines(const std::string& name, QeAllegiance allegiance, float own, QeAllegiance other = -1,
                        float towards_other = 0.0f)
{
    std::string lines = name + "\ncount 55\n";
    // A feeling's place in the record is its allegiance. The default other of -1 matches no index,
    // so towards_other is then ignored.
    for (QeAllegiance a = 0; a < 55; ++a)
        lines += FeelingText(a == allegiance ? own : a == other ? towards_other : 0.0f) + "\n";
    return lines + std::to_string(allegiance) + "\n";
}

TEST_F(FactionsTest, FiftyThreeRecordsReadBackByAnIndependentReader)
{
    // Every allegiance but 0, 8 and the three left out has a faction.
    for (QeAllegiance a = 1; a < 55; ++a) {
        if (a != 8 && a != 3 && a != 30 && a != 54)
            Table().CreateFaction(("faction" + std::to_string(a)).c_str(), a);
    }
    qcFaction* first = Table().FindFactionByAllegiance(1);
    first->SetFeeling(Table().FindFactionByAllegiance(2)->FactionID(), -0.75f);

    KcTempFolder folder;
    folder.WriteBytes("factions", Serialised(Table()));
    std::string items;
    // One description per record: name, feelings, allegiance. Allegiances 1 to 54 without 8 make
    // 53.
    for (int i = 0; i < 53; ++i)
        items += " str array:f32 i32";
    std::string expected;
    for (QeAllegiance a = 1; a < 55; ++a) {
        if (a == 8)
            continue;
        // A gap is written as a full neutral record with allegiance 0, which keeps the number of
        // records fixed.
        if (a == 3 || a == 30 || a == 54) {
            expected += RecordLines("Neutral", 0, 0.0f);
            continue;
        }
        expected += RecordLines("faction" + std::to_string(a), a, 1.0f, a == 1 ? 2 : -1, -0.75f);
    }
    EXPECT_EQ(RunSupportScript("archive_reader.py", "'" + folder.Path("factions") + "'" + items),
              expected + "rest 0\n");
}

TEST_F(FactionsTest, LoadingReplacesTheFactionsAndKeepsGapsEmpty)
{
    qcFaction* navy = Table().CreateFaction("navy", 1);
    navy->SetFeeling(Table().CreateFaction("raiders", 2)->FactionID(), -0.5f);
    const std::string bytes = Serialised(Table());

    // Created after the bytes were taken, so the load has to remove it.
    Table().CreateFaction("late", 5);
    Deserialise(Table(), bytes);
    // Factions are looked up again because the load replaces them; navy from before it is not used
    // any more.
    qcFaction* loaded = Table().FindFactionByAllegiance(1);
    ASSERT_NE(loaded, &Table().NeutralFaction());
    EXPECT_EQ(loaded->Name(), KcString("navy"));
    EXPECT_EQ(loaded->Feeling(Table().FindFactionByAllegiance(2)->FactionID()), -0.5f);
    EXPECT_EQ(Table().FindFactionByAllegiance(5), &Table().NeutralFaction());
    EXPECT_EQ(qcFactions::FindFaction("late"), nullptr);
    // Writing the loaded table gives the same bytes, so neutral records came back as gaps.
    EXPECT_EQ(Serialised(Table()), bytes);
}

// A record: name, feeling count, the feelings, allegiance.
std::string Record(const std::string& name, unsigned count, int allegiance)
{
    // The length counts the closing zero and has the top bit set: "navy" gives 0x80000005.
    std::string bytes = Word(static_cast<unsigned>(name.size() + 1) | 0x80000000u) + name + std::string(1, '\0');
    bytes += Word(count);
    for (unsigned i = 0; i < count; ++i)
        bytes += Word(0x3F000000u);
    return bytes + Word(static_cast<unsigned>(allegiance));
}

TEST_F(FactionsTest, ADamagedArchiveFailsAndKeepsTheLiveTable)
{
    qcFaction* navy = Table().CreateFaction("navy", 1);
    const std::string good = Record("navy", 2, 1);
    const struct
    {
        std::string bytes;
        unsigned error;
    } cases[] = {
        {good + Record("past", 3, 55), error_faction_bad_allegiance},
        {good + Record("negative", 3, -1), error_faction_bad_allegiance},
        {good + Record("long", 3, 2).substr(0, 13 + 4 * 4), error_faction_record_past_end},
        {good + Word(0x80000002u) + "x" + std::string(1, '\0') + Word(0x40000000u), error_faction_record_past_end},
        {good, error_faction_record_past_end},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SignalledBy([&] { Deserialise(Table(), c.bytes); }), c.error);
        // The same pointer as before, so the live faction was neither rebuilt nor replaced by the
        // navy in the archive.
        EXPECT_EQ(Table().FindFactionByAllegiance(1), navy);
        EXPECT_EQ(qcFactions::FindFaction("navy"), navy);
        EXPECT_EQ(Table().FindFactionByAllegiance(2), &Table().NeutralFaction());
    }
}

TEST_F(FactionsTest, FeelingsHeldShortReadNeutralAndGrowWhenWritten)
{
    // Holds feelings for allegiances 0 and 1 only, both 0.5. The other 52 records hold none.
    std::string bytes = Record("short", 2, 1);
    for (QeAllegiance a = 2; a < 55; ++a)
        bytes += a == 8 ? std::string() : Record("f" + std::to_string(a), 0, a);
    Deserialise(Table(), bytes);
    qcFaction* shortened = Table().FindFactionByAllegiance(1);
    const unsigned tenth = Table().FindFactionByAllegiance(10)->FactionID();
    ASSERT_EQ(shortened->Name(), KcString("short"));
    EXPECT_EQ(shortened->Feeling(Table().FindFactionByAllegiance(1)->FactionID()), 0.5f);
    EXPECT_EQ(shortened->Feeling(tenth), 0.0f);
    // Writing at index 10 grows a list of two. Index 9, which the growth passes over, must read
    // neutral.
    shortened->SetFeeling(tenth, -0.5f);
    EXPECT_EQ(shortened->Feeling(tenth), -0.5f);
    EXPECT_EQ(shortened->Feeling(Table().FindFactionByAllegiance(9)->FactionID()), 0.0f);
}

// Does without the fixture because the names file and its search path must be in place before the
// table is created.
TEST(FactionNames, ThePrefixIsTheSecondColumnOfTheFactionsNameRow)
{
    KcTempFolder folder;
    folder.Write("text/faction_names.csv", "navy,Navy,NV\r\nraiders,Raiders,RD\r\n");
    KcResourceManager::Instance().AddSearchPath(folder.Path("").c_str());
    qcFactions::Create();
    // The key "raiders" is not counted as a column, so "Raiders" is the first and "RD" the second,
    // index 1.
    EXPECT_EQ(qcFactions::Instance()->CreateFaction("raiders", 2)->FactionPrefix(), KcString("RD"));
    qcFactions::Destroy();
    // The table takes its names with it.
    EXPECT_EQ(KcLocalisedText::Instance().Field("raiders", 1), KcString());
}
}  // namespace
