/*
 * Checks how the game starts its devices, stops them, suspends and restores them, and picks a
 * graphics mode. The recording devices note their steps in a shared call log, so a test configures
 * the game from ini text, drives it and compares the sequence of calls. KcCallLog::Failing() makes
 * a named step fail, and the trace log shows which message the game wrote about it. Saved settings
 * are read back by a Python script, independently of the engine's own reader. Call log, trace and
 * settings are shared state, so a loop over cases has to reset them each time round.
 */
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/CDAudioDevice.h"
#include "engine/app/Console.h"
#include "engine/app/DebugScreen.h"
#include "engine/app/Game.h"
#include "engine/app/InputDevice.h"
#include "engine/app/MovieDevice.h"
#include "engine/app/SoundDevice.h"
#include "engine/app/SoundStreamManager.h"
#include "engine/app/System.h"
#include "engine/net/NetworkDevice.h"
#include "engine/resources/Config.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "engine/utils/DebugSettings.h"
#include "support/CallLog.h"
#include "support/GameTesting.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/RecordingMovieDevice.h"
#include "support/SupportScript.h"
#include "support/TempFolder.h"

namespace
{
typedef std::vector<std::string> tLog;
typedef KiGraphicsDevice::DisplayMode tMode;
typedef KiGraphicsDevice::Driver tDriver;

// The modes keep the order given here, which matters where the game falls back to a driver's first
// mode.
tDriver MakeDriver(const char* name, bool window_capable, std::initializer_list<tMode> modes)
{
    KcList<tMode> list;
    for (const tMode& mode : modes) {
        list.AddTail(mode);
    }
    return tDriver(name, window_capable, true, list);
}

// Tests append further lines to this text. They land in the same section and override an earlier
// value of the same key, so a later "sound_device = NoSuchDevice" replaces the recording device.
const char* const all_devices = "[KcGame]\n"
                                "graphics_device = KcRecordingGraphicsDevice\n"
                                "input_device = KcScriptedInputDevice\n"
                                "sound_device = KcRecordingSoundDevice\n"
                                "cdaudio_device = KcRecordingCDAudioDevice\n"
                                "movie_device = KcRecordingMovieDevice\n"
                                "full_screen = 0\n";

// A game made by class name in a folder of its own, tracing to its
// "tarn.log"; the recording graphics device offers one window-capable driver.
class GameLifeCycleTest : public ::testing::Test
{
protected:
    GameLifeCycleTest()
    {
        // A device takes its drivers from this list when it is created, so the list is filled
        // before a test can start one.
        KcRecordingGraphicsDevice::DriversOfNewDevices() =
            Drivers({MakeDriver("Primary", true, {{640, 480, 32}, {800, 600, 16}, {1024, 768, 32}})});
    }

    static KcList<tDriver> Drivers(std::initializer_list<tDriver> drivers)
    {
        KcList<tDriver> list;
        for (const tDriver& driver : drivers) {
            list.AddTail(driver);
        }
        return list;
    }
    // Looks the game up on each call, so it still gives the right object after a test has
    // destroyed the application and created it again.
    static KcGame& Game() { return KcGameInFolder::Game(); }
    // Writes "tarn.ini" and loads it alone.
    void Configure(const std::string& text) { ConfigureGame(m_folder, text); }
    std::string Log() const { return m_game.Log(); }
    // Searches the whole trace, so a line from an earlier step matches as well unless the trace
    // was reset in between.
    bool Logged(const std::string& line) const { return Log().find(line) != std::string::npos; }
    // The "[KcGame]" section of each file as Python reads it.
    std::vector<std::string> SavedSections(const std::vector<std::string>& files) const
    {
        std::string arguments = "KcGame";
        for (const std::string& file : files) {
            arguments += " '" + m_folder.Path(file) + "'";
        }
        std::istringstream lines(RunSupportScript("ini_section.py", arguments));
        // The script closes each file's section with a "--" line, which opens the next entry here.
        // Two files thus give three entries, the last of them empty, and pop_back removes that
        // one.
        std::vector<std::string> sections(1);
        for (std::string line; std::getline(lines, line);) {
            if (line == "--") {
                sections.emplace_back();
            } else {
                sections.back() += line + "\n";
            }
        }
        sections.pop_back();
        return sections;
    }
    // True when none of these devices exists and neither the resource manager nor the game is
    // initialised. The network device is not covered, so a test that creates one checks it
    // separately.
    static bool NothingStarted()
    {
        return !KiGraphicsDevice::Instance() && !KiInputDevice::Instance() && !KiSoundDevice::Instance() &&
               !KiCDAudioDevice::Instance() && !KiMovieDevice::Instance() &&
               !KcResourceManager::Instance().IsInitialised() && !Game().IsInitialised();
    }

