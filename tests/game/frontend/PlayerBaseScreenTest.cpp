// The home base's dioramas: which one each base screen shows, which ones
// load, the lights coming on, the automatic change and the owned ships.
#include "game/frontend/PlayerBaseScreen.h"
#include "FrontendTesting.h"
#include "game/frontend/ShadyBar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/app/SoundDevice.h"
#include "engine/render/AvatarLoader.h"
#include "engine/render/ChannelNodes.h"
#include "engine/render/LightNode.h"
#include "engine/render/SceneNode.h"
#include "engine/resources/Config.h"
#include "engine/resources/LocalisedText.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/ScriptGlobal.h"
#include "engine/script/ScriptObject.h"
#include "game/player/Comms.h"
#include "game/player/Inventory.h"
#include "support/GraphicsTesting.h"
#include "support/LWSWriter.h"
#include "support/RecordingSoundDevice.h"
#include "support/RunningGame.h"
#include "support/SupportScript.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"

namespace
{
// Runs a whole game frame by frame on a test clock with recording graphics and sound devices, and
// checks what the base screen shows, sends and plays. The content of five small scenes is written
// once for the suite; each test then gets a fresh game whose config points at them. Config values
// and the global that opens the dioramas have to be in place before the screen is set, after which
// tests step frames and read back the last frame's recorded calls, the scene's channels and the
// sound logs. A separate content test at the end loads the real rooms and walks their node trees
// without starting a game.
typedef qcSPPlayerBaseScreen B;

const char* const section = "qcSPPlayerBaseScreen";
// Indexed by diorama slot, so the order carries meaning: room3.lws is set under harrow_url, and
// slot 3 is what the hangar screens are expected to map to.
const char* const url_keys[B::diorama_count] = {"main_bay_url", "office_interior_url", "rusk_url", "harrow_url",
                                                "brackens_url"};
// These are channel names as well as ships: the inventory test reads them from the main bay's
// scene and the content test looks for a switch on each.
const char* const ships[] = {"heavy_corvette", "command_section", "sea_wren", "fast_attack", "tug"};

class PlayerBaseScreenTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        m_p_folder = new KcTempFolder();
        // Writing an empty file first means the dioramas folder exists before the script is given
        // a path inside it.
        m_p_folder->Write("dioramas/made", "");
        EXPECT_EQ(RunSupportScript("make_tmo.py", "bump '" + m_p_folder->Path("dioramas/hull.tmo") + "'"), "");
        for (unsigned slot = 0; slot < B::diorama_count; ++slot) {
            KcLWSWriter scene;
            scene.AddCamera();
            scene.AddObject("Objects\\Hull.lwo", 0, {sLWSKey::Pose(0, 0, 0, 40)});
            m_p_folder->Write("dioramas/room" + std::to_string(slot) + ".lws", scene.Text());
        }
        // Each line pairs a diorama's text key with the name that CurrentDioramaName is expected
        // to return, so slot 3, diorama_harrow, reads "Hangar".
        m_p_folder->Write("text/dioramas.csv", "diorama_main_bay,Main bay,\r\ndiorama_office_interior,Office,\r\n"
                                               "diorama_rusk,Rusk's room,\r\ndiorama_harrow,Hangar,\r\n"
                                               "diorama_brackens,Brackens,\r\n");
    }
    static void TearDownTestSuite()
    {
        delete m_p_folder;
        m_p_folder = nullptr;
    }
    PlayerBaseScreenTest()
    {
        KcRegistry::Instance().FinishInstanceRegistration();
        KcResourceManager::Instance().AddSearchPath(m_p_folder->Path("").c_str());
        KcConfig& config = KcConfig::Instance();
        for (unsigned slot = 0; slot < B::diorama_count; ++slot) {
            // Slot 0 gets lws:/dioramas/room0, which is the file room0.lws in the suite's folder,
            // found through the search path added above.
            config.SetValue(section, url_keys[slot], ("lws:/dioramas/room" + std::to_string(slot)).c_str());
        }
        // This is the name of a script global, not its value. The global does not exist until a
        // test creates it, so the base starts on emergency lighting.
        config.SetValue(section, "lights_global", "base_lights");
        // In seconds, so 300 of Frame's steps of 100 ms.
        config.SetValue(section, "diorama_delay", "30");
        config.SetValue(section, "fennick_delay", "0.5");
        KcApp::m_class_name = "KcRunningGame";
        KcGame::m_full_screen = false;
        KcApp::Create();
        KcRunningGame::Instance().Run();
        KcResourceManager::Instance().AddSearchPath(QSmallFontFolder().c_str());
        EXPECT_TRUE(KiSoundDevice::Create("KcRecordingSoundDevice"));
    }
    ~PlayerBaseScreenTest() override
    {
        // The app goes first, while the sound device is still there, and the sounds the test has
        // kept are deleted only after both are gone.
        KcApp::Destroy();
        KcApp::m_class_name = "";
        KcGame::m_full_screen = true;
        KiSoundDevice::Destroy();
        for (KcRecordingSound* sound : m_other_sounds) {
            delete sound;
        }
        KcConfig::Instance().RemoveSection(section);
        // These strings are static, so they outlive the screen and the config section. Left set,
        // "all_rooms" could still be named in a later test that enters with only the main bay
        // open.
        for (KcString* url : {&B::m_main_bay_url, &B::m_office_interior_url, &B::m_rusk_url, &B::m_harrow_url,
                              &B::m_brackens_url, &B::m_lights_global, &B::m_dioramas_global}) {
            *url = KcString();
        }
        B::m_glow_channels.Clear(false);
        for (const char* global : {"base_lights", "all_rooms"}) {
            KcScriptGlobal::Instance().Destroy(global);
        }
        qcShadyBar::Vertical() = qcShadyBar();
        qcShadyBar::RHS() = qcShadyBar();
        KcResourceManager::Instance().OnPropertiesChanged();
        KPurgeTestResources();
    }
    static void SetGlobal(const char* name, int value)
    {
        KcScriptGlobal& globals = KcScriptGlobal::Instance();
        // Create is for the first use and Set for later ones, so a test may change a global as
        // often as it likes.
        if (globals.Exists(name)) {
            globals.Set(name, KtQuillValue::FromInt(value));
        } else {
            globals.Create(name, KtQuillValue::FromInt(value), KcScriptGlobal::global_int,
                           KcScriptGlobal::access_writable);
        }
    }
    // Enters the base, with every diorama open when all is true.
    B& Enter(bool all)
    {
        // When all is false the key is left out of the config altogether, so no global is named
        // and only the main bay loads.
        if (all) {
            KcConfig::Instance().SetValue(section, "dioramas_global", "all_rooms");
            SetGlobal("all_rooms", 1);
        }
        Game().SetScreen("qcSPPlayerBaseScreen");
        // One frame has to run before the instance is asked for. The reference returned is good
        // only while the base screen lives.
        Frame();
        EXPECT_NE(B::Instance(), nullptr);
        return *B::Instance();
    }
    void Frame()
    {
        m_clock.Advance(100);
        // Forgetting before the tick leaves just this frame's calls for FogSent and the draw
        // checks to read.
        m_device->Forget();
        Game().Tick();
        KeepSounds();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            Frame();
        }
    }
    // The base owns its camera sound and the shady bars theirs; the test
    // deletes the others at the end.
    void KeepSounds()
    {
        if (KcRecordingSoundDevice* device = KcRecordingSoundDevice::Instance()) {
            for (KcRecordingSound* sound : device->m_sounds) {
                const std::string request = sound->m_request.CString();
                // Camera sounds are noted for counting but not deleted here. The rfind test asks
                // whether the request starts with the gui folder, so other gui sounds are passed
                // over and the rest become the test's to delete.
                if (request == "sound:/audio/gui/camera_change") {
                    m_camera_sounds.push_back(sound);
                } else if (request.rfind("sound:/audio/gui/", 0) != 0) {
                    m_other_sounds.push_back(sound);
                }
            }
            // Emptying the list makes each sound get sorted once; otherwise the next frame would
            // add it again and the destructor would delete it twice.
            device->m_sounds.clear();
        }
    }
    // The logs run on for the whole test, so this is a running total: a test compares it with an
    // earlier count to see what a step added.
    unsigned CameraPlays() const
    {
        unsigned plays = 0;
        for (const KcRecordingSound* sound : m_camera_sounds) {
            for (const std::string& entry : sound->m_log) {
                plays += entry == "play 0" ? 1 : 0;
            }
        }
        return plays;
    }
    // The fog start and end the frame first sent, or (-1, -1).
    std::pair<float, float> FogSent() const
    {
        for (const std::string& call : m_device->Calls()) {
            float start = 0, end = 0;
            // Both numbers must parse for a call to count, and the first such call in the frame
            // wins.
            if (std::sscanf(call.c_str(), "SetFogParameters %f %f", &start, &end) == 2) {
                return {start, end};
            }
        }
        return {-1.0f, -1.0f};
    }
    static void ShowScreen(const char* class_name) { Game().AddOverlayScreen(class_name); }
    static KcGame& Game() { return KcRunningGame::Instance(); }

    KcTestClock m_clock;
    // Members are built before the constructor's body and destroyed after the destructor's, so the
    // clock and the recording device are there for the game's whole life.
    KcRecordingDeviceScope m_device;
    // Not owned: the pointers are good only until the app is destroyed.
    std::vector<KcRecordingSound*> m_camera_sounds;
    // Owned: deleted in the destructor, after the sound device.
    std::vector<KcRecordingSound*> m_other_sounds;
    static inline KcTempFolder* m_p_folder = nullptr;
};

