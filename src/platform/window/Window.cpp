/*
 * Owns the SDL window and hands out what SDL's queue delivers. Pump empties the queue and sorts
 * each event: a quit sets a flag that stays set, window events are translated for the single
 * callback, and input goes through Deliver to the listeners. SDL counts the starts of its video
 * subsystem, so each successful start here is matched by one quit. HoldDisplay takes a count of
 * its own, which keeps video running while windows come and go.
 */
#include "platform/window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace
{
bool IsInputEvent(Uint32 type)
{
    // Keyboard and text, mouse, then joystick events.
    return (type >= SDL_KEYDOWN && type < SDL_MOUSEMOTION + 0x100) ||
           (type >= SDL_JOYAXISMOTION && type < SDL_CONTROLLERAXISMOTION);
}

// False for the window events nobody here takes.
bool WindowEventOf(Uint8 sdl_event, KnWindow::eWindowEvent& event)
{
    switch (sdl_event) {
    case SDL_WINDOWEVENT_FOCUS_LOST: event = KnWindow::window_focus_lost; return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED: event = KnWindow::window_focus_gained; return true;
    case SDL_WINDOWEVENT_MOVED:
    // Moves and size changes share one event, so the receiver has to ask for the new geometry
    // itself.
    case SDL_WINDOWEVENT_SIZE_CHANGED: event = KnWindow::window_moved; return true;
    case SDL_WINDOWEVENT_CLOSE: event = KnWindow::window_closed; return true;
    default: return false;
    }
}
}  // namespace

KnWindow* KnWindow::Create(const char* title, int width, int height, bool full_screen)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        return nullptr;
    }
    const Uint32 flags = full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
    SDL_Window* window =
        SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
    if (!window) {
        // Gives back the start made above, since no KnWindow will exist to do it in its
        // destructor.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    return new KnWindow(window);
}

KnWindow::KnWindow(SDL_Window* window)
    : m_p_window(window), m_p_callback(nullptr), m_p_callback_user(nullptr), m_quit(false)
{}

KnWindow::~KnWindow()
{
    SDL_DestroyWindow(m_p_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void KnWindow::SetWindowCallback(WindowCallback callback, void* user)
{
    m_p_callback = callback;
    m_p_callback_user = user;
}

void KnWindow::AddListener(Listener listener, void* user)
{
    m_listeners.push_back(sListener{listener, user});
}

void KnWindow::RemoveListener(Listener listener, void* user)
{
    // Both function and user must match, so one function can serve several users; a pair added
    // twice is removed entirely.
    std::erase_if(m_listeners, [&](const sListener& l) { return l.m_function == listener && l.m_user == user; });
}

// Works on the list as it stood when the event came: a listener added meanwhile first hears the
// next event, and one removed meanwhile may still hear this one, so its user pointer must outlive
// the walk.
void KnWindow::Deliver(const SDL_Event& event)
{
    // A listener may remove itself: the copy keeps the walk sound.
    const std::vector<sListener> listeners = m_listeners;
    for (const sListener& l : listeners) {
        l.m_function(event, l.m_user);
    }
}

bool KnWindow::Pump()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            m_quit = true;
        } else if (event.type == SDL_WINDOWEVENT) {
            eWindowEvent window_event;
            // window_event is set only when WindowEventOf returns true, so the callback never sees
            // it unset.
            if (m_p_callback && WindowEventOf(event.window.event, window_event)) {
                m_p_callback(window_event, m_p_callback_user);
            }
        } else if (IsInputEvent(event.type)) {
            Deliver(event);
        }
    }
    return !m_quit;
}

void KnWindow::Position(int& x, int& y) const
{
    SDL_GetWindowPosition(m_p_window, &x, &y);
}

bool KnWindow::ShowError(const char* title, const char* text)
{
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr) == 0;
}

namespace
{
// SDL's video, with the terminal's error output closed meanwhile: drivers SDL
// tries and passes over may print there (Wayland's client library does without
// a runtime folder). The reason that counts is SDL's own.
int InitVideoQuietly()
{
    // Text already buffered has to reach the terminal before the descriptor is redirected.
    std::fflush(stderr);
    const int terminal = dup(STDERR_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY);
    // Redirects only when the way back is also at hand. The change affects the whole process, so
    // other threads' error output is lost meanwhile.
    if (terminal >= 0 && nowhere >= 0) {
        dup2(nowhere, STDERR_FILENO);
    }
    const int result = SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (terminal >= 0 && nowhere >= 0) {
        dup2(terminal, STDERR_FILENO);
    }
    // The copies made by dup2 stay open on their own, so both helper descriptors can go.
    for (const int descriptor : {terminal, nowhere}) {
        if (descriptor >= 0) {
            close(descriptor);
        }
    }
    return result;
}
}  // namespace

bool KnWindow::HoldDisplay(std::string& reason)
{
    if (InitVideoQuietly() != 0) {
        reason = SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        reason = std::string("SDL has only its ") + (driver ? driver : "no") + " video driver, which shows nothing";
        // Video did start here, so the count is returned: a false result leaves nothing for
        // ReleaseDisplay to undo.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

// Call once for each HoldDisplay that returned true.
void KnWindow::ReleaseDisplay()
{
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

const char* KnWindow::LastError()
{
    return SDL_GetError();
}
