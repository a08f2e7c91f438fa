// The sample universe's content the player relies on: the fighter's
// computer programs, the drone's remote protocols, the sensor a remote link
// gives a ship that has none; the story's e-mail and objective texts and the
// texts of the loadout and trading screens.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/resources/LocalisedText.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/world/Subsim.h"
#include "game/core/Ship.h"
#include "game/player/EmailStore.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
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
    } texts[] = {{"a1_reach_lumen", "Reach the lumen system"},
                 {"a1_m01_protect_drone", "Keep the navy drone alive"},
                 {"act_2_name", "Raiders at the Gate"},
                 {"mission_1_1_name", "First Patrol"}};
    for (const auto& t : texts) {
        EXPECT_EQ(KcLocalisedText::String(t.key), KcString(t.text)) << t.key;
    }
}

// Every key the loadout names, every text the trading screen words a trade
// with and every text the loadout's customise screens show is in the tables
// the inventory adds (a key without a text would show as itself).
TEST_F(PlayerContentTest, TheLoadoutAndTradingKeysHaveTexts)
{
    // Read afresh from the sample, whatever an earlier test left.
    for (const char* table :
         {"cargo_list", "cargo_list_addendum", "cargo_list_addendum_2", "player_systems", "player_systems_addendum"}) {
        KcLocalisedText::Instance().Remove(KcString("csv:/text/") + table);
    }
    qcInventory::Create();
    {
        qcLoadout loadout;
        std::vector<KcString> keys = {qcLoadout::m_turret_fighter_names[0], qcLoadout::m_turret_fighter_names[1]};
        for (unsigned ship = 0; ship < qcLoadout::ship_count; ++ship) {
            keys.push_back(loadout.ShipName(static_cast<qcLoadout::eShip>(ship)));
            keys.push_back(loadout.ShipTypeName(static_cast<qcLoadout::eShip>(ship)));
        }
        for (const char* key : {"loadoutmenu_standard",
                                "loadoutmenu_assault",
                                "loadoutmenu_stealth",
                                "loadoutmenu_ecm",
                                "loadoutmenu_custom",
                                "trading_faction_lowercase",
                                "trading_offer_lowercase",
                                "trading_want_lowercase",
                                "gm_text_rusk_you_deliver_this",
                                "tradingscreen_cant_satisfy_trade",
                                "tradingscreen_our_offer",
                                "tradingscreen_goods_needed_for_other_trades",
                                "tradingscreen_looks_ok",
                                "customise_propulsion",
                                "customise_offensive",
                                "customise_defensive",
                                "customise_general",
                                "customise_shipupgrades",
                                "customise_turretfighter",
                                "manifest_ship_cargo",
                                "manifest_no_missiles_warning",
                                "cargo_remotefighter",
                                "Cargo_InternalMissileMagazine",
                                "remote_fighter",
                                "encyclopaedia_back",
                                "customise_none",
                                "customise_on",
                                "customise_category",
                                "customise_magazine",
                                "customise_emptymagazine",
                                "customise_fillall",
                                "customise_maximumcapacity",
                                "customise_ammunition",
                                "customise_memoryslots",
                                "customise_remainingmemoryslots",
                                "customise_cannotloadprogram",
                                "customise_cpuoptions",
                                "customise_upgrades",
                                "customise_programs",
                                "customise_pylon",
                                "customise_pylonhardpoint",
                                "customise_pyloncannonmountpoint",
                                "customise_dockedarmaments",
                                "customise_nosystemmounted",
                                "customise_cannotflywithoutsystem",
                                "customise_usedcargospace",
                                "customise_requiredcargospace",
                                "customise_insufficientcargospace"}) {
            keys.emplace_back(key);
        }
        for (const KcString& category : qcLoadout::m_missile_categories) {
            keys.push_back(category);
        }
        // The customise screens' two lines of instructions a page.
        for (const char* page :
             {"propulsion", "offensive", "defensive", "general", "upgrades", "cpuupgrades", "cpuprograms"}) {
            for (const char* line : {"_1", "_2"}) {
                keys.push_back(KcString("customise_") + page + "instructions" + line);
            }
        }
        // Outside developer mode a missing text stands in as its key, in
        // lower case.
        KcDeveloperMode::Enable(false);
        for (const KcString& key : keys) {
            KcString lower = key;
            lower.MakeLowerCase();
            const KcString text = KcLocalisedText::Instance().Field(key, 0);
            EXPECT_FALSE(text.IsEmpty() || text == lower) << key.CString();
        }
    }
    qcInventory::Destroy();
    KcResourceManager::Instance().PurgeUnreferencedResources();
}
}  // namespace