TEST_F(PlayerBaseScreenTest, EachBaseScreenMapsToItsDioramaAndAnyOtherToTheMainBay)
{
    B& base = Enter(true);
    // The last two rows cover the fallback: a screen that belongs to no diorama and an empty name
    // both give slot 0.
    const std::pair<const char*, int> cases[] = {
        {"qcSPBaseScreen", 0},
        {"qcSPCommsMainMenuScreen", 1},
        {"qcSPComputerCommsScreen", 1},
        {"qcSPInboxScreen", 1},
        {"qcSPArchiveScreen", 1},
        {"qcSPMessagesScreen", 1},
        {"qcSPEncyclopaediaScreen", 1},
        {"qcSPComputerPuzzleScreen", 1},
        {"qcSPComputerTradingScreen", 2},
        {"qcSPInventoryScreen", 2},
        {"qcSPAddCargoScreen", 2},
        {"qcSPRecyclingScreen", 2},
        {"qcSPManufacturingScreen", 2},
        {"qcSPHangarScreen", 3},
        {"qcSPLoadoutScreen", 3},
        {"qcSPManifestScreen", 3},
        {"qcSPShipTypeScreen", 3},
        {"qcSPCustomiseScreen", 4},
        {"qcSPStatisticsScreen", 4},
        {"qcPauseScreen", 0},
        {"", 0},
    };
    for (const auto& [name, slot] : cases) {
        EXPECT_EQ(base.DioramaOf(name), slot) << name;
    }
}

