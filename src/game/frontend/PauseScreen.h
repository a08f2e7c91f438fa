#pragma once

#include "engine/app/Screen.h"

class KcFont;

// The overlay over a paused single-player flight: the vertical shady bar
// grows over the whole screen, then the pause text and the version show.
class qcPauseScreen : public KiScreen
{
    KM_DECLARE_CLASS(qcPauseScreen);

public:
    qcPauseScreen();
    qcPauseScreen(const qcPauseScreen&) = delete;
    qcPauseScreen& operator=(const qcPauseScreen&) = delete;
    ~qcPauseScreen() override;

    void OnActivate() override;
    void OnDeactivate() override;
    void OnSuspend() override {}
    void OnResume() override {}
    void Tick() override;
    void Render() override;

private:
    KcFont* m_p_large_font = nullptr;
    KcFont* m_p_small_font = nullptr;
};
