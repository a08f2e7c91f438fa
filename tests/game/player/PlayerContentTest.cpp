// The sample universe's content the player's pilot relies on: the fighter's
// computer programs, the drone's remote protocols and the sensor a remote
// link gives a ship that has none; the story's e-mail and objective texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/resources/LocalisedText.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/world/Subsim.h"
#include "game/core/Ship.h"
#include "game/player/EmailStore.h"
#include "game/player/Objectives.h"
#include "game/player/ScoreTable.h"
#include "game/systems/CPU.h"
#include "game/systems/Sensor.h"
#include "support/SimTesting.h"

namespace
{
class PlayerContentTest : public ::testing::Test
{
protected:
    PlayerContentTest()
    {
        KiSim::DestroyCache();
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
    }
    // Loading the sample's templates may apply debug settings of its own.
    ~PlayerContentTest() override
    {
        KiSim::DestroyCache();
        KcDeveloperMode::Enable(m_developer_mode);
    }

    bool m_developer_mode = KcDeveloperMode::IsEnabled();
    KcTemplateFolder m_templates;
};

TEST_F(PlayerContentTest, TheFightersComputerRunsPursuitAndZoom)
{
    std::unique_ptr<KcSubsim> subsim(KcSubsim::Create("ini:/sims/systems/fighter_cpu"));
    const qcCPU* cpu = dynamic_cast<const qcCPU*>(subsim.get());
    ASSERT_NE(cpu, nullptr);
    EXPECT_TRUE(cpu->IsInstalled(qcCPU::P_PursuitAutopilot));
    EXPECT_TRUE(cpu->IsInstalled(qcCPU::P_Zoom));
}

TEST_F(PlayerContentTest, TheDroneTakesRemoteLinksAndTheLinkSensorLoads)
{
    std::unique_ptr<KiSim> sim(KiSim::Create("ini:/sims/ships/drone"));
    const qcShip* drone = dynamic_cast<const qcShip*>(sim.get());
    ASSERT_NE(drone, nullptr);
    EXPECT_TRUE(drone->HasRemoteProtocols());
    std::unique_ptr<KcSubsim> sensor(KcSubsim::Create("ini:/subsims/systems/nonplayer/nps_sensor"));
    const qcSensor* remote = dynamic_cast<const qcSensor*>(sensor.get());
    ASSERT_NE(remote, nullptr);
    EXPECT_GT(remote->Range(), 0);
}
// Every text the statistics page asks for is in the sample's tables (a
// missing one would show framed in developer mode).
TEST_F(PlayerContentTest, TheStatisticsPageFindsItsTexts)
{
    KcDeveloperMode::Enable(true);
    qcScoreTable table;
    table.AddSkillRating(100, "statistics_kill_rating_level_2");
    const std::string page = table.HTMLisedStats(0).CString();
    EXPECT_EQ(page.find('*'), std::string::npos) << page;
    EXPECT_NE(page.find("Cadet"), std::string::npos) << "the lowest rating's text";
}

// The e-mails' senders and subjects, and the objectives with the acts' and
// missions' names, have texts in the sample's tables.
TEST_F(PlayerContentTest, TheStoryTablesHoldTheEmailAndObjectiveTexts)
{
    {
        const qcEmailStore store;
        const qcEmail email("email_sender_navy_liaison", "email_subject_patrol", "email_body_patrol", false);
        EXPECT_EQ(email.Sender(), KcString("Navy Liaison Office"));
        EXPECT_EQ(email.Subject(), KcString("Patrol orders"));
        EXPECT_EQ(KcLocalisedText::String(email.EmailBody()).CString()[0], 'R') << "the body's text";
    }
    const qcObjectives objectives;
    const struct
    {
        const char* key;
        const char* text;
    } texts[] = {{"objective_reach_lumen", "Reach the lumen system"},
                 {"objective_protect_drone", "Keep the navy drone alive"},
                 {"act_2_name", "Act Two: Raiders at the Gate"},
                 {"mission_1_1_name", "First Patrol"}};
    for (const auto& t : texts) {
        EXPECT_EQ(KcLocalisedText::String(t.key), KcString(t.text)) << t.key;
    }
}
}  // namespace
