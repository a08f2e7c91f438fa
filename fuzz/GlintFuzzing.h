#pragma once

// The graphics device plug-in on a dummy SDL window, made once per fuzzing
// process and destroyed at exit.
#include "engine/render/GraphicsDevice.h"

#include <SDL.h>

#include <cstdlib>

inline KiGraphicsDevice* FuzzGlintDevice(int width, int height)
{
    static KiGraphicsDevice* device = [&] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        SDL_Init(SDL_INIT_VIDEO);
        SDL_Window* window = SDL_CreateWindow("glint_fuzz", 0, 0, width, height, 0);
        if (!window || !KiGraphicsDevice::Create("glint.kcGraphicsDeviceD3D")) {
            std::abort();
        }
        KiGraphicsDevice* d = KiGraphicsDevice::Instance();
        if (!d->BindToWindow(window) || !d->SetDriver(KcList<KiGraphicsDevice::Driver>::Value(d->Drivers().Head())) ||
            !d->SetWindowed() || !d->Initialise()) {
            std::abort();
        }
        std::atexit([] {
            KiGraphicsDevice::Destroy();
            SDL_Quit();
        });
        return d;
    }();
    return device;
}