    KcGameInFolder m_game{"KcGame"};
    // This refers into m_game, which therefore has to stay declared before it.
    KcTempFolder& m_folder = m_game.Folder();
    // The value does not matter: the address serves as the window handle.
    int m_window = 0;
};

// The CD audio and movie devices log their creation alone, while graphics, input and sound are
// also initialised.
const tLog started = {
    "graphics.Create", "graphics.BindToWindow", "graphics.Initialise", "input.Create", "input.Initialise windowed",
    "sound.Create",    "sound.Initialise",      "cdaudio.Create",      "movie.Create"};
}  // namespace

TEST_F(GameLifeCycleTest, InitialiseStartsTheDevicesInOrderAndTerminateStopsThemNewestFirst)
{
    Configure(all_devices);
    ASSERT_TRUE(Game().Initialise(&m_window)) << Log();
    EXPECT_EQ(KcCallLog::Calls(), started);
    EXPECT_TRUE(Game().IsInitialised());
    // A started game is still suspended and needs OnRestore to wake up.
    EXPECT_TRUE(Game().IsSuspended());
    EXPECT_EQ(Game().WindowHandle(), &m_window);
    ASSERT_NE(Game().DebugScreen(), nullptr);
    EXPECT_TRUE(Game().DebugScreen()->IsKindOf(KcDebugScreen::StaticClass()));
    EXPECT_EQ(Game().DebugScreen()->Top(), KcConsole::Instance());
    EXPECT_NE(KcSoundStreamManager::Instance(), nullptr);
    for (const char* line : {"Starting Tarn services...\n", "Starting resource manager...\n", "Starting devices...\n",
                             "Starting input mapper...\n", "Input mapper started successfully\n",
                             "All devices started successfully\n", "Game initialisation complete\n"}) {
        EXPECT_TRUE(Logged(line)) << line;
    }

    KcCallLog::Clear();
    Game().Terminate();
    // Sound goes first, although the CD audio and movie devices were created after it. The others
    // follow in reverse order of creation: movie, CD audio, input, graphics.
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"sound.Terminate", "sound.Destroy", "movie.Terminate", "movie.Destroy",
                                        "cdaudio.Destroy", "input.Terminate", "input.Destroy", "graphics.Terminate",
                                        "graphics.UnbindFromWindow", "graphics.Destroy"}));
    EXPECT_TRUE(NothingStarted());
    EXPECT_EQ(Game().DebugScreen(), nullptr);
    EXPECT_EQ(KcConsole::Instance(), nullptr);
    EXPECT_EQ(KcSoundStreamManager::Instance(), nullptr);
    EXPECT_EQ(Game().WindowHandle(), nullptr);
}

TEST_F(GameLifeCycleTest, WithoutAWindowNothingStarts)
{
    Configure(all_devices);
    KDebugLastError();
    // The window is checked before the first trace line and before any device is made, so a null
    // one leaves nothing to undo.
    EXPECT_FALSE(Game().Initialise(nullptr));
    EXPECT_EQ(KDebugLastError(), 0x50001u);
    EXPECT_TRUE(KcCallLog::Calls().empty());
    EXPECT_TRUE(NothingStarted());
    EXPECT_FALSE(Logged("Starting Tarn services"));
}

