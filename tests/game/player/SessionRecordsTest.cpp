// The saved-game records of the single-player session's objectives, e-mail
// and loadout, read back by the independent archive reader.
#include "engine/resources/LocalisedText.h"
#include "engine/utils/DeveloperMode.h"
#include "game/LogRecord.h"
#include "game/player/EmailStore.h"
#include "game/player/Loadout.h"
#include "game/player/Log.h"
#include "game/player/Objectives.h"
#include "game/player/ScoreTable.h"

#include "support/ArchiveTesting.h"
#include "support/GraphicsTesting.h"
#include "support/SupportScript.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using archive_testing::Deserialise;
using archive_testing::Serialised;
using archive_testing::Word;

// What an independent reader makes of the bytes as the items.
std::string Read(const std::string& bytes, const std::string& items, const char* reader = "archive_reader.py")
{
    // The reader runs as its own program, so the bytes reach it through a file. The folder is a
    // local and outlives the run, as the return value is complete before the folder is destroyed.
    KcTempFolder folder;
    folder.WriteBytes("record", bytes);
    return RunSupportScript(reader, "'" + folder.Path("record") + "' " + items);
}

// Stand-ins show between stars in developer mode, which the first trace line
// of the program (an earlier test's, or a text table not found) may have
// turned off.
struct sDeveloperMode
{
    // Initialised before the constructor's body runs, so it holds the mode as it was found, and
    // the destructor puts back exactly that.
    const bool m_was = KcDeveloperMode::IsEnabled();
    sDeveloperMode() { KcDeveloperMode::Enable(true); }
    ~sDeveloperMode() { KcDeveloperMode::Enable(m_was); }
    // A copy would have a destructor of its own and set the mode a second time, perhaps in the
    // middle of a test.
    sDeveloperMode(const sDeveloperMode&) = delete;
    sDeveloperMode& operator=(const sDeveloperMode&) = delete;
};

// The same key added twice counts once: three calls to Add leave two objectives, two log entries
// and the numbers 0 and 1. The log is created before the first Add, as each new objective is
// written to it.
TEST(SessionRecords, ObjectivesInOrderOfAdditionWithTheNextNumber)
{
    LogRecord record;
    qcLog::Create();
    qcObjectives objectives;
    objectives.Add("reach_lumen");
    objectives.Add("dock");
    objectives.Add("reach_lumen");
    ASSERT_EQ(LogRecord::Entries().Count(), 2u);
    EXPECT_EQ(LogRecord::Entries()[1].m_event, qcLog::E_NewObjective);
    EXPECT_EQ(LogRecord::Entries()[1].m_text, KcLocalisedText::String("dock")) << "the key's text";
    qcLog::Destroy();

    const std::string bytes = Serialised(objectives);
    // The count comes first, then key, number and state for each objective, and last the number
    // the next one will get. The state of a fresh objective is 0, and "rest 0" means that the
    // reader used up every byte.
    EXPECT_EQ(Read(bytes, "u32 str u32 u32 str u32 u32 u32"), "2\nreach_lumen\n0\n0\ndock\n1\n0\n2\nrest 0\n");
    qcObjectives loaded;
    Deserialise(loaded, bytes);
    // Comparing the bytes written again covers everything in the record at once, the next number
    // included, without asking for each field.
    EXPECT_EQ(Serialised(loaded), bytes);
    // A count beyond what follows loads nothing.
    Deserialise(loaded, Word(1000) + Word(0));
    // The two objectives loaded before are gone as well: a refused record leaves the list empty,
    // not as it was.
    EXPECT_EQ(loaded.Count(), 0u);
}

TEST(SessionRecords, EmailNumberedFromOneInInboxThenArchive)
{
    const sDeveloperMode developer_mode;
    qcEmailStore store;
    // The last argument is the urgent flag. The two messages differ only in it and in their
    // bodies, so the reader's output shows which of the two flags in the record it is.
    qcEmail first("sender_key", "subject_key", "body_one", true);
    qcEmail second("sender_key", "subject_key", "body_two", false);
    store.Add(first);
    store.Add(second);
    EXPECT_EQ(store.InboxSize(), 2u);
    const std::string bytes = Serialised(store);
    const std::string message = "str str str u32 bool bool ";
    EXPECT_EQ(Read(bytes, "u32 " + message + message + "u32 u32"),
              "2\n*subject_key*\n*sender_key*\nbody_one\n1\nfalse\ntrue\n"
              "*subject_key*\n*sender_key*\nbody_two\n2\nfalse\nfalse\n0\n3\nrest 0\n");
    qcEmailStore loaded;
    Deserialise(loaded, bytes);
    EXPECT_EQ(loaded.InboxSize(), 2u);
    EXPECT_EQ(Serialised(loaded), bytes);
}

