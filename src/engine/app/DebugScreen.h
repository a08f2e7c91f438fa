#pragma once

#include "engine/app/ScreenOverlayManager.h"

class KcFont;
class KcNestedStatisticTimer;

// The developer's layer over the game: ticked, rendered, activated,
// suspended and resumed after the top screen every frame. It holds, bottom to
// top, the statistics, profile, frame-rate and task pages; the console is its
// top overlay.
class KcDebugScreen : public KcScreenOverlayManager
{
    KM_DECLARE_CLASS(KcDebugScreen);

public:
    KcDebugScreen();
};

// A developer page: holds its font for its life and, while active, takes the
// one input command that switches it. Its switch works in any mode; it draws
// only in developer mode.
class KcDebugPage : public KiScreen
{
    KM_DECLARE_ABSTRACT_CLASS(KcDebugPage);

public:
    ~KcDebugPage() override;
    KcDebugPage(const KcDebugPage&) = delete;
    KcDebugPage& operator=(const KcDebugPage&) = delete;

    void OnMessage(KcPtr<KmBase> message) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnSuspend() override {}
    void OnResume() override {}
    void Tick() override {}

protected:
    // An empty command name takes no input.
    KcDebugPage(const char* font_url, const char* command);

    virtual void Switch() {}
    // Pixel camera, no transform, additive white and no depth or texture;
    // the fog flag is saved for EndPage.
    static void BeginPage();
    static void EndPage();
    static void SetPlainState();

    KcFont* m_p_font = nullptr;

private:
    const char* m_p_command;
};

class KcDebugScreenStatistics : public KcDebugPage
{
    KM_DECLARE_CLASS(KcDebugScreenStatistics);

public:
    KcDebugScreenStatistics();
    void Render() override;
    bool IsShown() const { return m_shown; }

private:
    void Switch() override { m_shown = !m_shown; }

    bool m_shown = false;
};

class KcDebugScreenProfile : public KcDebugPage
{
    KM_DECLARE_CLASS(KcDebugScreenProfile);

public:
    enum eMode
    {
        M_Off,
        M_RunTime,
        M_LoadTime
    };

    KcDebugScreenProfile();
    void Render() override;
    int Mode() const { return m_mode; }

private:
    void Switch() override { m_mode = (m_mode + 1) % 3; }

    int m_mode = M_Off;
};

// The frame rate and the game's screen stack, bottom to top, the screen
// that takes input in white.
class KcDebugScreenFPS : public KcDebugPage
{
    KM_DECLARE_CLASS(KcDebugScreenFPS);

public:
    KcDebugScreenFPS();
    void Render() override;

private:
    void DrawName(const KiScreen* screen, float x, float& y) const;
    const KiScreen* m_p_current = nullptr;
};

class KcDebugScreenTasks : public KcDebugPage
{
    KM_DECLARE_CLASS(KcDebugScreenTasks);

public:
    KcDebugScreenTasks();
    void Render() override;
    bool IsShown() const { return m_shown; }

private:
    void Switch() override { m_shown = !m_shown; }

    bool m_shown = false;
};