TEST_F(GameLifeCycleTest, EachFailureTracesItsLineAndReleasesNewestFirst)
{
    // One way for the start to fail: what causes it, the trace line it must leave and the complete
    // sequence of calls, release included.
    struct sCase
    {
        const char* m_name;
        const char* m_settings;  // after the full set
        const char* m_failing;  // a step of the call log, or empty
        const char* m_line;
        tLog m_calls;
    };
    const tLog graphics_up = {"graphics.Create", "graphics.BindToWindow", "graphics.Initialise"};
    const tLog graphics_down = {"graphics.Terminate", "graphics.UnbindFromWindow", "graphics.Destroy"};
    const tLog input_up = {"input.Create", "input.Initialise windowed"};
    // Strings partial logs together, so that a case can be put together from the devices that came
    // up and those that went down again.
    auto join = [](std::initializer_list<tLog> parts) {
        tLog all;
        for (const tLog& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    // The failing step is logged too, and the release depends on how far its device got. A
    // graphics device that refuses the window is just destroyed; one that fails in Initialise is
    // unbound and destroyed but not terminated. Devices that were already up are terminated and
    // destroyed in full. Setting disable_sound does not excuse a missing sound class. "No old mode
    // to restore" is the line for a failed first start, as there is no earlier mode to go back to.
    const sCase cases[] = {
        {"no graphics class", "graphics_device = \"\"\n", "", "No class specified for graphics device\n", {}},
        {"unknown graphics class", "graphics_device = NoSuchDevice\n", "", "Cannot create graphics device\n", {}},
        {"graphics refuses the window",
         "",
         "graphics.BindToWindow",
         "Cannot bind graphics device to window\n",
         {"graphics.Create", "graphics.BindToWindow", "graphics.Destroy"}},
        {"graphics cannot start",
         "",
         "graphics.Initialise",
         "No old mode to restore\n",
         {"graphics.Create", "graphics.BindToWindow", "graphics.Initialise", "graphics.UnbindFromWindow",
          "graphics.Destroy"}},
        {"no input class", "input_device = \"\"\n", "", "No class specified for input device\n",
         join({graphics_up, graphics_down})},
        {"unknown input class", "input_device = NoSuchDevice\n", "", "Cannot create input device\n",
         join({graphics_up, graphics_down})},
        {"input cannot start", "", "input.Initialise", "Cannot initialise input device\n",
         join({graphics_up, input_up, {"input.Destroy"}, graphics_down})},
        {"no sound class", "sound_device = \"\"\n", "", "No class specified for sound device\n",
         join({graphics_up, input_up, {"input.Terminate", "input.Destroy"}, graphics_down})},
        {"sound disabled without a class", "sound_device = \"\"\ndisable_sound = 1\n", "",
         "No class specified for sound device\n",
         join({graphics_up, input_up, {"input.Terminate", "input.Destroy"}, graphics_down})},
        {"unknown sound class", "sound_device = NoSuchDevice\n", "", "Cannot create sound device\n",
         join({graphics_up, input_up, {"input.Terminate", "input.Destroy"}, graphics_down})},
        {"sound cannot start", "", "sound.Initialise", "Cannot initialise sound device\n",
         join({graphics_up,
               input_up,
               {"sound.Create", "sound.Initialise", "sound.Destroy"},
               {"input.Terminate", "input.Destroy"},
               graphics_down})},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        // The settings are static and would carry over from the previous case.
        ResetGameSettings();
        Configure(std::string(all_devices) + c.m_settings);
        // Logged searches the whole trace and the calls are compared from the very first one, so
        // both logs must be empty when this case starts.
        KDebugResetTrace();
        KcCallLog::Clear();
        if (*c.m_failing) {
            // The step is named without its detail: "input.Initialise" fails the call that is
            // logged as "input.Initialise windowed".
            KcCallLog::Failing().push_back(c.m_failing);
        }
        EXPECT_FALSE(Game().Initialise(&m_window));
        EXPECT_TRUE(Logged(c.m_line));
        EXPECT_FALSE(Logged("All devices started successfully"));
        EXPECT_EQ(KcCallLog::Calls(), c.m_calls);
        EXPECT_TRUE(NothingStarted());
        EXPECT_EQ(KcSoundStreamManager::Instance(), nullptr);
        EXPECT_EQ(Game().DebugScreen(), nullptr);
    }
}

TEST_F(GameLifeCycleTest, MissingCDAudioAndMovieDevicesAreTolerated)
{
    // One device has no class and the other an unknown one, which covers both ways of ending up
    // without it. For graphics, input or sound either would end the start; here the game carries
    // on.
    Configure(std::string(all_devices) + "cdaudio_device = \"\"\nmovie_device = NoSuchDevice\n");
    EXPECT_TRUE(Game().Initialise(&m_window));
    EXPECT_TRUE(Logged("No class specified for CD Audio device\n"));
    EXPECT_TRUE(Logged("Cannot create movie device\n"));
    EXPECT_EQ(KiCDAudioDevice::Instance(), nullptr);
    EXPECT_EQ(KiMovieDevice::Instance(), nullptr);
    Game().Terminate();
    EXPECT_TRUE(NothingStarted());
}

TEST_F(GameLifeCycleTest, TerminateEndsTheNetworkDeviceBeforeTheSoundDevice)
{
    Configure(all_devices);
    ASSERT_TRUE(Game().Initialise(&m_window));
    // Initialise makes no network device, so the test adds one and Terminate still has to end it.
    ASSERT_TRUE(KiNetworkDevice::Create("KcCaptureNetworkDevice"));
    KcCallLog::Clear();
    Game().Terminate();
    const tLog calls = KcCallLog::Calls();
    // The range below takes the first three calls and would run past the end of a shorter log.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(tLog(calls.begin(), calls.begin() + 3),
              (tLog{"network.Terminate", "network.Destroy", "sound.Terminate"}));
    EXPECT_EQ(KiNetworkDevice::Instance(), nullptr);
    EXPECT_TRUE(NothingStarted());
}

TEST_F(GameLifeCycleTest, DisabledSoundLeavesTheStreamManagerAndTicksNoSound)
{
    Configure(std::string(all_devices) + "disable_sound = 1\n");
    // With a sound class present, disable_sound skips the device without failing the start.
    ASSERT_TRUE(Game().Initialise(&m_window));
    EXPECT_EQ(KiSoundDevice::Instance(), nullptr);
    EXPECT_NE(KcSoundStreamManager::Instance(), nullptr);
    Game().PushScreen("KcScreenOverlayManager");
    // Initialise left the game suspended, so it is restored before the tick. The log is cleared
    // afterwards, so that it holds just the calls of Tick.
    Game().OnRestore();
    KcCallLog::Clear();
    Game().Tick();
    EXPECT_FALSE(Game().QuitRequested());
    for (const std::string& call : KcCallLog::Calls()) {
        // With position 0, rfind can match at the start of the string alone, so a result of 0
        // would mean a call to the sound device.
        EXPECT_NE(call.rfind("sound.", 0), 0u) << call;
    }
}

TEST_F(GameLifeCycleTest, SuspendAndRestoreReachTheDevicesOnce)
{
    // No device exists before Initialise, so these calls have nothing to reach.
    Game().OnRestore();
    Game().OnSuspend();
    EXPECT_TRUE(KcCallLog::Calls().empty());
    Configure(all_devices);
    ASSERT_TRUE(Game().Initialise(&m_window));
    KcCallLog::Clear();
    Game().OnRestore();
    Game().OnRestore();
    EXPECT_FALSE(Game().IsSuspended());
    Game().OnSuspend();
    Game().OnSuspend();
    EXPECT_TRUE(Game().IsSuspended());
    // Two calls of each kind give one pass over the devices: a call that would not change the
    // suspended state is dropped. Both passes run in the order graphics, sound, input; suspending
    // does not reverse it.
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"graphics.Restore", "sound.Restore", "input.Restore", "graphics.Suspend",
                                        "sound.Suspend", "input.Suspend"}));
    KcCallLog::Clear();
    // The game is suspended at this point, and the graphics device is still told of the move.
    Game().OnMoveWindow();
    EXPECT_EQ(KcCallLog::Calls(), (tLog{"graphics.OnWindowMoved"}));
}

