#pragma once

#include <cstdint>

struct SDL_Window;
struct SDL_Surface;

// A window's own 32-bit surface, lent for writing to code that holds only the
// window's handle (the SDL window a KnWindow wraps, passed as void*), so the
// Direct3D-shaped layer presents without speaking SDL. Locked while lent.
class KnWindowSurface
{
public:
    // Not ready when the handle is null, the window has no surface, or its
    // pixels are not 32 bits or cannot be locked.
    explicit KnWindowSurface(void* window);
    ~KnWindowSurface();
    KnWindowSurface(const KnWindowSurface&) = delete;
    KnWindowSurface& operator=(const KnWindowSurface&) = delete;

    bool Ready() const { return m_p_surface != nullptr; }
    int Width() const;
    int Height() const;
    uint32_t* Row(int y) const;
    // Red, green and blue where a 32-bit XRGB image keeps them.
    bool IsXRGB() const;
    // The alpha bits an opaque pixel of the surface has set.
    uint32_t AlphaMask() const;
    // The surface's pixel for a colour.
    uint32_t Map(uint8_t red, uint8_t green, uint8_t blue) const;
    // Ends the loan and shows what was written; false when it cannot.
    bool Show();

    // Desktop full screen on or off; false without a window.
    static bool SetFullScreen(void* window, bool full_screen);
    // The client size; false without a window.
    static bool Size(void* window, int* width, int* height);

private:
    void Unlock();

    SDL_Window* m_p_window;
    SDL_Surface* m_p_surface;
    bool m_locked;
};