TEST_F(PlayerBaseScreenTest, OpenDioramasFollowTheTopScreenAndAConversationShowsTheMainBay)
{
    B& base = Enter(true);
    for (unsigned slot = 0; slot < B::diorama_count; ++slot) {
        EXPECT_NE(base.Diorama(slot), nullptr) << slot;
    }
    Frame();
    EXPECT_EQ(base.CurrentDiorama(), 0u) << "the base's own screen is on top";
    EXPECT_EQ(CameraPlays(), 0u) << "entering the base changes no camera";
    EXPECT_EQ(base.CurrentDioramaName(), "Main bay");
    ShowScreen("qcSPHangarScreen");
    Frames(2);
    EXPECT_EQ(base.CurrentDiorama(), 3u);
    EXPECT_EQ(base.CurrentDioramaName(), "Hangar");

    qcComms::Create();
    // The conversation is created but never begun; that alone is expected to bring back the main
    // bay within a frame, although the hangar screen is still on top.
    ASSERT_NE(qcComms::Instance()->CreateConversation(0, false), nullptr);
    Frame();
    EXPECT_EQ(base.CurrentDiorama(), 0u) << "during a conversation";
    qcComms::Instance()->Abort(false);
    qcComms::Destroy();
}

TEST_F(PlayerBaseScreenTest, WithoutTheDioramasGlobalOnlyTheMainBayLoadsAndStays)
{
    B& base = Enter(false);
    EXPECT_NE(base.Diorama(0), nullptr);
    for (unsigned slot = 1; slot < B::diorama_count; ++slot) {
        EXPECT_EQ(base.Diorama(slot), nullptr) << slot;
    }
    // The overlays pile up, each new one on top of the last, and between them they ask for slots
    // 1, 2, 3 and 4.
    for (const char* screen : {"qcSPInboxScreen", "qcSPInventoryScreen", "qcSPHangarScreen", "qcSPStatisticsScreen"}) {
        ShowScreen(screen);
        Frames(2);
        EXPECT_EQ(base.CurrentDiorama(), 0u) << screen;
    }
    // 320 frames are 32 s, past the 30 s delay, so an automatic change would have happened by now.
    Frames(320);
    EXPECT_EQ(base.CurrentDiorama(), 0u) << "nothing to change to";
    EXPECT_EQ(CameraPlays(), 0u);
}

