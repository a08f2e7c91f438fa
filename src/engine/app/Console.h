#pragma once

#include "engine/app/Screen.h"

// The in-game console as trace and the rest of the engine reach it: one
// instance at most, made and dropped by the application, holding the text
// printed to it. The game keeps it as the debug screen's top overlay.
class KcConsole : public KiScreen
{
    KM_DECLARE_CLASS(KcConsole);

public:
    // Null while no console exists.
    static KcConsole* Instance();
    // Makes the console when there is none; returns it.
    static KcConsole* Create();
    static void Destroy();

    // Deleting the instance, by whoever owns it, leaves no console.
    ~KcConsole() override;
    KcConsole(const KcConsole&) = delete;
    KcConsole& operator=(const KcConsole&) = delete;

    // Appends the text, line ends included, to the scroll-back.
    void Print(const char* text);
    const KcString& ScrollBack() const { return m_scroll_back; }

    void OnActivate() override {}
    void OnDeactivate() override {}
    void OnSuspend() override {}
    void OnResume() override {}
    void Tick() override {}
    void Render() override {}

private:
    KcConsole() = default;

    KcString m_scroll_back;
};
