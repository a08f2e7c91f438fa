// Flight on the real session road: the master screen opens it, its overlay
// starts the client alone, and the flight commands pause it, open the PDA
// over it and leave it.
#include "FrontendTesting.h"
#include "engine/app/Game.h"
#include "engine/app/InputMessages.h"
#include "engine/app/MovieDevice.h"
#include "engine/app/ScreenOverlayManager.h"
#include "engine/resources/LocalisedText.h"
#include "engine/script/Args.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptObject.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "game/ai/AIPilot.h"
#include "game/core/Cargo.h"
#include "game/core/CargoPod.h"
#include "game/core/Game.h"
#include "game/core/Ship.h"
#include "game/frontend/Client.h"
#include "game/frontend/SPMasterScreen.h"
#include "game/frontend/SpaceFlightScreenOverlay.h"
#include "game/hud/Director.h"
#include "game/player/EmailStore.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/Objectives.h"
#include "game/player/PlayerPilot.h"
#include "game/player/Trade.h"
#include "game/universe/CapsuleSpace.h"
#include "game/universe/Cluster.h"
#include "game/universe/Factions.h"
#include "game/universe/SolarSystem.h"
#include "game/universe/Station.h"
#include "game/visuals/CapsuleEffect.h"
#include "support/GraphicsTesting.h"
#include "support/RecordingMovieDevice.h"
#include "support/RunningGame.h"
#include "support/SimTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
typedef std::vector<std::string> tLog;
typedef qcSpaceFlightScreenOverlay FlightOverlay;

std::uint64_t g_stepped_now = 0;
std::uint64_t SteppedClock()
{
    return g_stepped_now += 40000000u;
}

// Counts the messages the registry lets through to it.
class kcCountingReceiver : public KcObject
{
    KM_DECLARE_CLASS(kcCountingReceiver);

public:
    void OnMessage(KcPtr<KmBase>) override { ++m_received; }

    unsigned m_received = 0;
};
KM_DEFINE_CLASS(kcCountingReceiver, KcObject);

class SpaceFlightScreenTest : public ::testing::Test
{
protected:
    SpaceFlightScreenTest()
    {
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        qcStation::m_ini_loaded = false;
        qcSPMasterScreen::m_start_system = "map:/geog/fellmarch/kestrel";
        KnTimeWin32::SetCounterSource(&SteppedClock);
        KcApp::m_class_name = "KcRunningGame";
        KcGame::m_full_screen = false;
        KcApp::Create();
        KcRunningGame::Instance().Run();
    }
    ~SpaceFlightScreenTest() override
    {
        KcApp::Destroy();
        KcApp::m_class_name = "";
        KcGame::m_full_screen = true;
        KnTimeWin32::SetCounterSource(nullptr);
        FlightOverlay::m_game_type = 0;
        qcSPMasterScreen::m_start_system = KcString();
        qcSPMasterScreen::m_act_package = KcString();
        qcStation::m_ini_loaded = false;
        KPurgeTestResources();
    }
    static KcGame& Game() { return KcRunningGame::Instance(); }
    static void Frames(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) {
            Game().Tick();
        }
    }
    // The session opened as a new game, flying once the client is in game.
    static FlightOverlay* Fly()
    {
        Game().PushScreen("qcSPMasterScreen");
        for (unsigned i = 0; i < 10; ++i) {
            Frames(1);
            if (FlightOverlay* overlay = Overlay(); overlay && overlay->Client()->State() == KcClient::state_in_game) {
                return overlay;
            }
        }
        return nullptr;
    }
    static FlightOverlay* Overlay()
    {
        auto* flight = dynamic_cast<KcScreenOverlayManager*>(Game().CurrentScreen());
        return flight ? static_cast<FlightOverlay*>(flight->TopOfClass("qcSpaceFlightScreenOverlay")) : nullptr;
    }
    static void Press(FlightOverlay& overlay, unsigned command)
    {
        overlay.OnMessage(KcPtr<KmBase>(new KmInputButton(command, 1)));
    }
    // The stack from the top, each screen with its overlays.
    static tLog Screens() { return QScreenStack(); }

    KcRecordingDeviceScope m_device{800, 600};
    KcTemplateFolder m_templates;
};

