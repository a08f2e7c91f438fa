#pragma once

#include "engine/app/Screen.h"

class KcWindow;
class KcWindowAvatar;
class KcWindowFrameSim;
class KcWindowManager;
class KiWindowAvatarFactory;

// The base of menu-like screens: a window manager with one frame over the
// viewport, built at every activation (Initialise makes the windows once per
// display) and torn down at every deactivation.
class KcGUIScreen : public KiScreen
{
    KM_DECLARE_CLASS(KcGUIScreen);

public:
    KcGUIScreen() = default;
    KcGUIScreen(const KcGUIScreen&) = delete;
    KcGUIScreen& operator=(const KcGUIScreen&) = delete;
    ~KcGUIScreen() override;

    void OnMessage(KcPtr<KmBase> message) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnSuspend() override { SuspendDisplay(); }
    void OnResume() override { ResumeDisplay(); }
    void Tick() override;
    void Render() override;

    KcWindowManager* WindowManager() const { return m_p_manager; }
    KcWindowFrameSim* WindowFrame() const { return m_p_frame; }
    KcWindow* TopWindow() const { return m_p_top_window; }

    // The game's topmost screen when it is a GUI screen, else null.
    static KcGUIScreen* CurrentScreen();

protected:
    // Makes the screen's windows in the top window.
    virtual bool Initialise() { return true; }

    // Command 0 was pressed since the last activation.
    bool Command0Pressed() const { return m_command0; }

    void InitialiseDisplay();
    void TerminateDisplay();
    void ResumeDisplay();
    void SuspendDisplay() {}
    void TickDisplay() {}

private:
    bool m_command0 = false;
    bool m_initialised = false;
    KiWindowAvatarFactory* m_p_factory = nullptr;
    KcWindowManager* m_p_manager = nullptr;
    KcWindowFrameSim* m_p_frame = nullptr;
    KcWindow* m_p_top_window = nullptr;
    KcWindowAvatar* m_p_top_avatar = nullptr;
};

// Module 5.
enum eGUIScreenError : unsigned
{
    error_no_avatar_factory = 0x50065,
};
