#include "engine/app/Console.h"

namespace
{
KcConsole* p_instance = nullptr;
}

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

void KcConsole::Destroy()
{
    delete p_instance;
    p_instance = nullptr;
}

void KcConsole::Print(const char* text)
{
    m_scroll_back += text;
}
