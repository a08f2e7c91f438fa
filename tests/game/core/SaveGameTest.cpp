// The save store: slot files, names, the header, the geography flags and the
// visited systems, and damaged or missing files.
#include "game/core/SaveGame.h"

#include "engine/app/Game.h"
#include "engine/resources/LocalisedText.h"
#include "engine/utils/Debug.h"
#include "game/core/Game.h"
#include "game/frontend/SPMasterScreen.h"
#include "game/player/EmailStore.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/Objectives.h"
#include "game/player/ScoreTable.h"
#include "game/universe/Geography.h"
#include "game/universe/SolarSystem.h"
#include "support/ArchiveTesting.h"
#include "support/GraphicsTesting.h"
#include "support/SupportScript.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

// A game that saves no state of its own, so that a save holds only the
// store's header and tables.
class KcStatelessGame : public KcGame
{
    // Makes the class known under its name, which StatelessSaveTest passes to the fixture as a
    // plain string when choosing the application to create.
    KM_DECLARE_CLASS(KcStatelessGame);

public:
    void Serialise(KcArchive&) override {}
};

KM_DEFINE_CLASS(KcStatelessGame, KcGame);

namespace
{
using archive_testing::SignalledBy;
using archive_testing::Word;

// Builds a string as the save file holds it: a word with the top bit set whose low bits count the
// characters and the closing zero, then those bytes. "kestrel" takes 4 + 7 + 1 = 12 bytes, a
// figure the offsets in the damage tests depend on.
std::string Text(const std::string& text)
{
    return Word(static_cast<unsigned>(text.size() + 1) | 0x80000000u) + text + std::string(1, '\0');
}

qcSaveGame& Store()
{
    return qcSaveGame::Instance();
}

// Carries nothing but an index, since the store files flags by system name and geography index. A
// negative short ends up as a large unsigned key: -1 is looked up as 0xFFFFFFFF and -2 is written
// as 4294967294.
qcGeography At(short index)
{
    qcGeography geography;
    geography.SetGeographyIndex(index);
    return geography;
}

// Gives each test its own folder and a fresh set of game singletons. The store itself is one
// shared instance that outlives a test, so its tables are emptied both on the way in and on the
// way out.
class SaveGameTest : public ::testing::Test
{
protected:
    explicit SaveGameTest(const char* application = "qcGame")
    {
        m_folder.Enter();
        // A save needs this folder to be there already; NoSavesFolderFailsTheSave takes it away
        // and expects the save to be refused.
        m_folder.MakeFolder("saves");
        // Has to be set before Create, because the name decides which application class is made.
        KcApp::m_class_name = application;
        KcApp::Create();
        // A save or load is refused while one of the game's singletons is missing, as the test
        // that destroys the loadout shows, so these are made up front.
        qcObjectives::Create();
        qcInventory::Create();
        qcLoadout::Create();
        qcEmailStore::Create();
        qcScoreTable::Create();
        Store().ResetGeography();
        Store().SystemsVisited().RemoveAll();
    }
    ~SaveGameTest() override
    {
        Store().ResetGeography();
        Store().SystemsVisited().RemoveAll();
        // Taken down in the reverse of the order in which they were made.
        qcScoreTable::Destroy();
        qcEmailStore::Destroy();
        qcLoadout::Destroy();
        qcInventory::Destroy();
        qcObjectives::Destroy();
        qcSPMasterScreen::m_start_system = "";
        // The archived e-mails' rows keep their font cached until purged.
        KPurgeTestResources();
        KcApp::Destroy();
        KcApp::m_class_name = "";
    }

    // Saves the slot with the start system as the game's state.
    static void SaveAs(unsigned slot, const char* name, const char* state)
    {
        // The state stays in this static after the save, so a test that wants to prove a load
        // restored it must change it first.
        qcSPMasterScreen::m_start_system = state;
        // A failed ASSERT returns from this helper alone; the test is marked as failed but its
        // caller carries on.
        ASSERT_TRUE(Store().SaveGame(slot, name)) << slot;
    }
    static KcString Loaded() { return qcSPMasterScreen::m_start_system; }

