#include "game/player/Log.h"

#include "engine/resources/LocalisedText.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/NativeTime.h"
#include "engine/world/World.h"
#include "game/LogRecord.h"
#include "game/core/Ship.h"
#include "game/player/PlayerPilot.h"
#include "game/universe/Station.h"
#include "support/SimTesting.h"
#include "support/TestClock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Texts missing from the tables show as their keys, without the developer's
// marks.
class DeveloperModeOff
{
public:
    DeveloperModeOff() : m_was(KcDeveloperMode::IsEnabled()) { KcDeveloperMode::Enable(false); }
    ~DeveloperModeOff() { KcDeveloperMode::Enable(m_was); }
    DeveloperModeOff(const DeveloperModeOff&) = delete;
    DeveloperModeOff& operator=(const DeveloperModeOff&) = delete;

private:
    bool m_was;
};

// A log over text tables written by the test: "csv:/text/log" holds the
// texts the checks read.
class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_templates.Write("text/log.csv", "E_FlightAssistDisengaged,Assist off\n"
                                          "E_FlightAssistEngaged,Assist on\n"
                                          "E_Undocking,Undocking\n"
                                          "E_SystemDamaged,Damaged\n"
                                          "E_EnteringTrafficControlRegion,Limit\n"
                                          "E_CommsMessage,,\n"
                                          "E_VesselDocked,Docked\n"
                                          "E_NewObjective,Objective\n"
                                          "osprey,Osprey\n"
                                          "kestrel,Kestrel\n");
        m_log = qcLog::Create();
    }
    void TearDown() override { qcLog::Destroy(); }

    std::vector<std::string> TakeMessages()
    {
        std::vector<std::string> taken;
        KcString text;
        bool alert = false;
        while (m_log->GetMessage(text, alert))
            taken.emplace_back(text.CString());
        return taken;
    }
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> listed;
        for (unsigned i = 0; i < m_log->MessageCount(); ++i)
            listed.emplace_back(m_log->Message(i).CString());
        return listed;
    }
    // The pending caution's event, -1 for none; the caution is taken.
    int TakeCaution()
    {
        KcString text;
        qcLog::eEvent event = qcLog::E_AutopilotApproachEngaged;
        return m_log->GetCaution(text, event) ? static_cast<int>(event) : -1;
    }

    DeveloperModeOff m_plain_texts;
    KcTemplateFolder m_templates;
    qcLog* m_log = nullptr;
};

using Strings = std::vector<std::string>;

TEST(LogTable, EqualsTheCheckedInTable)
{
    std::ifstream file(std::string(TARN_PLAYER_TEST_DIR) + "/log_events.csv");
    ASSERT_TRUE(file.good());
    std::string line;
    std::getline(file, line);
    EXPECT_EQ(line, "event,key,flags,class,priority");
    unsigned rows = 0;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string event, key, flags, event_class, priority;
        std::getline(fields, event, ',');
        std::getline(fields, key, ',');
        std::getline(fields, flags, ',');
        std::getline(fields, event_class, ',');
        std::getline(fields, priority, ',');
        const qcLog::sEventInfo* info = qcLog::EventInfo(static_cast<unsigned>(std::stoul(event)));
        ASSERT_NE(info, nullptr) << line;
        EXPECT_EQ(info->m_key, key) << line;
        EXPECT_EQ(info->m_flags, std::stoul(flags)) << line;
        EXPECT_EQ(info->m_class, std::stoul(event_class)) << line;
        EXPECT_EQ(info->m_priority, std::stoul(priority)) << line;
        EXPECT_EQ(std::stoul(event), rows) << "rows in order";
        ++rows;
    }
    EXPECT_EQ(rows, static_cast<unsigned>(qcLog::event_count));
    EXPECT_EQ(qcLog::EventInfo(qcLog::event_count), nullptr);
}

