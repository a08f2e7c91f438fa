// The client's world made in counted steps behind the loading screen, as a
// running game draws it between the steps, and what the client draws once
// in game.
#include "../core/CoreTesting.h"
#include "FrontendTesting.h"
#include "engine/app/Game.h"
#include "engine/app/Screen.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/utils/Statistic.h"
#include "game/core/Ship.h"
#include "game/frontend/Client.h"
#include "game/frontend/LoadingScreen.h"
#include "game/frontend/SPMasterScreen.h"
#include "game/hud/Director.h"
#include "game/hud/HUD.h"
#include "game/player/PlayerPilot.h"
#include "game/universe/Cluster.h"
#include "game/universe/SolarSystem.h"
#include "game/universe/Station.h"
#include "support/CallLog.h"
#include "support/GraphicsTesting.h"
#include "support/QuillAssembler.h"
#include "support/RunningGame.h"
#include "support/SimTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{
// What the game's frames saw of the load: each frame draws the client.
struct sFrame
{
    std::string m_text;
    float m_target;
    float m_displayed;
    bool m_filled;  // the bar's fill was drawn to the displayed progress in its amber
    bool m_framed;  // the bar's fancy border was drawn from the GUI sheet
    float m_limit;
};
std::vector<sFrame> g_frames;
std::size_t g_primitives_seen = 0;

// Whether the primitives drawn since the last frame hold the loading bar's
// fill: an untextured rectangle 7 high inside the border, as long as the
// progress shown, in an amber that pulses with its green 0.749 of its red.
bool FilledTheBar(float displayed)
{
    auto* device = dynamic_cast<KcRecordingGraphicsDevice*>(KiGraphicsDevice::Instance());
    if (!device) {
        return false;
    }
    const auto& drawn = device->Primitives();
    for (std::size_t i = std::min(g_primitives_seen, drawn.size()); i < drawn.size(); ++i) {
        const auto& p = drawn[i];
        if (!p.m_texture.empty() || p.m_vertices.empty()) {
            continue;
        }
        const KcRect<float> bounds = KBoundsOf(p);
        const auto& colour = p.m_vertices[0].m_state;
        if (std::abs(bounds.left - 312) <= 1 && std::abs(bounds.top - 397) <= 1 &&
            std::abs(bounds.right - (312 + 176 * displayed)) <= 1 && std::abs(bounds.bottom - 404) <= 1 &&
            colour.m_b == 0 && colour.m_r >= 0.2f && colour.m_r <= 1 &&
            std::abs(colour.m_g - 0.749f * colour.m_r) < 1e-3f) {
            return true;
        }
    }
    return false;
}

// Whether the primitives drawn since the last frame hold the loading bar's
// border: one triangle list of eight pieces from the GUI sheet whose first
// corner is the bar's top left, centred across the 800 x 600 screen.
bool DrewTheBarsBorder()
{
    auto* device = dynamic_cast<KcRecordingGraphicsDevice*>(KiGraphicsDevice::Instance());
    if (!device) {
        return false;
    }
    const auto& drawn = device->Primitives();
    bool framed = false;
    for (std::size_t i = std::min(g_primitives_seen, drawn.size()); i < drawn.size(); ++i) {
        const auto& p = drawn[i];
        framed = framed || (p.m_texture == "texture:/images/gui/gui" && p.m_vertices.size() == 48 &&
                            p.m_vertices[0].m_x == 304.0f && p.m_vertices[0].m_y == 392.0f);
    }
    g_primitives_seen = drawn.size();
    return framed;
}

// Whether the load statistics' overall timer still adds time: its value,
// in milliseconds, grows over a wait only while it runs.
bool OverallLoadTimeRuns()
{
    KcStatisticComposite* loading = KcStatisticRegistry::Instance().LoadTimer();
    for (unsigned n = 0; n < loading->ChildrenCount(); ++n) {
        KcStatistic* timer = loading->NthChild(n);
        if (std::string(timer->Name()) == "Overall load time") {
            const int before = timer->Value();
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            return timer->Value() != before;
        }
    }
    ADD_FAILURE() << "no overall load timer";
    return true;
}