    KcTempFolder m_folder;
    const qcSolarSystem m_kestrel{"kestrel"};
    const qcSolarSystem m_lumen{"lumen"};
};

TEST_F(SaveGameTest, SlotsAreNamedAndLoadedByName)
{
    EXPECT_EQ(Store().NumberOfSaveSlots(), 10u);
    SaveAs(3, "before the gate", "kestrel");
    EXPECT_TRUE(m_folder.Exists("saves/savegame3.sav"));
    EXPECT_FALSE(m_folder.Exists("saves/savegame3.sav.tmp"));
    KcString name;
    EXPECT_TRUE(Store().NameOfSaveInSlot(3, name));
    EXPECT_EQ(name, KcString("before the gate"));
    // Without this change the check after the load would pass even if the load restored nothing.
    qcSPMasterScreen::m_start_system = "elsewhere";
    EXPECT_TRUE(Store().LoadGame(KcString("before the gate")));
    EXPECT_EQ(Loaded(), KcString("kestrel"));
    EXPECT_FALSE(Store().LoadGame(KcString("never saved")));
    // An empty name must not match one of the unused slots, whose names also read as empty.
    EXPECT_FALSE(Store().LoadGame(KcString()));

    // The same name in two slots loads the lower.
    SaveAs(7, "twice", "seven");
    // Slot 2 is written after slot 7 and holds a different state, so the result shows which slot
    // was chosen.
    SaveAs(2, "twice", "two");
    EXPECT_TRUE(Store().LoadGame(KcString("twice")));
    EXPECT_EQ(Loaded(), KcString("two"));
}

TEST_F(SaveGameTest, TheAutosaveNameLoadsTheAutosave)
{
    EXPECT_FALSE(Store().AutosaveSaved());
    const KcString autosave = KcLocalisedText::Instance().Field("savegame_autosave", 0);
    // Slot 0 takes the very name of the autosave, so a load by that name has two candidates. The
    // name must reach the autosave, while the slot number still reaches the file in slot 0.
    SaveAs(0, autosave, "slot");
    qcSPMasterScreen::m_start_system = "autosave";
    ASSERT_TRUE(Store().SaveAutosave());
    EXPECT_TRUE(Store().AutosaveSaved());
    EXPECT_TRUE(m_folder.Exists("saves/autosave.sav"));
    qcSPMasterScreen::m_start_system = "";
    EXPECT_TRUE(Store().LoadGame(autosave));
    EXPECT_EQ(Loaded(), KcString("autosave"));
    EXPECT_TRUE(Store().LoadGame(0u));
    EXPECT_EQ(Loaded(), KcString("slot"));
}

TEST_F(SaveGameTest, AnEmptySlotHasNoNameAndNoError)
{
    // Both start with the wrong answer, so the checks below hold only if the call clears the name
    // and returns false. An unused slot is an ordinary case and must signal no error.
    KcString name = "left over";
    bool found = true;
    EXPECT_EQ(SignalledBy([&] { found = Store().NameOfSaveInSlot(5, name); }), 0u);
    EXPECT_FALSE(found);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_FALSE(Store().LoadGame(5u));
}

TEST_F(SaveGameTest, AFileWithoutTheMagicGivesItsFirstString)
{
    // The file opens directly with a string where the magic word would stand, which is the layout
    // of version 0, so the name is read from the very start.
    m_folder.WriteBytes("saves/savegame4.sav", Text("old save") + Word(0));
    KcString name;
    EXPECT_TRUE(Store().NameOfSaveInSlot(4, name));
    EXPECT_EQ(name, KcString("old save"));
}

TEST_F(SaveGameTest, TheHeaderAndTheName)
{
    SaveAs(1, "abc", "kestrel");
    SaveAs(2, "", "kestrel");
    // Twenty bytes: the magic word, version 1 and three zero words, high byte first. The explicit
    // lengths are needed because the literals hold zero bytes, at which a plain C string would
    // end.
    const std::string header = std::string("\x07\x56\x47\x53\0\0\0\x01", 8) + std::string(12, '\0');
    const std::string named = m_folder.ReadBytes("saves/savegame1.sav");
    EXPECT_EQ(named.substr(0, 28), header + std::string("\x80\0\0\x04"
                                                        "abc\0",
                                                        8));
    // An empty name is a single zero word with no closing byte, so the comparison covers 20 + 4
    // bytes. Text("") would give a different form, with the top bit set and a count of 1.
    EXPECT_EQ(m_folder.ReadBytes("saves/savegame2.sav").substr(0, 24), header + std::string(4, '\0'));
}

TEST_F(SaveGameTest, FlagsSetAndClear)
{
    const qcGeography station = At(4);
    const qcGeography negative = At(-1);
    // A place without a record counts as known and not hidden, so the "known" state is stored
    // inverted: a bit is set when the place is not known.
    EXPECT_TRUE(Store().IsKnown(m_kestrel, 4));
    EXPECT_FALSE(Store().IsHidden(m_kestrel, 4));
    Store().SetHidden(m_kestrel, station, true);
    Store().SetDestroyed(m_kestrel, station, true);
    Store().SetKnown(m_kestrel, station, false);
    Store().SetMapHidden(m_kestrel, negative, true);
    // Hidden gives 1, destroyed 4 and not known 8, together 13 or 0xD. The map flag was set on
    // index -1 and so must not show up here.
    EXPECT_EQ(Store().Flags(m_kestrel, 4), 0xDu);
    EXPECT_FALSE(Store().IsKnown(m_kestrel, 4));
    EXPECT_TRUE(Store().IsHiddenOnMap(m_kestrel, 0xFFFFFFFFu));
    // Other systems are untouched.
    EXPECT_TRUE(Store().IsKnown(m_lumen, 4));
    EXPECT_EQ(Store().Flags(m_lumen, 4), 0u);

    Store().SetKnown(m_kestrel, station, true);
    Store().SetDestroyed(m_kestrel, station, false);
    Store().SetHidden(m_kestrel, station, false);
    EXPECT_EQ(Store().Flags(m_kestrel, 4), 0u);
    // Once its last flag is cleared the place loses its record, but the system keeps its entry;
    // FindValue must still find that entry for this line to work.
    EXPECT_FALSE(Store().GeographyFlagTable().FindValue("kestrel")->Contains(4));
    // Clearing in a system without an entry makes its entry.
    Store().SetHidden(m_lumen, station, false);
    EXPECT_TRUE(Store().GeographyFlagTable().Contains("lumen"));
    Store().ResetGeography();
    EXPECT_EQ(Store().GeographyFlagTable().Count(), 0u);
}

TEST_F(SaveGameTest, TablesComeBackAndVersionZeroKeepsTheVisitedSet)
{
    Store().SetDestroyed(m_kestrel, At(5), true);
    Store().SetHidden(m_lumen, At(2), true);
    Store().SystemsVisited().Add("kestrel");
    SaveAs(6, "tables", "kestrel");
    const std::string version1 = m_folder.ReadBytes("saves/savegame6.sav");

    Store().ResetGeography();
    Store().SystemsVisited().RemoveAll();
    // A name that is not in the file shows whether a load merges or replaces. The version 1 file
    // carries a visited set, so "morrow" has to go.
    Store().SystemsVisited().Add("morrow");
    ASSERT_TRUE(Store().LoadGame(6u));
    EXPECT_TRUE(Store().IsDestroyed(m_kestrel, 5));
    EXPECT_TRUE(Store().IsHidden(m_lumen, 2));
    EXPECT_TRUE(Store().SystemsVisited().Contains("kestrel"));
    EXPECT_FALSE(Store().SystemsVisited().Contains("morrow"));

    // Version 0: no header, no visited set.
    Store().SystemsVisited().Add("morrow");
    // Drops the 20 header bytes in front and 24 at the end, which are the visited set's three
    // words and its one name "kestrel" at 12 bytes each. What remains starts with the save's name
    // and ends with the flag table.
    const std::string version0 = version1.substr(20, version1.size() - 20 - (12 + 12));
    m_folder.WriteBytes("saves/savegame8.sav", version0);
    Store().ResetGeography();
    ASSERT_TRUE(Store().LoadGame(8u));
    EXPECT_TRUE(Store().IsDestroyed(m_kestrel, 5));
    // With no visited set in the file, the live one is left as it stood.
    EXPECT_TRUE(Store().SystemsVisited().Contains("morrow"));
}

TEST_F(SaveGameTest, DamagedFilesLoadNothing)
{
    Store().SetDestroyed(m_kestrel, At(5), true);
    Store().SystemsVisited().Add("kestrel");
    SaveAs(6, "tables", "kestrel");
    const std::string whole = m_folder.ReadBytes("saves/savegame6.sav");
    // The geography table starts after the game's state: its three words (0),
    // the system's name (12), its flag map's three words (24) and entry (36),
    // then the visited set.
    const std::string table =
        Word(17) + Word(17) + Word(1) + Text("kestrel") + Word(17) + Word(17) + Word(1) + Word(5) + Word(4);
    // Searches for the table by its bytes, because the length of the game state in front of it is
    // not fixed here. The later offsets count from this point.
    const size_t at = whole.find(table);
    ASSERT_NE(at, std::string::npos);
    // Changes one word in a fresh copy of the good file, so each case carries exactly one fault.
    auto with = [&](size_t offset, unsigned word) {
        std::string bytes = whole;
        bytes.replace(at + offset, 4, Word(word));
        return bytes;
    };
    // Two files cut short, then bucket words of 0 and impossible counts in the outer table, the
    // inner flag map and the visited set. The table is 44 bytes long, so the last two cases change
    // the first and third words of the visited set; the final one claims two names where one
    // follows.
    const std::string cases[] = {
        whole.substr(0, whole.size() - 1),
        whole.substr(0, at + 10),
        with(0, 0),
        with(4, 0),
        with(8, 0x7FFFFFFF),
        with(24, 0),
        with(28, 0),
        with(32, 0x10000000),
        with(table.size(), 0),
        with(table.size() + 8, 2),
    };
    Store().ResetGeography();
    Store().SystemsVisited().RemoveAll();
    Store().SystemsVisited().Add("morrow");
    for (const std::string& bytes : cases) {
        m_folder.WriteBytes("saves/savegame9.sav", bytes);
        // The pointer difference prints the index of the failing case.
        EXPECT_FALSE(Store().LoadGame(9u)) << &bytes - cases;
        EXPECT_EQ(Store().GeographyFlagTable().Count(), 0u);
        EXPECT_TRUE(Store().SystemsVisited().Contains("morrow"));
    }
    // The untouched file still loads, so the refusals above came from the damage.
    EXPECT_TRUE(Store().LoadGame(6u));
}

// Every record of the game comes before the tables, so a file cut anywhere
// is read whole into nothing live: the session saved afterwards is the same
// byte for byte.
TEST_F(SaveGameTest, ARefusedLoadLeavesTheWholeSessionAsItWas)
{
    auto fill = [](const std::string& prefix, unsigned objectives, unsigned emails) {
        for (unsigned i = 0; i < objectives; ++i) {
            qcObjectives::Instance()->Add((prefix + std::to_string(i)).c_str());
        }
        for (unsigned i = 0; i < emails; ++i) {
            qcEmail email("from", "about", (prefix + std::to_string(i)).c_str(), false);
            qcEmailStore::Instance()->Add(email);
            // Archives e-mails 0, 3, 6 and so on, so that both the inbox and the archive hold
            // something. With four e-mails that is two in each.
            if (i % 3 == 0) {
                qcEmailStore::Instance()->Archive(email.EmailID());
            }
        }
    };
    fill("saved", 3, 4);
    Store().SetDestroyed(m_kestrel, At(5), true);
    SaveAs(6, "saved", "kestrel");
    const std::string whole = m_folder.ReadBytes("saves/savegame6.sav");

    // Adds to what is already there: 3 + 9 = 12 objectives and 4 + 30 = 34 e-mails, the counts
    // expected after each refused load.
    fill("live", 9, 30);
    Store().ResetGeography();
    Store().SystemsVisited().Add("morrow");
    SaveAs(7, "live", "lumen");
    const std::string live = m_folder.ReadBytes("saves/savegame7.sav");
    // Bytes taken off the end, from a single one up to everything behind the 20-byte header.
    const std::size_t cuts[] = {1, 2, 5, 30, whole.size() / 4, whole.size() / 2, whole.size() - 20};
    for (std::size_t cut : cuts) {
        m_folder.WriteBytes("saves/savegame9.sav", whole.substr(0, whole.size() - cut));
        EXPECT_FALSE(Store().LoadGame(9u)) << cut;
        EXPECT_EQ(qcObjectives::Instance()->Count(), 12u) << cut;
        EXPECT_EQ(qcEmailStore::Instance()->InboxSize() + qcEmailStore::Instance()->ArchiveSize(), 34u) << cut;
        // Saving again under the same slot and name makes the bytes comparable, which catches
        // changes that the two counts would miss.
        ASSERT_TRUE(Store().SaveGame(7, "live")) << cut;
        EXPECT_TRUE(m_folder.ReadBytes("saves/savegame7.sav") == live) << "cut by " << cut;
    }

    ASSERT_TRUE(Store().LoadGame(6u));
    EXPECT_EQ(Loaded(), KcString("kestrel"));
    // A successful load replaces the session's records; adding to them would give 15.
    EXPECT_EQ(qcObjectives::Instance()->Count(), 3u);
    EXPECT_EQ(qcEmailStore::Instance()->InboxSize() + qcEmailStore::Instance()->ArchiveSize(), 4u);
    EXPECT_TRUE(Store().IsDestroyed(m_kestrel, 5));
}

TEST_F(SaveGameTest, AMissingSingletonFailsWithNothingWritten)
{
    SaveAs(1, "kept", "kestrel");
    const std::string kept = m_folder.ReadBytes("saves/savegame1.sav");
    qcLoadout::Destroy();
    bool done = true;
    // Slot 1 already holds a good save. The missing singleton must be noticed before that file is
    // touched, so the bytes are compared afterwards.
    EXPECT_EQ(SignalledBy([&] { done = Store().SaveGame(1, "lost"); }), error_game_session_singleton_missing);
    EXPECT_FALSE(done);
    EXPECT_FALSE(Store().SaveGame(2, "lost"));
    EXPECT_FALSE(m_folder.Exists("saves/savegame2.sav"));
    EXPECT_EQ(m_folder.ReadBytes("saves/savegame1.sav"), kept);
    EXPECT_FALSE(Store().LoadGame(1u));
}

TEST_F(SaveGameTest, NoSavesFolderFailsTheSave)
{
    m_folder.Write("saves_gone", "");
    // This call removes a folder only if it is empty, which holds because the test has saved
    // nothing yet.
    std::filesystem::remove(m_folder.Path("saves"));
    EXPECT_FALSE(Store().SaveGame(0, "nowhere"));
}

// Runs the same fixture on the application without state, so the flag table follows straight after
// the save's name and a reader needs no knowledge of the game's records.
class StatelessSaveTest : public SaveGameTest
{
protected:
    StatelessSaveTest() : SaveGameTest("KcStatelessGame") {}
};

TEST_F(StatelessSaveTest, AnIndependentReaderParsesTheSave)
{
    // Set and cleared again, which leaves "kestrel" in the table with an empty flag map.
    Store().SetHidden(m_kestrel, At(3), true);
    Store().SetHidden(m_kestrel, At(3), false);
    Store().SetKnown(m_lumen, At(-2), false);
    Store().SystemsVisited().Add("lumen");
    ASSERT_TRUE(Store().SaveGame(0, "abc"));
    // The layout in order: five header words, the name, the flag table as a map of maps, then the
    // visited set as three words and one name.
    const std::string items = "u32 u32 u32 u32 u32 str map:str:map:u32:u32 u32 u32 u32 str";
    const std::string parsed =
        RunSupportScript("archive_reader.py", "'" + m_folder.Path("saves/savegame0.sav") + "' " + items);
    const std::string header = "123094867\n1\n0\n0\n0\nabc\nbuckets 17 initial 17 count 2\n";
    const std::string entries[] = {"kestrel\nbuckets 17 initial 17 count 0\n",
                                   "lumen\nbuckets 17 initial 17 count 1\n4294967294\n8\n"};
    // The header's place is fixed, but the two systems are searched for separately so that the
    // test does not depend on their order in the table. "rest 0" shows that no bytes were left
    // unread.
    EXPECT_EQ(parsed.substr(0, header.size()), header) << parsed;
    EXPECT_NE(parsed.find(entries[0]), std::string::npos) << parsed;
    EXPECT_NE(parsed.find(entries[1]), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("17\n17\n1\nlumen\nrest 0\n"), std::string::npos) << parsed;
}

}  // namespace