// The sample universe's tables give every key a text of its own; comms and
// script lines show their argument alone.
TEST(LogTable, TheSampleTablesGiveEveryEventItsText)
{
    DeveloperModeOff plain_texts;
    KcTemplateFolder folder;
    const std::filesystem::path texts = std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource" / "text";
    std::filesystem::create_directories(folder.Folder().Path("text"));
    for (const char* name : {"log", "log_addendum", "log_addendum_2", "log_addendum_3"}) {
        std::filesystem::copy_file(texts / (std::string(name) + ".csv"),
                                   folder.Folder().Path("text/" + std::string(name) + ".csv"),
                                   std::filesystem::copy_options::overwrite_existing);
        // Read again, whatever an earlier log of this process found.
        KcLocalisedText::Instance().Remove(KcString(("csv:/text/" + std::string(name)).c_str()));
    }
    LogRecord record;
    qcLog* log = qcLog::Create();
    for (unsigned event = 0; event < qcLog::event_count; ++event) {
        const qcLog::sEventInfo* info = qcLog::EventInfo(event);
        const bool argument_alone = event == qcLog::E_CommsMessage || event == qcLog::E_ScriptEvent;
        log->LogEvent(static_cast<qcLog::eEvent>(event), "osprey");
        const KcString shown = LogRecord::Entries()[event].Message();
        if (argument_alone) {
            EXPECT_EQ(shown, KcString("osprey")) << event;
            continue;
        }
        KcString key = info->m_key;
        key.MakeLowerCase();
        EXPECT_EQ(std::string(shown.CString()).find(key.CString()), std::string::npos) << info->m_key;
        EXPECT_FALSE(shown.IsEmpty()) << info->m_key;
    }
    qcLog::Destroy();
    EXPECT_EQ(KcLocalisedText::String("E_NoCPU"), KcString("e_nocpu")) << "the main table goes with the log";
    EXPECT_EQ(KcLocalisedText::String("E_NewObjective"), KcString("New objective")) << "the addenda stay";
}

TEST_F(LogTest, EachClassGoesWhereItsMasksSay)
{
    struct sCase
    {
        qcLog::eEvent m_event;
        bool m_queued;
        bool m_listed;
    } cases[] = {{qcLog::E_FlightAssistDisengaged, true, false},
                 {qcLog::E_CommsMessage, false, true},
                 {qcLog::E_NewObjective, true, true},
                 {qcLog::E_VesselDocked, true, true}};
    for (const sCase& c : cases) {
        const unsigned before = m_log->MessageCount();
        m_log->LogEvent(c.m_event, "osprey");
        EXPECT_EQ(TakeMessages().size(), c.m_queued ? 1u : 0u) << c.m_event;
        EXPECT_EQ(m_log->MessageCount(), before + (c.m_listed ? 1 : 0)) << c.m_event;
        EXPECT_EQ(TakeCaution(), -1) << c.m_event;
    }
}

TEST_F(LogTest, AnEventOutsideTheTableLogsNothing)
{
    LogRecord record;
    for (unsigned event : {105u, 106u, 0xFFFFFFFFu})
        m_log->LogEvent(static_cast<qcLog::eEvent>(event), "osprey", 1);
    EXPECT_EQ(LogRecord::Entries().Count(), 0u);
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_EQ(m_log->MessageCount(), 0u);
    EXPECT_EQ(TakeCaution(), -1);
}

TEST_F(LogTest, AHigherCautionReplacesThePendingOneAndNoOtherDoes)
{
    m_log->LogEvent(qcLog::E_HullCritical);
    m_log->LogEvent(qcLog::E_ExceedingPortSpeed);
    EXPECT_EQ(TakeCaution(), qcLog::E_HullCritical) << "priority 0 against 5 is dropped";

    m_log->LogEvent(qcLog::E_HullCritical);
    m_log->LogEvent(qcLog::E_CatastrophicDamage);
    EXPECT_EQ(TakeCaution(), qcLog::E_CatastrophicDamage) << "10 against 5 replaces it";

    m_log->LogEvent(qcLog::E_WeaponDamage);
    m_log->LogEvent(qcLog::E_WarningIncomingMissile);
    m_log->LogEvent(qcLog::E_REMLinkActive);
    EXPECT_EQ(TakeCaution(), qcLog::E_WeaponDamage) << "equal priorities: the first stays";

    EXPECT_EQ(TakeCaution(), -1);
    m_log->LogEvent(qcLog::E_ExceedingPortSpeed);
    EXPECT_EQ(TakeCaution(), qcLog::E_ExceedingPortSpeed) << "after the take any caution is accepted";
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_EQ(m_log->MessageCount(), 0u);
}