TEST_F(GameLifeCycleTest, PreInitialiseReadsTheSessionAndTheServer)
{
    Game().SetSessionName("old");
    Game().SetCommandLine("loader --host_session_name Night -hip 127.0.0.1");
    Game().PreInitialise();
    EXPECT_EQ(Game().SessionName(), "Night");
    EXPECT_EQ(Game().ServerAddress(), "127.0.0.1");
    Game().SetCommandLine("loader");
    // Without the switches both values become empty instead of keeping those of the previous run.
    Game().PreInitialise();
    EXPECT_EQ(Game().SessionName(), "");
    EXPECT_EQ(Game().ServerAddress(), "");
}

TEST_F(GameLifeCycleTest, RestartGraphicsChoosesTheDriverAndModeAndSavesThem)
{
    // One graphics setup: the drivers on offer, the driver and mode asked for, and what the game
    // must make of them.
    struct sCase
    {
        const char* m_name;
        KcList<tDriver> m_drivers;
        const char* m_requested_driver;
        tMode m_requested;
        bool m_full_screen;
        tLog m_calls;  // the selection and start
        std::string m_saved;  // the settings afterwards as Python reads them
    };
    const tMode big(1024, 768, 32);
    // Each case asks for 1024x768x32. A driver with 640x480x32 and 800x600x16 gets the latter, so
    // the game's own order of default modes decides, not the driver's. With 512x384x16 and
    // 640x400x16 no default fits and the driver's first mode is taken. In a window no mode is set
    // and the requested numbers are saved unchanged; if no driver can do windows, no call is made
    // and zeros are saved.
    const sCase cases[] = {
        {"requested mode",
         Drivers({MakeDriver("A", true, {{800, 600, 16}, {1024, 768, 32}})}),
         "A",
         big,
         true,
         {"SetDriver A", "SetDisplayMode 1024x768x32", "Initialise"},
         "bit_depth=32\nheight=768\nvideo_driver=A\nwidth=1024\n"},
        {"default modes in order",
         Drivers({MakeDriver("A", true, {{640, 480, 32}, {800, 600, 16}})}),
         "A",
         big,
         true,
         {"SetDriver A", "SetDisplayMode 800x600x16", "Initialise"},
         "bit_depth=16\nheight=600\nvideo_driver=A\nwidth=800\n"},
        {"any mode",
         Drivers({MakeDriver("A", true, {{512, 384, 16}, {640, 400, 16}})}),
         "A",
         big,
         true,
         {"SetDriver A", "SetDisplayMode 512x384x16", "Initialise"},
         "bit_depth=16\nheight=384\nvideo_driver=A\nwidth=512\n"},
        {"unknown driver takes the window-capable one",
         Drivers({MakeDriver("F", false, {{1024, 768, 32}}), MakeDriver("W", true, {{1024, 768, 32}})}),
         "Nope",
         big,
         true,
         {"SetDriver W", "SetDisplayMode 1024x768x32", "Initialise"},
         "bit_depth=32\nheight=768\nvideo_driver=W\nwidth=1024\n"},
        {"no window-capable driver in full screen takes the first",
         Drivers({MakeDriver("F1", false, {{1024, 768, 32}}), MakeDriver("F2", false, {{1024, 768, 32}})}),
         "Nope",
         big,
         true,
         {"SetDriver F1", "SetDisplayMode 1024x768x32", "Initialise"},
         "bit_depth=32\nheight=768\nvideo_driver=F1\nwidth=1024\n"},
        {"no window-capable driver in a window changes nothing",
         Drivers({MakeDriver("F1", false, {{1024, 768, 32}})}),
         "Nope",
         big,
         false,
         {},
         "bit_depth=0\nheight=0\nvideo_driver=\nwidth=0\n"},
        {"a window keeps the mode settings",
         Drivers({MakeDriver("W", true, {{1024, 768, 32}})}),
         "W",
         big,
         false,
         {"SetDriver W", "SetWindowed", "Initialise"},
         "bit_depth=32\nheight=768\nvideo_driver=W\nwidth=1024\n"},
    };
    std::vector<std::string> files;
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        // Each case needs a game that has not started a mode yet. An earlier one would add a
        // Terminate to the calls, or make RestartGraphics find nothing to change.
        KcApp::Destroy();
        KcApp::Create();
        KcRecordingGraphicsDevice::DriversOfNewDevices() = c.m_drivers;
        auto* device = KcRecordingGraphicsDevice::Create();
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->BindToWindow(&m_window));
        // Drops the calls made while binding, so that the comparison starts with RestartGraphics.
        device->Forget();
        KcGame::m_video_driver = c.m_requested_driver;
        KcGame::m_width = static_cast<int>(c.m_requested.m_width);
        KcGame::m_height = static_cast<int>(c.m_requested.m_height);
        KcGame::m_bit_depth = static_cast<int>(c.m_requested.m_bit_depth);
        KcGame::m_full_screen = c.m_full_screen;
        // This holds for the case without a usable driver too: choosing nothing is not reported as
        // a failure.
        EXPECT_TRUE(Game().RestartGraphics());
        EXPECT_EQ(device->Calls(), c.m_calls);
        files.push_back(std::to_string(files.size()) + ".ini");
        // The next case saves to the same tarn.ini, so each result is copied aside. The script can
        // then read all copies in one run.
        std::filesystem::copy_file(m_folder.Path("tarn.ini"), m_folder.Path(files.back()));
        KiGraphicsDevice::Destroy();
    }
    const std::vector<std::string> saved = SavedSections(files);
    // The loop below indexes cases by position in saved, so the two must have the same length.
    ASSERT_EQ(saved.size(), std::size(cases));
    for (unsigned i = 0; i < saved.size(); ++i) {
        std::string chosen;
        std::istringstream lines(saved[i]);
        for (std::string line; std::getline(lines, line);) {
            // The section holds other settings as well. Just the four that RestartGraphics chooses
            // are kept, in the order the script prints them, which m_saved has to follow.
            if (line.rfind("bit_depth=", 0) == 0 || line.rfind("height=", 0) == 0 ||
                line.rfind("video_driver=", 0) == 0 || line.rfind("width=", 0) == 0) {
                chosen += line + "\n";
            }
        }
        EXPECT_EQ(chosen, cases[i].m_saved) << cases[i].m_name << "\n" << saved[i];
    }
}

