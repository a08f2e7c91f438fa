/*
 * Gives fuzz targets one shared, initialised graphics device, and aborts the process if any step
 * of the setup fails.
 */
#pragma once

// The graphics device plug-in on a dummy platform window, made once per fuzzing
// process and destroyed at exit.
#include "engine/render/GraphicsDevice.h"
#include "platform/window/Window.h"

#include <cstdlib>

// The size counts only on the first call; later calls return the same device.
inline KiGraphicsDevice* FuzzGlintDevice(int width, int height)
{
    static KnWindow* window = nullptr;
    static KiGraphicsDevice* device = [&] {
        // Must be set before the window is created, as SDL reads it when its video starts.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        window = KnWindow::Create("glint_fuzz", width, height, false);
        if (!window || !KiGraphicsDevice::Create("glint.kcGraphicsDeviceD3D")) {
            std::abort();
        }
        KiGraphicsDevice* d = KiGraphicsDevice::Instance();
        if (!d->BindToWindow(window) || !d->SetDriver(KcList<KiGraphicsDevice::Driver>::Value(d->Drivers().Head())) ||
            !d->SetWindowed() || !d->Initialise()) {
            std::abort();
        }
        // The device goes first, as it is bound to the window.
        std::atexit([] {
            KiGraphicsDevice::Destroy();
            delete window;
        });
        return d;
    }();
    return device;
}
