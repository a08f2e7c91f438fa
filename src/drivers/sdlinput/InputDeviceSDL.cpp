/*
 * Turns the window's SDL events into the polled state arrays of the input device. Initialise
 * registers OnEvent with the window, and Handle then folds each event into latches: held and
 * pressed flags for buttons, summed motion, and the last pointer and axis values. Update copies
 * the latches into the arrays and clears the pressed flags and the motion, so whatever happens
 * between two updates is seen by the next one. Typed characters skip the latches and go straight
 * to PutKey. Terminate undoes Initialise and can be called repeatedly.
 */
#include "drivers/sdlinput/InputDeviceSDL.h"

#include <cstring>

#include "platform/window/KeyTable.h"
#include "platform/window/Window.h"

KM_DEFINE_CLASS(kcInputDeviceSDL, KiInputDevice);

namespace
{
// Mouse buttons left, right, middle, first extra as objects 5 to 8.
int MouseButtonIndex(Uint8 button)
{
    // Other buttons give -1, which Handle must test before it indexes m_mouse_buttons.
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    default: return -1;
    }
}

int ScaleAxis(Sint16 value)
{
    // Scales SDL's signed 16-bit range to -1000..1000, truncating towards zero: 16384 gives
    // 16384000 / 32767 = 500.
    const int scaled = value * 1000 / 32767;
    return scaled < -1000 ? -1000 : scaled;
}

int ButtonValue(bool held, bool pressed)
{
    // A press outranks the held state, so a key held over three updates reads 3, 1, 1 and then 0,
    // while a tap within one update reads 3 and then 0.
    return pressed ? 3 : (held ? 1 : 0);
}
}  // namespace

kcInputDeviceSDL::kcInputDeviceSDL()
    : m_p_window(nullptr), m_joystick_system(false), m_joysticks_open(), m_motion(), m_pointer(), m_axes()
{}

kcInputDeviceSDL::~kcInputDeviceSDL()
{
    Terminate();
}

unsigned kcInputDeviceSDL::KeyNumber(SDL_Scancode scancode)
{
    return KnKeyNumber(scancode);
}

bool kcInputDeviceSDL::Initialise(void* window, bool windowed)
{
    KiInputDevice::Initialise(window, windowed);
    // Drops any earlier window, listener and joysticks first, so that initialising again does not
    // register twice. With a null window the device therefore stays terminated.
    Terminate();
    if (!window) {
        return false;
    }
    m_p_window = static_cast<KnWindow*>(window);
    m_p_window->AddListener(&OnEvent, this);
    m_joystick_system = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    if (m_joystick_system) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            OpenJoystick(i);
        }
    }
    m_initialised = true;
    m_suspended = false;
    return true;
}

bool kcInputDeviceSDL::Suspend()
{
    m_suspended = true;
    return true;
}

bool kcInputDeviceSDL::Restore()
{
    m_suspended = false;
    return true;
}

bool kcInputDeviceSDL::Terminate()
{
    if (m_p_window) {
        m_p_window->RemoveListener(&OnEvent, this);
        m_p_window = nullptr;
    }
    // Joysticks are closed while the subsystem that owns them is still running.
    CloseJoysticks();
    // SDL counts subsystem initialisations, so only one that succeeded here is given back.
    if (m_joystick_system) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        m_joystick_system = false;
    }
    m_initialised = false;
    return true;
}

bool kcInputDeviceSDL::HasJoystick()
{
    for (SDL_Joystick* joystick : m_joysticks_open) {
        if (joystick) {
            return true;
        }
    }
    return false;
}

void kcInputDeviceSDL::OpenJoystick(int index)
{
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    // The same joystick can come from the loop in Initialise and again from a device-added event;
    // without this test it would take two slots.
    if (id < 0 || JoystickSlot(id) >= 0) {
        return;
    }
    // Takes the first free slot. With all slots taken the joystick is ignored, and a failed open
    // leaves the slot null and so still free.
    for (SDL_Joystick*& slot : m_joysticks_open) {
        if (!slot) {
            slot = SDL_JoystickOpen(index);
            return;
        }
    }
}

void kcInputDeviceSDL::CloseJoysticks()
{
    for (SDL_Joystick*& joystick : m_joysticks_open) {
        if (joystick) {
            SDL_JoystickClose(joystick);
            joystick = nullptr;
        }
    }
}

int kcInputDeviceSDL::JoystickSlot(SDL_JoystickID id) const
{
    for (unsigned n = 0; n < num_joysticks; ++n) {
        if (m_joysticks_open[n] && SDL_JoystickInstanceID(m_joysticks_open[n]) == id) {
            return static_cast<int>(n);
        }
    }
    return -1;
}

void kcInputDeviceSDL::OnEvent(const SDL_Event& event, void* user)
{
    static_cast<kcInputDeviceSDL*>(user)->Handle(event);
}

void kcInputDeviceSDL::SetButton(sButton* button, bool held)
{
    // Only a change from up to down latches a press, so the key-down events SDL repeats for a held
    // key do not count. The release leaves m_pressed alone; Update clears it.
    if (held && !button->m_held) {
        button->m_pressed = true;
    }
    button->m_held = held;
}