TEST_F(SpaceFlightScreenTest, ANewGameFliesUnderTheDebugOverlays)
{
    FlightOverlay* overlay = Fly();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(Screens(),
              (tLog{"qcSpaceFlightScreen", "+qcSpaceFlightScreenOverlay", "+qcDebugScreen", "qcSPMasterScreen"}));
    EXPECT_TRUE(qcCluster::Instance()->IsRunning());
    EXPECT_EQ(KcClient::Instance(), overlay->Client());
}

// A script's new game of the sample act.
bool StartTheSampleAct()
{
    KcScriptString system("map:/geog/fellmarch/kestrel");
    KcScriptString act("qsampleact");
    KcArgs args;
    args.Add(system.Handle());
    args.Add(act.Handle());
    return KcScriptEngine::Instance().CallFunction("qGame.StartNewGame", args);
}

// The sample act's new game, flying once the client is in game and the
// ships the act sent have arrived.
FlightOverlay* NewGameOfTheSampleAct()
{
    if (!StartTheSampleAct()) {
        return nullptr;
    }
    for (unsigned i = 0; i < 10; ++i) {
        KcRunningGame::Instance().Tick();
        auto* flight = dynamic_cast<KcScreenOverlayManager*>(KcRunningGame::Instance().CurrentScreen());
        auto* overlay =
            flight ? static_cast<FlightOverlay*>(flight->TopOfClass("qcSpaceFlightScreenOverlay")) : nullptr;
        if (overlay && overlay->Client()->State() == KcClient::state_in_game) {
            KcRunningGame::Instance().Tick();
            return overlay;
        }
    }
    return nullptr;
}

template<class T = qcShip>
T* InKestrel(const char* name)
{
    return static_cast<T*>(
        qcCluster::Instance()->ActiveSystem()->FindFirstSimWithNameAndClass(KcString(name), T::StaticClassID()));
}

