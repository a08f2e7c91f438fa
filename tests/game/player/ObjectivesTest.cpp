/*
 * Checks the objective list through its public calls, comparing what it lists with what the event
 * log took. ListOf and Logged turn those two sides into plain vectors, so that a whole outcome
 * fits one expectation. Additions and state changes write to the log when there is one, so the
 * fixture creates it before a test body and destroys it afterwards. A test that is after later
 * events clears the record once its list is set up, or the additions would count too. The last
 * test does without the fixture and its log.
 */
#include "game/player/Objectives.h"

#include "engine/resources/LocalisedText.h"
#include "game/LogRecord.h"
#include "game/player/Log.h"

#include "support/ArchiveTesting.h"
#include "support/CostTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
using archive_testing::Deserialise;
using archive_testing::Serialised;

using Listed = std::vector<std::pair<std::string, qcObjectives::eState>>;

// Reads indices from 0 until GetObjective refuses one, and checks that the number read agrees with
// Count(), so a list that ends early or runs on fails here in whichever test called it.
Listed ListOf(const qcObjectives& objectives)
{
    Listed listed;
    KcString key;
    qcObjectives::eState state = qcObjectives::S_Current;
    for (unsigned i = 0; objectives.GetObjective(i, key, state); ++i)
        listed.emplace_back(key.CString(), state);
    EXPECT_EQ(listed.size(), objectives.Count());
    return listed;
}

// The events the log took, as (event, text) pairs.
std::vector<std::pair<qcLog::eEvent, std::string>> Logged()
{
    std::vector<std::pair<qcLog::eEvent, std::string>> logged;
    for (const qcLog::sEntry& entry : LogRecord::Entries())
        logged.emplace_back(entry.m_event, entry.m_text.CString());
    return logged;
}

// Objectives over an event log whose entries the test reads.
class ObjectivesTest : public ::testing::Test
{
protected:
    // The fixture's members are built before SetUp runs, so m_objectives exists before the log
    // does; additions have to wait for the test body to be logged.
    void SetUp() override { qcLog::Create(); }
    void TearDown() override { qcLog::Destroy(); }

    LogRecord m_record;
    qcObjectives m_objectives;
};

constexpr qcObjectives::eState current = qcObjectives::S_Current;
constexpr qcObjectives::eState succeeded = qcObjectives::S_Succeeded;
constexpr qcObjectives::eState failed = qcObjectives::S_Failed;

TEST_F(ObjectivesTest, AKeyIsListedAndLoggedOnce)
{
    m_objectives.Add("reach_lumen");
    m_objectives.Add("reach_lumen");
    EXPECT_EQ(ListOf(m_objectives), (Listed{{"reach_lumen", current}}));
    EXPECT_TRUE(m_objectives.Contains("reach_lumen"));
    // Keys compare case by case: a capital L makes another key.
    EXPECT_FALSE(m_objectives.Contains("reach_Lumen"));
    // The log holds the localised text, not the key. Looking it up the same way keeps the
    // expectation independent of what the text table says.
    const std::string text = KcLocalisedText::String("reach_lumen").CString();
    EXPECT_EQ(Logged(), (std::vector<std::pair<qcLog::eEvent, std::string>>{{qcLog::E_NewObjective, text}}));
}

TEST_F(ObjectivesTest, StateChangesLogTheirEventsAndTheSameStateNothing)
{
    m_objectives.Add("a");
    m_objectives.Add("b");
    // Drops the two addition events, so that what follows sees state changes only.
    LogRecord::Entries().Clear(false);
    m_objectives.SetState("a", current);
    // A key that is not listed is neither logged nor added; the final listing holds a and b alone.
    m_objectives.SetState("missing", failed);
    EXPECT_TRUE(Logged().empty());

    m_objectives.SetState("a", failed);
    m_objectives.SetState("a", failed);
    m_objectives.SetState("b", succeeded);
    // An assertion, because the lines below index both entries. Three calls give two events: the
    // second failure of a changes nothing.
    ASSERT_EQ(Logged().size(), 2u);
    EXPECT_EQ(Logged()[0].first, qcLog::E_ObjectiveFailed);
    EXPECT_EQ(static_cast<int>(Logged()[0].first), 101);
    EXPECT_EQ(Logged()[1].first, qcLog::E_ObjectiveSucceeded);
    EXPECT_EQ(ListOf(m_objectives), (Listed{{"a", failed}, {"b", succeeded}}));
}

// Removal fills the place with the last one; the list still reads in order
// of addition.
TEST_F(ObjectivesTest, RemovalKeepsTheOrderOfAddition)
{
    struct sCase
    {
        std::vector<std::string> removed;
        Listed left;
    };
    // The cases take the first, a middle and the last key, two in a row, an absent one, and all of
    // them. With a gone and d moved into its place the storage would read d, b, c, yet the listing
    // has to be b, c, d.
    const sCase cases[] = {
        {{"a"}, {{"b", current}, {"c", current}, {"d", current}}},
        {{"b"}, {{"a", current}, {"c", current}, {"d", current}}},
        {{"d"}, {{"a", current}, {"b", current}, {"c", current}}},
        {{"a", "b"}, {{"c", current}, {"d", current}}},
        {{"x"}, {{"a", current}, {"b", current}, {"c", current}, {"d", current}}},
        {{"a", "b", "c", "d"}, {}},
    };
    for (const sCase& c : cases) {
        qcObjectives objectives;
        for (const char* key : {"a", "b", "c", "d"})
            objectives.Add(key);
        LogRecord::Entries().Clear(false);
        for (const std::string& key : c.removed)
            objectives.Remove(key.c_str());
        // The first removed key labels a failure, so a case needs at least one key in removed.
        EXPECT_EQ(ListOf(objectives), c.left) << c.removed.front();
        EXPECT_TRUE(Logged().empty()) << "removal is not logged";
    }
}

