/*
 * Turns SDL events into the keyboard, mouse and joystick state that the engine polls. Initialise
 * registers OnEvent as a listener on the window, and each event reaches Handle, which gathers it
 * in the device's own button, motion and axis fields. Update then copies those fields into the
 * value arrays and clears what belongs to one poll: press latches and relative motion. A press or
 * movement that falls between two Updates therefore still shows in the next one. Terminate undoes
 * Initialise and may be called repeatedly.
 */
#include "platform/sdlinput/InputDeviceSDL.h"

#include <cstring>

#include "platform/window/Window.h"

KM_DEFINE_CLASS(kcInputDeviceSDL, KiInputDevice);

namespace
{
// Pairs an SDL scancode with an engine key number, which KeyNumber returns and Handle uses as an
// index into m_keys. Numbers must stay below num_keys and above 0, since 0 means no key.
struct sScancodeKey
{
    SDL_Scancode m_scancode;
    unsigned m_key;
};

// Keys the engine numbers that SDL has a scancode for.
const sScancodeKey scancode_keys[] = {
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},
    {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16},
    {SDL_SCANCODE_W, 17},
    {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},
    {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_A, 29},
    {SDL_SCANCODE_S, 30},
    {SDL_SCANCODE_D, 31},
    {SDL_SCANCODE_F, 32},
    {SDL_SCANCODE_G, 33},
    {SDL_SCANCODE_H, 34},
    {SDL_SCANCODE_J, 35},
    {SDL_SCANCODE_K, 36},
    {SDL_SCANCODE_L, 37},
    {SDL_SCANCODE_SEMICOLON, 38},
    {SDL_SCANCODE_APOSTROPHE, 39},
    {SDL_SCANCODE_GRAVE, 40},
    {SDL_SCANCODE_LSHIFT, 41},
    {SDL_SCANCODE_BACKSLASH, 42},
    {SDL_SCANCODE_Z, 43},
    {SDL_SCANCODE_X, 44},
    {SDL_SCANCODE_C, 45},
    {SDL_SCANCODE_V, 46},
    {SDL_SCANCODE_B, 47},
    {SDL_SCANCODE_N, 48},
    {SDL_SCANCODE_M, 49},
    {SDL_SCANCODE_COMMA, 50},
    {SDL_SCANCODE_PERIOD, 51},
    {SDL_SCANCODE_SLASH, 52},
    {SDL_SCANCODE_RSHIFT, 53},
    {SDL_SCANCODE_LCTRL, 54},
    {SDL_SCANCODE_LALT, 55},
    {SDL_SCANCODE_SPACE, 56},
    {SDL_SCANCODE_RALT, 57},
    {SDL_SCANCODE_RCTRL, 58},
    {SDL_SCANCODE_CAPSLOCK, 59},
    {SDL_SCANCODE_F1, 60},
    {SDL_SCANCODE_F2, 61},
    {SDL_SCANCODE_F3, 62},
    {SDL_SCANCODE_F4, 63},
    {SDL_SCANCODE_F5, 64},
    {SDL_SCANCODE_F6, 65},
    {SDL_SCANCODE_F7, 66},
    {SDL_SCANCODE_F8, 67},
    {SDL_SCANCODE_F9, 68},
    {SDL_SCANCODE_F10, 69},
    {SDL_SCANCODE_F11, 70},
    {SDL_SCANCODE_F12, 71},
    {SDL_SCANCODE_PRINTSCREEN, 72},
    {SDL_SCANCODE_NUMLOCKCLEAR, 73},
    {SDL_SCANCODE_SCROLLLOCK, 74},
    {SDL_SCANCODE_PAUSE, 75},
    {SDL_SCANCODE_KP_MULTIPLY, 76},
    {SDL_SCANCODE_KP_1, 77},
    {SDL_SCANCODE_KP_2, 78},
    {SDL_SCANCODE_KP_3, 79},
    {SDL_SCANCODE_KP_4, 80},
    {SDL_SCANCODE_KP_5, 81},
    {SDL_SCANCODE_KP_6, 82},
    {SDL_SCANCODE_KP_7, 83},
    {SDL_SCANCODE_KP_8, 84},
    {SDL_SCANCODE_KP_9, 85},
    {SDL_SCANCODE_KP_0, 86},
    {SDL_SCANCODE_KP_PLUS, 87},
    {SDL_SCANCODE_KP_MINUS, 88},
    {SDL_SCANCODE_KP_DIVIDE, 89},
    {SDL_SCANCODE_KP_PERIOD, 90},
    {SDL_SCANCODE_KP_ENTER, 91},
    {SDL_SCANCODE_UP, 92},
    {SDL_SCANCODE_DOWN, 93},
    {SDL_SCANCODE_LEFT, 94},
    {SDL_SCANCODE_RIGHT, 95},
    {SDL_SCANCODE_HOME, 96},
    {SDL_SCANCODE_END, 97},
    {SDL_SCANCODE_PAGEUP, 98},
    {SDL_SCANCODE_PAGEDOWN, 99},
    {SDL_SCANCODE_INSERT, 100},
    {SDL_SCANCODE_DELETE, 101},
    {SDL_SCANCODE_LGUI, 102},
    {SDL_SCANCODE_RGUI, 103},
    {SDL_SCANCODE_APPLICATION, 104},
    {SDL_SCANCODE_F13, 105},
    {SDL_SCANCODE_F14, 106},
    {SDL_SCANCODE_F15, 107},
    {SDL_SCANCODE_KP_COMMA, 108},
    {SDL_SCANCODE_INTERNATIONAL2, 109},
    {SDL_SCANCODE_INTERNATIONAL4, 110},
    {SDL_SCANCODE_INTERNATIONAL5, 111},
    {SDL_SCANCODE_INTERNATIONAL3, 112},
    {SDL_SCANCODE_KP_EQUALS, 113},
    {SDL_SCANCODE_STOP, 119},
};

