/*
 * Draws the two shady bars and then the overlay stack over them. Pushing a script screen, or
 * popping back to one, sets the fade to zero; Tick raises it again only while both bars stand
 * still, and Render applies it as the overlays' global alpha.
 */
#include "game/frontend/GUIOverlayManager.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/NativeTime.h"
#include "game/frontend/SPGUIScreen.h"
#include "game/frontend/ShadyBar.h"

#include <algorithm>

KM_DEFINE_ABSTRACT_CLASS(qiGUIOverlayManager, KcScreenOverlayManager);

namespace
{
typedef KcGraphicsEngine E;

// A full fade-in takes a third of a second.
constexpr float fade_rate = 3.0f;
constexpr int bar_inset = 15;

void PlaceBar(qcShadyBar& bar, int x, int height)
{
    bar.SetHeight(height);
    bar.SetTargetHeight(height);
    bar.SetOrigin(x, 0);
    bar.Tick();
}
}  // namespace

void qiGUIOverlayManager::ToTop(void (KiScreen::*operation)())
{
    if (KiScreen* top = Top()) {
        (top->*operation)();
    }
}

// Every manager draws the bars, so the active one holds their textures, font
// and sounds: a base or a PDA frame reached from flight finds none loaded.
void qiGUIOverlayManager::OnActivate()
{
    m_bars.Take();
    ToTop(&KiScreen::OnActivate);
}

void qiGUIOverlayManager::OnDeactivate()
{
    // The reverse order of OnActivate: the top overlay is deactivated while the bars' resources
    // are still held.
    ToTop(&KiScreen::OnDeactivate);
    m_bars.Release();
}

void qiGUIOverlayManager::OnSuspend()
{
    ToTop(&KiScreen::OnSuspend);
}

void qiGUIOverlayManager::OnResume()
{
    ToTop(&KiScreen::OnResume);
}

void qiGUIOverlayManager::Tick()
{
    const E::sViewport& viewport = E::Instance().Viewport();
    const int height = static_cast<int>(viewport.m_height);
    PlaceBar(qcShadyBar::Vertical(), bar_inset, height);
    PlaceBar(qcShadyBar::RHS(), static_cast<int>(viewport.m_width) - bar_inset, height);
    // The step is cut to what is left, so the fade stops at 1: from 0.9, a frame of 0.05 s would
    // add 0.15 but adds only 0.1.
    if (!qcShadyBar::Vertical().IsMoving() && !qcShadyBar::RHS().IsMoving() && m_fade != 1.0f) {
        m_fade += std::min(1.0f - m_fade, KnTimeWin32::AppDeltaTimeSeconds() * fade_rate);
    }
    KcScreenOverlayManager::Tick();
}

void qiGUIOverlayManager::Render()
{
    E& engine = E::Instance();
    engine.Push(E::D_FogEnabled);
    qcShadyBar::RenderPair(qcShadyBar::Vertical(), qcShadyBar::RHS(), true, true);
    // At zero the overlays are not rendered at all, while the bars still are. The alpha pushed
    // here is popped before the fog state pushed above, since the pops undo the pushes in reverse.
    if (m_fade > 0.0f) {
        const bool faded = m_fade < 1.0f;
        if (faded) {
            engine.Push(E::D_GlobalAlpha);
            engine.SetGlobalAlpha(m_fade);
        }
        KcScreenOverlayManager::Render();
        if (faded) {
            engine.Pop();
        }
    }
    engine.Pop();
}

void qiGUIOverlayManager::Push(KiScreen* screen)
{
    // This comes before the base class stacks the new screen, while Top() still gives the old one.
    ToTop(&KiScreen::OnDeactivate);
    KcScreenOverlayManager::Push(screen);
    if (screen->IsKindOf(qiSPGUIScreen::StaticClass())) {
        m_fade = 0.0f;
    }
}

void qiGUIOverlayManager::Pop()
{
    KcScreenOverlayManager::Pop();
    RestartFadeForTop();
}

void qiGUIOverlayManager::PopTo(const KcString& class_name)
{
    KcScreenOverlayManager::PopTo(class_name);
    RestartFadeForTop();
}

void qiGUIOverlayManager::RestartFadeForTop()
{
    if (Top() && Top()->IsKindOf(qiSPGUIScreen::StaticClass())) {
        m_fade = 0.0f;
    }
}
