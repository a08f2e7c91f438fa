#pragma once

// The graphics device plug-in on a dummy platform window, for the benchmarks that draw through it.
#include "engine/render/GraphicsDevice.h"
#include "platform/window/Window.h"

#include <cstdlib>

// A windowed device at the given size for the length of one benchmark.
class Session
{
public:
    Session(int width, int height)
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        m_window = KnWindow::Create("bench", width, height, false);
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
        delete m_window;
    }
    bool Ok() const { return m_ok; }
    KiGraphicsDevice& Device() { return *KiGraphicsDevice::Instance(); }

private:
    KnWindow* m_window = nullptr;
    bool m_ok = false;
};
