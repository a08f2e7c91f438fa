#include "platform/window/Window.h"

#include <algorithm>

KnWindow* KnWindow::Create(const char* title, int width, int height, bool full_screen)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        return nullptr;
    }
    const Uint32 flags = full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
    SDL_Window* window =
        SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
    if (!window) {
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
    std::erase_if(m_listeners, [&](const sListener& l) { return l.m_function == listener && l.m_user == user; });
}

bool KnWindow::IsInputEvent(Uint32 type)
{
    // Keyboard and text, mouse, then joystick events.
    return (type >= SDL_KEYDOWN && type < SDL_MOUSEMOTION + 0x100) ||
           (type >= SDL_JOYAXISMOTION && type < SDL_CONTROLLERAXISMOTION);
}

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
            if (m_p_callback) {
                m_p_callback(event.window, m_p_callback_user);
            }
        } else if (IsInputEvent(event.type)) {
            Deliver(event);
        }
    }
    return !m_quit;
}
