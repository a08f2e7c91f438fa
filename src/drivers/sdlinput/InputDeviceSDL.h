#pragma once

#include <SDL.h>

#include "engine/app/InputDevice.h"

class KnWindow;

// The input device over SDL2: it fills the state arrays from the events the
// window hands it (not from SDL's own key state), by the engine's
// conventions. Keys are numbered by their scancode; typed text reaches the
// key buffer as Latin-1 bytes, with Backspace, Return and Tab as 8, 13 and 9.
// No force feedback.
class kcInputDeviceSDL : public KiInputDevice
{
    KM_DECLARE_CLASS(kcInputDeviceSDL);

public:
    kcInputDeviceSDL();
    ~kcInputDeviceSDL() override;

    // window is the KnWindow the events come from.
    bool Initialise(void* window, bool windowed) override;
    bool Suspend() override;
    bool Restore() override;
    bool Terminate() override;
    bool Update() override;
    bool HasForceFeedback() override { return false; }
    void CreateForceFeedbackEffect(const KcString&, KiForceFeedback*& slot) override { slot = nullptr; }
    void SetFeedbackStrength(float) override {}
    bool HasJoystick() override;

    // The key number of a scancode; 0 for a key the engine does not number.
    static unsigned KeyNumber(SDL_Scancode scancode);

private:
    // A button's state between updates: held now, and whether it went down
    // since the last update (a press and release inside one update still
    // reads as a press).
    struct sButton
    {
        bool m_held = false;
        bool m_pressed = false;
    };

    static void OnEvent(const SDL_Event& event, void* user);
    void Handle(const SDL_Event& event);
    void SetButton(sButton* button, bool held);
    void Type(const char* utf8);
    void OpenJoystick(int index);
    void CloseJoysticks();
    // The slot of an opened joystick by its instance id, or -1.
    int JoystickSlot(SDL_JoystickID id) const;

    KnWindow* m_p_window;
    bool m_joystick_system;
    SDL_Joystick* m_joysticks_open[num_joysticks];
    sButton m_keys[num_keys];
    sButton m_mouse_buttons[4];
    sButton m_joystick_buttons[num_joysticks][num_joystick_objects];
    int m_motion[3];
    int m_pointer[2];
    int m_axes[num_joysticks][first_joystick_hat];
};