void kcInputDeviceSDL::Type(const char* utf8)
{
    // Characters beyond Latin-1 have no byte and are dropped.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        unsigned code = *p;
        // The lead byte tells how many continuation bytes follow, and the mask keeps its payload
        // bits. For C3 A9, extra is 1, C3 & 1F is 3, and (3 << 6) | 29 makes E9.
        unsigned extra = code < 0x80 ? 0 : (code >= 0xF0 ? 3 : (code >= 0xE0 ? 2 : 1));
        code = extra == 0 ? code : code & (0x3F >> extra);
        ++p;
        // Stops at the first byte that is not a continuation, the terminating zero included, so a
        // cut-off sequence never reads past the string. It leaves extra above 0 and the character
        // is dropped.
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p) {
            code = (code << 6) | (*p & 0x3F);
        }
        if (extra == 0 && code != 0 && code <= 0xFF) {
            PutKey(static_cast<char>(code));
        }
    }
}

void kcInputDeviceSDL::Handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = event.type == SDL_KEYDOWN;
        // Key 0 means the scancode has no number, so it must not reach m_keys.
        if (unsigned key = KeyNumber(event.key.keysym.scancode)) {
            SetButton(&m_keys[key], down);
        }
        if (down) {
            const SDL_Keycode code = event.key.keysym.sym;
            // SDL sends no text event for these keys, so their bytes are put here. Repeated
            // key-down events put a byte each time, unlike the press latch.
            if (code == SDLK_BACKSPACE || code == SDLK_RETURN || code == SDLK_TAB) {
                PutKey(code == SDLK_BACKSPACE ? 8 : (code == SDLK_RETURN ? 13 : 9));
            }
        }
        break;
    }
    case SDL_TEXTINPUT: Type(event.text.text); break;
    case SDL_MOUSEMOTION:
        // Relative motion is summed because several events may arrive before one Update; the
        // pointer position is absolute, so the last one wins.
        m_motion[0] += event.motion.xrel;
        m_motion[1] += event.motion.yrel;
        m_pointer[0] = event.motion.x;
        m_pointer[1] = event.motion.y;
        break;
    case SDL_MOUSEWHEEL: m_motion[2] += event.wheel.y; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int index = MouseButtonIndex(event.button.button);
        if (index >= 0) {
            SetButton(&m_mouse_buttons[index], event.type == SDL_MOUSEBUTTONDOWN);
        }
        break;
    }
    case SDL_JOYDEVICEADDED:
        if (m_joystick_system) {
            // In this event which is a device index, as OpenJoystick expects; in the other
            // joystick events it is an instance id, to be looked up with JoystickSlot.
            OpenJoystick(event.jdevice.which);
        }
        break;
    case SDL_JOYAXISMOTION: {
        const int n = JoystickSlot(event.jaxis.which);
        // m_axes has only first_joystick_hat columns, so higher axes are ignored.
        if (n >= 0 && event.jaxis.axis < first_joystick_hat) {
            m_axes[n][event.jaxis.axis] = ScaleAxis(event.jaxis.value);
        }
        break;
    }
    case SDL_JOYHATMOTION: {
        const int n = JoystickSlot(event.jhat.which);
        if (n >= 0 && event.jhat.hat < 4) {
            // Each hat takes four consecutive objects, so hat 1 starts at first_joystick_hat + 4.
            // A diagonal holds two of them at once.
            sButton* hat = &m_joystick_buttons[n][first_joystick_hat + 4 * event.jhat.hat];
            const Uint8 v = event.jhat.value;
            SetButton(&hat[0], (v & SDL_HAT_UP) != 0);
            SetButton(&hat[1], (v & SDL_HAT_DOWN) != 0);
            SetButton(&hat[2], (v & SDL_HAT_LEFT) != 0);
            SetButton(&hat[3], (v & SDL_HAT_RIGHT) != 0);
        }
        break;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        const int n = JoystickSlot(event.jbutton.which);
        if (n >= 0 && event.jbutton.button < 32) {
            SetButton(&m_joystick_buttons[n][first_joystick_button + event.jbutton.button],
                      event.type == SDL_JOYBUTTONDOWN);
        }
        break;
    }
    default: break;
    }
}

bool kcInputDeviceSDL::Update()
{
    if (!m_initialised) {
        return false;
    }
    for (unsigned key = 0; key < num_keys; ++key) {
        m_keyboard[key] = ButtonValue(m_keys[key].m_held, m_keys[key].m_pressed);
        m_keys[key].m_pressed = false;
    }
    for (unsigned axis = 0; axis < 3; ++axis) {
        m_mouse[axis] = m_motion[axis];
        // The find counters keep a running total, while m_mouse gets just the motion since the
        // last update.
        m_find_counters[axis] += m_motion[axis];
        m_motion[axis] = 0;
    }
    m_mouse[3] = m_pointer[0];
    m_mouse[4] = m_pointer[1];
    for (unsigned b = 0; b < 4; ++b) {
        m_mouse[first_mouse_button + b] = ButtonValue(m_mouse_buttons[b].m_held, m_mouse_buttons[b].m_pressed);
        m_mouse_buttons[b].m_pressed = false;
    }
    for (unsigned n = 0; n < num_joysticks; ++n) {
        // The axes fill the objects below first_joystick_hat, which is where the loop for hats and
        // buttons takes over.
        std::memcpy(m_joysticks[n], m_axes[n], sizeof(m_axes[n]));
        for (unsigned object = first_joystick_hat; object < num_joystick_objects; ++object) {
            sButton& button = m_joystick_buttons[n][object];
            m_joysticks[n][object] = ButtonValue(button.m_held, button.m_pressed);
            button.m_pressed = false;
        }
    }
    return true;
}