// A task that notes its one turn.
const char* const load_tasks = R"(package loadtasks
export Once
 call loadtest.Ping 0
 Pop
 Return
)";

// A script of the load notes the step it runs in and gives the script engine
// a turn, which a task started there would take unless the engine were
// paused; the act's turns the camera away from the first, which the load's
// last step gives back.
// On the fixture's long frames a tick's time slice is over at its start.
void TickTheScriptEngine()
{
    KnTimeWin32::SetCounterSource(nullptr);
    KcScriptEngine::Instance().Tick();
    KnTimeWin32::SetCounterSource(&QLongFrames);
}
void NoteTheStep(KcArgs&, KcScriptTask&)
{
    KcCallLog::Add(qcLoadingScreen::StepText().CString());
    TickTheScriptEngine();
}
void StartATaskAndNoteTheStep(KcArgs& args, KcScriptTask& task)
{
    KcArgs none;
    if (KcScriptEngine::Instance().StartTask(KcString("loadtasks.Once"), none) == 0) {
        KcCallLog::Add("no task");
    }
    NoteTheStep(args, task);
}
void TurnTheCamera(KcArgs& args, KcScriptTask& task)
{
    NoteTheStep(args, task);
    auto* ship = new qcShip;
    qcCluster::Instance()->ActiveSystem()->AddSim(ship);
    qcDirector::Instance()->SetFocus(ship);
    qcDirector::Instance()->ChangeCamera(qcDirector::CAM_InternalNoHUD);
    KcCallLog::Add("camera " + std::to_string(qcDirector::Instance()->Camera()));
}

class kcLoadWatchScreen : public KiScreen
{
    KM_DECLARE_CLASS(kcLoadWatchScreen);

public:
    void OnActivate() override {}
    void OnDeactivate() override {}
    void OnSuspend() override {}
    void OnResume() override {}
    void Tick() override {}
    void Render() override
    {
        if (KcClient* client = KcClient::Instance()) {
            static_cast<qcClient*>(client)->Render(nullptr);
        }
        g_frames.push_back({qcLoadingScreen::StepText().CString(), qcLoadingScreen::TargetProgress(),
                            qcLoadingScreen::DisplayedProgress(), FilledTheBar(qcLoadingScreen::DisplayedProgress()),
                            DrewTheBarsBorder(), Game()->FrameRateLimit()});
    }
};
KM_DEFINE_CLASS(kcLoadWatchScreen, KiScreen);

class ClientLoadingTest : public ::testing::Test
{
protected:
    ClientLoadingTest()
    {
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        RegisterTheNatives();
        KcRegistry::Instance().FinishInstanceRegistration();
        m_templates.Folder().WriteBytes("packages/loadtasks.pkg", AssembleQuillFile(load_tasks));
        qcStation::m_ini_loaded = false;
        qcSPMasterScreen::m_start_system = "map:/geog/fellmarch/kestrel";
        KnTimeWin32::SetCounterSource(&QLongFrames);
        KcApp::m_class_name = "KcRunningGame";
        KcGame::m_full_screen = false;
        KcApp::Create();
        KcRunningGame::Instance().Run();
        KcRunningGame::Instance().PushScreen("kcLoadWatchScreen");
        Frame();
        g_frames.clear();
        g_primitives_seen = 0;
    }
    ~ClientLoadingTest() override
    {
        g_frames.clear();
        KcApp::Destroy();
        KcApp::m_class_name = "";
        KcGame::m_full_screen = true;
        KnTimeWin32::SetCounterSource(nullptr);
        qcSPMasterScreen::m_start_system = KcString();
        qcSPMasterScreen::m_act_package = KcString();
        qcClient::m_render_world = qcClient::m_render_headup = qcClient::m_render_director = true;
        qcStation::m_ini_loaded = false;
        KPurgeTestResources();
    }
    static void Frame() { KcRunningGame::Instance().Tick(); }
    // Started alone and ticked into the game.
    bool StartInGame()
    {
        if (!m_client.InitialiseSinglePlayer()) {
            return false;
        }
        m_client.Start();
        m_client.Tick();
        m_client.Tick();
        return m_client.State() == KcClient::state_in_game;
    }

