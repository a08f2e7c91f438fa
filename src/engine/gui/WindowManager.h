#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Colour.h"
#include "engine/utils/List.h"
#include "engine/utils/Object.h"
#include "engine/utils/Rect.h"

class KcWindow;
class KcWindowFrameSim;
class KiWindowAvatarFactory;

// Runs one GUI: owns its window frames and so every window on them, holds the
// focus, the focus lock and the stack of active windows, routes the six
// control-focus commands and the left mouse button to the focused window (or
// its script override), scrolls every window each tick, plays the queued
// cue and draws the frames.
class KcWindowManager : public KcObject
{
    KM_DECLARE_CLASS(KcWindowManager);

public:
    // Shared by every manager.
    enum eInputMode
    {
        IM_Mouse = 0,  // the focus follows the pointer
        IM_Control = 1  // the focus moves by commands
    };
    enum eInputMessages
    {
        IM_ControlFocusLeft = 0,
        IM_ControlFocusUp = 1,
        IM_ControlFocusRight = 2,
        IM_ControlFocusDown = 3,
        IM_ControlFocusSelect = 4,
        IM_ControlFocusCancel = 5,
        IM_LeftMouseDown = 6,
        IM_LeftMouseUp = 7,
        IM_LeftMouseDownHeld = 8,
        IM_Count = 9
    };

    // The factory is not owned.
    KcWindowManager(KiWindowAvatarFactory* factory, const KcString& default_font, const KcColour& default_colour);
    // No factory, no font, colour (1, 0, 0): the form made by name.
    KcWindowManager();
    KcWindowManager(const KcWindowManager&) = delete;
    KcWindowManager& operator=(const KcWindowManager&) = delete;
    ~KcWindowManager() override;

    void OnMessage(KcPtr<KmBase> message) override;

    KiWindowAvatarFactory* AvatarFactory() const { return m_p_factory; }

    void SetDefaultFont(const KcString& request);
    const KcString& DefaultFontRequest() const { return m_default_font_request; }
    void SetDefaultColour(const KcColour& colour) { m_default_colour = colour; }
    const KcColour& DefaultColour() const { return m_default_colour; }

    // A frame over the rectangle; its root window becomes the active window.
    KcWindowFrameSim* CreateWindowFrame(const KcRect<int>& rect);
    KcWindowFrameSim* Frame(unsigned index) const { return m_frames[index]; }
    unsigned NumFrames() const { return m_frames.Count(); }

    void SetActiveWindow(KcWindow* window) { m_active_windows.AddHead(window); }
    void CancelActiveWindow();
    KcWindow* ActiveWindow() const;

    void SetFocus(KcWindow* window);
    void CancelFocus() { SetFocus(nullptr); }
    KcWindow* Focus() const { return m_p_focus; }
    void CancelFocusLock();
    void SetFirstControlFocus(KcWindow* window);
    KcWindow* FirstControlFocus() const { return m_p_first_control_focus; }

    void SetControlFocusCancelFunction(const KcString& name) { m_cancel_function = name; }
    void CallControlFocusCancelFunction();
    static const KcString& InputMessageOverrideFunction(const KcWindow* window, int message);
    // The window's override function for the message when it has one, else
    // its handler.
    static bool DeliverInputMessage(KcWindow& window, int message);

    static eInputMode InputMode() { return m_input_mode; }

    // Limits the application's frame rate while a window manager is active;
    // the game installs it (app/Game.cpp). Without it the rate stays as it is.
    typedef void (*tFrameRateLimiter)(float frames_per_second);
    static void SetFrameRateLimiter(tFrameRateLimiter limiter) { m_p_frame_rate_limiter = limiter; }
    // In mouse mode the window under the pointer takes the focus, unless
    // the focus is locked.
    void UpdateFocusedWindow();
    void DeleteWindow(const unsigned& id);

    void OnActivate();
    void OnDeactivate();
    void EnableInputs();
    void DisableInputs();
    bool InputsEnabled() const { return m_inputs_enabled; }

    void Tick();
    void Render();

protected:
    void SetInputMode(eInputMode mode);

private:
    // The window under the pointer in the first frame, or null.
    KcWindow* HoveredWindow() const;
    bool PointerMoved(const KcPoint<int>& position) const;
    void FollowPointer(KcWindow* hovered);
    void DeliverMouseButton();

    KiWindowAvatarFactory* m_p_factory = nullptr;
    KcArray<KcWindowFrameSim*> m_frames;
    KcList<KcWindow*> m_active_windows;
    unsigned m_default_font = 0;
    KcString m_default_font_request;
    KcColour m_default_colour{1.0f, 0.0f, 0.0f};
    KcWindow* m_p_focus = nullptr;
    KcString m_cancel_function;
    KcWindow* m_p_first_control_focus = nullptr;
    KcPoint<int> m_last_pointer{-1, -1};
    bool m_inputs_enabled = false;
    // A focus change in progress; the window losing the focus may ask for
    // it to be recomputed, which must wait until the change is over.
    bool m_changing_focus = false;

    static eInputMode m_input_mode;
    static tFrameRateLimiter m_p_frame_rate_limiter;
};