// The sample act's new game: the navy and the raiders at war and the shipper
// at peace; the cargo types with the units held, their categories and
// supersets, the navy's and the raiders' trades; the standard preset's fast attack ship launched from the post
// before lumen's gate; the objectives, caption and e-mails; the post's
// freighter escorting the player.
TEST_F(SpaceFlightScreenTest, TheSampleActsNewGameLaunchesThePresetShipWithTheActsFactionsCargoAndStory)
{
    ASSERT_NE(NewGameOfTheSampleAct(), nullptr);
    EXPECT_EQ(qcSPMasterScreen::m_act_package, KcString("qsampleact"));
    qcFaction* navy = qcFactions::FindFaction("navy");
    qcFaction* raiders = qcFactions::FindFaction("raiders");
    const qcFaction* shipper = qcFactions::FindFaction("kestrel_freight");
    ASSERT_TRUE(navy && raiders && shipper);
    EXPECT_EQ(navy->Allegiance(), 1);
    EXPECT_EQ(raiders->Allegiance(), 2);
    EXPECT_EQ(shipper->Allegiance(), 3);
    EXPECT_EQ(navy->Feeling(raiders->FactionID()), -1.0f);
    EXPECT_EQ(raiders->Feeling(navy->FactionID()), -1.0f);
    EXPECT_GT(navy->Feeling(shipper->FactionID()), -1.0f);

    const qcInventory* inventory = qcInventory::Instance();
    EXPECT_EQ(inventory->NumberOfCargoType(10), 30);
    EXPECT_EQ(inventory->NumberOfCargoType(475), 0);
    const qcCargo* remote = inventory->FindCargoType(475);
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->Name(), KcString("Remote fighter"));
    EXPECT_TRUE(remote->CanManufacture() && remote->CanRecycle() && !remote->PlayerSystem());
    EXPECT_EQ(remote->ManufactureValue(), 600);
    EXPECT_EQ(remote->RecycleValue(), 300);
    const qcCargo* heat_sink = inventory->FindCargoType(300);
    ASSERT_NE(heat_sink, nullptr);
    EXPECT_TRUE(heat_sink->PlayerSystem() && !heat_sink->CanManufacture());
    EXPECT_EQ(heat_sink->ShipSystemTemplate(), KcString("ini:/subsims/systems/player/heat_sink"));
    EXPECT_EQ(inventory->CargoCategoryNameKey(3), KcString("Ship systems"));
    EXPECT_EQ(inventory->CargoSuperSetNameKey(1), KcString("Ship equipment"));
    ASSERT_EQ(inventory->NumTrades(), 2);
    struct sTrade
    {
        const qcFaction* m_faction;
        int m_offered, m_offered_units, m_class, m_wanted, m_wanted_units, m_offers;
    };
    for (const sTrade& expected : {sTrade{navy, 555, 1, 1, 0, 20, 2}, sTrade{raiders, 475, 1, 0, 12, 5, -1}}) {
        const qcTrade* trade = inventory->NthTrade(expected.m_faction == navy ? 0 : 1);
        EXPECT_EQ(trade->Faction(), expected.m_faction);
        EXPECT_EQ(trade->CargoTypeOffered(), expected.m_offered);
        EXPECT_EQ(trade->NumOffered(), expected.m_offered_units);
        EXPECT_EQ(trade->CargoClass(), expected.m_class);
        EXPECT_EQ(trade->CargoWanted(), expected.m_wanted);
        EXPECT_EQ(trade->NumWanted(), expected.m_wanted_units);
        EXPECT_EQ(trade->Offers(), expected.m_offers);
    }
    const qcLoadout* loadout = qcLoadout::Instance();

    const qcShip* ship = qcPlayerPilot::Instance()->TrueShip();
    const qcStation* post = InKestrel<qcStation>("lumen_gate_post");
    ASSERT_TRUE(ship && post);
    EXPECT_EQ(ship->Name(), KcString("Kestrel Runner"));
    EXPECT_EQ(loadout->Ship(), qcLoadout::S_FastAttackShip);
    EXPECT_TRUE(loadout->LoadoutActive());
    EXPECT_EQ(loadout->CurrentLoadout(), qcLoadout::L_Standard);
    EXPECT_EQ(ship->World(), qcCluster::Instance()->ActiveSystem());
    EXPECT_FALSE(ship->IsDocked()) << "launched";
    EXPECT_LT(ship->DistanceBetween(post), 1000.0f);
    EXPECT_EQ(KcWorld::ActiveWorld()->PlayerFocus(), ship->Position()) << "the world's cull spares the act's ships";

    EXPECT_TRUE(qcObjectives::Instance()->Contains("a1_reach_lumen"));
    EXPECT_TRUE(qcObjectives::Instance()->Contains("a1_m01_protect_drone"));
    EXPECT_FALSE(qcDirector::Instance()->Caption().Text().IsEmpty());
    EXPECT_EQ(qcDirector::Instance()->Camera(), qcDirector::CAM_Internal);
    const qcEmailStore* store = qcEmailStore::Instance();
    ASSERT_EQ(store->InboxSize(), 2u);
    EXPECT_EQ(store->NthInInbox(0)->Sender(), KcString("Kestrel Traffic Control"));
    EXPECT_TRUE(store->NthInInbox(0)->Urgent());
    EXPECT_EQ(store->NthInInbox(1)->Subject(), KcString("Patrol orders"));
    EXPECT_FALSE(store->NthInInbox(1)->Urgent());

    const qcShip* freighter = InKestrel("Post Freighter");
    ASSERT_NE(freighter, nullptr);
    EXPECT_LT(freighter->DistanceBetween(post), 1000.0f);
    ASSERT_NE(freighter->GameAIPilot()->CurrentOrder(), nullptr);
    EXPECT_EQ(freighter->GameAIPilot()->CurrentOrder()->Agent(), qcAIOrder::A_Escort);
}

