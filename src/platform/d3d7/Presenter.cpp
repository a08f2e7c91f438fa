/*
 * Puts a rectangle of an image into a window's surface, passing its colours through the gamma
 * ramp. Present reduces the ramp to byte tables once per call, then takes one of two paths: a
 * direct row copy when pixel layout and size agree, or a per-pixel stretch for everything else.
 * The window surface is obtained, filled and shown within one Present, and no state is kept
 * between calls.
 */
#include "platform/d3d7/Presenter.h"

#include "platform/window/WindowSurface.h"

#include <algorithm>
#include <cstring>

namespace d3d7
{

namespace
{

// The ramp's top bytes per channel, and whether they change anything.
struct sGammaTables
{
    uint8_t red[256], green[256], blue[256];
    bool identity = true;
};

sGammaTables TablesOf(const GammaRamp& ramp)
{
    sGammaTables t;
    for (int i = 0; i < 256; ++i) {
        // Only the high byte of a ramp entry counts, so 0x80FF at index 128 still gives 128.
        t.red[i] = static_cast<uint8_t>(ramp.red[i] >> 8);
        t.green[i] = static_cast<uint8_t>(ramp.green[i] >> 8);
        t.blue[i] = static_cast<uint8_t>(ramp.blue[i] >> 8);
        // Stays true only while each index maps to itself in all three channels; one differing
        // entry clears it for the rest of the loop.
        t.identity = t.identity && t.red[i] == i && t.green[i] == i && t.blue[i] == i;
    }
    return t;
}

// One unstretched row of a 32-bit image; the surface's alpha bits, if any, are set
// as its own colour mapping would set them.
void CopyRow(const uint8_t* in, uint32_t* out, int width, const sGammaTables& t, uint32_t alpha)
{
    // An identity ramp needs no lookups: the colour bits pass unchanged and only the top byte is
    // replaced.
    if (t.identity) {
        for (int x = 0; x < width; ++x) {
            uint32_t v;
            std::memcpy(&v, in + 4 * x, 4);
            out[x] = (v & 0xFFFFFF) | alpha;
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        uint32_t v;
        std::memcpy(&v, in + 4 * x, 4);
        out[x] = static_cast<uint32_t>(t.red[v >> 16 & 255]) << 16 | static_cast<uint32_t>(t.green[v >> 8 & 255]) << 8 |
                 t.blue[v & 255] | alpha;
    }
}

// Any image, stretched to the surface, a pixel at a time.
void StretchRows(const raster::Image& image, const Rect& source, const KnWindowSurface& surface, const sGammaTables& t)
{
    const int sourceWidth = source.right - source.left, sourceHeight = source.bottom - source.top;
    const int width = surface.Width(), height = surface.Height();
    for (int y = 0; y < height; ++y) {
        // Scales y in proportion: with 480 source rows on 240 window rows, y = 100 reads row 200.
        // The product is taken in 64 bits so it cannot overflow, and the clamp holds a rectangle
        // that reaches past the image to its last row.
        const int sy = std::min(source.top + static_cast<int>(static_cast<int64_t>(y) * sourceHeight / height),
                                image.Height() - 1);
        uint32_t* row = surface.Row(y);
        for (int x = 0; x < width; ++x) {
            const int sx = std::min(source.left + static_cast<int>(static_cast<int64_t>(x) * sourceWidth / width),
                                    image.Width() - 1);
            const uint32_t rgb = raster::Encode(raster::Format::XRGB8888, image.Read(sx, sy));
            // Map packs the channels for the surface, so this path does not need an XRGB window.
            row[x] = surface.Map(t.red[rgb >> 16 & 255], t.green[rgb >> 8 & 255], t.blue[rgb & 255]);
        }
    }
}

}

bool Presenter::Present(void* window, const raster::Image& image, const Rect& source, const GammaRamp& ramp)
{
    KnWindowSurface surface(window);
    const int sourceWidth = source.right - source.left, sourceHeight = source.bottom - source.top;
    if (!surface.Ready() || sourceWidth <= 0 || sourceHeight <= 0 || image.Empty()) {
        return false;
    }
    const sGammaTables tables = TablesOf(ramp);
    // CopyRow neither scales nor converts, so the sizes must match exactly and both sides must be
    // 32-bit XRGB.
    if (image.PixelFormat() == raster::Format::XRGB8888 && sourceWidth == surface.Width() &&
        sourceHeight == surface.Height() && surface.IsXRGB()) {
        for (int y = 0; y < surface.Height(); ++y) {
            const uint8_t* in = image.Bits() + static_cast<size_t>(source.top + y) * image.Pitch() +
                                static_cast<size_t>(source.left) * 4;
            CopyRow(in, surface.Row(y), surface.Width(), tables, surface.AlphaMask());
        }
    } else {
        StretchRows(image, source, surface, tables);
    }
    return surface.Show();
}

bool Presenter::SetFullScreen(void* window, bool fullScreen)
{
    return KnWindowSurface::SetFullScreen(window, fullScreen);
}

bool Presenter::WindowSize(void* window, int* width, int* height)
{
    return KnWindowSurface::Size(window, width, height);
}

}
