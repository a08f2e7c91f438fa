/*
 * Pushes made-up SDL events through a window's pump and checks who hears them, then checks the
 * surface a window lends for drawing. Listen and OnWindow note what reaches them in two global
 * vectors, which the first test compares with what it pushed. Both tests choose SDL's dummy video
 * driver before creating a window, so no display is needed.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/window/Window.h"
#include "platform/window/WindowSurface.h"

namespace
{
std::vector<Uint32> g_input;
std::vector<KnWindow::eWindowEvent> g_window_events;

void Listen(const SDL_Event& event, void*)
{
    g_input.push_back(event.type);
}

void OnWindow(KnWindow::eWindowEvent event, void*)
{
    g_window_events.push_back(event);
}

void Push(Uint32 type)
{
    SDL_Event event{};
    event.type = type;
    // SDL copies the event into its queue, so a local one will do.
    SDL_PushEvent(&event);
}

TEST(WindowTest, PumpRoutesInputToListenersWindowEventsToTheCallbackAndRemembersQuit)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    KnWindow* window = KnWindow::Create("window test", 160, 120, false);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // Empties the queue of whatever creating the window put there, so that only the events pushed
    // below are counted.
    window->Pump();
    g_input.clear();
    window->AddListener(&Listen, nullptr);
    window->SetWindowCallback(&OnWindow, nullptr);
    SDL_Event moved{};
    moved.type = SDL_WINDOWEVENT;
    moved.window.event = SDL_WINDOWEVENT_MOVED;
    SDL_PushEvent(&moved);
    for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_TEXTINPUT), Uint32(SDL_MOUSEWHEEL), Uint32(SDL_JOYBUTTONUP),
                        Uint32(SDL_USEREVENT)}) {
        Push(type);
    }
    EXPECT_TRUE(window->Pump());
    // The pushed SDL_USEREVENT is absent: it reaches neither the listener nor the callback.
    EXPECT_EQ(g_input, (std::vector<Uint32>{SDL_KEYDOWN, SDL_TEXTINPUT, SDL_MOUSEWHEEL, SDL_JOYBUTTONUP}));
    EXPECT_EQ(g_window_events, (std::vector<KnWindow::eWindowEvent>{KnWindow::window_moved}));

    window->RemoveListener(&Listen, nullptr);
    Push(SDL_KEYUP);
    Push(SDL_QUIT);
    EXPECT_FALSE(window->Pump());
    EXPECT_TRUE(window->QuitRequested());
    EXPECT_EQ(g_input.size(), 4u) << "a removed listener hears nothing";
    delete window;
}
// Without a window nothing is lent, sized or made full screen; with one, the
// lent surface is the window's size and what is written there is shown.
TEST(WindowTest, SurfaceIsLentOnlyForAWindow)
{
    KnWindowSurface none(nullptr);
    EXPECT_FALSE(none.Ready());
    EXPECT_FALSE(none.Show());
    int width = -1, height = -1;
    EXPECT_FALSE(KnWindowSurface::Size(nullptr, &width, &height));
    EXPECT_FALSE(KnWindowSurface::SetFullScreen(nullptr, true));

    setenv("SDL_VIDEODRIVER", "dummy", 1);
    KnWindow* window = KnWindow::Create("surface test", 40, 30, false);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    ASSERT_TRUE(KnWindowSurface::Size(window->Handle(), &width, &height));
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 30);
    {
        // In a scope of its own, so the surface is gone before its window is deleted.
        KnWindowSurface surface(window->Handle());
        ASSERT_TRUE(surface.Ready());
        EXPECT_EQ(surface.Width(), 40);
        EXPECT_EQ(surface.Height(), 30);
        if (surface.IsXRGB()) {
            EXPECT_EQ(surface.Map(0x12, 0x34, 0x56), 0x123456u | surface.AlphaMask());
        }
        // Row 29, column 39 is the last pixel of a 40 by 30 surface, the highest indices allowed.
        surface.Row(29)[39] = surface.Map(255, 255, 255);
        EXPECT_TRUE(surface.Show());
    }
    delete window;
}
}  // namespace