TEST_F(PlayerBaseScreenTest, AfterTheDioramaDelayTheNextOpenDioramaShowsWithTheCameraSound)
{
    B& base = Enter(true);
    ShowScreen("qcSPInboxScreen");
    Frames(2);
    ASSERT_EQ(base.CurrentDiorama(), 1u);
    // Showing the inbox has already played the camera sound, so later checks are made against this
    // count rather than 0.
    const unsigned plays = CameraPlays();
    EXPECT_GT(plays, 0u);
    // With the 2 frames above this makes 297, or 29.7 s since the inbox was shown; the 10 further
    // on take it to 30.7 s, across the delay.
    Frames(295);
    EXPECT_EQ(base.CurrentDiorama(), 1u) << "before 30 s";
    EXPECT_EQ(CameraPlays(), plays);
    Frames(10);
    // The inbox is still on top and maps to slot 1, so the timed change overrides the top screen's
    // own diorama.
    EXPECT_EQ(base.CurrentDiorama(), 2u) << "after 30 s";
    EXPECT_EQ(CameraPlays(), plays + 1);
}

TEST_F(PlayerBaseScreenTest, TheFirstFrameDrawsNothingAndTheNextDrawsTheDiorama)
{
    // The screen is set by hand rather than through Enter so that the very first frame can be
    // looked at.
    Game().SetScreen("qcSPPlayerBaseScreen");
    Frame();
    EXPECT_TRUE(m_device->Primitives().empty());
    EXPECT_TRUE(m_device->SurfaceDraws().empty());
    Frame();
    EXPECT_FALSE(m_device->SurfaceDraws().empty());
}

