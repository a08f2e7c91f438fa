#pragma once

#include "engine/app/Screen.h"
#include "engine/utils/List.h"

// A screen that holds a stack of overlay screens, bottom first, and passes
// every screen event to all of them: one stack entry showing several layers.
// It owns its overlays.
class KcScreenOverlayManager : public KiScreen
{
    KM_DECLARE_CLASS(KcScreenOverlayManager);

public:
    KcScreenOverlayManager() = default;
    ~KcScreenOverlayManager() override;
    KcScreenOverlayManager(const KcScreenOverlayManager&) = delete;
    KcScreenOverlayManager& operator=(const KcScreenOverlayManager&) = delete;

    void OnMessage(KcPtr<KmBase> message) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnSuspend() override;
    void OnResume() override;
    void Tick() override;
    void Render() override;
    // The top overlay, or the manager itself without one.
    KiScreen* TopmostScreen() override;

    // Takes the screen on top and activates it.
    virtual void Push(KiScreen* screen);
    // Deactivates and deletes the top overlay.
    virtual void Pop();
    // Unlinks the screen without deleting it, deactivating it first when on
    // top; ownership goes back to the caller.
    virtual void Remove(KiScreen* screen);
    // Deletes overlays from the top, without deactivating them, until one of
    // that exact class is on top; all of them when none is.
    virtual void PopTo(const KcString& class_name);

    // From the top, the first overlay of that class or one derived from it.
    KiScreen* TopOfClass(const KcString& class_name) const;

    const KcList<KiScreen*>& Overlays() const { return m_overlays; }
    KiScreen* Top() const { return m_overlays.Tail() ? KcList<KiScreen*>::Value(m_overlays.Tail()) : nullptr; }

private:
    void ForEach(void (KiScreen::*operation)());
    void DeleteTop();

    KcList<KiScreen*> m_overlays;
};
