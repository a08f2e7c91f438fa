// The game's client alone: the session's services and the sample cluster,
// the start system or the named one active, and nothing left once the
// world goes.
#include "../core/CoreTesting.h"
#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/utils/Registry.h"
#include "game/LogRecord.h"
#include "game/core/SaveGame.h"
#include "game/core/Ship.h"
#include "game/frontend/Client.h"
#include "game/frontend/SPMasterScreen.h"
#include "game/hud/Director.h"
#include "game/hud/HUD.h"
#include "game/player/Comms.h"
#include "game/player/Conversation.h"
#include "game/player/Log.h"
#include "game/player/Objectives.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "game/player/ScoreTable.h"
#include "game/universe/CapsuleSpace.h"
#include "game/universe/Cluster.h"
#include "game/universe/SimField.h"
#include "game/universe/SolarSystem.h"
#include "game/universe/Station.h"
#include "game/visuals/VisualEffects.h"
#include "support/GraphicsTesting.h"
#include "support/SimTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>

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

    // The client started into the game, the player's ship in its active
    // system and in the director's focus.
    bool FlyInGame()
    {
        if (!m_client.InitialiseSinglePlayer()) {
            return false;
        }
        m_client.Start();
        m_client.Tick();
        m_client.Tick();
        if (m_client.State() != KcClient::state_in_game) {
            return false;
        }
        auto* ship = new qcShip;
        qcCluster::Instance()->ActiveSystem()->AddSim(ship);
        ship->AttachPilot(qcPlayerPilot::Instance());
        qcDirector::Instance()->SetFocus(ship);
        return true;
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
        EXPECT_EQ(qcCluster::Instance()->InactiveSystems().Count(), 4u) << "three systems and capsule space";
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

// The world's end commits the mission's statistics of a player who lives
// and drops those of one who died; a new world's log hears the objectives,
// and completed ones go with the world.
TEST_F(SinglePlayerClientTest, TheWorldsEndSettlesScoreAndObjectives)
{
    qcScoreTable::Create();
    qcObjectives::Create();
    qcObjectives::Instance()->Add("objective_a");
    qcObjectives::Instance()->Add("objective_b");
    qcObjectives::Instance()->SetState("objective_a", qcObjectives::S_Succeeded);
    for (bool killed : {false, true}) {
        LogRecord record;
        KcWorld* world = m_client.CreateWorld(KcString(), KcString());
        ASSERT_NE(world, nullptr);
        if (!killed) {
            ASSERT_EQ(LogRecord::Entries().Count(), 2u);
            EXPECT_EQ(LogRecord::Entries()[0].m_event, qcLog::E_ObjectiveSucceeded);
            EXPECT_EQ(LogRecord::Entries()[1].m_event, qcLog::E_NewObjective);
        }
        auto* ship = new qcShip;
        world->AddSim(ship);
        ship->AttachPilot(qcPlayerPilot::Instance());
        ship->SetKilled(killed);
        qcScoreTable::Instance()->CurrentStatistics(ship->ID()).m_shots_fired = 4;
        m_client.DestroyWorld(world);
        EXPECT_EQ(qcScoreTable::Instance()->AggregateStatistics(0).m_shots_fired, 4u) << killed;
        EXPECT_EQ(qcScoreTable::Instance()->CurrentStatistics(0).m_shots_fired, 0u) << killed;
    }
    EXPECT_EQ(qcObjectives::Instance()->Count(), 1u);
    EXPECT_TRUE(qcObjectives::Instance()->Contains("objective_b"));
    qcObjectives::Destroy();
    qcScoreTable::Destroy();
}

// A world loads flight's heads; its end ends the conversation its speakers
// had and releases them.
TEST_F(SinglePlayerClientTest, TheWorldsEndEndsTheConversationAndReleasesTheHeads)
{
    qcComms::Create();
    KcWorld* world = m_client.CreateWorld(KcString(), KcString());
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(qcComms::Instance()->HeadMode(), qcComms::DM_Flight);
    qcConversation* conversation = qcComms::Instance()->CreateConversation(0, false);
    ASSERT_TRUE(conversation && conversation->Begin());
    conversation->Say(0, "name_harrow", "letters+", true);
    ASSERT_TRUE(qcComms::Instance()->IsPhraseInProgress());
    m_client.DestroyWorld(world);
    EXPECT_EQ(qcComms::Instance()->CurrentConversation(0), nullptr);
    EXPECT_FALSE(qcComms::Instance()->IsPhraseInProgress());
    EXPECT_EQ(qcComms::Instance()->HeadMode(), qcComms::DM_None);
    qcComms::Destroy();
}

TEST_F(SinglePlayerClientTest, ASystemTheClusterLacksEndsTheCreationWithNothingLeft)
{
    for (const char* name : {"map:/geog/fellmarch/nowhere", "no type"}) {
        EXPECT_EQ(m_client.CreateWorld(name, KcString()), nullptr) << name;
        EXPECT_TRUE(SessionGone()) << name;
    }
}
// A jump makes another system the cluster's active one: it ticks every tick
// from then on, and the system the session began in only in its turn among
// the quiet ones.
TEST_F(SinglePlayerClientTest, TheClustersActiveSystemTicksAfterAJump)
{
    ASSERT_TRUE(m_client.InitialiseSinglePlayer());
    m_client.Start();
    m_client.Tick();
    m_client.Tick();
    ASSERT_EQ(m_client.State(), KcClient::state_in_game);
    qcCluster& cluster = *qcCluster::Instance();
    qcSolarSystem* start = cluster.ActiveSystem();
    qcSolarSystem* lumen = cluster.FindSystem("map:/geog/fellmarch/lumen");
    ASSERT_NE(lumen, nullptr);
    KcTestSim* sims[2] = {new KcTestSim, new KcTestSim};
    for (unsigned i = 0; i < 2; ++i) {
        sims[i]->SetSimFlag(KiSim::sim_non_cullable);
        (i == 0 ? start : lumen)->KcWorld::AddSim(sims[i]);
    }
    GameClock clock;
    cluster.SetActiveSystem(lumen);
    ASSERT_EQ(cluster.InactiveSystems().Count(), 4u);
    // The switch restarts the game clock, whose first step after it is empty.
    const unsigned ticks = 10;
    for (unsigned tick = 0; tick < ticks; ++tick) {
        clock.Advance();
        m_client.Tick();
    }
    EXPECT_EQ(sims[1]->m_calls.m_think, ticks - 1) << "the active system";
    EXPECT_LE(sims[0]->m_calls.m_think, ticks / 4) << "every fourth tick among four quiet systems";
    EXPECT_GE(sims[0]->m_calls.m_think, 2u);
    m_client.Terminate();
    EXPECT_TRUE(SessionGone());
}
// A camera without the HUD's flag draws the world alone; over one with it
// the HUD draws its frame, and the frame keeps the world's view.
TEST_F(SinglePlayerClientTest, TheHUDIsDrawnOverTheCamerasThatShowIt)
{
    KcRecordingDeviceScope device;
    KcGraphicsEngine::Instance().SetViewport(KcGraphicsEngine::sViewport{0, 0, 640, 480}, false);
    ASSERT_TRUE(FlyInGame());
    qcDirector& director = *qcDirector::Instance();
    const qcHUD& hud = *qcHUD::Instance();
    const struct
    {
        qcDirector::eCamera camera;
        float hud_width;
    } cases[] = {{qcDirector::CAM_InternalNoHUD, 0}, {qcDirector::CAM_Internal, 640}};
    for (const auto& c : cases) {
        director.ChangeCamera(c.camera);
        ASSERT_EQ(director.Camera(), c.camera);
        // The first frame of a world only notes it.
        m_client.Render(nullptr);
        m_client.Render(nullptr);
        EXPECT_EQ(hud.ScreenWidth(), c.hud_width) << c.camera;
        EXPECT_FALSE(KcGraphicsEngine::Instance().Camera().m_orthographic) << c.camera;
    }
    m_client.Terminate();
    EXPECT_TRUE(SessionGone());
}
// A camera without the HUD shows comms over the world: while Harrow's
// question types, his backdrop fills the square in the top left corner, an
// eighth of the screen's height less 5 pixels each side, the head is drawn
// and the text starts beside it; the responses, offered without a portrait,
// are written from the left edge.
TEST_F(SinglePlayerClientTest, ACameraWithoutTheHUDShowsThePortraitInTheTopLeftCornerAndTheTextBesideIt)
{
    KcRecordingDeviceScope device;
    KcGraphicsEngine::Instance().SetViewport(KcGraphicsEngine::sViewport{0, 0, 800, 600}, false);
    qcComms& comms = *qcComms::Create();
    comms.SetDisplayMode(qcComms::DM_Flight);
    ASSERT_TRUE(FlyInGame());
    qcDirector::Instance()->ChangeCamera(qcDirector::CAM_InternalNoHUD);
    qcConversation* hail = comms.CreateConversation(0, false);
    ASSERT_TRUE(hail && hail->Begin());
    hail->AddResponse("hud_target_no_target", "hud_target_no_target", -1);
    hail->AddResponse("hud_target_no_target", "hud_target_no_target", -1);
    hail->Ask(0, "name_harrow", "hud_target_no_target");
    comms.Tick();
    ASSERT_TRUE(comms.IsPortraitAvailable());
    const KcRect<float> square(5, 5, 600 / 8 - 5, 600 / 8 - 5);
    const auto drawn = [&] {
        device->Forget();
        m_client.Render(nullptr);
        bool backdrop = false;
        float text_left = 800;
        for (const auto& primitive : device->Primitives()) {
            const KcRect<float> bounds = KBoundsOf(primitive);
            backdrop = backdrop || bounds == square;
            const bool glyphs = bounds.top >= 5 && bounds.top < 15 && bounds.bottom - bounds.top <= 20;
            if (glyphs && !(bounds == square)) {
                text_left = std::min(text_left, bounds.left);
            }
        }
        return std::make_tuple(backdrop, text_left, device->SurfaceDraws().size());
    };
    // The first frame of a world only notes it.
    m_client.Render(nullptr);
    const auto [typing_backdrop, typing_left, typing_surfaces] = drawn();
    EXPECT_TRUE(typing_backdrop);
    EXPECT_GE(typing_left, 600 / 8 + 5) << "the text beside the portrait";
    EXPECT_LT(typing_left, 600 / 8 + 7);

    for (int i = 0; i < 2; ++i) {
        comms.OnMessage(KcPtr<KmBase>(new KmInputButton(qcComms::CMD_SkipPhrase, KcInputMapper::event_pressed)));
    }
    comms.Tick();
    ASSERT_TRUE(comms.IsResponding());
    EXPECT_FALSE(comms.IsPortraitAvailable());
    const auto [answering_backdrop, answering_left, answering_surfaces] = drawn();
    EXPECT_FALSE(answering_backdrop);
    EXPECT_GT(typing_surfaces, answering_surfaces) << "the head, drawn while typing";
    EXPECT_GE(answering_left, 5) << "the text from the left edge";
    EXPECT_LT(answering_left, 7);
    hail->End();
    m_client.Terminate();
    qcComms::Destroy();
}
}  // namespace
