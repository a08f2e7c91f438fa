#pragma once

// Internal to the engine: how trace set-up learns the "Debug" section of the
// engine configuration. Not for game code.

#include "engine/utils/DeveloperMode.h"
#include "engine/utils/String.h"

// The "Debug" keys as trace set-up applies them. The member defaults are what
// an empty or missing section gives.
struct KcDebugSettings
{
    bool trace_to_log = false;
    KcString log_file = "tarn.log";  // empty turns the log off
    bool trace_to_debugger = false;
    bool trace_to_console = false;
    int trace_level = 0;
    bool developer_mode = false;
    // "dev_string_statistics" ... "dev_package_assert", by KcDeveloperMode::eOption;
    // applied only when developer_mode is on.
    bool dev_options[KcDeveloperMode::option_count] = {};
};

using KDebugSettingsProvider = KcDebugSettings (*)();

// The configuration layer installs its reader of the "Debug" section here;
// null restores the defaults. Consulted once, by the first routed line.
// Returns the provider it replaces, so a test can put it back.
KDebugSettingsProvider KDebugSetSettingsProvider(KDebugSettingsProvider provider);

// The in-game console's printer, which the application layer installs as the
// library loads; lines for the console go nowhere without it. Returns the
// printer it replaces.
using KDebugConsoleOutput = void (*)(const char* line);
KDebugConsoleOutput KDebugSetConsoleOutput(KDebugConsoleOutput output);

// For tests only: makes the next routed line run the set-up and banner again,
// with the trace level back at 5, every destination off and the debugger
// check undone. Developer mode is left as it is.
void KDebugResetTrace();