TEST_F(GameLifeCycleTest, UnchangedSettingsTouchNothingAndAFailedModeRestoresTheOldOne)
{
    auto* device = KcRecordingGraphicsDevice::Create();
    ASSERT_TRUE(device->BindToWindow(&m_window));
    KcGame::m_video_driver = "Primary";
    KcGame::m_width = 800;
    KcGame::m_height = 600;
    KcGame::m_bit_depth = 16;
    ASSERT_TRUE(Game().RestartGraphics());
    // The first start is forgotten, so an empty log afterwards means that the second request, with
    // equal settings, did not touch the device.
    device->Forget();
    EXPECT_TRUE(Game().RestartGraphics());
    EXPECT_TRUE(device->Calls().empty());
    EXPECT_TRUE(Logged("No changes to graphics mode required\n"));

    // The mode is part of the name, so this start fails while the old mode can still be started.
    KcCallLog::Failing().push_back("graphics.Initialise 1024x768x32");
    KcGame::m_width = 1024;
    KcGame::m_height = 768;
    KcGame::m_bit_depth = 32;
    EXPECT_TRUE(Game().RestartGraphics());
    // The device is terminated once, fails in the new mode and is then set back to the old driver
    // and mode. RestartGraphics returns true because the device runs again, though not in the mode
    // that was asked for.
    EXPECT_EQ(device->Calls(), (tLog{"Terminate", "SetDriver Primary", "SetDisplayMode 1024x768x32", "Initialise",
                                     "SetDriver Primary", "SetDisplayMode 800x600x16", "Initialise"}));
    EXPECT_TRUE(device->IsInitialised());
    EXPECT_TRUE(Logged("Failed to initialise graphics device. Trying to restore old mode\n"));
    EXPECT_EQ(KcGame::m_width, 800);
    EXPECT_EQ(KcGame::m_bit_depth, 16);
    // The file has to agree with the restored settings, not with the failed request.
    EXPECT_NE(SavedSections({"tarn.ini"}).at(0).find("width=800\n"), std::string::npos);

    // Now the way back is blocked as well, so RestartGraphics returns false. The settings still
    // return to the old width and driver, although no mode is running.
    KcCallLog::Failing().push_back("graphics.Initialise 800x600x16");
    KcGame::m_bit_depth = 32;
    KcGame::m_width = 1024;
    EXPECT_FALSE(Game().RestartGraphics());
    EXPECT_TRUE(Logged("Graphics device failed to restore old mode\n"));
    EXPECT_EQ(KcGame::m_width, 800);
    EXPECT_EQ(KcGame::m_video_driver, "Primary");
}