// The ships the act sends arrive by capsule jump beside the post, each on
// the line from the post towards its place, with its faction; all but the
// drone and the shipper's medicine pod under an AI pilot, with its order:
// the navy's lead and a raider approach the post, the lead's wings formate
// on it, a raider attacks the player's ship and one escorts the drone on a
// long leash; the gunnery target is given none.
TEST_F(SpaceFlightScreenTest, TheSampleActsShipsArriveBesideThePostUnderTheirOrders)
{
    ASSERT_NE(NewGameOfTheSampleAct(), nullptr);
    const qcStation* post = InKestrel<qcStation>("lumen_gate_post");
    const qcShip* lead = InKestrel("Navy Lead");
    const qcShip* drone = InKestrel("Target Drone");
    const qcShip* player = qcPlayerPilot::Instance()->TrueShip();
    ASSERT_TRUE(post && lead && drone && player);
    struct sArrival
    {
        const char* m_name;
        const char* m_faction;
        KcGenericVector<float> m_place;
        bool m_flown;
        qcAIOrder::eAgent m_order;
        unsigned m_target;
    };
    const sArrival arrivals[] = {
        {"Target Drone", "raiders", {0, -300, 0}, false, qcAIOrder::A_None, 0},
        {"Gunnery Target", "", {0, -300, 0}, true, qcAIOrder::A_None, 0},
        {"Navy Lead", "navy", {-6000, 1000, 0}, true, qcAIOrder::A_Approach, post->ID()},
        {"Navy Port Wing", "navy", {-6400, 1000, 0}, true, qcAIOrder::A_Formate, lead->ID()},
        {"Navy Starboard Wing", "navy", {-5600, 1000, 0}, true, qcAIOrder::A_Formate, lead->ID()},
        {"Raider Scout", "raiders", {5000, 2000, 0}, true, qcAIOrder::A_Approach, post->ID()},
        {"Raider Striker", "raiders", {-300, -300, 0}, true, qcAIOrder::A_Attack, player->ID()},
        {"Raider Escort", "raiders", {300, -300, 0}, true, qcAIOrder::A_Escort, drone->ID()},
        {"Medicine Pod", "kestrel_freight", {500, -300, 0}, false, qcAIOrder::A_None, 0},
    };
    const KiSim::tMatrix& axes = post->OrientationMatrix();
    const KcGenericVector<float> right(axes.m00, axes.m01, axes.m02), up(axes.m10, axes.m11, axes.m12),
        forward(axes.m20, axes.m21, axes.m22);
    for (const sArrival& arrival : arrivals) {
        const qcShip* ship = InKestrel(arrival.m_name);
        ASSERT_NE(ship, nullptr) << arrival.m_name;
        EXPECT_EQ(ship->World(), post->World()) << arrival.m_name;
        if (*arrival.m_faction) {
            EXPECT_EQ(ship->Faction(), qcFactions::FindFaction(arrival.m_faction)) << arrival.m_name;
        } else {
            EXPECT_EQ(ship->Faction()->Allegiance(), 0) << arrival.m_name;
        }
        // Along the line from the post to its place, in the post's plane.
        const KiSim::tPosition d = ship->Position() - post->Position();
        const KcGenericVector<float> offset(static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z));
        const KcGenericVector<float> lateral(offset.Dot(right), offset.Dot(up), 0.0f);
        const float along = lateral.Dot(arrival.m_place) / arrival.m_place.LengthSquared();
        EXPECT_GE(along, -0.05f) << arrival.m_name;
        EXPECT_LE(along, 1.05f) << arrival.m_name;
        EXPECT_LT((lateral - arrival.m_place * along).Length(), 150.0f) << arrival.m_name;
        EXPECT_LT(std::fabs(offset.Dot(forward)), 200.0f) << arrival.m_name;
        EXPECT_EQ(ship->GameAIPilot() != nullptr, arrival.m_flown) << arrival.m_name;
        const qcAIOrder* order = ship->GameAIPilot() ? ship->GameAIPilot()->CurrentOrder() : nullptr;
        EXPECT_EQ(order ? order->Agent() : qcAIOrder::A_None, arrival.m_order) << arrival.m_name;
        if (order) {
            EXPECT_EQ(order->Data().TargetSim(), arrival.m_target) << arrival.m_name;
        }
    }
    EXPECT_EQ(InKestrel("Raider Escort")->GameAIPilot()->CurrentOrder()->Data().CompletionVelocity(), 6000.0f);
    EXPECT_LT(InKestrel("Navy Port Wing")->GameAIPilot()->CurrentOrder()->Data().TargetVector().x, 0.0f);
    EXPECT_GT(InKestrel("Navy Starboard Wing")->GameAIPilot()->CurrentOrder()->Data().TargetVector().x, 0.0f);
    EXPECT_EQ(InKestrel<qcCargoPod>("Medicine Pod")->CargoType(), 12u);
}