TEST_F(PlayerBaseScreenTest, TheFogBlendsToNormalOverFiveSecondsOnceTheLightsComeOn)
{
    // The channel has to be listed before the base is entered; the destructor clears the list,
    // which is static.
    B::m_glow_channels.Add("glow");
    B& base = Enter(false);
    Frames(5);
    EXPECT_EQ(FogSent(), std::make_pair(100.0f, 1500.0f)) << "emergency until the lights global turns true";
    KiSceneNode* bay = base.Diorama(0);
    ASSERT_NE(bay, nullptr);
    const auto channel = [bay](const char* name) { return bay->ChannelValue(KcMapKey<KcString>(KcString(name))); };
    EXPECT_EQ(channel("baselights_emergency"), 1.0f);
    EXPECT_EQ(channel("baselights_normal"), 0.0f);
    EXPECT_EQ(channel("glow"), 0.0f);

    SetGlobal("base_lights", 1);
    // The first frame that sees the global true starts the blend at 0 s, so it still sends the
    // emergency fog.
    Frame();
    EXPECT_EQ(FogSent(), std::make_pair(100.0f, 1500.0f)) << "at 0 s";
    // 25 frames are 2.5 s of the 5, so halfway: the start goes from 100 towards 400 and is at 250,
    // the end from 1500 towards 3000 and is at 2250.
    Frames(25);
    EXPECT_NEAR(FogSent().first, 250.0f, 1.0f) << "at 2.5 s";
    EXPECT_NEAR(FogSent().second, 2250.0f, 1.0f);
    EXPECT_NEAR(channel("glow"), 0.5f, 0.01f);
    // The two light channels have already swapped fully at half time, while the fog and the glow
    // are still blending.
    EXPECT_EQ(channel("baselights_normal"), 1.0f);
    EXPECT_EQ(channel("baselights_emergency"), 0.0f);
    Frames(25);
    EXPECT_NEAR(FogSent().first, 400.0f, 0.01f) << "at 5 s";
    EXPECT_NEAR(FogSent().second, 3000.0f, 0.01f);
    // Another second past the end shows that the blend stops at its final values instead of
    // running on.
    Frames(10);
    EXPECT_EQ(FogSent(), std::make_pair(400.0f, 3000.0f)) << "stays normal";
    EXPECT_EQ(channel("glow"), 1.0f);
}

// A global that holds an object is read without a copy being left behind,
// and its cell is never 0.
TEST_F(PlayerBaseScreenTest, AStringLightsGlobalLightsTheBaseWithoutLeavingACopy)
{
    const KcScriptString text("on");
    // The cell holds the string's handle, and any value but 0 counts as true, so the lights are on
    // from the first frame.
    KcScriptGlobal::Instance().Create("base_lights", KtQuillValue::FromUnsigned(text.Handle()),
                                      KcScriptGlobal::global_string, KcScriptGlobal::access_writable);
    // Counted once the string and its global exist and before the base first reads it, so an
    // object left behind by any of the frames that follow would raise the number.
    const unsigned live = KiScriptObject::LiveCount();
    B& base = Enter(false);
    // With Enter's own frame this is about 6 s, enough for the five-second blend to have finished.
    Frames(60);
    EXPECT_EQ(KiScriptObject::LiveCount(), live);
    EXPECT_EQ(FogSent(), std::make_pair(400.0f, 3000.0f));
    EXPECT_NE(base.Diorama(0), nullptr);
}

TEST_F(PlayerBaseScreenTest, OwnedShipChannelsFollowTheInventory)
{
    B& base = Enter(false);
    KiSceneNode* bay = base.Diorama(0);
    ASSERT_NE(bay, nullptr);
    const auto channel = [bay](const char* name) { return bay->ChannelValue(KcMapKey<KcString>(KcString(name))); };
    // The base is expected to write only 0 or 1 here, so a 0.5 that survives shows the channel was
    // not touched.
    bay->SetChannelValue("tug", 0.5f);
    Frames(2);
    EXPECT_EQ(channel("tug"), 0.5f) << "without the inventory the channels stay";

    qcInventory& inventory = *qcInventory::Create();
    // Removed explicitly, so its channel is expected to be 0 whatever a new inventory starts with.
    inventory.RemoveCommandSection();
    inventory.AddTug();
    inventory.AddSeaWren();
    Frame();
    for (const char* ship : ships) {
        const bool owned = std::string(ship) == "tug" || std::string(ship) == "sea_wren";
        EXPECT_EQ(channel(ship), owned ? 1.0f : 0.0f) << ship;
    }
    // A ship taken away and two added between the same two frames must all show after a single
    // frame.
    inventory.RemoveTug();
    inventory.AddHeavyCorvette();
    inventory.AddCommandSection();
    Frame();
    EXPECT_EQ(channel("tug"), 0.0f);
    EXPECT_EQ(channel("heavy_corvette"), 1.0f);
    EXPECT_EQ(channel("command_section"), 1.0f);
    qcInventory::Destroy();
}
}  // namespace

