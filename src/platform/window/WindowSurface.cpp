/*
 * Lends a window's SDL surface to a caller as rows of 32-bit pixels. The constructor fetches the
 * surface and locks it where SDL asks for that; the caller then checks Ready(), writes through
 * Row() with values from Map(), and calls Show(). The accessors read the surface without a test,
 * so they may be used only when Ready() is true. The two static functions need just the window
 * handle.
 */
#include "platform/window/WindowSurface.h"

#include <SDL.h>

KnWindowSurface::KnWindowSurface(void* window)
    : m_p_window(static_cast<SDL_Window*>(window)), m_p_surface(nullptr), m_locked(false)
{
    SDL_Surface* surface = m_p_window ? SDL_GetWindowSurface(m_p_window) : nullptr;
    if (!surface || surface->format->BytesPerPixel != 4) {
        return;
    }
    if (SDL_MUSTLOCK(surface)) {
        // A failed lock leaves m_p_surface null, so Ready() is false, and m_locked false, so the
        // destructor does not unlock.
        if (SDL_LockSurface(surface) != 0) {
            return;
        }
        m_locked = true;
    }
    m_p_surface = surface;
}

KnWindowSurface::~KnWindowSurface()
{
    Unlock();
}

void KnWindowSurface::Unlock()
{
    if (m_locked) {
        SDL_UnlockSurface(m_p_surface);
        m_locked = false;
    }
}

int KnWindowSurface::Width() const
{
    return m_p_surface->w;
}

int KnWindowSurface::Height() const
{
    return m_p_surface->h;
}

uint32_t* KnWindowSurface::Row(int y) const
{
    // The pitch counts bytes and may include padding, so the offset is added before the cast to
    // pixels.
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(m_p_surface->pixels) + y * m_p_surface->pitch);
}

bool KnWindowSurface::IsXRGB() const
{
    const SDL_PixelFormat& format = *m_p_surface->format;
    return format.Rmask == 0xFF0000 && format.Gmask == 0xFF00 && format.Bmask == 0xFF;
}

uint32_t KnWindowSurface::AlphaMask() const
{
    return m_p_surface->format->Amask;
}

uint32_t KnWindowSurface::Map(uint8_t red, uint8_t green, uint8_t blue) const
{
    return SDL_MapRGB(m_p_surface->format, red, green, blue);
}

bool KnWindowSurface::Show()
{
    // SDL needs the surface unlocked before the update. Clearing m_locked keeps the destructor
    // from unlocking a second time.
    Unlock();
    return m_p_surface && SDL_UpdateWindowSurface(m_p_window) == 0;
}

bool KnWindowSurface::SetFullScreen(void* window, bool full_screen)
{
    return window && SDL_SetWindowFullscreen(static_cast<SDL_Window*>(window),
                                             full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

bool KnWindowSurface::Size(void* window, int* width, int* height)
{
    if (!window) {
        return false;
    }
    SDL_GetWindowSize(static_cast<SDL_Window*>(window), width, height);
    return true;
}