    // Whether a task started now takes its turn at the script engine's next
    // tick.
    static bool TasksRun()
    {
        KcCallLog::Clear();
        KcArgs none;
        KcScriptEngine::Instance().StartTask(KcString("loadtasks.Once"), none);
        TickTheScriptEngine();
        const bool ran = KcCallLog::Calls() == std::vector<std::string>{"ping"};
        KcCallLog::Clear();
        return ran;
    }

    // Once for the program: the compiled package that calls them stays
    // loaded to the process's end, linked to the package it found by that
    // name, so a package of a test's own would leave the next test's calls
    // going nowhere.
    static void RegisterTheNatives()
    {
        static KcPackage natives;
        if (natives.NativeCount() == 0) {
            natives.SetName("loadtest");
            natives.RegisterNative("SpaceEnter", &NoteTheStep);
            natives.RegisterNative("Main", &TurnTheCamera);
            natives.RegisterNative("FinalSetup", &StartATaskAndNoteTheStep);
            natives.RegisterNative("Ping", &QPing);
        }
    }

    KcRecordingDeviceScope m_device{800, 600};
    KcTemplateFolder m_templates;
    qcClient m_client;
};

TEST_F(ClientLoadingTest, EachStepAddsItsShareAndTheLoadReturnsWithTheBarFull)
{
    ASSERT_TRUE(StartInGame());
    ASSERT_GT(g_frames.size(), 29u);
    const std::vector<std::string> texts = {"Purging resources",
                                            "Loading planet properties",
                                            "Creating planets avatar",
                                            "Creating clouds",
                                            "Creating capsule space",
                                            "Loading stellar cluster",
                                            "Creating director",
                                            "Creating log",
                                            "Preloading sims",
                                            "Loading comms heads",
                                            "Creating player",
                                            "Creating contact list",
                                            "Loading cockpit",
                                            "Creating HUD",
                                            "Loading visual effects",
                                            "Loading asteroids",
                                            "Loading debris",
                                            "Loading LDSI text",
                                            "Purging resources",
                                            "Purging scratch",
                                            "Activating system",
                                            "Running enter space scripts",
                                            "Running act script",
                                            "Restoring states",
                                            "Running final setup scripts",
                                            "Setting camera"};
    EXPECT_EQ(qcLoadingScreen::StepCount(), 29u);
    std::vector<std::string> seen;
    float last_target = 0;
    float last_displayed = 0;
    unsigned framed = 0;
    unsigned shown = 0;
    unsigned filled = 0;
    for (const sFrame& frame : g_frames) {
        framed += frame.m_framed ? 1 : 0;
        shown += frame.m_framed && frame.m_displayed > 0 ? 1 : 0;
        filled += frame.m_framed && frame.m_displayed > 0 && frame.m_filled ? 1 : 0;
        if (seen.empty() || seen.back() != frame.m_text) {
            seen.push_back(frame.m_text);
        }
        const float step = frame.m_target - last_target;
        EXPECT_TRUE(step == 0 || std::abs(step - 1.0f / 29) < 1e-5f) << frame.m_text << " " << step;
        EXPECT_LE(frame.m_displayed - last_displayed, 0.1f / 1.5f + 1e-6f) << frame.m_text;
        EXPECT_EQ(frame.m_limit, 10.0f) << frame.m_text;
        last_target = frame.m_target;
        last_displayed = frame.m_displayed;
    }
    EXPECT_EQ(seen, texts);
    EXPECT_GE(framed, 29u) << "the bar's border on the loading frames";
    EXPECT_GE(shown, 28u);
    EXPECT_EQ(filled, shown) << "the fill on every frame that shows some progress";
    EXPECT_EQ(g_frames.back().m_displayed, 1.0f) << "the load returns only with the bar full";
    EXPECT_EQ(qcLoadingScreen::State(), qcLoadingScreen::LS_Idle);
    EXPECT_EQ(KcRunningGame::Instance().FrameRateLimit(), 0.0f);
    m_client.Terminate();
}

