#include "engine/app/Console.h"

#include "engine/utils/DebugSettings.h"

KM_DEFINE_CLASS(KcConsole, KiScreen);

namespace
{
KcConsole* p_instance = nullptr;

// Trace lines reach the console while one exists.
void PrintTraceLine(const char* line)
{
    if (p_instance) {
        p_instance->Print(line);
    }
}

[[maybe_unused]] const bool trace_output_installed = (KDebugSetConsoleOutput(PrintTraceLine), true);
}  // namespace

KcConsole* KcConsole::Instance()
{
    return p_instance;
}

KcConsole* KcConsole::Create()
{
    if (!p_instance) {
        p_instance = new KcConsole;
    }
    return p_instance;
}

KcConsole::~KcConsole()
{
    if (p_instance == this) {
        p_instance = nullptr;
    }
}

void KcConsole::Destroy()
{
    delete p_instance;
    p_instance = nullptr;
}

void KcConsole::Print(const char* text)
{
    m_scroll_back += text;
}
