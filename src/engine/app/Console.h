#pragma once

#include "engine/utils/String.h"

// The in-game console as trace and the rest of the engine reach it: one
// instance at most, made and dropped by the application, holding the text
// printed to it.
class KcConsole
{
public:
    // Null while no console exists.
    static KcConsole* Instance();
    // Makes the console when there is none; returns it.
    static KcConsole* Create();
    static void Destroy();

    KcConsole(const KcConsole&) = delete;
    KcConsole& operator=(const KcConsole&) = delete;

    // Appends the text, line ends included, to the scroll-back.
    void Print(const char* text);
    const KcString& ScrollBack() const { return m_scroll_back; }

private:
    KcConsole() = default;

    KcString m_scroll_back;
};
