// The log, objectives and score panels, opened through panel nodes of a
// test menu as the menu tree opens them, and the obituary that ends on the
// score sheet.
#include "HUDKitTesting.h"
#include "HUDTesting.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/resources/DiskFile.h"
#include "engine/resources/INIFile.h"
#include "engine/script/ScriptGlobal.h"
#include "game/frontend/SpaceFlightScreenOverlay.h"
#include "game/hud/HUDLog.h"
#include "game/hud/HUDMessage.h"
#include "game/hud/HUDObjectives.h"
#include "game/hud/HUDScore.h"
#include "game/player/Log.h"
#include "game/player/Objectives.h"
#include "game/player/ScoreTable.h"
#include "support/ArchiveTesting.h"

namespace
{
typedef qcHUD H;
typedef qcObjectives O;
typedef std::vector<std::string> Lines;
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;

const char* const act_global = "g_current_act";

// A HUD of the three panels, each behind a node of a test root: log up,
// score sheet down, objectives left.
class HUDPanelTest : public HUDTest
{
protected:
    HUDPanelTest()
    {
        ReadSessionTexts();
        MakePanels();
    }
    // The game type is static and one of the score tests sets it to 2, so it is cleared for
    // whatever test follows.
    ~HUDPanelTest() override { qcSpaceFlightScreenOverlay::m_game_type = 0; }

    // May be called again to make the HUD afresh, as the objectives tests do. Panels are found
    // through Panel<T>() each time, so no reference should be kept across a call.
    void MakePanels()
    {
        RemakeHUD({"qcHUDLog", "qcHUDObjectives", "qcHUDScore"});
        // Starts with the flash's time already run on, so a test can tell a new flash by the time
        // falling below 0.5.
        HUD().HitFlash().m_time = 1;
        qcHUDSubMenu* root = new qcHUDSubMenu("root");
        root->SetNeighbour(H::CMD_MenuUp, new qcHUDMenuPanel(Panel<qcHUDLog>()));
        root->SetNeighbour(H::CMD_MenuDown, new qcHUDMenuPanel(Panel<qcHUDScore>()));
        root->SetNeighbour(H::CMD_MenuLeft, new qcHUDMenuPanel(Panel<qcHUDObjectives>()));
        qcHUDTestAccess::SetRoots(HUD(), root, nullptr);
        Frame();
    }

