#pragma once

// The graphics device plug-in on a dummy SDL window, for the benchmarks that draw through it.
#include "engine/render/GraphicsDevice.h"

#include <SDL.h>

#include <cstdlib>

// A windowed device at the given size for the length of one benchmark.
class Session
{
public:
    Session(int width, int height)
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        m_window = SDL_CreateWindow("bench", 0, 0, width, height, 0);
        if (m_window && KiGraphicsDevice::Create("glint.kcGraphicsDeviceD3D")) {
            KiGraphicsDevice* d = KiGraphicsDevice::Instance();
            m_ok = d->BindToWindow(m_window) &&
                   d->SetDriver(KcList<KiGraphicsDevice::Driver>::Value(d->Drivers().Head())) && d->SetWindowed() &&
                   d->Initialise();
            d->ResetSceneState();
            d->SetCull(KcGraphicsEngine::C_None);
        }
    }
    ~Session()
    {
        KiGraphicsDevice::Destroy();
        SDL_DestroyWindow(m_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool Ok() const { return m_ok; }
    KiGraphicsDevice& Device() { return *KiGraphicsDevice::Instance(); }

private:
    SDL_Window* m_window = nullptr;
    bool m_ok = false;
};