// The act's nine ships come out of capsule space at the speed it gives
// their size, so that each exit disc, which sweeps one ship's length, is
// gone within the second: no ship is left adrift in its jump, beyond
// collision and its pilot's reach, or drawing its disc.
TEST_F(SpaceFlightScreenTest, TheSampleActsShipsComeOutOfTheirJumpsAtJumpSpeed)
{
    ASSERT_NE(NewGameOfTheSampleAct(), nullptr);
    const qcCapsuleSpace* space = qcCapsuleSpace::Instance();
    ASSERT_NE(space, nullptr);
    std::vector<const qiSim*> arriving;
    for (auto it = qcCluster::Instance()->ActiveSystem()->Sims(); !it.IsDone(); it.Next()) {
        const auto* sim = dynamic_cast<const qiSim*>(it.Current());
        if (sim && space->IsJumping(sim)) {
            arriving.push_back(sim);
            const float speed =
                std::clamp(4 * sim->Radius(), qcCapsuleSpace::min_exit_speed, qcCapsuleSpace::max_exit_speed);
            EXPECT_NEAR(sim->Velocity().Length(), speed, 0.01f * speed) << static_cast<const char*>(sim->Name());
        }
    }
    EXPECT_EQ(arriving.size(), 9u);
    Frames(25);
    for (const qiSim* sim : arriving) {
        EXPECT_FALSE(space->IsJumping(sim)) << static_cast<const char*>(sim->Name());
        EXPECT_EQ(dynamic_cast<const qcCapsuleEffectNode*>(sim->Avatar()), nullptr)
            << static_cast<const char*>(sim->Name());
    }
}

// The sample act's new game opens on the story's prelude, above the flight
// it set up, not beneath it: the movie screen on top until the movie ends,
// the prelude earned; then the flight again.
TEST_F(SpaceFlightScreenTest, TheSampleActsNewGameShowsThePreludeOverTheFlight)
{
    ASSERT_TRUE(KiMovieDevice::Create("KcRecordingMovieDevice"));
    KcRecordingMovieDevice& movie = *KcRecordingMovieDevice::Instance();
    movie.m_frames = 1000;
    qcGame::SetEarnedMovie(qcGame::EM_KeelpodDiscovery, false);
    ASSERT_TRUE(StartTheSampleAct());
    Frames(10);
    EXPECT_EQ(Screens(), (tLog{"cMovieScreen", "qcSpaceFlightScreen", "+qcSpaceFlightScreenOverlay", "+qcDebugScreen",
                               "qcSPMasterScreen"}));
    EXPECT_EQ(movie.m_name, KcString("/movies/prelude"));
    EXPECT_TRUE(qcGame::GotEarnedMovie(qcGame::EM_KeelpodDiscovery));
    movie.m_frames_left = 0;
    Frames(2);
    EXPECT_EQ(Screens().front(), "qcSpaceFlightScreen");
    KiMovieDevice::Destroy();
    qcGame::SetEarnedMovie(qcGame::EM_KeelpodDiscovery, false);
}

