#pragma once

#include "platform/d3d7/Types.h"
#include "platform/raster/Image.h"

namespace d3d7
{

// Presentation into a window, through the surface the platform window lends
// (KnWindowSurface). The window handles the layer takes (clipper windows and
// cooperative-level windows) are SDL_Window pointers: a caller bound to the
// platform window passes the SDL window it wraps.
class Presenter
{
public:
    // Copies a rectangle of the image, stretched to the whole window, through the
    // gamma ramp into the window's surface and shows it.
    static bool Present(void* window, const raster::Image& image, const Rect& source, const GammaRamp& ramp);
    // Desktop full screen on or off.
    static bool SetFullScreen(void* window, bool fullScreen);
    // The window's client size; false when there is no window.
    static bool WindowSize(void* window, int* width, int* height);
};

}
