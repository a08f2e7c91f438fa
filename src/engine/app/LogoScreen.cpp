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
    KiFile* logo = KcResourceManager::Instance().FindFile("iff:/images/logos/*");
    if (logo) {
        delete logo;
        m_transparency = 1.0f;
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
    unsigned elapsed = m_timer.ElapsedMilliseconds();
    if (elapsed == 0) {
        m_timer.Start();
    }
    switch (m_phase) {
    case P_Wait: PhaseOver(elapsed, fade_ms, P_FadeIn); break;
    case P_FadeIn:
        elapsed = std::min(elapsed, fade_ms);
        PhaseOver(elapsed, fade_ms, P_Hold);
        m_transparency = static_cast<float>(fade_ms - elapsed) / fade_ms;
        break;
    case P_Hold: PhaseOver(elapsed, hold_ms, P_FadeOut); break;
    case P_FadeOut:
        elapsed = std::min(elapsed, fade_ms);
        if (elapsed >= fade_ms) {
            m_phase = P_Done;
        }
        m_transparency = static_cast<float>(elapsed) / fade_ms;
        break;
    default: break;
    }
}
