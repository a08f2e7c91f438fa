// Shows a back buffer through a gamma curve in a window of SDL's x11 driver and
// reads the window back from the X server; prints how many pixels differ from
// the back buffer through the curve and exits 0 only when none does. Run under
// xvfb-run by the presentation tests.
#include "platform/d3d7/DirectDraw.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdio>
#include <cstdlib>

using namespace d3d7;

namespace
{
constexpr int kWidth = 48, kHeight = 32;

// A channel of an X pixel as 8 bits, by its mask.
unsigned Channel(unsigned long pixel, unsigned long mask)
{
    const unsigned long value = (pixel & mask) >> std::countr_zero(mask);
    const int bits = std::popcount(mask);
    return static_cast<unsigned>(bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
}

// The pixels of the window that differ from the back buffer through the ramp,
// or -1 when the window cannot be read.
long Differences(SDL_Window* window, Surface& back, const GammaRamp& ramp)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return -1;
    }
    Display* display = info.info.x11.display;
    XSync(display, False);
    XImage* image = XGetImage(display, info.info.x11.window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    if (!image) {
        return -1;
    }
    long wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const unsigned long shown = XGetPixel(image, x, y);
            const uint32_t p = back.Pixels().ReadRaw(x, y);
            wrong += Channel(shown, image->red_mask) != (ramp.red[p >> 16 & 255] >> 8u) ||
                     Channel(shown, image->green_mask) != (ramp.green[p >> 8 & 255] >> 8u) ||
                     Channel(shown, image->blue_mask) != (ramp.blue[p & 255] >> 8u);
        }
    }
    XDestroyImage(image);
    return wrong;
}

Ref<Surface> MakeSurface(DirectDraw& draw, uint32_t caps, uint32_t width, uint32_t height)
{
    SurfaceDesc desc;
    desc.caps = caps;
    desc.width = width;
    desc.height = height;
    Surface* surface = nullptr;
    return Ref<Surface>(Succeeded(draw.CreateSurface(desc, &surface)) ? surface : nullptr);
}
}  // namespace

int main()
{
    setenv("SDL_VIDEODRIVER", "x11", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::printf("no x11 video: %s\n", SDL_GetError());
        return 2;
    }
    SDL_Window* window = SDL_CreateWindow("x11 present", 0, 0, kWidth, kHeight, SDL_WINDOW_SHOWN);
    DirectDraw* draw = nullptr;
    if (!window || !Succeeded(CreateDirectDraw(nullptr, &draw))) {
        std::printf("no window or DirectDraw\n");
        return 2;
    }
    const Ref<DirectDraw> owner(draw);
    draw->SetCooperativeLevel(window, kCoopNormal);
    const Ref<Surface> primary = MakeSurface(*draw, kCapsPrimary, 0, 0);
    const Ref<Surface> back = MakeSurface(*draw, kCaps3DDevice, kWidth, kHeight);
    Clipper* clipper = nullptr;
    if (!primary.Get() || !back.Get() || !Succeeded(draw->CreateClipper(0, &clipper))) {
        std::printf("no surfaces\n");
        return 2;
    }
    clipper->SetHWnd(0, window);
    primary->SetClipper(clipper);
    clipper->Release();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            back->Pixels().WriteRaw(x, y,
                                    static_cast<uint32_t>(0xA5000000u | (x * 5) << 16 | (y * 7) << 8 | ((x + y) * 3)));
        }
    }
    GammaRamp curve;
    for (int i = 0; i < 256; ++i) {
        curve.red[i] = static_cast<uint16_t>(65535 - i * 257);
        curve.green[i] = static_cast<uint16_t>(i * i);
        curve.blue[i] = static_cast<uint16_t>(i < 128 ? i * 2 * 257 : 65535);
    }
    draw->SetGammaRamp(0, curve);
    // The window may map after the first frame: show it again, a bounded number of times.
    long wrong = -1;
    for (int attempt = 0; attempt < 20 && wrong != 0; ++attempt) {
        SDL_PumpEvents();
        const Rect rect{0, 0, kWidth, kHeight};
        primary->Blt(&rect, back.Get(), nullptr, kBltWait);
        wrong = Differences(window, *back.Get(), curve);
        if (wrong != 0) {
            SDL_Delay(50);
        }
    }
    std::printf("%ld pixels differ\n", wrong);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return wrong == 0 ? 0 : 1;
}
