#pragma once

#include "platform/d3d7/RefCounted.h"
#include "platform/d3d7/Result.h"
#include "platform/d3d7/Types.h"
#include "platform/raster/Image.h"

#include <cstdint>
#include <vector>

namespace d3d7
{

class DirectDraw;

// Holds the window that a primary surface shows in.
class Clipper : public RefCounted
{
public:
    // The window is an SDL_Window pointer (see Presenter).
    Result SetHWnd(uint32_t flags, void* window);
    void* Window() const { return m_window; }

private:
    void* m_window = nullptr;
};

// The pixel format a surface's description asks for, as the rasterizer's format.
bool ToRasterFormat(const PixelFormat& format, raster::Format* out);
PixelFormat FromRasterFormat(raster::Format format);

// A block of pixels: primary, back buffer, depth buffer, texture level or plain.
class Surface : public RefCounted
{
public:
    Result Lock(const Rect* rect, SurfaceDesc* desc, uint32_t flags);
    Result Unlock(const Rect* rect);
    // Copies (stretching when the sizes differ) from the source, or fills with
    // `fill` (a raw value of this surface's format) under kBltColourFill.
    Result Blt(const Rect* target, Surface* source, const Rect* sourceRect, uint32_t flags, uint32_t fill = 0);
    // Shows the back buffer of a flipping primary.
    Result Flip(uint32_t flags);
    // The attached surface whose caps include all of `caps`; NotFound past the last.
    Result GetAttachedSurface(uint32_t caps, Surface** out);
    // Attaches a depth buffer to a surface the device draws on.
    Result AddAttachedSurface(Surface* surface);
    Result GetSurfaceDesc(SurfaceDesc* desc) const;
    Result IsLost() const;
    Result Restore();
    Result SetClipper(Clipper* clipper);
    // The pixels as red, green, blue bytes, rows top to bottom (for screenshots).
    Result ReadRgb(std::vector<uint8_t>* rgb) const;

    raster::Image& Pixels() { return m_image; }
    const raster::Image& Pixels() const { return m_image; }
    uint32_t Caps() const { return m_caps; }
    // The attached depth buffer, or null.
    Surface* Depth() const;

private:
    friend class DirectDraw;
    Surface(DirectDraw* owner, uint32_t caps);
    ~Surface() override;

    Result Usable() const;

    Ref<DirectDraw> m_owner;
    uint32_t m_caps;
    raster::Image m_image;
    std::vector<Ref<Surface>> m_attached;
    Surface* m_flipTarget = nullptr;  // the back buffer of a flipping primary (held in m_attached)
    Ref<Clipper> m_clipper;
    uint32_t m_generation;
    bool m_locked = false;
};

}