// A new game's scripts run in their steps: flight's enter hooks, the act's
// Main, and after the states are restored the final set-up hooks; tasks wait
// for the load's end, which comes on camera 1.
TEST_F(ClientLoadingTest, TheFlightHooksAndTheActRunInTheirStepsAndTheLoadEndsOnTheFirstCamera)
{
    m_templates.Write("scripts.ini", "[Space]\r\nenter = loadtest.SpaceEnter\r\nfinal_setup = loadtest.FinalSetup\r\n");
    qcSPMasterScreen::m_act_package = "loadtest";
    KcCallLog::Clear();
    ASSERT_TRUE(StartInGame());
    EXPECT_EQ(KcCallLog::Calls(), (std::vector<std::string>{"Running enter space scripts", "Running act script",
                                                            "camera 3", "Running final setup scripts"}));
    EXPECT_EQ(qcDirector::Instance()->Camera(), qcDirector::CAM_Internal);
    TickTheScriptEngine();
    EXPECT_EQ(KcCallLog::Calls().back(), "ping") << "the task's turn once the load is over";
    m_client.Terminate();
    KcCallLog::Clear();
}

// A frame drawn while the screen's own fonts load, or without them, shows the
// bar and no text.
TEST_F(ClientLoadingTest, WithoutItsFontsTheScreenStillDrawsTheBar)
{
    for (const char* font : {"square721 bdex bt_8pt", "square721 bdex bt_19pt"}) {
        std::filesystem::remove(m_templates.Folder().Path(std::string("fonts/") + font + ".frf"));
    }
    qcLoadingScreen::Begin();
    ASSERT_FALSE(qcLoadingScreen::HasResources());
    DrewTheBarsBorder();
    auto* device = dynamic_cast<KcRecordingGraphicsDevice*>(KiGraphicsDevice::Instance());
    ASSERT_NE(device, nullptr);
    const std::size_t before = device->Primitives().size();
    qcLoadingScreen::Display(true, "qsampleact", "kestrel");
    EXPECT_TRUE(DrewTheBarsBorder());
    // Text would come from a font's own sheet.
    for (std::size_t i = before; i < device->Primitives().size(); ++i) {
        const std::string& texture = device->Primitives()[i].m_texture;
        EXPECT_TRUE(texture.empty() || texture == "texture:/images/gui/gui") << texture;
    }
    qcLoadingScreen::End();
    qcLoadingScreen::ReleaseResources();
}

// Nothing made is left, the load is idle, its limit gone and the scripts
// run again.
TEST_F(ClientLoadingTest, AFailedLoadLeavesNothingAndTheLoadIdle)
{
    qcSPMasterScreen::m_start_system = "map:/geog/fellmarch/nowhere";
    ASSERT_TRUE(m_client.InitialiseSinglePlayer());
    m_client.Start();
    m_client.Tick();
    m_client.Tick();
    EXPECT_NE(m_client.State(), KcClient::state_in_game);
    EXPECT_EQ(qcLoadingScreen::State(), qcLoadingScreen::LS_Idle);
    EXPECT_FALSE(qcLoadingScreen::HasResources());
    EXPECT_EQ(KcRunningGame::Instance().FrameRateLimit(), 0.0f);
    EXPECT_EQ(qcCluster::Instance(), nullptr);
    EXPECT_EQ(qcHUD::Instance(), nullptr);
    EXPECT_EQ(qcPlayerPilot::Instance(), nullptr);
    EXPECT_TRUE(TasksRun()) << "the scripts resumed";
    EXPECT_FALSE(OverallLoadTimeRuns()) << "the load's timer was left running";
    m_client.Terminate();
}

