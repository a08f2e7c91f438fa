#pragma once

#include <string>

#include "engine/render/GraphicsDevice.h"
#include "engine/utils/DebugSettings.h"
#include "support/TempFolder.h"

class KcGame;

// Tracing to "tarn.log" at level 5.
KcDebugSettings GameLogSettings();
// The "KcGame" settings as before any configuration was read.
void ResetGameSettings();
// Removes every section of the engine configuration.
void ClearConfiguration();
// Writes the text as the folder's "tarn.ini" (lines ending CR LF) and loads
// it alone.
void ConfigureGame(const KcTempFolder& folder, const std::string& text);

// A game of the class, made by name in a temporary folder it enters and
// tracing to that folder's "tarn.log", on a recording graphics device that
// offers one window-capable driver with one mode. Leaving stops the game when
// it runs and puts back the settings, the configuration and the trace.
class KcGameInFolder
{
public:
    explicit KcGameInFolder(const char* class_name);
    ~KcGameInFolder();
    KcGameInFolder(const KcGameInFolder&) = delete;
    KcGameInFolder& operator=(const KcGameInFolder&) = delete;

    static KcGame& Game();
    KcTempFolder& Folder() { return m_folder; }
    std::string Log() const { return m_folder.ReadBytes("tarn.log"); }

private:
    KcTempFolder m_folder;
    KDebugSettingsProvider m_previous = nullptr;
};