TEST_F(LogTest, EventsOfOneFrameCountOnFromItsGameTime)
{
    KcTestClock clock;
    // Frames of 1 ms fill the smoothing history, then the game time counts
    // one millisecond a tick from 0.
    KnTimeWin32::GameTimerStop();
    for (int i = 0; i < 16; ++i) {
        clock.Advance(1);
        KnTimeWin32::Tick();
    }
    KnTimeWin32::GameTimerReset();
    KnTimeWin32::GameTimerStart();
    for (int i = 0; i < 2000 && KnTimeWin32::GameTime() < 1000; ++i) {
        clock.Advance(1);
        KnTimeWin32::Tick();
    }
    ASSERT_EQ(KnTimeWin32::GameTime(), 1000u);
    LogRecord record;
    m_log->LogEvent(qcLog::E_CommsMessage, "a");
    m_log->LogEvent(qcLog::E_FlightAssistEngaged);
    m_log->LogEvent(qcLog::E_NewObjective, "b");
    m_log->Tick();
    clock.Advance(1);
    KnTimeWin32::Tick();
    m_log->LogEvent(qcLog::E_CommsMessage, "c");
    KnTimeWin32::GameTimerStop();
    ASSERT_EQ(LogRecord::Entries().Count(), 4u);
    EXPECT_EQ(LogRecord::Entries()[0].m_time, 1000u);
    EXPECT_EQ(LogRecord::Entries()[1].m_time, 1001u);
    EXPECT_EQ(LogRecord::Entries()[2].m_time, 1002u);
    EXPECT_EQ(LogRecord::Entries()[3].m_time, 1001u) << "the next frame starts at its own time";
    EXPECT_EQ(m_log->TimeStamp(0), KcString("00:00:01.00: "));
    EXPECT_EQ(m_log->TimeStamp(1), KcString("00:00:01.00: "));
    EXPECT_EQ(m_log->TimeStamp(3), KcString(""));
}

TEST(LogStamp, HundredthsAreCutAndHoursRunPastADay)
{
    struct sCase
    {
        unsigned m_time;
        const char* m_stamp;
    } cases[] = {{3723456, "01:02:03.45: "},
                 {90000000, "25:00:00.00: "},
                 {0, "00:00:00.00: "},
                 {59999, "00:00:59.99: "},
                 {0xFFFFFFFFu, "1193:02:47.29: "}};
    for (const sCase& c : cases) {
        qcLog::sEntry entry;
        entry.m_time = c.m_time;
        EXPECT_EQ(entry.TimeStamp(), KcString(c.m_stamp)) << c.m_time;
    }
}

TEST_F(LogTest, MessagesComeOutFirstThenNewestThenTheRest)
{
    m_log->LogEvent(qcLog::E_FlightAssistDisengaged);
    m_log->LogEvent(qcLog::E_FlightAssistEngaged);
    m_log->LogEvent(qcLog::E_Undocking);
    EXPECT_EQ(TakeMessages(), (Strings{"Assist off", "Undocking", "Assist on"}));

    m_log->LogEvent(qcLog::E_FlightAssistDisengaged);
    KcString text;
    bool alert = false;
    ASSERT_TRUE(m_log->GetMessage(text, alert));
    EXPECT_FALSE(alert);
    m_log->LogEvent(qcLog::E_NoCPU);
    ASSERT_TRUE(m_log->GetMessage(text, alert));
    EXPECT_TRUE(alert) << "a refusal is a warning";
    EXPECT_FALSE(m_log->GetMessage(text, alert));
}