// Each part of the frame goes with its property: the world (its surfaces),
// the HUD (which writes the screen's size when it draws) and the director's
// overlay (here its fade: an untextured quad over the screen, its corners
// half a pixel outside it); the blackout keeps only the overlay.
TEST_F(ClientLoadingTest, EachPartOfTheFrameGoesWithItsPropertyAndTheBlackoutKeepsTheOverlay)
{
    ASSERT_TRUE(StartInGame());
    auto* ship = new qcShip;
    qcCluster::Instance()->ActiveSystem()->AddSim(ship);
    ship->AttachPilot(qcPlayerPilot::Instance());
    qcDirector::Instance()->SetFocus(ship);
    qcDirector::Instance()->ChangeCamera(qcDirector::CAM_Internal);
    qcDirector::Instance()->FadeOut(0, KcColour(0.0f, 0.0f, 0.0f));
    auto* device = dynamic_cast<KcRecordingGraphicsDevice*>(KiGraphicsDevice::Instance());
    ASSERT_NE(device, nullptr);
    const auto faded = [device](std::size_t from) {
        const auto& drawn = device->Primitives();
        return std::any_of(drawn.begin() + static_cast<std::ptrdiff_t>(from), drawn.end(), [](const auto& p) {
            const auto [low, high] =
                std::minmax_element(p.m_vertices.begin(), p.m_vertices.end(),
                                    [](const auto& a, const auto& b) { return a.m_x + a.m_y < b.m_x + b.m_y; });
            return p.m_texture.empty() && low != p.m_vertices.end() && low->m_x + low->m_y == -1.0f &&
                   high->m_x + high->m_y == 800 + 600 + 1.0f;
        });
    };
    // The HUD keeps the size it last drew at: the cases without it come first.
    const struct
    {
        bool world, headup, director, blackout;
        bool drew_world;
        float width;
        bool drew_overlay;
    } cases[] = {{true, true, true, true, false, 0, true},      {true, false, true, false, true, 0, true},
                 {false, false, false, false, false, 0, false}, {false, true, true, false, false, 800, true},
                 {true, true, false, false, true, 800, false},  {true, true, true, false, true, 800, true}};
    for (const auto& c : cases) {
        qcClient::m_render_world = c.world;
        qcClient::m_render_headup = c.headup;
        qcClient::m_render_director = c.director;
        m_client.EnableBlackout(c.blackout);
        m_client.Render(nullptr);
        const std::size_t surfaces = device->SurfaceDraws().size(), primitives = device->Primitives().size();
        m_client.Render(nullptr);
        const std::string name = std::to_string(c.world) + std::to_string(c.headup) + std::to_string(c.director) +
                                 std::to_string(c.blackout);
        EXPECT_EQ(device->SurfaceDraws().size() > surfaces, c.drew_world) << name;
        EXPECT_EQ(qcHUD::Instance()->ScreenWidth(), c.width) << name;
        EXPECT_EQ(faded(primitives), c.drew_overlay) << name;
    }
    m_client.EnableBlackout(false);
    m_client.Terminate();
}

TEST_F(ClientLoadingTest, ShipsButCargoPodsArePlayersAndTheHandshakeIsTheGames)
{
    EXPECT_EQ(m_client.ProtocolVersion(), 17u);
    EXPECT_EQ(qcClient::product_id, 273u);
    qcShip ship;
    EXPECT_TRUE(m_client.IsPlayerSim(&ship));
    ship.SetType(qiSim::T_CargoPod);
    EXPECT_FALSE(m_client.IsPlayerSim(&ship));
    EXPECT_FALSE(m_client.IsPlayerSim(nullptr));
}
}  // namespace
