#pragma once

#include "engine/app/App.h"
#include "engine/utils/List.h"
#include "engine/utils/Timer.h"

class KiScreen;
class KcScreenOverlayManager;

// The windowed application: one Tick is one frame over a stack of screens,
// followed by the debug screen. Screens change only through requests queued
// here and carried out at the start of the next frame, so that no screen is
// replaced while its own code runs.
class KcGame : public KcApp
{
    KM_DECLARE_CLASS(KcGame);

public:
    KcGame();
    ~KcGame() override;

    KcObject* Clone() const override { return new KcGame(); }

    // One frame.
    virtual void Tick();

    void RequestQuit() { m_quit_requested = true; }
    bool QuitRequested() const { return m_quit_requested; }
    bool IsSuspended() const { return m_suspended; }
    bool IsInitialised() const { return m_initialised; }

    // Each queues one request for the next frame. The game owns every screen
    // on its stack, a screen handed in included.
    void SetScreen(const KcString& class_name);
    void PushScreen(const KcString& class_name);
    void PushScreen(KiScreen* screen);
    void PopScreen();
    void AddOverlayScreen(const KcString& class_name);
    void RemoveLastOverlay();
    void RemoveOverlaysAfter(const KcString& class_name);
    void PopScreensTo(const KcString& class_name);
    // Drops the pending requests and queues a pop for every screen.
    void ClearAllScreens();

    // The screen on top or null.
    KiScreen* CurrentScreen() const { return m_screens.Head() ? KcStack<KiScreen*>::Value(m_screens.Head()) : nullptr; }
    const KcStack<KiScreen*>& Screens() const { return m_screens; }
    KcScreenOverlayManager* DebugScreen() const { return m_p_debug_screen; }

    // 0, or one below 1e-6 in size, removes the limit.
    void SetFrameRateLimit(float frames_per_second);
    float FrameRateLimit() const;

protected:
    enum eScreenOperation
    {
        SO_Push = 0,
        SO_Pop = 1,
        SO_Set = 2,
        SO_Overlay = 3,
        SO_RemoveLastOverlay = 4,
        SO_RemoveOverlaysAfter = 5,
        SO_PopTo = 6
    };

    // Pops every screen at once, without the queue.
    void PopAllScreens();

    bool m_initialised = false;
    bool m_suspended = true;
    bool m_quit_requested = false;
    KcScreenOverlayManager* m_p_debug_screen = nullptr;

private:
    struct sScreenOperation
    {
        KcString m_class_name;
        KiScreen* m_p_screen;
        int m_operation;
    };

    void Queue(int operation, const KcString& class_name, KiScreen* screen = nullptr);
    void TickFrame();
    void TickScreens();
    void DeliverActivation();
    void ResolvePendingScreenOperations();
    void DoOperation(const sScreenOperation& operation);
    void DoPushScreen(const KcString& class_name);
    void DoPushScreen(KiScreen* screen);
    void DoPopScreen();
    void DoOverlayScreen(const KcString& class_name);
    void DoRemoveLastOverlay();
    void DoRemoveOverlaysAfter(const KcString& class_name);
    void DoPopScreensTo(const KcString& class_name);
    // The top screen as an overlay manager; null (recording 0x50002) when it
    // is none.
    KcScreenOverlayManager* TopOverlayManager();
    // Deletes the screen, or, inside a nested frame, keeps it until the
    // outermost frame ends, since its code may still be running below.
    void Retire(KiScreen* screen);
    void DeleteRetired();

    KcTimer m_frame_timer;
    float m_minimum_frame_time = 0.0f;
    KcStack<KiScreen*> m_screens;
    bool m_activation_pending = false;
    KcList<sScreenOperation> m_pending;
    KcList<KiScreen*> m_retired;
    int m_tick_depth = 0;
};
