// The game's client alone: the session's services and the sample cluster,
// the start system or the named one active, and nothing left once the
// world goes.
#include "engine/utils/Registry.h"
#include "game/core/SaveGame.h"
#include "game/core/Ship.h"
#include "game/frontend/Client.h"
#include "game/frontend/SPMasterScreen.h"
#include "game/hud/Director.h"
#include "game/hud/HUD.h"
#include "game/player/Log.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "game/universe/CapsuleSpace.h"
#include "game/universe/Cluster.h"
#include "game/universe/SimField.h"
#include "game/universe/SolarSystem.h"
#include "game/universe/Station.h"
#include "game/visuals/VisualEffects.h"
#include "support/GraphicsTesting.h"
#include "support/SimTesting.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
class SinglePlayerClientTest : public ::testing::Test
{
protected:
    SinglePlayerClientTest()
    {
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        qcStation::m_ini_loaded = false;
        qcSaveGame::Instance().ResetGeography();
        qcSaveGame::Instance().SystemsVisited().RemoveAll();
        qcSPMasterScreen::m_start_system = "map:/geog/fellmarch/kestrel";
    }
    ~SinglePlayerClientTest() override
    {
        qcSPMasterScreen::m_start_system = KcString();
        qcSaveGame::Instance().ResetGeography();
        qcSaveGame::Instance().SystemsVisited().RemoveAll();
        qcStation::m_ini_loaded = false;
        KPurgeTestResources();
    }

    static bool SessionExists()
    {
        return qcCapsuleSpace::Instance() && qcCluster::Instance() && qcDirector::Instance() && qcLog::Instance() &&
               qcPlayerPilot::Instance() && qcPlayerContactList::Instance() && qcHUD::Instance() &&
               qcVisualEffects::Instance() && qcAsteroidField::Instance() && qcDebrisField::Instance();
    }
    static bool SessionGone()
    {
        return !qcCapsuleSpace::Instance() && !qcCluster::Instance() && !qcDirector::Instance() && !qcLog::Instance() &&
               !qcPlayerPilot::Instance() && !qcPlayerContactList::Instance() && !qcHUD::Instance() &&
               !qcVisualEffects::Instance() && !qcAsteroidField::Instance() && !qcDebrisField::Instance();
    }

    KcTemplateFolder m_templates;
    qcClient m_client;
};

TEST_F(SinglePlayerClientTest, TheStartSystemOrTheNamedOneBecomesActiveInTheRunningCluster)
{
    const struct
    {
        const char* world;
        const char* active;
    } cases[] = {{"", "map:/geog/fellmarch/kestrel"}, {"map:/geog/fellmarch/lumen", "map:/geog/fellmarch/lumen"}};
    for (const auto& c : cases) {
        KcWorld* world = m_client.CreateWorld(c.world, KcString());
        ASSERT_NE(world, nullptr) << c.world;
        ASSERT_TRUE(SessionExists()) << c.world;
        EXPECT_EQ(world, qcCluster::Instance()->ActiveSystem()) << c.world;
        EXPECT_EQ(world->Name(), KcString(c.active));
        EXPECT_EQ(KcWorld::ActiveWorld(), world);
        EXPECT_EQ(qcCluster::Instance()->InactiveSystems().Count(), 3u) << "two systems and capsule space";
        EXPECT_TRUE(qcCluster::Instance()->IsRunning());
        EXPECT_EQ(qcDirector::Instance()->Camera(), 1u);
        m_client.DestroyWorld(world);
        EXPECT_TRUE(SessionGone()) << c.world;
    }
}

// The player's ship goes with the pilot, whatever system it is in.
TEST_F(SinglePlayerClientTest, ThePlayersShipGoesWithTheWorld)
{
    KcWorld* world = m_client.CreateWorld(KcString(), KcString());
    ASSERT_NE(world, nullptr);
    auto* ship = new qcShip;
    world->AddSim(ship);
    ship->AttachPilot(qcPlayerPilot::Instance());
    const unsigned id = ship->ID();
    m_client.DestroyWorld(world);
    EXPECT_TRUE(SessionGone());
    EXPECT_EQ(KcRegistry::Instance().FindInstance(id), nullptr);
}

TEST_F(SinglePlayerClientTest, ASystemTheClusterLacksEndsTheCreationWithNothingLeft)
{
    for (const char* name : {"map:/geog/fellmarch/nowhere", "no type"}) {
        EXPECT_EQ(m_client.CreateWorld(name, KcString()), nullptr) << name;
        EXPECT_TRUE(SessionGone()) << name;
    }
}
}  // namespace