// The sample act's base story: the first visit brings the cargo exchange's
// e-mail and its trade of ten water for five ore, three times, with both
// cargo types; the e-mail received, later visits add nothing.
TEST_F(SpaceFlightScreenTest, TheSampleActsFirstBaseVisitSendsTheExchangesOfferAndItsTrade)
{
    ASSERT_NE(Fly(), nullptr);
    for (int visit = 0; visit < 2; ++visit) {
        KcArgs none;
        ASSERT_TRUE(KcScriptEngine::Instance().CallFunction("qsampleact.BaseMain", none)) << visit;
    }
    const qcEmailStore* store = qcEmailStore::Instance();
    ASSERT_EQ(store->InboxSize(), 1u);
    const qcEmail* email = store->NthInInbox(0);
    EXPECT_EQ(email->Sender(), KcString("Fellmarch Cargo Exchange"));
    EXPECT_EQ(email->Subject(), KcString("Contract offer"));
    EXPECT_EQ(email->EmailBody(), KcString("email_body_contract"));
    EXPECT_FALSE(email->Urgent());
    const qcInventory* inventory = qcInventory::Instance();
    ASSERT_EQ(inventory->NumTrades(), 1);
    const qcTrade* trade = inventory->NthTrade(0);
    EXPECT_EQ(trade->NumOffered(), 10);
    EXPECT_EQ(trade->CargoTypeOffered(), 11);
    EXPECT_EQ(trade->NumWanted(), 5);
    EXPECT_EQ(trade->CargoWanted(), 10);
    EXPECT_EQ(trade->CargoClass(), 0);
    EXPECT_EQ(trade->Offers(), 3);
    ASSERT_NE(trade->Faction(), nullptr);
    EXPECT_EQ(trade->Faction(), qcFactions::FindFaction("Fellmarch Cargo Exchange"));
    EXPECT_NE(inventory->FindCargoType(10), nullptr);
    EXPECT_NE(inventory->FindCargoType(11), nullptr);
}

// The objective's state, or -1 when it is not listed.
int ObjectiveState(const char* objective)
{
    const qcObjectives& objectives = *qcObjectives::Instance();
    KcString key;
    qcObjectives::eState state = qcObjectives::S_Current;
    for (unsigned i = 0; objectives.GetObjective(i, key, state); ++i) {
        if (key == KcString(objective)) {
            return static_cast<int>(state);
        }
    }
    return -1;
}

// The active system changed as a jump changes it, with the "System" hooks.
void ArriveIn(const char* system)
{
    qcCluster* cluster = qcCluster::Instance();
    qcSolarSystem* arrival = cluster->FindSystem(system);
    ASSERT_NE(arrival, nullptr) << system;
    cluster->SetActiveSystem(arrival);
    ASSERT_EQ(cluster->ActiveSystem(), arrival) << system;
}

