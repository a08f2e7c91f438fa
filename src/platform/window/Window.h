#pragma once

#include <string>
#include <vector>

// Only the window, the input plug-in and the launcher's event script speak
// SDL; everyone else sees its types by name alone.
struct SDL_Window;
union SDL_Event;

// The native window and its message pump. SDL starts on first use; with
// SDL_VIDEODRIVER=dummy it runs without a display. Pump drains SDL's queue:
// a quit is remembered, window events go to the launcher's callback, input
// events (keyboard, text, mouse, joystick) to every listener registered.
class KnWindow
{
public:
    // What happened to the window itself.
    enum eWindowEvent
    {
        window_focus_lost,
        window_focus_gained,
        // Moved or resized.
        window_moved,
        window_closed
    };

    typedef void (*WindowCallback)(eWindowEvent event, void* user);
    typedef void (*Listener)(const SDL_Event& event, void* user);

    // Null when SDL or the window could not be made. Full screen covers the
    // desktop at its own mode.
    static KnWindow* Create(const char* title, int width, int height, bool full_screen);
    ~KnWindow();
    KnWindow(const KnWindow&) = delete;
    KnWindow& operator=(const KnWindow&) = delete;

    void SetWindowCallback(WindowCallback callback, void* user);
    void AddListener(Listener listener, void* user);
    void RemoveListener(Listener listener, void* user);

    // False once a quit was seen.
    bool Pump();
    bool QuitRequested() const { return m_quit; }
    SDL_Window* Handle() const { return m_p_window; }
    // The window's top left corner on the desktop.
    void Position(int& x, int& y) const;

    // A message box over no window; false when none could be shown.
    static bool ShowError(const char* title, const char* text);

    // Starts SDL's video for a window that must be seen: false with SDL's
    // reason when there is no display, or only a driver that shows nothing.
    // Held until ReleaseDisplay, since stopped and started again, SDL's X11
    // driver can report itself unavailable.
    static bool HoldDisplay(std::string& reason);
    static void ReleaseDisplay();
    // Why SDL last failed, for instance to make a window.
    static const char* LastError();

private:
    struct sListener
    {
        Listener m_function;
        void* m_user;
    };

    explicit KnWindow(SDL_Window* window);
    void Deliver(const SDL_Event& event);

    SDL_Window* m_p_window;
    WindowCallback m_p_callback;
    void* m_p_callback_user;
    std::vector<sListener> m_listeners;
    bool m_quit;
};