// Mouse buttons left, right, middle, first extra as objects 5 to 8.
int MouseButtonIndex(Uint8 button)
{
    // The index is relative: Update adds first_mouse_button to it. Other buttons give -1, which
    // Handle skips.
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    default: return -1;
    }
}

// Maps SDL's signed 16-bit range to -1000..1000, truncating towards zero: 32767 gives 1000, 16384
// gives 500, -32768 gives -1000.
int ScaleAxis(Sint16 value)
{
    const int scaled = value * 1000 / 32767;
    return scaled < -1000 ? -1000 : scaled;
}

// A latched press wins over the held state, so a tap already released before the poll still reads
// 3. A key kept down reads 3 on the first poll, 1 on later ones and 0 after release.
int ButtonValue(bool held, bool pressed)
{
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
    for (const sScancodeKey& entry : scancode_keys) {
        if (entry.m_scancode == scancode) {
            return entry.m_key;
        }
    }
    return 0;
}

// Can be called again on a live device. Joysticks are optional: if SDL's joystick subsystem does
// not start, the device still initialises with keyboard and mouse.
bool kcInputDeviceSDL::Initialise(void* window, bool windowed)
{
    KiInputDevice::Initialise(window, windowed);
    // Drops any earlier listener, joysticks and subsystem hold before new ones are taken, so that
    // events are not delivered twice. It also clears m_initialised, so it has to run before that
    // flag is set below.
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
    // Set last, because Update refuses to poll until it is true. The null window path above leaves
    // it false.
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

// Each step checks or resets its own state, so a second call, or one on a device that never
// started, does nothing harmful to the first. The destructor relies on this.
bool kcInputDeviceSDL::Terminate()
{
    if (m_p_window) {
        m_p_window->RemoveListener(&OnEvent, this);
        m_p_window = nullptr;
    }
    // Joysticks are closed while their subsystem is still running, so this must come before
    // SDL_QuitSubSystem.
    CloseJoysticks();
    // SDL counts subsystem starts, so quit is called only to match a start that succeeded here.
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

// Takes an SDL device index, which can shift as devices come and go, whereas later events carry
// the instance id. If every slot is taken the joystick is ignored, and if the open fails the slot
// stays null and free.
void kcInputDeviceSDL::OpenJoystick(int index)
{
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    // SDL also announces joysticks that were present at startup, so one opened by Initialise can
    // arrive again as an added event; the slot check keeps it from filling two slots.
    if (id < 0 || JoystickSlot(id) >= 0) {
        return;
    }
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

// Finds the slot whose open joystick has this instance id, or -1, which callers must test before
// indexing m_axes or m_joystick_buttons.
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

// Latches a press only on the change from up to down, so key repeat does not make a new one.
// Release leaves the latch alone; Update clears it.
void kcInputDeviceSDL::SetButton(sButton* button, bool held)
{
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
        // The lead byte tells how many continuation bytes follow, and the mask below keeps its
        // payload bits. For C3 A9, extra is 1, C3 & 1F is 3, and (3 << 6) | 29 gives E9, which is
        // put as one byte.
        unsigned extra = code < 0x80 ? 0 : (code >= 0xF0 ? 3 : (code >= 0xE0 ? 2 : 1));
        code = extra == 0 ? code : code & (0x3F >> extra);
        ++p;
        // Stops at the first byte that is not a continuation, the terminating zero included, so a
        // cut sequence never reads past the end. Extra then stays above 0 and the character is
        // dropped.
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
        if (unsigned key = KeyNumber(event.key.keysym.scancode)) {
            SetButton(&m_keys[key], down);
        }
        if (down) {
            const SDL_Keycode code = event.key.keysym.sym;
            // SDL text input does not deliver these three keys as text, so their control codes are
            // put here. Repeated key-down events put them again.
            if (code == SDLK_BACKSPACE || code == SDLK_RETURN || code == SDLK_TAB) {
                PutKey(code == SDLK_BACKSPACE ? 8 : (code == SDLK_RETURN ? 13 : 9));
            }
        }
        break;
    }
    case SDL_TEXTINPUT: Type(event.text.text); break;
    case SDL_MOUSEMOTION:
        // Relative motion is summed until Update takes it, while the pointer position is simply
        // replaced by the latest.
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
            // For this event, which is a device index; in the axis, hat and button events below it
            // is an instance id, hence JoystickSlot there.
            OpenJoystick(event.jdevice.which);
        }
        break;
    case SDL_JOYAXISMOTION: {
        const int n = JoystickSlot(event.jaxis.which);
        // Axes take the object numbers below first_joystick_hat, so a higher axis would run into
        // the hat objects.
        if (n >= 0 && event.jaxis.axis < first_joystick_hat) {
            m_axes[n][event.jaxis.axis] = ScaleAxis(event.jaxis.value);
        }
        break;
    }
    case SDL_JOYHATMOTION: {
        const int n = JoystickSlot(event.jhat.which);
        if (n >= 0 && event.jhat.hat < 4) {
            // Each hat takes four button objects in the order up, down, left, right; hat 2 starts
            // at first_joystick_hat + 8. The event carries the whole position, so all four are set
            // each time: a diagonal holds two, and centring releases them.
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

// Call once per poll, since reading consumes the latches and the motion: a second call straight
// after sees no new press and zero movement.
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
        // Unlike m_mouse, which holds the movement of one poll, these totals keep growing across
        // polls here.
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
        // Fills the axis objects at the front of the array; the loop below fills the hats and
        // buttons from first_joystick_hat on.
        std::memcpy(m_joysticks[n], m_axes[n], sizeof(m_axes[n]));
        for (unsigned object = first_joystick_hat; object < num_joystick_objects; ++object) {
            sButton& button = m_joystick_buttons[n][object];
            m_joysticks[n][object] = ButtonValue(button.m_held, button.m_pressed);
            button.m_pressed = false;
        }
    }
    return true;
}