// The sample act's story from kestrel to hobbs_world: hobbs_world before
// lumen is only a system; lumen meets its objective and brings the navy's
// orders for hobbs_world, once; hobbs_world then meets that objective, shows
// its name and brings the port's welcome, once.
TEST_F(SpaceFlightScreenTest, TheSampleActsStoryLeadsOnFromLumenToHobbsWorld)
{
    ASSERT_NE(NewGameOfTheSampleAct(), nullptr);
    const int absent = -1, current = qcObjectives::S_Current, met = qcObjectives::S_Succeeded;
    const struct
    {
        const char* m_system;
        unsigned m_inbox;
        int m_lumen, m_hobbs_world;
        const char* m_newest;
    } steps[] = {{"hobbs_world", 2, current, absent, "Patrol orders"},
                 {"kestrel", 2, current, absent, "Patrol orders"},
                 {"lumen", 3, met, current, "New orders"},
                 {"kestrel", 3, met, current, "New orders"},
                 {"lumen", 3, met, current, "New orders"},
                 {"morrow", 3, met, current, "New orders"},
                 {"hobbs_world", 4, met, met, "Welcome to hobbs_world"},
                 {"kestrel", 4, met, met, "Welcome to hobbs_world"},
                 {"hobbs_world", 4, met, met, "Welcome to hobbs_world"}};
    qcEmailStore* store = qcEmailStore::Instance();
    for (const auto& step : steps) {
        ArriveIn(step.m_system);
        const unsigned inbox = store->InboxSize();
        ASSERT_EQ(inbox, step.m_inbox) << step.m_system;
        EXPECT_EQ(ObjectiveState("a1_reach_lumen"), step.m_lumen) << step.m_system;
        EXPECT_EQ(ObjectiveState("a1_reach_hobbs_world"), step.m_hobbs_world) << step.m_system;
        EXPECT_EQ(store->NthInInbox(inbox - 1)->Subject(), KcString(step.m_newest)) << step.m_system;
    }
    const qcEmail* orders = store->Find("email_body_hobbs_orders");
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->Sender(), KcString("Navy Liaison Office"));
    EXPECT_NE(KcLocalisedText::String(orders->EmailBody()).Find("Hobbs Gate"), -1);
    const qcEmail* welcome = store->Find("email_body_hobbs_arrival");
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->Sender(), KcString("Tallow Port Traffic Control"));
    EXPECT_EQ(qcDirector::Instance()->Caption().Text(), KcString("Hobbs World"));
}

// Without the act's story the act's system hook changes nothing.
TEST_F(SpaceFlightScreenTest, TheSampleActsSystemHookLeavesAGameWithoutTheActAlone)
{
    ASSERT_NE(Fly(), nullptr);
    for (const char* system : {"lumen", "hobbs_world"}) {
        ArriveIn(system);
        EXPECT_EQ(qcEmailStore::Instance()->InboxSize(), 0u) << system;
        EXPECT_EQ(qcObjectives::Instance()->Count(), 0u) << system;
    }
}

// The pause command toggles alone and does nothing in a network game; the
// PDA waits for the pause to end.
TEST_F(SpaceFlightScreenTest, PauseTogglesAloneAndThePDAWaitsForIt)
{
    FlightOverlay* overlay = Fly();
    ASSERT_NE(overlay, nullptr);
    FlightOverlay::m_game_type = FlightOverlay::game_type_lobby_network;
    Press(*overlay, FlightOverlay::C_Pause);
    EXPECT_FALSE(overlay->Paused()) << "networked";
    FlightOverlay::m_game_type = 0;
    Press(*overlay, FlightOverlay::C_Pause);
    Frames(1);
    ASSERT_TRUE(overlay->Paused());
    EXPECT_TRUE(overlay->PauseScreenShown());
    EXPECT_FALSE(qcCluster::Instance()->IsRunning());
    EXPECT_EQ(Screens(), (tLog{"qcSpaceFlightScreen", "+qcSpaceFlightScreenOverlay", "+qcDebugScreen", "+qcPauseScreen",
                               "qcSPMasterScreen"}));
    Press(*overlay, FlightOverlay::C_PDA);
    Frames(1);
    EXPECT_EQ(Game().CurrentScreen()->ClassName(), std::string("qcSpaceFlightScreen")) << "no PDA while paused";
    Press(*overlay, FlightOverlay::C_Pause);
    Frames(1);
    EXPECT_FALSE(overlay->Paused());
    EXPECT_TRUE(qcCluster::Instance()->IsRunning());
    EXPECT_EQ(Screens(),
              (tLog{"qcSpaceFlightScreen", "+qcSpaceFlightScreenOverlay", "+qcDebugScreen", "qcSPMasterScreen"}));
}

