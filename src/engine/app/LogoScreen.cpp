/*
 * Plays the logo as a chain of phases driven by drawing alone. OnActivate() picks the waiting or
 * the finished phase, then each Render() lets Advance() turn the elapsed time into a transparency
 * and move m_phase on. The frame after the last phase pops the screen. PhaseOver() resets the
 * shared timer, so each phase measures from zero.
 */
#include "engine/app/LogoScreen.h"

#include "engine/app/Game.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/File.h"
#include "engine/resources/ResourceManager.h"

#include <algorithm>

KM_DEFINE_CLASS(KcLogoScreen, KiScreen);

namespace
{
const unsigned fade_ms = 600;
const unsigned hold_ms = 1200;
}  // namespace

void KcLogoScreen::OnActivate()
{
    // Only tests that a logo exists; the returned file is the caller's to delete.
    KiFile* logo = KcResourceManager::Instance().FindFile("iff:/images/logos/*");
    if (logo) {
        delete logo;
        m_p_sprite = std::make_unique<KcSprite>();
        m_p_sprite->SetTexturePage("texture:/images/logos/*");
        m_p_sprite->SetTransparency(1.0f);
        m_p_sprite->SetFilter(true);
        // Puts the sprite's origin at its middle, so Render() can place it at half the viewport.
        m_p_sprite->SetHandle(m_p_sprite->Width() / 2, m_p_sprite->Height() / 2);
        m_timer.Reset();
        m_phase = P_Wait;
    } else {
        m_phase = P_Done;
    }
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetClipPlanes(0.0f, 1.0f);
    engine.SetPixelCamera();
}

bool KcLogoScreen::PhaseOver(unsigned elapsed, unsigned duration, int next)
{
    if (elapsed < duration) {
        return false;
    }
    m_timer.Reset();
    m_phase = next;
    return true;
}

void KcLogoScreen::Render()
{
    if (m_phase == P_Done) {
        if (KcGame* game = Game()) {
            game->PopScreen();
        }
        return;
    }
    // OnActivate() only resets the clock; the first frame starts it.
    if (m_timer.ElapsedMilliseconds() == 0) {
        m_timer.Start();
    }
    // Only a deactivated screen is without its sprite.
    if (!m_p_sprite) {
        return;
    }
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    m_p_sprite->SetTransparency(Advance(m_p_sprite->Transparency()));
    const KcGraphicsEngine::sViewport& viewport = engine.Viewport();
    m_p_sprite->SetPos(static_cast<float>(viewport.m_width) / 2, static_cast<float>(viewport.m_height) / 2, 0.5f);
    m_p_sprite->Render(engine);
}

float KcLogoScreen::Advance(float transparency)
{
    unsigned elapsed = m_timer.ElapsedMilliseconds();
    switch (m_phase) {
    case P_Wait: PhaseOver(elapsed, fade_ms, P_FadeIn); break;
    case P_FadeIn:
        // Capped so the unsigned subtraction below cannot wrap on a late frame. 150 ms gives 450 /
        // 600 = 0.75.
        elapsed = std::min(elapsed, fade_ms);
        PhaseOver(elapsed, fade_ms, P_Hold);
        return static_cast<float>(fade_ms - elapsed) / fade_ms;
    case P_Hold: PhaseOver(elapsed, hold_ms, P_FadeOut); break;
    case P_FadeOut:
        elapsed = std::min(elapsed, fade_ms);
        if (elapsed >= fade_ms) {
            m_phase = P_Done;
        }
        return static_cast<float>(elapsed) / fade_ms;
    default: break;
    }
    // Waiting and holding keep the transparency they began with.
    return transparency;
}