    template<class T>
    static T& Panel()
    {
        return *static_cast<T*>(HUD().FindElement(T::StaticClassID()));
    }
    // Sends a key press as a message to the HUD, the way real input comes in, so the panel keys'
    // opening and closing are tested too.
    static void Press(unsigned command)
    {
        HUD().OnMessage(KcPtr<KmBase>(new KmInputButton(command, KcInputMapper::event_pressed)));
    }
    std::vector<sDrawnText> FrameTexts()
    {
        m_device->Forget();
        Frame();
        return DrawnTexts(m_device->Primitives());
    }
    // Compares whole texts: a line that is still being typed, or has padding after it, does not
    // match.
    static bool Drawn(const std::vector<sDrawnText>& texts, const std::string& text)
    {
        for (const sDrawnText& drawn : texts) {
            if (drawn.m_text == text) {
                return true;
            }
        }
        return false;
    }
    static void Log(const char* text) { qcLog::Instance()->LogEvent(qcLog::E_ScriptEvent, KcString(text)); }
};

// The sample's configuration makes the message line and the three panels,
// with the message line's tunables at their defaults.
TEST_F(HUDPanelTest, TheSampleConfigurationMakesTheElements)
{
    KcDiskFile file;
    ASSERT_TRUE(file.Open((std::string(TARN_UNIVERSE_CONTENT) + "/tarn.ini").c_str(), KiFile::mode_read));
    const KcINIFile ini(&file);
    Lines listed;
    // Reads the element names from the sample's own file, so the HUD built below is the one a
    // player of the sample would get.
    for (const KcString& name : ini.StringKeys("qcHUD", "elements")) {
        listed.push_back(name.CString());
    }
    for (const char* name : {"qcHUDMessage", "qcHUDLog", "qcHUDObjectives", "qcHUDScore"}) {
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
    }
    const struct
    {
        const char* m_key;
        float m_value;
    } tunables[] = {{"message_delay", 5.0f},
                    {"prompt_delay", 10.0f},
                    {"new_message_flash_frequency", 0.333f},
                    {"caution_flash_frequency", 0.5f}};
    for (const auto& t : tunables) {
        // The fallback of -1 is none of the expected values, so a key missing from the file fails
        // here instead of passing as a default.
        EXPECT_EQ(ini.Float("qcHUDMessage", t.m_key, -1), t.m_value) << t.m_key;
    }
    RemakeHUD(listed);
    EXPECT_NE(HUD().FindElement(qcHUDMessage::StaticClassID()), nullptr);
    // The log, objectives, score sheet, engineering and star map panels.
    EXPECT_EQ(HUD().MenuElements().Count(), 5u);
}

// ---- Log ----

TEST_F(HUDPanelTest, TheLogCountsItsEntriesAndSelectsAndFollowsTheNewest)
{
    qcHUDLog& log = Panel<qcHUDLog>();
    EXPECT_STREQ(log.Name().CString(), "hud_menu_log");
    EXPECT_EQ(log.Count(), 0u);
    Press(H::CMD_Log);
    ASSERT_EQ(HUD().OpenPanel(), &log);
    EXPECT_TRUE(Drawn(FrameTexts(), "No entries"));

    for (const char* line : {"first", "second", "third"}) {
        Log(line);
    }
    // Entries were added while the panel was open. It is closed and opened again so that the next
    // check sees the selection made on opening.
    Press(H::CMD_Log);
    EXPECT_EQ(HUD().OpenPanel(), nullptr) << "the key again closes it";
    Press(H::CMD_Log);
    EXPECT_EQ(log.Selection(), 2u) << "the newest on opening";
    EXPECT_STREQ(log.Detail().Text().CString(), "third");
    const std::vector<sDrawnText> texts = FrameTexts();
    EXPECT_TRUE(Drawn(texts, "3 entries"));
    EXPECT_TRUE(Drawn(texts, "first"));
    KcColour colour;
    KcString line, prefix;
    log.GetItem(0, colour, line, prefix);
    EXPECT_STREQ(line.CString(), "first");
    EXPECT_STREQ(prefix.CString(), qcLog::Instance()->TimeStamp(0).CString());
    EXPECT_EQ(prefix.Length(), 13u);
    KExpectColour(colour, K::hud_colour);

    Log("fourth");
    Frame();
    EXPECT_EQ(log.Selection(), 3u) << "followed while the newest is selected";
    // Moves from entry 3 to entry 2. The selection is then no longer on the newest, so the fifth
    // entry must leave it alone.
    log.Input(H::CMD_MenuUp);
    Log("fifth");
    Frame();
    EXPECT_EQ(log.Selection(), 2u) << "not once another is";

    // Full, the list keeps its length: the newest stays followed and
    // another selected entry stays selected as the oldest go.
    for (unsigned i = 5; i < qcLog::largest_log + 2; ++i) {
        Log(("line " + std::to_string(i)).c_str());
    }
    // The first press closes the panel and the second opens it again, which puts the selection
    // back on the newest entry.
    Press(H::CMD_Log);
    Press(H::CMD_Log);
    Frame();
    ASSERT_EQ(log.Selection(), qcLog::largest_log - 1);
    // In a full log neither the count nor the selected index changes when an entry arrives, so the
    // detail's text is what shows that the newest was followed.
    Log("newest");
    Frame();
    EXPECT_EQ(log.Selection(), qcLog::largest_log - 1);
    EXPECT_STREQ(log.Detail().Text().CString(), "newest");
    log.Input(H::CMD_MenuUp);
    const KcString selected = log.Detail().Text();
    Log("newer still");
    Log("and again");
    Frame();
    // Up gave largest_log - 2. Two more entries push out the two oldest and move the rest down by
    // two, so the same entry is now at largest_log - 4.
    EXPECT_EQ(log.Selection(), qcLog::largest_log - 4);
    EXPECT_EQ(log.Detail().Text(), selected);

    qcLog::Destroy();
    EXPECT_EQ(log.Count(), 0u);
    // GetItem fills strings passed in by the caller. Setting one beforehand shows that the call
    // leaves it alone when there is no log.
    line = "kept";
    log.GetItem(0, colour, line, prefix);
    EXPECT_STREQ(line.CString(), "kept") << "without a log the texts stay";
}

// ---- Objectives ----

class HUDObjectivesTest : public HUDPanelTest
{
protected:
    // The objectives come first, with their texts, as in a game.
    HUDObjectivesTest()
    {
        O::Create();
        // The base constructor has already made the panels, but before the objectives existed, so
        // they are made a second time here.
        MakePanels();
    }
    ~HUDObjectivesTest() override
    {
        O::Destroy();
        KcScriptGlobal::Instance().Destroy(act_global);
    }