// The three story records one after another, as the saved game holds them
// around the others, decoded by a reader that knows their layouts.
TEST(SessionRecords, StoryRecordsRoundTripAndDecodeIndependently)
{
    // Archived messages' rows cache their font until purged, after them.
    struct sPurge
    {
        // Locals are destroyed in reverse order, so this object has to be declared ahead of the
        // store: its destructor then runs after the store's.
        ~sPurge() { KPurgeTestResources(); }
    } purge;
    const sDeveloperMode developer_mode;
    qcObjectives objectives;
    // The keys get the numbers 0, 1 and 2. Removing the first later leaves #1 and #2 as they are
    // and the next number at 3, so a number is not handed out again.
    for (const char* key : {"reach_lumen", "dock", "escort"})
        objectives.Add(key);
    objectives.SetState("dock", qcObjectives::S_Failed);
    objectives.SetState("escort", qcObjectives::S_Succeeded);
    objectives.Remove("reach_lumen");

    qcEmailStore store;
    for (const char* body : {"body_one", "body_two", "body_three"}) {
        qcEmail email("sender_key", "subject_key", body, true);
        store.Add(email);
    }
    // Messages are looked up by number, from one, not by index. Only 1 and 3 are read, and 3 is
    // then archived, which also takes away its urgent flag: message 1 is read too, but stays
    // urgent in the inbox.
    store.Email(1)->SetRead();
    store.Email(3)->SetRead();
    store.Archive(3);

    qcScoreTable scores;
    qcScoreTable::cStats& stats = scores.AggregateStatistics(0);
    // The kill table starts at the first counted type, so a type has to be shifted by it before it
    // can serve as an index.
    stats.m_kills[qiSim::T_Fighter - qcScoreTable::first_counted_type] = 3;
    stats.m_kills[qiSim::T_Alien - qcScoreTable::first_counted_type] = 1;
    // Set by hand to 3 + 1, since writing straight to the table does not go through any counting.
    stats.m_kill_count = 4;
    // The values test width and sign: a negative score, shot counts beyond 32 bits, a missile
    // count with only the top bit of 64 set, which a signed reading would turn negative, and the
    // largest 32-bit pirated value.
    stats.m_score = -20;
    stats.m_shots_fired = 0x123456789ull;
    stats.m_shots_hit = 0xFFFFFFFFFFull;
    stats.m_missiles_fired = 7;
    stats.m_missiles_hit = 1ull << 63;
    stats.m_pods_pirated = 2;
    stats.m_pirated_value = 0xFFFFFFFFu;

    // With the records end to end, one that is a byte too long or too short shifts all that
    // follows, and the reader's text no longer matches.
    const std::string bytes = Serialised(objectives) + Serialised(store) + Serialised(scores);
    EXPECT_EQ(Read(bytes, "objectives email score", "session_records.py"),
              "objectives 2\n"
              "objective dock #1 failed\n"
              "objective escort #2 succeeded\n"
              "next objective 3\n"
              "inbox 2\n"
              "mail 1 from '*sender_key*' about '*subject_key*' body body_one read yes urgent yes\n"
              "mail 2 from '*sender_key*' about '*subject_key*' body body_two read no urgent yes\n"
              "archive 1\n"
              "mail 3 from '*sender_key*' about '*subject_key*' body body_three read yes urgent no\n"
              "next mail 4\n"
              "kills fighter=3 alien=1\n"
              "kill count 4\n"
              "score -20\n"
              "shots fired 4886718345\n"
              "shots hit 1099511627775\n"
              "missiles fired 7\n"
              "missiles hit 9223372036854775808\n"
              "pods pirated 2\n"
              "pirated value 4294967295\n"
              "rest 0\n");

    qcObjectives loaded_objectives;
    qcEmailStore loaded_store;
    qcScoreTable loaded_scores;
    // Each object is loaded from its own record, not from the joined bytes. Only the comparison at
    // the end uses them together.
    Deserialise(loaded_objectives, Serialised(objectives));
    Deserialise(loaded_store, Serialised(store));
    Deserialise(loaded_scores, Serialised(scores));
    EXPECT_EQ(Serialised(loaded_objectives) + Serialised(loaded_store) + Serialised(loaded_scores), bytes);
}

TEST(SessionRecords, LoadoutRoundTripsAndRefusesCountsBeyondTheRecord)
{
    qcLoadout loadout;
    loadout.SetCargo(12);
    EXPECT_EQ(loadout.ShipName(qcLoadout::S_SeaWren), KcString("ship_type_sea_wren"));
    const std::string bytes = Serialised(loadout);
    qcLoadout loaded;
    Deserialise(loaded, bytes);
    EXPECT_EQ(loaded.Cargo(), 12);
    EXPECT_EQ(Serialised(loaded), bytes);

    // The ship loadouts' count (after the cargo) beyond the record: nothing
    // of it is taken.
    const std::size_t count_at = bytes.find(Word(12) + Word(qcLoadout::ship_count)) + 4;
    ASSERT_LT(count_at, bytes.size());
    qcLoadout damaged;
    // Differs from the 12 in the record, so cargo taken from the damaged bytes would show.
    damaged.SetCargo(5);
    // Everything up to and including the cargo is kept, then comes a count far larger than the
    // nothing that follows it. The cargo is intact, yet must not be taken either.
    Deserialise(damaged, bytes.substr(0, count_at) + Word(0x7FFFFFFF));
    EXPECT_EQ(damaged.Cargo(), 5);
    EXPECT_EQ(damaged.ShipName(qcLoadout::S_CommandSection), KcString("ship_type_command_section"));
}
}  // namespace
