#include "platform/d3d7/Presenter.h"

#include <SDL.h>

#include <algorithm>

namespace d3d7
{

bool Presenter::Present(void* window, const raster::Image& image, const Rect& source, const GammaRamp& ramp)
{
    SDL_Window* sdlWindow = static_cast<SDL_Window*>(window);
    SDL_Surface* surface = sdlWindow ? SDL_GetWindowSurface(sdlWindow) : nullptr;
    const int sourceWidth = source.right - source.left, sourceHeight = source.bottom - source.top;
    if (!surface || surface->format->BytesPerPixel != 4 || sourceWidth <= 0 || sourceHeight <= 0 || image.Empty()) {
        return false;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return false;
    }
    for (int y = 0; y < surface->h; ++y) {
        const int sy = std::min(source.top + static_cast<int>(static_cast<int64_t>(y) * sourceHeight / surface->h),
                                image.Height() - 1);
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            const int sx = std::min(source.left + static_cast<int>(static_cast<int64_t>(x) * sourceWidth / surface->w),
                                    image.Width() - 1);
            const uint32_t rgb = raster::Encode(raster::Format::XRGB8888, image.Read(sx, sy));
            row[x] = SDL_MapRGB(surface->format, static_cast<uint8_t>(ramp.red[rgb >> 16 & 255] >> 8),
                                static_cast<uint8_t>(ramp.green[rgb >> 8 & 255] >> 8),
                                static_cast<uint8_t>(ramp.blue[rgb & 255] >> 8));
        }
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    return SDL_UpdateWindowSurface(sdlWindow) == 0;
}

bool Presenter::SetFullScreen(void* window, bool fullScreen)
{
    return window && SDL_SetWindowFullscreen(static_cast<SDL_Window*>(window),
                                             fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

bool Presenter::WindowSize(void* window, int* width, int* height)
{
    if (!window) {
        return false;
    }
    SDL_GetWindowSize(static_cast<SDL_Window*>(window), width, height);
    return true;
}

}
