#pragma once

#include "game/hud/HUDElementBases.h"

class qcHUD;
class qcHUDMenuNode;

// Draws the open HUD menu node: its title at the screen centre in a
// cross-shaped frame, its children around it, a centre cross that spins
// while a menu button is held, and at the root the countdown to the menu's
// closing by itself. It only reads the menu; the HUD drives it.
class qcHUDMenuReticle : public qiHUDOverlayElement
{
    KM_DECLARE_CLASS(qcHUDMenuReticle);

public:
    qcHUDMenuReticle() { SetVisibilityMask(3); }

    void Render() override;

    float SpinAngle() const { return m_spin_angle; }
    float SpinSpeed() const { return m_spin_speed; }
    float SpinTime() const { return m_spin_time; }
    bool IsSpinning() const { return m_spinning; }

private:
    // The held menu button, when a highlight is shown.
    struct sHighlight
    {
        bool m_on = false;
        unsigned m_button = 0;
        // The frame is bright unless the button leads to a child.
        bool m_bright = true;
    };

    sHighlight Highlight(const qcHUD& hud, const qcHUDMenuNode& node);
    void Spin(const sHighlight& highlight, float dt);
    void DrawFrame(const sHighlight& highlight) const;
    static void DrawCountdown(const qcHUD& hud, const qcHUDMenuNode& node);
    static void DrawChildren(const qcHUDMenuNode& node, const sHighlight& highlight);

    float m_spin_angle = 0;
    float m_spin_speed = 0;
    float m_spin_time = 0;
    bool m_spinning = false;
};
