#pragma once

#include "engine/app/ScreenOverlayManager.h"
#include "game/frontend/ShadyBar.h"

// The frame of the game's menu screens: draws the two vertical shady bars at
// the screen's edges behind its overlays, fades a newly shown script screen
// in once the bars have settled, and passes activation to its top overlay
// alone. The bars' pictures, font and sounds are loaded while it is active.
class qiGUIOverlayManager : public KcScreenOverlayManager
{
    KM_DECLARE_ABSTRACT_CLASS(qiGUIOverlayManager);

public:
    void OnActivate() override;
    void OnDeactivate() override;
    void OnSuspend() override;
    void OnResume() override;
    void Tick() override;
    void Render() override;
    void Push(KiScreen* screen) override;
    void Pop() override;
    void PopTo(const KcString& class_name) override;

    // 0 hides the overlays, 1 shows them fully.
    float Fade() const { return m_fade; }

private:
    void ToTop(void (KiScreen::*operation)());
    // A script screen now on top starts hidden.
    void RestartFadeForTop();

    float m_fade = 1.0f;
    // Taken on each activation, let go on deactivation or with the frame.
    qcShadyBarHold m_bars;
};
