/*
 * Implements surfaces as raster images with DirectDraw rules around them: loss, locking,
 * attachments, clippers, copies and flips. Most operations first ask Layer::Check for an injected
 * failure, then test loss and locks, then the arguments, and only then touch pixels. A surface is
 * lost when its stored generation differs from the Layer's, until Restore adopts the current one.
 * Pixels reach a window through Presenter, either from Blt on a primary with a windowed clipper or
 * from Flip. Surfaces hold references to their owner, attachments and clipper, while the owner
 * lists them by plain pointer.
 */
#include "platform/d3d7/Surface.h"

#include "platform/d3d7/DirectDraw.h"
#include "platform/d3d7/Presenter.h"
#include "platform/raster/Dxt1.h"

#include <algorithm>
#include <cstring>

namespace d3d7
{
namespace
{

// Links a raster format to the function that builds its pixel format; both conversion functions
// search this one table, so they stay inverses of each other.
struct FormatPair
{
    raster::Format raster;
    PixelFormat (*pixel)();
};

PixelFormat Z16()
{
    return DepthFormat(16);
}
PixelFormat Z24()
{
    return DepthFormat(24);
}
PixelFormat Z32()
{
    return DepthFormat(32);
}

const FormatPair kFormats[] = {
    {raster::Format::RGB555, Rgb555Format},
    {raster::Format::RGB565, Rgb565Format},
    {raster::Format::RGB888, Rgb888Format},
    {raster::Format::XRGB8888, Xrgb8888Format},
    {raster::Format::ARGB4444, Argb4444Format},
    {raster::Format::ARGB8888, Argb8888Format},
    {raster::Format::DXT1, Dxt1Format},
    {raster::Format::Z16, Z16},
    {raster::Format::Z24X8, Z24},
    {raster::Format::Z32, Z32},
};

bool Inside(const Rect& r, const raster::Image& image)
{
    // Empty and inverted rectangles fail as well as those past an edge, so later divisions by
    // width or height never see zero.
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= image.Width() &&
           r.bottom <= image.Height();
}

Rect Whole(const raster::Image& image)
{
    return {0, 0, image.Width(), image.Height()};
}

// Encodes a rectangle of the source into the DXT1 target block by block; both
// rectangles have the same size and the target's starts on a block.
void CompressInto(raster::Image& target, const Rect& t, const raster::Image& source, const Rect& s)
{
    for (int by = t.top; by < t.bottom; by += 4) {
        for (int bx = t.left; bx < t.right; bx += 4) {
            raster::Colour texels[16];
            for (int k = 0; k < 16; ++k) {
                // Blocks reaching past the rectangle repeat its last row and column.
                const int x = std::min(bx + k % 4, t.right - 1) - t.left + s.left;
                // Clamps in target coordinates, then moves to the source. If the rectangle ends at
                // row 6, the block at row 4 reads rows 4, 5, 5, 5.
                const int y = std::min(by + k / 4, t.bottom - 1) - t.top + s.top;
                texels[k] = source.Read(x, y);
            }
            // A DXT1 block covers 4x4 texels in 8 bytes, and the pitch spans one row of blocks:
            // the texel at (8, 4) lies in the block one pitch plus 16 bytes in.
            uint8_t* block = target.Bits() + static_cast<size_t>(by / 4) * target.Pitch() + (bx / 4) * 8;
            raster::EncodeDxt1(texels, block);
        }
    }
}

}

bool ToRasterFormat(const PixelFormat& format, raster::Format* out)
{
    for (const FormatPair& pair : kFormats) {
        // The whole pixel format has to match: 24-bit 888 and 32-bit XRGB share their masks and
        // are told apart by bit count.
        if (pair.pixel() == format) {
            *out = pair.raster;
            return true;
        }
    }
    return false;
}

PixelFormat FromRasterFormat(raster::Format format)
{
    for (const FormatPair& pair : kFormats) {
        if (pair.raster == format) {
            return pair.pixel();
        }
    }
    // A format without a table entry yields a default PixelFormat, not an error.
    return {};
}

Result Clipper::SetHWnd(uint32_t, void* window)
{
    // An injected failure returns before the assignment, so the previous window stays in place.
    const Result injected = Layer::Check(Call::SetHWnd);
    if (!Succeeded(injected)) {
        return injected;
    }
    m_window = window;
    return Result::Ok;
}

Surface::Surface(DirectDraw* owner, uint32_t caps)
    : m_owner(Ref<DirectDraw>::Share(owner)), m_caps(caps), m_generation(Layer::LossGeneration())
{
    // The list holds no reference. A counted one would form a cycle with m_owner, and neither
    // object would ever be deleted.
    owner->m_surfaces.push_back(this);
}

Surface::~Surface()
{
    std::vector<Surface*>& list = m_owner->m_surfaces;
    // Must happen before m_owner gives up its reference, which may be the last one; members are
    // destroyed after this body, so the list still exists here.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

Result Surface::Usable() const
{
    return m_generation == Layer::LossGeneration() ? Result::Ok : Result::SurfaceLost;
}

Result Surface::IsLost() const
{
    return Usable();
}

Result Surface::Restore()
{
    // Only the generation is brought up to date; the image and its pixels are not touched.
    m_generation = Layer::LossGeneration();
    return Result::Ok;
}

Result Surface::Lock(const Rect* rect, SurfaceDesc* desc, uint32_t)
{
    if (!desc) {
        return Result::InvalidParams;
    }
    const Result injected = Layer::Check(Call::Lock);
    if (!Succeeded(injected)) {
        return injected;
    }
    if (!Succeeded(Usable())) {
        return Result::SurfaceLost;
    }
    if (m_locked) {
        return Result::AlreadyLocked;
    }
    const Rect r = rect ? *rect : Whole(m_image);
    if (!Inside(r, m_image)) {
        return Result::InvalidParams;
    }
    // Has to come before bits is set, because GetSurfaceDesc clears the whole description.
    GetSurfaceDesc(desc);
    const bool blocks = m_image.PixelFormat() == raster::Format::DXT1;
    // DXT1 is addressed in 4x4 blocks: a rectangle starting at (8, 4) begins at block (2, 1), one
    // pitch plus two units into the image. A start inside a block rounds down to that block.
    const int x = blocks ? r.left / 4 : r.left, y = blocks ? r.top / 4 : r.top;
    desc->bits = m_image.Bits() + static_cast<size_t>(y) * m_image.Pitch() +
                 static_cast<size_t>(x) * raster::BytesPerUnit(m_image.PixelFormat());
    // One lock at a time covers the whole surface, whatever rectangle was asked for; Blt, Flip and
    // ReadRgb refuse until Unlock.
    m_locked = true;
    return Result::Ok;
}

Result Surface::Unlock(const Rect*)
{
    if (!m_locked) {
        return Result::NotLocked;
    }
    m_locked = false;
    return Result::Ok;
}

Result Surface::GetSurfaceDesc(SurfaceDesc* desc) const
{
    if (!desc) {
        return Result::InvalidParams;
    }
    *desc = {};
    desc->width = static_cast<uint32_t>(m_image.Width());
    desc->height = static_cast<uint32_t>(m_image.Height());
    desc->pitch = m_image.Pitch();
    desc->linearSize = static_cast<uint32_t>(m_image.ByteSize());
    desc->caps = m_caps;
    desc->hasPixelFormat = true;
    desc->pixelFormat = FromRasterFormat(m_image.PixelFormat());
    desc->backBufferCount = m_flipTarget ? 1 : 0;
    uint32_t levels = 0;
    // Follows the mipmap attachment from level to level, counting this surface as the first: a top
    // level with two smaller ones below reports 3, and the middle one reports 2.
    for (const Surface* level = this; level; ++levels) {
        const Surface* next = nullptr;
        for (const Ref<Surface>& attached : level->m_attached) {
            if (attached->m_caps & kCapsMipMap) {
                next = attached.Get();
            }
        }
        level = next;
    }
    desc->mipMapCount = (m_caps & kCapsMipMap) ? levels : 0;
    return Result::Ok;
}

Result Surface::Blt(const Rect* target, Surface* source, const Rect* sourceRect, uint32_t flags, uint32_t fill)
{
    const Result injected = Layer::Check(Call::Blt);
    if (!Succeeded(injected)) {
        return injected;
    }
    if (!Succeeded(Usable()) || (source && !Succeeded(source->Usable()))) {
        return Result::SurfaceLost;
    }
    if (m_locked || (source && source->m_locked)) {
        return Result::AlreadyLocked;
    }
    const Rect t = target ? *target : Whole(m_image);
    // A primary whose clipper has a window does not receive copies in its own image; they go
    // straight to that window.
    const bool toWindow = (m_caps & kCapsPrimary) && m_clipper && m_clipper->Window();
    // A window's primary takes any target rectangle: the window decides where it shows.
    if (!toWindow && !Inside(t, m_image)) {
        return Result::InvalidParams;
    }
    // Handled before the source check because a fill needs no source.
    if (flags & kBltColourFill) {
        // DXT1 stores blocks rather than separate pixels, so a raw pixel value cannot be filled
        // in.
        if (m_image.PixelFormat() == raster::Format::DXT1) {
            return Result::Unsupported;
        }
        m_image.Fill(t.left, t.top, t.right, t.bottom, fill);
        return Result::Ok;
    }
    if (!source) {
        return Result::InvalidParams;
    }
    const Rect s = sourceRect ? *sourceRect : Whole(source->m_image);
    if (!Inside(s, source->m_image)) {
        return Result::InvalidParams;
    }
    if (toWindow) {
        // The source rectangle is stretched over the whole window; the target rectangle plays no
        // part.
        Presenter::Present(m_clipper->Window(), source->m_image, s, m_owner->Gamma());
        return Result::Ok;
    }
    const int tw = t.right - t.left, th = t.bottom - t.top, sw = s.right - s.left, sh = s.bottom - s.top;
    if (m_image.PixelFormat() == raster::Format::DXT1) {
        // Block encoding cannot scale and must start on a block corner. OR-ing the coordinates
        // tests both at once: left 8 and top 6 give 14, which is not a multiple of 4.
        if (tw != sw || th != sh || (t.left | t.top) % 4 != 0) {
            return Result::Unsupported;
        }
        CompressInto(m_image, t, source->m_image, s);
        return Result::Ok;
    }
    // Equal formats copy stored values without decoding them. DXT1 targets have already returned,
    // so each write concerns a single pixel.
    const bool same = m_image.PixelFormat() == source->m_image.PixelFormat();
    for (int y = 0; y < th; ++y) {
        // Nearest source row, rounded down: 2 source rows onto 4 target rows read 0, 0, 1, 1. The
        // 64-bit product avoids overflow.
        const int sy = s.top + static_cast<int>(static_cast<int64_t>(y) * sh / th);
        for (int x = 0; x < tw; ++x) {
            const int sx = s.left + static_cast<int>(static_cast<int64_t>(x) * sw / tw);
            if (same) {
                m_image.WriteRaw(t.left + x, t.top + y, source->m_image.ReadRaw(sx, sy));
            } else {
                m_image.Write(t.left + x, t.top + y, source->m_image.Read(sx, sy));
            }
        }
    }
    return Result::Ok;
}

Result Surface::Flip(uint32_t)
{
    const Result injected = Layer::Check(Call::Flip);
    if (!Succeeded(injected)) {
        return injected;
    }
    if (!m_flipTarget) {
        return Result::NotFlippable;
    }
    if (!Succeeded(Usable()) || !Succeeded(m_flipTarget->Usable())) {
        return Result::SurfaceLost;
    }
    // Lock hands out a pointer into the image, so swapping images under an open lock would leave
    // its holder writing to the other surface.
    if (m_locked || m_flipTarget->m_locked) {
        return Result::AlreadyLocked;
    }
    // Only the images change places. Surface pointers held by callers stay valid, and the flip
    // target now holds what was in front.
    std::swap(m_image, m_flipTarget->m_image);
    // Uses the owner's cooperative window, not the clipper's as Blt does.
    Presenter::Present(m_owner->Window(), m_image, Whole(m_image), m_owner->Gamma());
    return Result::Ok;
}

Result Surface::GetAttachedSurface(uint32_t caps, Surface** out)
{
    if (!out) {
        return Result::InvalidParams;
    }
    *out = nullptr;
    const Result injected = Layer::Check(Call::GetAttachedSurface);
    if (!Succeeded(injected)) {
        return injected;
    }
    for (const Ref<Surface>& attached : m_attached) {
        // All requested bits must be present, and extra ones are allowed; the first match in
        // attachment order wins.
        if ((attached->m_caps & caps) == caps) {
            // The caller receives its own reference and must release it.
            attached->AddRef();
            *out = attached.Get();
            return Result::Ok;
        }
    }
    return Result::NotFound;
}

Result Surface::AddAttachedSurface(Surface* surface)
{
    const Result injected = Layer::Check(Call::AddAttachedSurface);
    if (!Succeeded(injected)) {
        return injected;
    }
    // Only a depth surface may be attached this way, and only to a surface that is not one itself.
    if (!surface || surface == this || !(surface->m_caps & kCapsZBuffer) || (m_caps & kCapsZBuffer)) {
        return Result::InvalidParams;
    }
    if (Depth()) {
        return Result::SurfaceAlreadyAttached;
    }
    // The depth surface may be larger than this one but not smaller in either direction, so each
    // pixel has a depth value.
    if (surface->m_image.Width() < m_image.Width() || surface->m_image.Height() < m_image.Height()) {
        return Result::InvalidParams;
    }
    m_attached.push_back(Ref<Surface>::Share(surface));
    return Result::Ok;
}

Surface* Surface::Depth() const
{
    for (const Ref<Surface>& attached : m_attached) {
        if (attached->m_caps & kCapsZBuffer) {
            // Returned without an added reference; the pointer lasts only as long as the
            // attachment does.
            return attached.Get();
        }
    }
    return nullptr;
}

Result Surface::SetClipper(Clipper* clipper)
{
    const Result injected = Layer::Check(Call::SetClipper);
    if (!Succeeded(injected)) {
        return injected;
    }
    // Null detaches the clipper. The new reference is taken before the old one is released, so
    // setting the same clipper again keeps it alive.
    m_clipper = Ref<Clipper>::Share(clipper);
    return Result::Ok;
}

Result Surface::ReadRgb(std::vector<uint8_t>* rgb) const
{
    if (!rgb) {
        return Result::InvalidParams;
    }
    if (m_locked) {
        return Result::AlreadyLocked;
    }
    // Earlier contents are dropped. The result is three bytes per pixel in red, green, blue order,
    // row by row from the top without padding: a 2x2 surface gives 12 bytes.
    rgb->clear();
    rgb->reserve(static_cast<size_t>(m_image.Width()) * m_image.Height() * 3);
    for (int y = 0; y < m_image.Height(); ++y) {
        for (int x = 0; x < m_image.Width(); ++x) {
            // Going through XRGB8888 gives one layout whatever the surface format; the casts below
            // drop the bits above each channel.
            const uint32_t p = raster::Encode(raster::Format::XRGB8888, m_image.Read(x, y));
            rgb->insert(rgb->end(),
                        {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
        }
    }
    return Result::Ok;
}

}
