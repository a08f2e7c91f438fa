#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/window/Window.h"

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
    SDL_PushEvent(&event);
}

TEST(WindowTest, PumpRoutesInputToListenersWindowEventsToTheCallbackAndRemembersQuit)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    KnWindow* window = KnWindow::Create("window test", 160, 120, false);
    ASSERT_NE(window, nullptr) << SDL_GetError();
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
}  // namespace
