#pragma once

#include "engine/app/Screen.h"
#include "engine/render/Sprite.h"
#include "engine/utils/Timer.h"

#include <memory>

// Shows the logo picture centred on the screen: 0.6 s blank, 0.6 s fading in,
// 1.2 s full, 0.6 s fading out, then pops itself. Without a logo it pops at
// its first frame. The phase clock stops while the window is suspended.
class KcLogoScreen : public KiScreen
{
    KM_DECLARE_CLASS(KcLogoScreen);

public:
    enum ePhase
    {
        P_Wait = 0,
        P_FadeIn = 1,
        P_Hold = 2,
        P_FadeOut = 3,
        P_Done = 4
    };

    void OnActivate() override;
    void OnDeactivate() override { m_p_sprite.reset(); }
    void OnSuspend() override { m_timer.Stop(); }
    void OnResume() override { m_timer.Start(); }
    void Tick() override {}
    void Render() override;

    int Phase() const { return m_phase; }
    // 0 opaque, 1 invisible.
    float Transparency() const { return m_p_sprite ? m_p_sprite->Transparency() : 1.0f; }
    // Null while no logo is shown.
    const KcSprite* Sprite() const { return m_p_sprite.get(); }

private:
    // Moves to the next phase once the current one has lasted its time.
    bool PhaseOver(unsigned elapsed, unsigned duration, int next);
    // Runs the phase clock; returns the logo's transparency for the phase.
    float Advance(float transparency);

    int m_phase = P_Done;
    KcTimer m_timer;
    std::unique_ptr<KcSprite> m_p_sprite;
};
