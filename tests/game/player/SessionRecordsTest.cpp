// The saved-game records of the single-player session's objectives, e-mail
// and loadout, read back by the independent archive reader.
#include "engine/resources/LocalisedText.h"
#include "engine/utils/DeveloperMode.h"
#include "game/LogRecord.h"
#include "game/player/EmailStore.h"
#include "game/player/Loadout.h"
#include "game/player/Log.h"
#include "game/player/Objectives.h"

#include "support/ArchiveTesting.h"
#include "support/SupportScript.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using archive_testing::Deserialise;
using archive_testing::Serialised;
using archive_testing::Word;

// What the independent reader makes of the bytes as the items.
std::string Read(const std::string& bytes, const std::string& items)
{
    KcTempFolder folder;
    folder.WriteBytes("record", bytes);
    return RunSupportScript("archive_reader.py", "'" + folder.Path("record") + "' " + items);
}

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
    EXPECT_EQ(Read(bytes, "u32 str u32 u32 str u32 u32 u32"), "2\nreach_lumen\n0\n0\ndock\n1\n0\n2\nrest 0\n");
    qcObjectives loaded;
    Deserialise(loaded, bytes);
    EXPECT_EQ(Serialised(loaded), bytes);
    // A count beyond what follows loads nothing.
    Deserialise(loaded, Word(1000) + Word(0));
    EXPECT_EQ(loaded.Objectives().Count(), 0u);
}

TEST(SessionRecords, EmailNumberedFromOneInInboxThenArchive)
{
    // Stand-ins show between stars in developer mode, which the first trace
    // line of the program (an earlier test's) may have turned off.
    struct sDeveloperMode
    {
        const bool m_was = KcDeveloperMode::IsEnabled();
        sDeveloperMode() { KcDeveloperMode::Enable(true); }
        ~sDeveloperMode() { KcDeveloperMode::Enable(m_was); }
    } developer_mode;
    qcEmailStore store;
    qcEmail first("sender_key", "subject_key", "body_one", true);
    qcEmail second("sender_key", "subject_key", "body_two", false);
    store.Add(first);
    store.Add(second);
    EXPECT_EQ(store.InboxSize(), 2u);
    const std::string bytes = Serialised(store);
    const std::string message = "str str str u32 bool bool ";
    // Keys without a localised text show as themselves between stars.
    EXPECT_EQ(Read(bytes, "u32 " + message + message + "u32 u32"),
              "2\n*subject_key*\n*sender_key*\nbody_one\n1\nfalse\ntrue\n"
              "*subject_key*\n*sender_key*\nbody_two\n2\nfalse\nfalse\n0\n3\nrest 0\n");
    qcEmailStore loaded;
    Deserialise(loaded, bytes);
    EXPECT_EQ(loaded.InboxSize(), 2u);
    EXPECT_EQ(Serialised(loaded), bytes);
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

    // The ship loadouts' count (after the cargo) beyond the record: the list
    // stays empty.
    const std::size_t count_at = bytes.find(Word(12) + Word(qcLoadout::ship_count)) + 4;
    ASSERT_LT(count_at, bytes.size());
    Deserialise(loaded, bytes.substr(0, count_at) + Word(0x7FFFFFFF));
    EXPECT_EQ(loaded.ShipName(qcLoadout::S_CommandSection), KcString());
}
}  // namespace