// The PDA over flight pauses it without the pause screen; losing the focus
// shows it and holds back messages to anything but flight, and only the
// return of the focus takes it away.
TEST_F(SpaceFlightScreenTest, ThePDAPausesFlightQuietlyAndFocusLossShowsThePauseScreen)
{
    FlightOverlay* overlay = Fly();
    ASSERT_NE(overlay, nullptr);
    kcCountingReceiver other;
    const auto send = [&other] { KcRegistry::Instance().DispatchMessage(other.ID(), KcPtr<KmBase>(new KmBase)); };
    overlay->OnSuspend();
    EXPECT_TRUE(overlay->Paused() && overlay->PauseScreenShown());
    send();
    EXPECT_EQ(other.m_received, 0u) << "dropped while the pause screen shows";
    overlay->OnResume();
    Frames(1);
    EXPECT_FALSE(overlay->Paused());
    send();
    EXPECT_EQ(other.m_received, 1u);
    Press(*overlay, FlightOverlay::C_PDA);
    Frames(1);
    EXPECT_EQ(Screens(), (tLog{"qcPDAOverlayManager", "+qcSPFlightPDAScreen", "qcSpaceFlightScreen",
                               "+qcSpaceFlightScreenOverlay", "+qcDebugScreen", "qcSPMasterScreen"}));
    EXPECT_TRUE(overlay->Paused());
    EXPECT_FALSE(overlay->PauseScreenShown());
    Game().PopScreen();
    Frames(1);
    EXPECT_FALSE(overlay->Paused()) << "flight on top again";
}

// Quitting flight puts the base in its place within the session; the
// director's quit ends the session, down to what lay under it.
TEST_F(SpaceFlightScreenTest, QuitOpensTheBaseAndTheDirectorsQuitEndsTheSession)
{
    Game().PushScreen("qcMainMenuScreen");
    FlightOverlay* overlay = Fly();
    ASSERT_NE(overlay, nullptr);
    Press(*overlay, FlightOverlay::C_Quit);
    Frames(1);
    EXPECT_EQ(Screens(), (tLog{"qcSPPlayerBaseScreen", "qcSPMasterScreen", "qcMainMenuScreen"}));
    EXPECT_EQ(KcClient::Instance(), nullptr) << "the flight's client went with it";
    EXPECT_NE(qcLoadout::Instance(), nullptr);
    FlightOverlay::QuitToPDA();
    Frames(1);
    EXPECT_EQ(Screens(), tLog{"qcMainMenuScreen"});
    EXPECT_EQ(qcLoadout::Instance(), nullptr);
    EXPECT_FALSE(Game().QuitRequested()) << "the run goes on";
}
// A restart screen holds flight paused, without the pause screen, while it
// lives; over the PDA no flight overlay is on the current screen, so it
// touches nothing.
TEST_F(SpaceFlightScreenTest, ARestartScreenPausesTheFlightUnderItAndNothingElse)
{
    FlightOverlay* overlay = Fly();
    ASSERT_NE(overlay, nullptr);
    KcObject* restart = KcRegistry::Instance().CreateInstance(KcString("qcRestartScreen"));
    ASSERT_NE(restart, nullptr);
    EXPECT_TRUE(overlay->Paused());
    EXPECT_FALSE(overlay->PauseScreenShown());
    delete restart;
    EXPECT_FALSE(overlay->Paused());
    Game().PushScreen("qcPDAOverlayManager");
    Frames(1);
    overlay->Pause(false);
    restart = KcRegistry::Instance().CreateInstance(KcString("qcRestartScreen"));
    delete restart;
    EXPECT_TRUE(overlay->Paused()) << "the PDA's restart screen leaves flight as it was";
    Game().PopScreen();
    Frames(1);
    EXPECT_FALSE(overlay->Paused());
}
}  // namespace
