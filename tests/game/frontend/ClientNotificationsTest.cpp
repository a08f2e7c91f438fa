// What the session's notifications do to the client alone: deaths and frags
// counted by who hit a ship last, broadcast texts by their type.
#include "../core/CoreTesting.h"
#include "game/LogRecord.h"
#include "game/core/Ship.h"
#include "game/frontend/Client.h"
#include "game/frontend/SPMasterScreen.h"
#include "game/player/Log.h"
#include "game/player/PlayerPilot.h"
#include "game/universe/Cluster.h"
#include "game/universe/SolarSystem.h"
#include "game/universe/Station.h"
#include "support/GraphicsTesting.h"
#include "support/SimTesting.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
class ClientNotificationsTest : public ::testing::Test
{
protected:
    ClientNotificationsTest()
    {
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        qcStation::m_ini_loaded = false;
        qcSPMasterScreen::m_start_system = "map:/geog/fellmarch/kestrel";
        m_world = m_client.CreateWorld(KcString(), KcString());
    }
    ~ClientNotificationsTest() override
    {
        if (m_world) {
            m_client.DestroyWorld(m_world);
        }
        qcSPMasterScreen::m_start_system = KcString();
        qcStation::m_ini_loaded = false;
        KPurgeTestResources();
    }
    qcShip* AddShip()
    {
        auto* ship = new qcShip;
        m_world->AddSim(ship);
        return ship;
    }

    KcTemplateFolder m_templates;
    qcClient m_client;
    KcWorld* m_world = nullptr;
};

TEST_F(ClientNotificationsTest, AShipCountsForThePlayerOnlyWhenThePlayerHitItLast)
{
    ASSERT_NE(m_world, nullptr);
    qcShip* player = AddShip();
    player->AttachPilot(qcPlayerPilot::Instance());
    const struct
    {
        bool own;
        bool hit_by_player;
        unsigned killed;
        int score;
    } cases[] = {{false, false, 0, 0}, {false, true, 0, 1}, {true, false, 1, 1}};
    for (const auto& c : cases) {
        qcShip* ship = c.own ? player : AddShip();
        qcShip* other = AddShip();
        if (!c.own) {
            ship->SetLastAggressor(c.hit_by_player ? player->ID() : other->ID());
        }
        m_client.OnSimDestruction(ship, 0);
        EXPECT_EQ(m_client.KilledCount(), c.killed) << c.own << c.hit_by_player;
        EXPECT_EQ(m_client.PlayerScore(), c.score) << c.own << c.hit_by_player;
        EXPECT_TRUE(ship->IsKilled());
    }
}

// A text to the log names its sender; with no sender the name is "***".
TEST_F(ClientNotificationsTest, ALogBroadcastNamesItsSenderAndOtherTypesLogNothing)
{
    ASSERT_NE(m_world, nullptr);
    LogRecord record;
    m_client.ForwardBroadcastMessage("hello", 0, static_cast<KcClient::eBcastMessageType>(2));
    ASSERT_EQ(LogRecord::Entries().Count(), 1u);
    EXPECT_EQ(LogRecord::Entries()[0].m_event, qcLog::E_ScriptEvent);
    EXPECT_EQ(LogRecord::Entries()[0].Message(), KcString("*** : hello"));
    for (unsigned type : {0u, 4u, 5u}) {
        m_client.ForwardBroadcastMessage("sound:/audio/../../etc", 0, static_cast<KcClient::eBcastMessageType>(type));
    }
    EXPECT_EQ(LogRecord::Entries().Count(), 1u);
}

TEST_F(ClientNotificationsTest, SetAIShipTakesThePlayersShipAndGivesItAnAIPilot)
{
    ASSERT_NE(m_world, nullptr);
    qcShip* ship = AddShip();
    qcClient::SetPlayerShip(ship);
    EXPECT_EQ(qcPlayerPilot::Instance()->Ship(), ship);
    qcClient::SetAIShip(ship);
    EXPECT_EQ(qcPlayerPilot::Instance()->Ship(), nullptr);
    ASSERT_NE(ship->Pilot(), nullptr);
    EXPECT_NE(ship->Pilot(), static_cast<qiPilot*>(qcPlayerPilot::Instance()));
}
}  // namespace
