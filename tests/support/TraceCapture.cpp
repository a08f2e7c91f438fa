/*
 * Swaps in settings that send trace to the console, and reads the captured text from the console's
 * scroll-back.
 */
#include "support/TraceCapture.h"

#include "engine/app/Console.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"

namespace
{
KcDebugSettings CaptureSettings()
{
    KcDebugSettings settings;
    settings.trace_to_console = true;
    settings.log_file = "";
    settings.trace_level = 5;
    return settings;
}
}  // namespace

// The provider is switched in the initialiser, before the console is created and trace reset; the
// old one is kept for the destructor.
KcTraceCapture::KcTraceCapture() : m_previous(KDebugSetSettingsProvider(CaptureSettings))
{
    KcConsole::Create();
    KDebugResetTrace();
}

KcTraceCapture::~KcTraceCapture()
{
    KcConsole::Destroy();
    // The console's font stays cached until purged.
    KcResourceManager::Instance().PurgeUnreferencedResources();
    KDebugResetTrace();
    KDebugSetSettingsProvider(m_previous);
}

const KcString& KcTraceCapture::Text() const
{
    // Static, so that the returned reference stays valid when there is no console.
    static const KcString none;
    KcConsole* console = KcConsole::Instance();
    return console ? console->ScrollBack() : none;
}
