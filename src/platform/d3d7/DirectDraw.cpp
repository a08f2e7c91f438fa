/*
 * Picks a display driver from the current profile and, for that driver, manages the cooperative
 * level, the display mode and the surfaces. SetCooperativeLevel has to grant exclusive access
 * before SetDisplayMode or a flipping primary surface is accepted. The mode in force, or the
 * assumed desktop when none is set, gives primary surfaces their size and supplies the default
 * pixel format for others. QueryDirect3D leads on to the 3D devices. Most calls pass through
 * Layer::Check, whose failure replaces the work.
 */
#include "platform/d3d7/DirectDraw.h"

#include "platform/d3d7/Direct3D.h"
#include "platform/d3d7/Presenter.h"

#include <algorithm>

namespace d3d7
{
namespace
{

const DriverProfile* FindDriver(const Guid* guid)
{
    for (const DriverProfile& driver : Layer::CurrentProfile().drivers) {
        // A null GUID selects the primary driver, and a primary driver is not matched by its GUID.
        // This mirrors EnumerateDrivers, which passes null for the primary, so a value it reported
        // leads back to the same kind of driver.
        if (guid ? (!driver.primary && driver.guid == *guid) : driver.primary) {
            return &driver;
        }
    }
    return nullptr;
}

}

Result EnumerateDrivers(const DriverCallback& callback)
{
    for (const DriverProfile& driver : Layer::CurrentProfile().drivers) {
        if (!callback(driver.primary ? nullptr : &driver.guid, driver.description)) {
            break;
        }
    }
    return Result::Ok;
}

Result CreateDirectDraw(const Guid* guid, DirectDraw** out)
{
    if (!out) {
        return Result::InvalidParams;
    }
    *out = nullptr;
    const Result injected = Layer::Check(Call::CreateDirectDraw);
    if (!Succeeded(injected)) {
        return injected;
    }
    const DriverProfile* driver = FindDriver(guid);
    if (!driver) {
        return Result::InvalidParams;
    }
    *out = new DirectDraw(*driver);
    return Result::Ok;
}

DirectDraw::DirectDraw(const DriverProfile& driver) : m_driver(driver)
{
    for (int i = 0; i < 256; ++i) {
        // The ramp starts as identity. Multiplying by 257 spreads 8 bits over 16, so 0 stays 0,
        // 128 becomes 32896 and 255 becomes exactly 65535; multiplying by 256 would stop at 65280.
        m_gamma.red[i] = m_gamma.green[i] = m_gamma.blue[i] = static_cast<uint16_t>(i * 257);
    }
}

DirectDraw::~DirectDraw() = default;

Result DirectDraw::GetDeviceIdentifier(DeviceIdentifier* out) const
{
    if (!out) {
        return Result::InvalidParams;
    }
    const Result injected = Layer::Check(Call::GetDeviceIdentifier);
    if (Succeeded(injected)) {
        *out = m_driver.identifier;
    }
    return injected;
}

// Either pointer may be null to skip that half. The driver half reports a fixed 64 MiB of video
// memory, and the emulation half is reset to its defaults.
Result DirectDraw::GetCaps(DrawCapsDesc* driver, DrawCapsDesc* emulation) const
{
    const Result injected = Layer::Check(Call::GetCaps);
    if (!Succeeded(injected)) {
        return injected;
    }
    if (driver) {
        driver->caps = m_driver.caps;
        driver->videoMemoryTotal = 64u << 20;
    }
    if (emulation) {
        *emulation = {};
    }
    return Result::Ok;
}

Result DirectDraw::EnumDisplayModes(const std::function<bool(const SurfaceDesc&)>& callback) const
{
    const Result injected = Layer::Check(Call::EnumDisplayModes);
    if (!Succeeded(injected)) {
        return injected;
    }
    for (const DisplayMode& mode : m_driver.modes) {
        SurfaceDesc desc;
        desc.width = mode.width;
        desc.height = mode.height;
        desc.hasPixelFormat = true;
        if (mode.rgb) {
            // Modes of 16 bits are reported as 565 and other RGB modes with the 8888 masks. The
            // mode's own bit count is then written over the format's, so a 24-bit mode still says
            // 24.
            desc.pixelFormat = mode.bitCount == 16 ? Rgb565Format() : Xrgb8888Format();
            desc.pixelFormat.bitCount = mode.bitCount;
        } else {
            // Modes that are not RGB are listed as palettised, but SetDisplayMode does not accept
            // them.
            desc.pixelFormat.flags = kPixelPalette8;
            desc.pixelFormat.bitCount = mode.bitCount;
        }
        if (!callback(desc)) {
            break;
        }
    }
    return Result::Ok;
}

Result DirectDraw::SetCooperativeLevel(void* window, uint32_t flags)
{
    const Result injected = Layer::Check(Call::SetCooperativeLevel);
    if (!Succeeded(injected)) {
        return injected;
    }
    const bool exclusive = (flags & kCoopExclusive) != 0, fullScreen = (flags & kCoopFullScreen) != 0;
    const bool normal = (flags & kCoopNormal) != 0;
    // Exclusive and full screen must come together, and exactly one of normal and exclusive must
    // be given. Normal alone passes, exclusive alone fails, and the exclusive pair also needs a
    // window.
    if (exclusive != fullScreen || normal == exclusive || (exclusive && !window)) {
        return Result::InvalidParams;
    }
    m_window = window;
    m_cooperation = flags;
    // Giving up exclusive access also ends a display mode that was set under it.
    if (normal && m_modeSet) {
        RestoreDisplayMode();
    }
    return Result::Ok;
}

Result DirectDraw::SetDisplayMode(uint32_t width, uint32_t height, uint32_t bits, uint32_t, uint32_t)
{
    const Result injected = Layer::Check(Call::SetDisplayMode);
    if (!Succeeded(injected)) {
        return injected;
    }
    if (!(m_cooperation & kCoopExclusive)) {
        return Result::NoExclusiveMode;
    }
    for (const DisplayMode& mode : m_driver.modes) {
        // Only an exact match with a listed RGB mode is accepted; no nearest mode is sought. The
        // refresh rate and flags are ignored.
        if (mode.width == width && mode.height == height && mode.bitCount == bits && mode.rgb) {
            m_mode = mode;
            m_modeSet = true;
            Presenter::SetFullScreen(m_window, true);
            return Result::Ok;
        }
    }
    return Result::InvalidParams;
}

Result DirectDraw::RestoreDisplayMode()
{
    // The presenter is told only if a mode was set, so calling this with none set changes nothing.
    if (m_modeSet) {
        Presenter::SetFullScreen(m_window, false);
    }
    m_modeSet = false;
    return Result::Ok;
}

Result DirectDraw::TestCooperativeLevel() const
{
    return Layer::Check(Call::TestCooperativeLevel);
}

Result DirectDraw::RestoreAllSurfaces()
{
    for (Surface* surface : m_surfaces) {
        surface->Restore();
    }
    return Result::Ok;
}

Result DirectDraw::FlipToGDISurface()
{
    return Result::Ok;
}

Result DirectDraw::CreateClipper(uint32_t, Clipper** out)
{
    if (!out) {
        return Result::InvalidParams;
    }
    *out = nullptr;
    const Result injected = Layer::Check(Call::CreateClipper);
    if (Succeeded(injected)) {
        *out = new Clipper;
    }
    return injected;
}

DisplayMode DirectDraw::Screen() const
{
    if (m_modeSet) {
        return m_mode;
    }
    // The desktop: the largest mode at the most bits.
    DisplayMode desktop{640, 480, 32, true};
    for (const DisplayMode& mode : m_driver.modes) {
        // The starting value is a lower bound: smaller modes are passed over. On equal area the
        // later mode wins, and the bit count is then replaced by 32, so the desktop counts as
        // 32-bit whatever the list says.
        if (mode.rgb && mode.width * mode.height >= desktop.width * desktop.height) {
            desktop = mode;
        }
    }
    desktop.bitCount = 32;
    return desktop;
}

// Returns null if the image cannot be created, after releasing the half-made surface. The callers
// report that as OutOfMemory.
Surface* DirectDraw::NewSurface(uint32_t caps, raster::Format format, int width, int height)
{
    Surface* surface = new Surface(this, caps);
    if (!surface->m_image.Create(format, width, height)) {
        surface->Release();
        return nullptr;
    }
    return surface;
}

Result DirectDraw::CreateSurface(const SurfaceDesc& desc, Surface** out)
{
    if (!out) {
        return Result::InvalidParams;
    }
    *out = nullptr;
    const Result injected = Layer::Check(Call::CreateSurface);
    if (!Succeeded(injected)) {
        return injected;
    }
    const DisplayMode screen = Screen();
    const raster::Format screenFormat = screen.bitCount == 16 ? raster::Format::RGB565 : raster::Format::XRGB8888;
    // Surfaces go to video memory unless system memory is asked for.
    const uint32_t memory = (desc.caps & kCapsSystemMemory) ? kCapsSystemMemory : kCapsVideoMemory;
    if (desc.caps & kCapsPrimary) {
        const bool flipping = (desc.caps & kCapsFlip) != 0;
        // A flipping primary needs exclusive access and exactly one back buffer. If both are
        // wrong, the buffer count is the error reported.
        if (flipping && (!(m_cooperation & kCoopExclusive) || desc.backBufferCount != 1)) {
            return flipping && desc.backBufferCount != 1 ? Result::InvalidParams : Result::NoExclusiveMode;
        }
        // A primary surface takes its size and format from the screen, and those in the
        // description are not read.
        const int w = static_cast<int>(screen.width), h = static_cast<int>(screen.height);
        Surface* primary = NewSurface(desc.caps | kCapsFrontBuffer | kCapsVideoMemory, screenFormat, w, h);
        if (primary && flipping) {
            // The back buffer gets the 3D capability here, without which Direct3D::CreateDevice
            // and Device::SetRenderTarget would refuse it.
            Surface* back = NewSurface(kCapsBackBuffer | kCaps3DDevice | kCapsVideoMemory | kCapsFlip | kCapsComplex,
                                       screenFormat, w, h);
            if (!back) {
                primary->Release();
                return Result::OutOfMemory;
            }
            primary->m_attached.push_back(Ref<Surface>(back));
            primary->m_flipTarget = back;
        }
        *out = primary;
        return primary ? Result::Ok : Result::OutOfMemory;
    }
    if (desc.width == 0 || desc.height == 0 || desc.width > raster::Image::kMaxSide ||
        desc.height > raster::Image::kMaxSide) {
        return Result::InvalidParams;
    }
    raster::Format format = screenFormat;
    if (desc.hasPixelFormat && !ToRasterFormat(desc.pixelFormat, &format)) {
        return Result::InvalidPixelFormat;
    }
    // The depth flag and a depth format must go together. For a colour format the right side is 0,
    // so asking for a depth buffer with it fails, as does a depth format without the flag.
    if ((desc.caps & kCapsZBuffer) != raster::IsDepth(format) * kCapsZBuffer) {
        return Result::InvalidPixelFormat;
    }
    if ((desc.caps & kCaps3DDevice) && format != raster::Format::RGB565 && format != raster::Format::XRGB8888) {
        return Result::InvalidPixelFormat;
    }
    return CreateLevels(desc, format, desc.caps | memory, out);
}

Result DirectDraw::CreateLevels(const SurfaceDesc& desc, raster::Format format, uint32_t caps, Surface** out)
{
    int width = static_cast<int>(desc.width), height = static_cast<int>(desc.height);
    int levels = 1;
    if ((caps & kCapsMipMap) && (caps & kCapsTexture)) {
        int full = 1;
        // Counts the levels down to 1 by 1, following the longer side: 256 by 64 gives 9. A
        // requested count of 4 is kept, 20 is cut to 9, and 0 asks for the full chain.
        while ((width >> full) > 0 || (height >> full) > 0) {
            ++full;
        }
        levels = desc.mipMapCount == 0 ? full : std::min(static_cast<int>(desc.mipMapCount), full);
    } else {
        // The mipmap flag means nothing without the texture flag, so it is dropped and a single
        // level is made.
        caps &= ~kCapsMipMap;
    }
    Surface* top = nullptr;
    Surface* previous = nullptr;
    for (int level = 0; level < levels; ++level) {
        // The shorter side reaches 0 first and is held at 1: level 7 of 256 by 64 is 2 by 1.
        Surface* surface = NewSurface(caps, format, std::max(width >> level, 1), std::max(height >> level, 1));
        if (!surface) {
            if (top) {
                // The levels made so far hang from the top one, so releasing it lets go of the
                // whole chain.
                top->Release();
            }
            return Result::OutOfMemory;
        }
        if (previous) {
            // Each level is attached to the one before it, not to the top. Device::BuildStage
            // depends on this when it collects the levels.
            previous->m_attached.push_back(Ref<Surface>(surface));
        } else {
            top = surface;
        }
        previous = surface;
    }
    *out = top;
    return Result::Ok;
}

Result DirectDraw::SetGammaRamp(uint32_t, const GammaRamp& ramp)
{
    // The ramp is only stored here, and GetGammaRamp returns the last one set, or the identity
    // ramp from the constructor.
    m_gamma = ramp;
    return Result::Ok;
}

Result DirectDraw::GetGammaRamp(GammaRamp* ramp) const
{
    if (!ramp) {
        return Result::InvalidParams;
    }
    *ramp = m_gamma;
    return Result::Ok;
}

Result DirectDraw::QueryDirect3D(Direct3D** out)
{
    if (!out) {
        return Result::InvalidParams;
    }
    *out = nullptr;
    const Result injected = Layer::Check(Call::QueryDirect3D);
    if (!Succeeded(injected)) {
        return injected;
    }
    // Drivers without the 3D capability are turned away here, before any device can be listed.
    if (!(m_driver.caps & kDrawCaps3D)) {
        return Result::Unsupported;
    }
    *out = new Direct3D(this);
    return Result::Ok;
}

}