TEST_F(ObjectivesTest, RemoveCompletedLeavesTheCurrentInOrder)
{
    for (const char* key : {"a", "b", "c", "d", "e"})
        m_objectives.Add(key);
    // Failed counts as completed just as succeeded does: a, b and d go, and c and e stay in their
    // order.
    m_objectives.SetState("a", succeeded);
    m_objectives.SetState("b", succeeded);
    m_objectives.SetState("d", failed);
    m_objectives.RemoveCompleted();
    EXPECT_EQ(ListOf(m_objectives), (Listed{{"c", current}, {"e", current}}));
    // The one current among two succeeded.
    qcObjectives few;
    for (const char* key : {"x", "y", "z"})
        few.Add(key);
    few.SetState("x", succeeded);
    few.SetState("z", succeeded);
    few.RemoveCompleted();
    EXPECT_EQ(ListOf(few), (Listed{{"y", current}}));
}

TEST_F(ObjectivesTest, AddToLogWritesEveryObjectiveWithItsStateInOrder)
{
    for (const char* key : {"a", "b", "c"})
        m_objectives.Add(key);
    m_objectives.SetState("b", failed);
    m_objectives.SetState("c", succeeded);
    // Without this the three additions and two state changes would precede the events that
    // AddToLog writes.
    LogRecord::Entries().Clear(false);
    m_objectives.AddToLog();
    std::vector<qcLog::eEvent> events;
    for (const auto& [event, text] : Logged())
        events.push_back(event);
    EXPECT_EQ(events, (std::vector<qcLog::eEvent>{qcLog::E_NewObjective, qcLog::E_ObjectiveFailed,
                                                  qcLog::E_ObjectiveSucceeded}));
}

TEST_F(ObjectivesTest, ALoadedListKeepsItsOrderAndALaterKeySortsLast)
{
    for (const char* key : {"a", "b", "c", "d"})
        m_objectives.Add(key);
    // Removing before saving makes the stored list one that has already had a gap filled, which is
    // the harder case for keeping b, c, d in order after loading.
    m_objectives.Remove("a");
    m_objectives.SetState("c", failed);
    const std::string bytes = Serialised(m_objectives);

    qcObjectives loaded;
    // Loading replaces what the list held: this key must not show up afterwards.
    loaded.Add("stale");
    Deserialise(loaded, bytes);
    EXPECT_EQ(ListOf(loaded), (Listed{{"b", current}, {"c", failed}, {"d", current}}));
    loaded.Add("e");
    loaded.Remove("b");
    EXPECT_EQ(ListOf(loaded), (Listed{{"c", failed}, {"d", current}, {"e", current}}));
}

// Fifty thousand objectives stored newest first, and ties of one sequence
// number that keep the order they were stored in: removing one sorts them
// at n log n cost, stably.
TEST_F(ObjectivesTest, RemovingOneOfFiftyThousandStoredNewestFirstSortsAtOnce)
{
    constexpr unsigned count = 50000;
    std::string bytes = archive_testing::Word(count);
    for (unsigned i = 0; i < count; ++i) {
        const std::string key = "k" + std::to_string(i);
        // Sequence numbers fall as i rises: k0 and k1 share 50000, k2 has 49998, and k49999 has 1
        // and so is listed first.
        const unsigned sequence = i < 2 ? count : count - i;
        // One stored objective: the key's length with its terminating zero and the top bit set
        // (0x80000003 for k0), the key, its sequence number and its state. States 0 and 1 read
        // back as current and succeeded.
        bytes += archive_testing::Word(static_cast<unsigned>(key.size() + 1) | 0x80000000u) + key + '\0' +
                 archive_testing::Word(sequence) + archive_testing::Word(i % 3);
    }
    // The closing word is 50001, one above the largest sequence number stored.
    bytes += archive_testing::Word(count + 1);
    Deserialise(m_objectives, bytes);
    ASSERT_EQ(m_objectives.Count(), count);
    const double seconds = KLeastProcessorSeconds([&] { m_objectives.Remove("k2"); }, 1);
    EXPECT_LT(seconds, 0.5);
    const Listed listed = ListOf(m_objectives);
    ASSERT_EQ(listed.size(), count - 1);
    using Item = Listed::value_type;
    EXPECT_EQ(listed[0], (Item{"k" + std::to_string(count - 1), succeeded}));
    EXPECT_EQ(listed[1], (Item{"k" + std::to_string(count - 2), current}));
    // With k2 gone 49999 entries remain, so the tied pair takes the last two places, 49997 and
    // 49998, with k0 still before k1.
    EXPECT_EQ(listed[count - 3], (Item{"k0", current}));
    EXPECT_EQ(listed[count - 2], (Item{"k1", succeeded}));
}

TEST(ObjectivesWithoutLog, ChangesStillHappen)
{
    // The test relies on no log being left over from elsewhere; with one present it would prove
    // nothing.
    ASSERT_EQ(qcLog::Instance(), nullptr);
    qcObjectives objectives;
    objectives.Add("a");
    objectives.SetState("a", failed);
    objectives.AddToLog();
    EXPECT_EQ(ListOf(objectives), (Listed{{"a", failed}}));
    KcString key;
    qcObjectives::eState state = current;
    // Index 1 is one past the single entry, so it is refused.
    EXPECT_FALSE(objectives.GetObjective(1, key, state));
}
}  // namespace
