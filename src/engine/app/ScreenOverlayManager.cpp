/*
 * Keeps overlay screens in a list whose tail is the top, and passes messages, frame calls and
 * activation or focus events to them from head to tail, so a later overlay renders after the ones
 * below it. Pop and PopTo both delete through DeleteTop, but only Pop deactivates the screen
 * first. Overlays still in the list are deleted with the manager.
 */
#include "engine/app/ScreenOverlayManager.h"

KM_DEFINE_CLASS(KcScreenOverlayManager, KiScreen);

typedef KcList<KiScreen*> tOverlays;

KcScreenOverlayManager::~KcScreenOverlayManager()
{
    // Overlays go bottom first and get no OnDeactivate here.
    for (tOverlays::sNode* node = m_overlays.Head(); node; node = tOverlays::Next(node)) {
        delete tOverlays::Value(node);
    }
}

void KcScreenOverlayManager::OnMessage(KcPtr<KmBase> message)
{
    for (tOverlays::sNode* node = m_overlays.Head(); node; node = tOverlays::Next(node)) {
        tOverlays::Value(node)->OnMessage(message);
    }
}

void KcScreenOverlayManager::ForEach(void (KiScreen::*operation)())
{
    for (tOverlays::sNode* node = m_overlays.Head(); node; node = tOverlays::Next(node)) {
        (tOverlays::Value(node)->*operation)();
    }
}

void KcScreenOverlayManager::OnActivate()
{
    ForEach(&KiScreen::OnActivate);
}

void KcScreenOverlayManager::OnDeactivate()
{
    ForEach(&KiScreen::OnDeactivate);
}

void KcScreenOverlayManager::OnSuspend()
{
    ForEach(&KiScreen::OnSuspend);
}

void KcScreenOverlayManager::OnResume()
{
    ForEach(&KiScreen::OnResume);
}

void KcScreenOverlayManager::Tick()
{
    ForEach(&KiScreen::Tick);
}

void KcScreenOverlayManager::Render()
{
    ForEach(&KiScreen::Render);
}

KiScreen* KcScreenOverlayManager::TopmostScreen()
{
    KiScreen* top = Top();
    return top ? top : this;
}

void KcScreenOverlayManager::Push(KiScreen* screen)
{
    // Linked before it is activated, so that during its OnActivate the screen is already the one
    // Top returns.
    m_overlays.AddTail(screen);
    screen->OnActivate();
}

void KcScreenOverlayManager::Pop()
{
    if (KiScreen* top = Top()) {
        top->OnDeactivate();
        DeleteTop();
    }
}

void KcScreenOverlayManager::Remove(KiScreen* screen)
{
    for (tOverlays::sNode* node = m_overlays.Head(); node; node = tOverlays::Next(node)) {
        if (tOverlays::Value(node) == screen) {
            if (node == m_overlays.Tail()) {
                screen->OnDeactivate();
            }
            m_overlays.Remove(node);
            return;
        }
    }
}

void KcScreenOverlayManager::PopTo(const KcString& class_name)
{
    while (Top() && !(class_name == Top()->ClassName())) {
        DeleteTop();
    }
}

KiScreen* KcScreenOverlayManager::TopOfClass(const KcString& class_name) const
{
    const KcRegistry& registry = KcRegistry::Instance();
    const unsigned id = registry.IDFromName(class_name);
    for (tOverlays::sNode* node = m_overlays.Tail(); node; node = tOverlays::Previous(node)) {
        KiScreen* screen = tOverlays::Value(node);
        // The equality test accepts the class itself, without relying on IsDerivedFrom to count a
        // class as derived from itself.
        if (screen->ClassID() == id || registry.IsDerivedFrom(screen->ClassID(), id)) {
            return screen;
        }
    }
    return nullptr;
}

void KcScreenOverlayManager::DeleteTop()
{
    // Both callers have checked that there is a top. The screen is unlinked before it is deleted,
    // so the list no longer holds it while its destructor runs.
    KiScreen* top = Top();
    m_overlays.Remove(m_overlays.Tail());
    delete top;
}