// The list keeps the newest 4,096 events, oldest first, whatever has gone
// before them.
TEST_F(LogTest, TheListKeepsTheNewestEventsInOrder)
{
    const unsigned counts[] = {1, qcLog::largest_log, qcLog::largest_log + 1, 3 * qcLog::largest_log + 5};
    for (unsigned count : counts) {
        qcLog::Destroy();
        m_log = qcLog::Create();
        for (unsigned i = 0; i < count; ++i)
            m_log->LogComms(("line " + std::to_string(i)).c_str());
        const unsigned kept = count < qcLog::largest_log ? count : qcLog::largest_log;
        ASSERT_EQ(m_log->MessageCount(), kept) << count;
        const unsigned first = count - kept;
        EXPECT_EQ(m_log->Message(0), KcString(("line " + std::to_string(first)).c_str())) << count;
        EXPECT_EQ(m_log->Message(kept / 2), KcString(("line " + std::to_string(first + kept / 2)).c_str())) << count;
        EXPECT_EQ(m_log->Message(kept - 1), KcString(("line " + std::to_string(count - 1)).c_str())) << count;
        EXPECT_EQ(m_log->Message(kept), KcString()) << count;
        EXPECT_EQ(m_log->TimeStamp(kept), KcString()) << count;
    }
}

TEST_F(LogTest, TheDisplayTextCarriesTheArgumentsItsRowKeeps)
{
    m_log->LogEvent(qcLog::E_FlightAssistDisengaged, "osprey", 7);
    m_log->LogEvent(qcLog::E_SystemDamaged, "osprey", 7);
    m_log->LogComms("Hello, pilot");
    m_log->LogEvent(qcLog::E_EnteringTrafficControlRegion, KcString(), 120);
    m_log->LogEvent(qcLog::E_SystemDamaged, "osprey+ (+kestrel+)");
    EXPECT_EQ(TakeMessages(), (Strings{"Assist off", "Damaged: Osprey (Kestrel)", "Limit: 120", "Damaged: Osprey"}));
    EXPECT_EQ(Listed(), Strings{"Hello, pilot"}) << "comms text unchanged, shown alone";

    qcLog::sEntry both;
    both.m_event = qcLog::E_SystemDamaged;
    both.m_text = "b";
    both.m_value = 3;
    EXPECT_EQ(both.Message(), KcString("Damaged: b")) << "the row has no value";
}

TEST_F(LogTest, ShipsBeyondFiftyKilometresAreNotTold)
{
    KcWorld world;
    world.SetName("kestrel");
    qcShip* player = new qcShip();
    world.PlaceSim(player, KcGenericVector<double>(1000, 0, 0));
    qcPlayerPilot* pilot = qcPlayerPilot::Create();
    pilot->SetShip(player);
    struct sCase
    {
        bool m_ship;
        KcGenericVector<double> m_at;
        bool m_told;
    } cases[] = {{true, {61000, 0, 0}, false},    {false, {61000, 0, 0}, true},    {true, {51000, 0, 0}, true},
                 {true, {1000, 0, -49000}, true}, {true, {1000, 0, 51001}, false}, {true, {41000, 40000, 0}, false},
                 {true, {36000, 35000, 0}, true}};
    for (const sCase& c : cases) {
        qiSim* sim = c.m_ship ? static_cast<qiSim*>(new qcShip()) : new qcStation();
        sim->SetName("osprey");
        world.PlaceSim(sim, c.m_at);
        LogRecord record;
        m_log->LogEvent(qcLog::E_VesselDocked, *sim, 0);
        EXPECT_EQ(LogRecord::Entries().Count(), c.m_told ? 1u : 0u) << c.m_at.x << " " << c.m_at.z;
        if (c.m_told) {
            EXPECT_EQ(LogRecord::Entries()[0].Message(), KcString("Docked: Osprey"));
        }

        LogRecord with_world;
        m_log->LogEventWithWorld(qcLog::E_VesselDocked, *sim, 0);
        ASSERT_EQ(LogRecord::Entries().Count(), 1u) << "no distance rule";
        EXPECT_EQ(LogRecord::Entries()[0].Message(), KcString("Docked: Osprey (Kestrel)"));
    }
    pilot->SetShip(nullptr);
    qcPlayerPilot::Destroy();

    qcShip nowhere;
    nowhere.SetName("osprey");
    LogRecord record;
    m_log->LogEventWithWorld(qcLog::E_VesselDocked, nowhere, 0);
    EXPECT_EQ(LogRecord::Entries().Count(), 0u) << "a sim in no world";
    m_log->LogEvent(qcLog::E_VesselDocked, nowhere, 0);
    EXPECT_EQ(LogRecord::Entries().Count(), 1u) << "without a player's ship every event is told";
}
}  // namespace