namespace
{
// The channels of the switches that carry something.
void CollectSwitches(const KcTree* node, std::set<std::string>& channels)
{
    // Siblings are walked by the loop and children by recursion; a null node, as under a leaf,
    // ends it at once.
    for (; node; node = node->NextSibling()) {
        const auto* on_off = dynamic_cast<const KcChannelSwitchNode*>(node);
        // A switch with nothing under it is left out, so finding a channel in the set proves that
        // something hangs on it.
        if (on_off && on_off->FirstChild()) {
            channels.insert(on_off->Channel().CString());
        }
        // Goes on below switches too, so one nested inside another is also found.
        CollectSwitches(node->FirstChild(), channels);
    }
}

// The lights no switch holds.
unsigned UnswitchedLights(const KcTree* node)
{
    unsigned count = 0;
    for (; node; node = node->NextSibling()) {
        // Passing over a switch leaves out its whole subtree, however deep the lights in it are.
        // Any other node counts itself if it is a light, then whatever lies below it.
        if (!dynamic_cast<const KcChannelSwitchNode*>(node)) {
            count += (dynamic_cast<const KcLightNode*>(node) ? 1 : 0) + UnswitchedLights(node->FirstChild());
        }
    }
    return count;
}

// The universe's rooms: every one loads, parks each ship the player may own
// under a switch on its channel; the main bay has both sets of lamps under
// the light switches, which the base sets there alone, so every other room
// has a lamp no switch holds.
TEST(PlayerBaseContent, TheShippedDioramasLoadWithTheirShipAndLightSwitches)
{
    KcResourceManager::Instance().AddSearchPath((std::string(TARN_UNIVERSE_CONTENT) + "/resource").c_str());
    for (const char* room : {"main_bay", "office_interior", "rusk", "harrow", "brackens"}) {
        std::unique_ptr<KiSceneNode> scene(
            KcAvatarLoader().Load(KcString("lws:/avatars/base/") + room, true, true, true));
        ASSERT_NE(scene, nullptr) << room;
        std::set<std::string> channels;
        CollectSwitches(scene.get(), channels);
        for (const char* ship : ships) {
            // A set holds a name once, so this is 1 for present and 0 for missing, not the number
            // of switches.
            EXPECT_EQ(channels.count(ship), 1u) << room << " " << ship;
        }
        const bool bay = std::string(room) == "main_bay";
        EXPECT_EQ(channels.count("baselights_normal"), bay ? 1u : 0u) << room;
        EXPECT_EQ(channels.count("baselights_emergency"), bay ? 1u : 0u) << room;
        // Exactly one free lamp in each of the other four rooms, and none in the main bay, where a
        // lamp outside the switches would stay lit through both lighting states.
        EXPECT_EQ(UnswitchedLights(scene.get()), bay ? 0u : 1u) << room;
    }
    KcLocalisedText::Instance().Add("csv:/text/dioramas");
    EXPECT_EQ(KcLocalisedText::String("diorama_main_bay"), "Main bay");
    // The real text differs from the "Brackens" that the fixture writes, so this checks the
    // universe's own file.
    EXPECT_EQ(KcLocalisedText::String("diorama_brackens"), "Brackens' workshop");
    KcLocalisedText::Instance().Remove("csv:/text/dioramas");
    KcResourceManager::Instance().OnPropertiesChanged();
    KPurgeTestResources();
}
}  // namespace