    // The global is destroyed first so that it can be created anew with another act, which lets a
    // test call this repeatedly.
    static void SetAct(int act)
    {
        KcScriptGlobal& globals = KcScriptGlobal::Instance();
        globals.Destroy(act_global);
        globals.Create(act_global, KtQuillValue::FromInt(act), KcScriptGlobal::global_int,
                       KcScriptGlobal::access_writable);
    }
    // Objectives are found by key, so one must be added before its state can be set.
    static void Add(const char* key, O::eState state = O::S_Current)
    {
        O::Instance()->Add(key);
        O::Instance()->SetState(key, state);
    }
    // Opens the panel directly, without the menu, and collects the texts of its lines. Opening is
    // what rebuilds the lines, so changes made since the last opening show up here.
    static Lines Opened()
    {
        qcHUDObjectives& panel = Panel<qcHUDObjectives>();
        panel.Open();
        Lines lines;
        for (unsigned i = 0; i < panel.Count(); ++i) {
            KcColour colour;
            KcString text, prefix;
            panel.GetItem(i, colour, text, prefix);
            lines.push_back(text.CString());
        }
        return lines;
    }
};

TEST_F(HUDObjectivesTest, TheActTitleItsObjectivesAndEachMissionUnderItsName)
{
    SetAct(1);
    // The mission's objective is added before the act's own, yet the act's is listed first: the
    // order of adding counts only within a group.
    Add("a1_m03_first");
    Add("a1_reach_lumen");
    Add("a1_m03_second", O::S_Succeeded);
    // Keys without a text stand in for it, as with a1_m03_first and the quoted mission name, while
    // a1_reach_lumen has one. A blank line parts the title, the act's objectives and the mission.
    EXPECT_EQ(Opened(), (Lines{"Act One: The Fellmarch Line", "", "Reach the lumen system", "",
                               "\"a1_m03_mission_name\"", "a1_m03_first", "a1_m03_second"}));
    qcHUDObjectives& panel = Panel<qcHUDObjectives>();
    EXPECT_EQ(panel.Selection(), 0u) << "the first line, not the last";
    const struct
    {
        unsigned m_line;
        KcColour m_colour;
        const char* m_prefix;
    } lines[] = {
        {0, K::hud_colour, ""}, {2, KcColour(1.0f, 0.8f, 0.0f), "Incomplete"}, {6, K::hud_colour, "Succeeded"}};
    for (const auto& l : lines) {
        KcColour colour;
        KcString text, prefix;
        panel.GetItem(l.m_line, colour, text, prefix);
        KExpectColour(colour, l.m_colour);
        EXPECT_STREQ(prefix.CString(), l.m_prefix) << l.m_line;
    }
    KcColour colour(0.1f, 0.2f, 0.3f);
    KcString text = "untouched";
    KcString prefix;
    panel.GetItem(7, colour, text, prefix);
    EXPECT_STREQ(text.CString(), "untouched") << "nothing beyond the lines";

    // The list is a snapshot taken on opening: neither the new state nor the added objective shows
    // until Opened runs again.
    O::Instance()->SetState("a1_m03_first", O::S_Failed);
    Add("a1_m01_dock_kestrel_post");
    EXPECT_EQ(panel.Count(), 7u) << "changes show at the next opening";
    Opened();
    panel.GetItem(8, colour, text, prefix);
    KExpectColour(colour, KcColour(1.0f, 0.0f, 0.0f));  // pure red
    EXPECT_STREQ(prefix.CString(), "Failed");
    EXPECT_STREQ(text.CString(), "a1_m03_first");
    panel.GetItem(4, colour, text, prefix);
    EXPECT_STREQ(text.CString(), "\"First Patrol\"") << "missions in number order";
}

// Act 4's missions follow every act, their act objectives never; an act
// outside the titles has only act 4's list, once.
TEST_F(HUDObjectivesTest, ActFourMissionsFollowWhateverTheAct)
{
    Add("a4_m02_later");
    Add("a4_collect");
    Add("a4_m01_collect_bounty");
    // Mission 1 is listed before mission 2, which was added first, and a4_collect appears nowhere
    // because it belongs to the act and not to a mission.
    const Lines act_four = {"\"Bounty Board\"", "Collect a bounty from the board", "", "\"a4_m02_mission_name\"",
                            "a4_m02_later"};
    Lines after_title = {"Act Two: Raiders at the Gate", ""};
    after_title.insert(after_title.end(), act_four.begin(), act_four.end());
    const struct
    {
        int m_act;
        // Act 2 has a title but no objectives, so act 4's missions follow it directly. With act 4
        // itself current they must not be listed twice.
        Lines m_lines;
    } cases[] = {{2, after_title}, {4, act_four}, {7, act_four}, {-1, act_four}};
    for (const auto& c : cases) {
        SetAct(c.m_act);
        EXPECT_EQ(Opened(), c.m_lines) << c.m_act;
    }
    EXPECT_TRUE(qcHUDObjectives::ActTitle(4).IsEmpty());
    EXPECT_TRUE(qcHUDObjectives::ActTitle(5).IsEmpty());
    EXPECT_TRUE(qcHUDObjectives::ActTitle(-1).IsEmpty());
    EXPECT_STREQ(qcHUDObjectives::ActTitle(0).CString(), "Prologue: The Kestrel Post");
}

TEST_F(HUDObjectivesTest, ALoneTitleAndUnparsableKeysGiveTheEmptyList)
{
    SetAct(1);
    // The last two begin with the current act's a1_, so they would appear as act objectives if a
    // bad mission number were passed over instead of refusing the key.
    for (const char* key : {"objective_reach_lumen", "b1_m01_x", "a", "a_m01_x", "ax_m01_", "a1_m-3_x", "a1_m61_x"}) {
        Add(key);
    }
    // With nothing to list under it the title is left out too, so the panel counts as empty and
    // draws its "No entries" text.
    EXPECT_EQ(Opened(), Lines{});
    Press(H::CMD_Objectives);
    EXPECT_TRUE(Drawn(FrameTexts(), "No entries"));
    unsigned act = 0, mission = 0;
    EXPECT_EQ(qcHUDObjectives::ParseKey("a1_m03_x", act, mission), qcHUDObjectives::KK_Mission);
    // Checks both numbers at once: act 1 and mission 3 give 1 * 100 + 3 = 103.
    EXPECT_EQ(act * 100 + mission, 103u);
    EXPECT_EQ(qcHUDObjectives::ParseKey("a2_x", act, mission), qcHUDObjectives::KK_Act);
    EXPECT_EQ(act, 2u);
    EXPECT_EQ(qcHUDObjectives::ParseKey("", act, mission), qcHUDObjectives::KK_Unlisted);
}

// A saved game may hold any key and any state: a state beyond the three
// reads as current.
TEST_F(HUDObjectivesTest, ObjectiveKeysFromASaveAreSkippedWhenTheyDoNotParse)
{
    const std::string long_key = "a1_m02_" + std::string(3000, 'z');
    const struct
    {
        std::string m_key;
        unsigned m_state;
    } saved[] = {{"a1_m02_good", 7}, {long_key, 1}, {"%s%n%x", 0}, {std::string("\x01\xff\x7f", 3), 2},
                 {"a9_m99_x", 0},    {"a1_", 0},    {"a1_m02", 0}};
    archive_testing::WrittenFile file;
    {
        // The inner scope ends the archive before the file's content is read back, so that
        // everything stored has reached the file.
        KcFileArchive archive(&file, KcArchive::Store);
        unsigned count = sizeof(saved) / sizeof(saved[0]);
        // The order of writing is what loading expects: the count, then key, sequence and state
        // for each objective, and last the sequence number that comes next, here 7.
        archive << count;
        unsigned sequence = 0;
        for (const auto& s : saved) {
            // The length is passed along instead of being left to a search for the end of the
            // text, so the key goes in at its full size.
            KcString key(s.m_key.c_str(), static_cast<unsigned>(s.m_key.size()));
            unsigned state = s.m_state;
            archive << key << sequence << state;
            ++sequence;
        }
        archive << sequence;
    }
    archive_testing::Deserialise(*O::Instance(), file.Content());
    // All seven are loaded whether or not their keys parse. Sorting out is left to the panel,
    // which lists four of them.
    ASSERT_EQ(O::Instance()->Count(), 7u);
    SetAct(1);
    // "a1_m02" gives both numbers, the underscore after them unread.
    EXPECT_EQ(Opened(), (Lines{"Act One: The Fellmarch Line", "", "a1_", "", "\"Convoy to Morrow\"", "a1_m02_good",
                               long_key, "a1_m02"}));
    KcColour colour;
    KcString text, prefix;
    Panel<qcHUDObjectives>().GetItem(5, colour, text, prefix);
    EXPECT_STREQ(prefix.CString(), "Incomplete");
    KExpectColour(colour, KcColour(1.0f, 0.8f, 0.0f));
    FrameTexts();
}

// ---- Score sheet ----

class HUDScoreTest : public HUDPanelTest
{
protected:
    static qcHUDScore& Sheet() { return Panel<qcHUDScore>(); }
    static qcScoreTable::cStats& Current() { return qcScoreTable::Instance()->CurrentStatistics(0); }
    // Holds what was gathered before the current mission. The sheet's total column adds the
    // current statistics to it.
    static qcScoreTable::cStats& Aggregate() { return qcScoreTable::Instance()->AggregateStatistics(0); }
    // Reads the cells of one column from top to bottom, so a test can compare a whole column at
    // once, blank rows included.
    static Lines Column(unsigned column)
    {
        Lines cells;
        for (unsigned row = 0; row < Sheet().Count(); ++row) {
            cells.push_back(Sheet().Cell(row, column).CString());
        }
        return cells;
    }
};

TEST_F(HUDScoreTest, WithoutKillsTheSheetHasTwelveRows)
{
    Press(H::CMD_Statistics);
    ASSERT_TRUE(HUD().IsScoreSheetOpen());
    FrameTexts();
    EXPECT_EQ(Sheet().Count(), 12u);
    EXPECT_EQ(Sheet().Selection(), 0u);
    // Without kill rows the accuracies are rows 4 and 5 and the score is row 10, which the later
    // tests use as fixed numbers. Kill rows would push them down.
    EXPECT_EQ(Column(0), (Lines{"", "", "Kills", "", "Shot accuracy", "Missile accuracy", "", "Cargo pods pirated",
                                "Pirated cargo value", "", "Score", "Rating"}));
    EXPECT_EQ(Column(1), (Lines{"Mission", "", "0", "", "0%", "0%", "", "0", "0", "", "0", ""}));
    EXPECT_EQ(Column(2), (Lines{"Total", "", "0", "", "0%", "0%", "", "0", "0", "", "0", "Cadet"}));
}

TEST_F(HUDScoreTest, KillRowsComeByTypeWithTheirTotals)
{
    // Kill counts are stored from first_counted_type on, so a type's index is its number less
    // that. Type 21 is filled in before type 14 to show that the rows go by type.
    Aggregate().m_kills[21 - qcScoreTable::first_counted_type] = 2;
    Aggregate().m_kills[14 - qcScoreTable::first_counted_type] = 5;
    Aggregate().m_kill_count = 7;
    Current().m_kill_count = 1;
    Current().m_score = 250;
    Aggregate().m_score = -50;
    Press(H::CMD_Statistics);
    FrameTexts();
    EXPECT_EQ(Sheet().KillTypeRows(), 2u);
    // The 12 rows of a sheet without kills, one more blank row and a row for each of the two
    // types.
    ASSERT_EQ(Sheet().Count(), 15u);
    const std::string station = std::string("    ") + qcScoreTable::SimTypeLongText(qiSim::eType(14)).CString();
    const std::string fighter = std::string("    ") + qcScoreTable::SimTypeLongText(qiSim::eType(21)).CString();
    EXPECT_EQ(Column(0), (Lines{"", "", "Kills", "", station, fighter, "", "Shot accuracy", "Missile accuracy", "",
                                "Cargo pods pirated", "Pirated cargo value", "", "Score", "Rating"}));
    EXPECT_EQ(Column(1), (Lines{"Mission", "", "1", "", "0", "0", "", "0%", "0%", "", "0", "0", "", "250", ""}));
    // Totals add the mission to what came before: 7 + 1 = 8 kills and -50 + 250 = 200 points. The
    // rows by type show 5 and 2 because the mission has a kill count but no kills by type.
    EXPECT_EQ(Column(2), (Lines{"Total", "", "8", "", "5", "2", "", "0%", "0%", "", "0", "0", "", "200", "Cadet"}));
}

TEST_F(HUDScoreTest, AccuracyIsAWholePercentOfSixtyFourBitCounts)
{
    // 3 of 7 is 42.86 percent, cut to 42, and no shots fired gives 0 instead of a division by
    // zero. The two large cases overflow if the hits are simply multiplied by 100: 2^62 * 100
    // wraps to 0 in 64 bits, yet 100% is expected. The last one is held at the largest 64-bit
    // number.
    const struct
    {
        unsigned long long m_hit, m_fired;
        const char* m_cell;
    } cases[] = {{3, 7, "42%"},
                 {0, 0, "0%"},
                 {5, 0, "0%"},
                 {1ull << 62, 1ull << 62, "100%"},
                 {UINT64_MAX, 1, "18446744073709551615%"}};
    Press(H::CMD_Statistics);
    for (const auto& c : cases) {
        Current().m_shots_hit = c.m_hit;
        Current().m_shots_fired = c.m_fired;
        Current().m_missiles_hit = c.m_hit;
        Current().m_missiles_fired = c.m_fired;
        Frame();
        EXPECT_STREQ(Sheet().Cell(4, 1).CString(), c.m_cell) << c.m_hit << " of " << c.m_fired;
        EXPECT_STREQ(Sheet().Cell(5, 1).CString(), c.m_cell) << "missiles";
        // The aggregate statistics are still zero, so the total column must agree with the
        // mission's.
        EXPECT_STREQ(Sheet().Cell(4, 2).CString(), c.m_cell) << "none before this mission";
    }
}

TEST_F(HUDScoreTest, CellsAreBroughtToTwentyOneCharactersAndGameTypeTwoShowsOneColumn)
{
    // A long text is cut to 20 characters and given a space, so two columns never touch; a shorter
    // one is padded to 21. A text of exactly 20 shows where the two rules meet.
    const struct
    {
        std::string m_text, m_fitted;
    } cases[] = {{std::string(25, 'L'), std::string(20, 'L') + " "},
                 {std::string(20, 'L'), std::string(20, 'L') + " "},
                 {"Kills", "Kills" + std::string(16, ' ')},
                 {"", std::string(21, ' ')}};
    for (const auto& c : cases) {
        EXPECT_EQ(qcHUDScore::Fitted(c.m_text.c_str()).CString(), c.m_fitted) << c.m_text;
    }
    Current().m_score = 12;
    Press(H::CMD_Statistics);
    Frame();
    KcColour colour;
    KcString line, prefix;
    Sheet().GetItem(10, colour, line, prefix);
    EXPECT_STREQ(prefix.CString(), ("Score" + std::string(16, ' ')).c_str());
    // The mission's cell is padded to 21 characters, "12" and 19 spaces, and the total follows
    // without padding. Both are 12 because nothing was scored before this mission.
    EXPECT_STREQ(line.CString(), ("12" + std::string(19, ' ') + "12").c_str());
    KExpectColour(colour, K::hud_colour);
    // Takes effect at the next GetItem, without opening the sheet again. The single column left
    // needs no padding.
    qcSpaceFlightScreenOverlay::m_game_type = 2;
    Sheet().GetItem(10, colour, line, prefix);
    EXPECT_STREQ(line.CString(), "12");
}

// A hit taken while the sheet is open flashes once it is closed.
TEST_F(HUDScoreTest, NoHitFlashStartsWhileTheSheetIsOpen)
{
    Press(H::CMD_Statistics);
    EXPECT_FALSE(HUD().HitFlash().m_enabled);
    // The hit arrives while the flash is disabled. Its time therefore stays where MakePanels put
    // it, above 0.5, even after a frame.
    HUD().SetHitDirection(tVector(1, 0, 0));
    Frame();
    EXPECT_GT(HUD().HitFlash().m_time, 0.5f);
    EXPECT_FALSE(Sheet().Prompt().State() != 0) << "no prompt outside the obituary";
    HUD().MenuInput(H::CMD_MenuCancel);
    EXPECT_FALSE(HUD().IsScoreSheetOpen());
    EXPECT_TRUE(HUD().HitFlash().m_enabled);
    // The frame after closing starts the flash that was held back, which brings its time below
    // 0.5.
    Frame();
    EXPECT_LT(HUD().HitFlash().m_time, 0.5f);
}

TEST_F(HUDScoreTest, WithoutAScoreTableTheSheetIsEmptyAndHasNoPrompt)
{
    // The obituary cued next would normally bring up the sheet's prompt, so its absence below is
    // due to the missing score table.
    qcScoreTable::Destroy();
    qcDirector::Instance()->ChangeMode(qcDirector::M_Automatic);
    qcDirector::Instance()->Cue(qcDirector::C_Obituary, *m_ship, nullptr);
    HUD().ChangeToScoreSheet();
    EXPECT_EQ(Sheet().Count(), 0u);
    EXPECT_TRUE(Sheet().Cell(2, 0).IsEmpty());
    const std::vector<sDrawnText> texts = FrameTexts();
    EXPECT_TRUE(Drawn(texts, "No entries"));
    for (const sDrawnText& text : texts) {
        // Searches for a part of the prompt rather than the whole, since it is typed out and might
        // be caught half finished.
        EXPECT_EQ(text.m_text.find("Press"), std::string::npos) << text.m_text;
    }
}

// ---- Obituary ----

TEST_F(HUDScoreTest, TheObituaryOpensTheSheetWithItsPromptAndClosingItQuitsOnce)
{
    qcDirector& director = *qcDirector::Instance();
    director.ChangeMode(qcDirector::M_Automatic);
    director.Cue(qcDirector::C_Obituary, *m_ship, nullptr);
    // The quit count is static and may already have been raised by other tests, so it is compared
    // with its value here and not with zero.
    const unsigned quits = qcSpaceFlightScreenOverlay::QuitCount();
    director.Tick();
    ASSERT_TRUE(HUD().IsScoreSheetOpen());
    EXPECT_FALSE(HUD().HitFlash().m_enabled);
    EXPECT_STREQ(Sheet().Prompt().Text().CString(), "Press space to continue");
    // Three quarters of 640 is 480 exactly, so the floats can be compared for equality.
    EXPECT_EQ(Sheet().Prompt().Width(), 0.75f * 640);
    EXPECT_EQ(Sheet().Prompt().DisplayTime(), 0.0f);
    bool prompted = false;
    // Takes the steps of a frame one by one so that the director ticks between the clock and the
    // drawing. Sixty frames give the prompt time to be typed out in full.
    for (int frame = 0; frame < 60; ++frame) {
        m_clock.Advance();
        director.Tick();
        m_device->Forget();
        HUD().Render();
        for (const tPrimitive& primitive : m_device->Primitives()) {
            // Texts are read one primitive at a time to know which blend each was drawn with.
            const std::vector<sDrawnText> texts = DrawnTexts({primitive});
            // A primitive without text gives an empty string, which matches neither branch below.
            const std::string text = texts.empty() ? std::string() : texts[0].m_text;
            if (text == "Press space to continue") {
                prompted = true;
                EXPECT_EQ(primitive.m_blend, KcGraphicsEngine::B_AlphaPlusOne) << "drawn as the caption is";
            } else if (text.find("Kills") == 0) {
                EXPECT_NE(primitive.m_blend, KcGraphicsEngine::B_AlphaPlusOne) << "the panel keeps its blend";
            }
        }
    }
    EXPECT_TRUE(prompted) << "typed out in the caption's place";
    EXPECT_EQ(qcSpaceFlightScreenOverlay::QuitCount(), quits) << "the sheet holds the obituary";

    // Closing the sheet is what lets the obituary end. The director has to tick afterwards to act
    // on it.
    HUD().MenuInput(H::CMD_MenuCancel);
    EXPECT_FALSE(HUD().IsScoreSheetOpen());
    // Several ticks rather than one, so that a quit repeated on each tick would show up as more
    // than one.
    for (int frame = 0; frame < 5; ++frame) {
        m_clock.Advance();
        director.Tick();
    }
    EXPECT_EQ(qcSpaceFlightScreenOverlay::QuitCount(), quits + 1) << "once";
}
}  // namespace
