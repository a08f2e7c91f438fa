/*
 * Puts the global state around a game into a known condition and clears it again afterwards. That
 * state is the static KcGame settings, the configuration singleton, the trace, the call log and
 * the driver list for new recording devices. KcGameInFolder ties it to a scope, so two of them
 * should not be alive at once.
 */
#include "support/GameTesting.h"

#include "engine/app/Game.h"
#include "engine/resources/Config.h"
#include "engine/utils/Debug.h"
#include "support/CallLog.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/TempFolder.h"

KcDebugSettings GameLogSettings()
{
    KcDebugSettings settings;
    settings.trace_to_log = true;
    settings.log_file = "tarn.log";
    settings.trace_level = 5;
    return settings;
}

void ResetGameSettings()
{
    KcGame::m_graphics_device = KcGame::m_sound_device = KcGame::m_network_device = "";
    KcGame::m_input_device = KcGame::m_cdaudio_device = KcGame::m_movie_device = "";
    KcGame::m_video_driver = "";
    KcGame::m_disable_sound = false;
    KcGame::m_full_screen = true;
    KcGame::m_width = KcGame::m_height = KcGame::m_bit_depth = 0;
}

void ClearConfiguration()
{
    KcConfig& config = KcConfig::Instance();
    while (config.Sections().Count() > 0) {
        // The name is held in its own string, so it does not depend on the node while the section
        // is removed.
        const KcString name = config.Sections().FirstNode()->m_key;
        config.RemoveSection(name);
    }
}

void ConfigureGame(const KcTempFolder& folder, const std::string& text)
{
    ClearConfiguration();
    std::string lines;
    for (char c : text) {
        // Expects bare newlines: "a\nb" becomes four characters, but a text that already has CR LF
        // would get a second CR.
        lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    folder.Write("tarn.ini", lines);
    KcConfig::Instance().Load();
}

KcGameInFolder::KcGameInFolder(const char* class_name)
{
    // The folder is entered first because the log's name is relative. The drivers and the class
    // name are set before Create, which takes no arguments and makes the application by that name.
    m_folder.Enter();
    m_previous = KDebugSetSettingsProvider(GameLogSettings);
    KDebugResetTrace();
    ClearConfiguration();
    ResetGameSettings();
    KcCallLog::Clear();
    KcList<KiGraphicsDevice::DisplayMode> modes;
    modes.AddTail(KiGraphicsDevice::DisplayMode(640, 480, 32));
    KcRecordingGraphicsDevice::DriversOfNewDevices().RemoveAll();
    KcRecordingGraphicsDevice::DriversOfNewDevices().AddTail(KiGraphicsDevice::Driver("Primary", true, true, modes));
    KcApp::m_class_name = class_name;
    KcApp::Create();
}

KcGameInFolder::~KcGameInFolder()
{
    // A test may already have stopped the game or never started it. The folder is a member, so it
    // outlives this whole body.
    if (Game().IsInitialised()) {
        Game().Terminate();
    }
    KcApp::Destroy();
    KcApp::m_class_name = "";
    KiGraphicsDevice::Destroy();
    KcRecordingGraphicsDevice::DriversOfNewDevices().RemoveAll();
    ClearConfiguration();
    ResetGameSettings();
    KcCallLog::Clear();
    KDebugResetTrace();
    KDebugSetSettingsProvider(m_previous);
}

KcGame& KcGameInFolder::Game()
{
    // The cast is unchecked: the class name given must be that of a KcGame, and the application
    // must still exist.
    return *static_cast<KcGame*>(KcApp::Instance());
}
