// Presentation surfaces, the Direct3D device and its depth buffer.
#include "drivers/glint/GraphicsDeviceD3D.h"
#include "drivers/glint/Settings.h"
#include "drivers/glint/Trace.h"
#include "engine/utils/Debug.h"

using glint::ResultText;
using glint::Trace;

namespace
{

// Traces a failed call and records its code; false.
bool Fail(const char* line, d3d7::Result result, unsigned code)
{
    // The line must hold exactly one %s, for the result text.
    Trace(0, line, ResultText(result));
    // A code of 0 traces the failure without signalling an error.
    if (code) {
        KDebugSignalError(code);
    }
    return false;
}

// Direct3D may change the precision of the floating-point unit unless told to preserve it; the
// full-screen level carries the same flag.
constexpr uint32_t normal_level = d3d7::kCoopNormal | d3d7::kCoopFpuPreserve;

}

bool kcGraphicsDeviceD3D::CreateSurfaces()
{
    return m_windowed ? CreateWindowedSurfaces() : CreateFullScreenSurfaces();
}

// Works on local references and sets m_primary and m_back only once every step has succeeded, so a
// failure leaves both members as they were.
bool kcGraphicsDeviceD3D::CreateWindowedSurfaces()
{
    d3d7::Result r = m_ddraw->SetCooperativeLevel(LayerWindow(), normal_level);
    if (!d3d7::Succeeded(r)) {
        return Fail("Couldn't set DDSCL_NORMAL cooperative level (%s)\n", r, 0x650009);
    }
    d3d7::SurfaceDesc desc;
    desc.caps = d3d7::kCapsPrimary;
    d3d7::Surface* surface = nullptr;
    if (!d3d7::Succeeded(r = m_ddraw->CreateSurface(desc, &surface))) {
        return Fail("Couldn't obtain an interface to the primary surface (%s)\n", r, 0x65000A);
    }
    d3d7::Ref<d3d7::Surface> primary(surface);
    // Starts from a fresh description so that nothing of the primary surface's request carries
    // over.
    desc = d3d7::SurfaceDesc();
    // CreateDeviceAndDepth makes the device on this surface, so it has to be usable as a 3D render
    // target.
    desc.caps = d3d7::kCaps3DDevice;
    desc.width = m_width;
    desc.height = m_height;
    if (!d3d7::Succeeded(r = m_ddraw->CreateSurface(desc, &surface))) {
        return Fail("Couldn't create back-buffer surface (%s)\n", r, 0x650005);
    }
    d3d7::Ref<d3d7::Surface> back(surface);
    d3d7::Clipper* raw = nullptr;
    // In a window the primary surface is the whole desktop; the clipper keeps blits to it within
    // the visible part of the layer's window.
    if (!d3d7::Succeeded(r = m_ddraw->CreateClipper(0, &raw))) {
        return Fail("Couldn't create the DirectDraw clipper (%s)\n", r, 0x65000B);
    }
    const d3d7::Ref<d3d7::Clipper> clipper(raw);
    if (!d3d7::Succeeded(r = clipper->SetHWnd(0, LayerWindow()))) {
        return Fail("Couldn't attach clipper to window (%s)\n", r, 0x65000C);
    }
    // The surface holds its own reference to the clipper, so the local one may go at the end of
    // the method.
    if (!d3d7::Succeeded(r = primary->SetClipper(clipper.Get()))) {
        return Fail("Couldn't attach clipper to primary surface (%s)\n", r, 0x65000C);
    }
    m_primary = primary;
    m_back = back;
    return true;
}

// Takes exclusive access, then the display mode, then the surfaces. Each failure undoes the steps
// already taken in reverse order, and signals its error code only after that.
bool kcGraphicsDeviceD3D::CreateFullScreenSurfaces()
{
    d3d7::Result r = m_ddraw->SetCooperativeLevel(LayerWindow(), d3d7::kCoopFullScreen | d3d7::kCoopExclusive |
                                                                     d3d7::kCoopAllowReboot | d3d7::kCoopFpuPreserve);
    if (!d3d7::Succeeded(r)) {
        return Fail("Couldn't set DDSCL_EXCLUSIVE cooperative level (%s)\n", r, 0x650009);
    }
    if (!d3d7::Succeeded(r = m_ddraw->SetDisplayMode(m_width, m_height, m_bit_depth, 0, 0))) {
        Trace(0, "Couldn't set desired display mode of %dx%dx%d (%s)\n", m_width, m_height, m_bit_depth, ResultText(r));
        // The mode was not changed, so only the cooperative level has to be put back.
        m_ddraw->SetCooperativeLevel(LayerWindow(), normal_level);
        KDebugSignalError(0x65000D);
        return false;
    }
    d3d7::SurfaceDesc desc;
    // One call makes the whole flipping chain, the front surface with one back buffer attached, so
    // the back buffer is fetched from it below and not created.
    desc.caps = d3d7::kCapsPrimary | d3d7::kCapsFlip | d3d7::kCapsComplex | d3d7::kCaps3DDevice;
    desc.backBufferCount = 1;
    d3d7::Surface* surface = nullptr;
    if (!d3d7::Succeeded(r = m_ddraw->CreateSurface(desc, &surface))) {
        Trace(0, "Couldn't create the flipping primary surface (%s)\n", ResultText(r));
        m_ddraw->RestoreDisplayMode();
        m_ddraw->SetCooperativeLevel(LayerWindow(), normal_level);
        KDebugSignalError(0x65000A);
        return false;
    }
    d3d7::Ref<d3d7::Surface> primary(surface);
    if (!d3d7::Succeeded(r = primary->GetAttachedSurface(d3d7::kCapsBackBuffer, &surface))) {
        Trace(0, "Couldn't retrieve back buffer interface from primary surface (%s)\n", ResultText(r));
        // Lets go of the flipping surface before the display mode it was made for is restored.
        primary = {};
        m_ddraw->RestoreDisplayMode();
        m_ddraw->SetCooperativeLevel(LayerWindow(), normal_level);
        KDebugSignalError(0x650003);
        return false;
    }
    m_back = d3d7::Ref<d3d7::Surface>(surface);
    m_primary = primary;
    return true;
}

// May be called without DirectDraw, when it only drops the references. A failure to restore the
// cooperative level is reported but not returned.
void kcGraphicsDeviceD3D::ReleaseSurfaces()
{
    m_back = {};
    m_primary = {};
    if (!m_ddraw) {
        return;
    }
    const d3d7::Result r = m_ddraw->SetCooperativeLevel(LayerWindow(), normal_level);
    if (!d3d7::Succeeded(r)) {
        Fail("Couldn't restore to DDSCL_NORMAL cooperative level (%s)\n", r, 0x650009);
    }
}

// Needs m_d3d and the back buffer from CreateSurfaces, because the device is made on that surface.
// The new device and depth buffer reach the members only after every step has succeeded.
bool kcGraphicsDeviceD3D::CreateDeviceAndDepth()
{
    const glint::DriverRecord& record = m_records[m_drivers[m_current_driver].m_name];
    d3d7::Device* raw = nullptr;
    d3d7::Result r = m_d3d->CreateDevice(record.device, m_back.Get(), &raw);
    if (!d3d7::Succeeded(r)) {
        return Fail("D3D device creation failed (%s)\n", r, 0x650004);
    }
    d3d7::Ref<d3d7::Device> device(raw);
    d3d7::SurfaceDesc back;
    m_back->GetSurfaceDesc(&back);
    // The first choice is the configured depth or, when that is below 1, the depth of the back
    // buffer. With a setting of 0 and a 16-bit back buffer the order is 16, 32, 24, 16.
    const unsigned candidates[] = {
        glint::z_depth >= 1 ? static_cast<unsigned>(glint::z_depth) : back.pixelFormat.bitCount, 32, 24, 16};
    d3d7::PixelFormat found;
    bool accepted = false;
    for (unsigned desired : candidates) {
        r = m_d3d->EnumZBufferFormats(record.device, [&](const d3d7::PixelFormat& format) {
            accepted = glint::AcceptDepthFormat(format, desired);
            if (accepted) {
                found = format;
            }
            // Returning false stops the enumeration at the first format that fits, so a later one
            // cannot reset accepted.
            return !accepted;
        });
        if (!d3d7::Succeeded(r)) {
            Trace(2, "Depth buffer format enumeration failed\n");
            return false;
        }
        if (accepted) {
            break;
        }
    }
    if (!accepted) {
        Trace(2, "Could not find suitable depth buffer format\n");
        return false;
    }
    Trace(2, "Found depth buffer size: %i\n", found.bitCount);
    const bool hardware = record.device == d3d7::DeviceKindGuid(d3d7::DeviceKind::Hal) ||
                          record.device == d3d7::DeviceKindGuid(d3d7::DeviceKind::TnLHal);
    d3d7::SurfaceDesc desc;
    // Hardware devices need their depth buffer in video memory, software ones in system memory.
    desc.caps = d3d7::kCapsZBuffer | (hardware ? d3d7::kCapsVideoMemory : d3d7::kCapsSystemMemory);
    desc.width = m_width;
    desc.height = m_height;
    desc.hasPixelFormat = true;
    desc.pixelFormat = found;
    d3d7::Surface* surface = nullptr;
    if (!d3d7::Succeeded(r = m_ddraw->CreateSurface(desc, &surface))) {
        return Fail("Can't create depth buffer surface (%s)\n", r, 0x650005);
    }
    const d3d7::Ref<d3d7::Surface> depth(surface);
    if (!d3d7::Succeeded(r = m_back->AddAttachedSurface(depth.Get()))) {
        return Fail("Can't attach depth buffer to back buffer (%s)\n", r, 0x650006);
    }
    // The device was made before the back buffer had a depth buffer. Setting the target again
    // after the attachment makes the device take notice of it.
    if (!d3d7::Succeeded(r = device->SetRenderTarget(m_back.Get(), 0))) {
        return Fail("Couldn't set back buffer to be render target (%s)\n", r, 0x650007);
    }
    d3d7::Viewport viewport;
    viewport.width = m_width;
    viewport.height = m_height;
    if (!d3d7::Succeeded(r = device->SetViewport(viewport))) {
        return Fail("Failed to set intial viewport (%s)\n", r, 0x65000F);
    }
    // Queue and Capture read this flag, so the device must be set up before either is used.
    m_hardware_tnl = record.device == d3d7::DeviceKindGuid(d3d7::DeviceKind::TnLHal);
    m_device = device;
    m_depth = depth;
    return true;
}

void kcGraphicsDeviceD3D::ReleaseDeviceAndDepth()
{
    m_depth = {};
    m_device = {};
}

// Queues are otherwise made on first use; asking for this one early shows a failure during set-up
// and not at the first draw.
bool kcGraphicsDeviceD3D::CreateImmediateQueue()
{
    return Queue(kcVertexQueueD3D::immediate_format) != nullptr;
}

// Destroys the queues, so pointers obtained from Queue before this must not be used again.
void kcGraphicsDeviceD3D::ReleaseQueues()
{
    m_queues.clear();
}

// Keeps one queue per vertex format and makes it on first request. The map owns the queue; the
// caller only borrows the pointer.
kcVertexQueueD3D* kcGraphicsDeviceD3D::Queue(uint32_t format)
{
    auto it = m_queues.find(format);
    if (it != m_queues.end()) {
        return it->second.get();
    }
    if (!m_d3d) {
        return nullptr;
    }
    auto queue =
        std::make_unique<kcVertexQueueD3D>(*m_d3d.Get(), format, kcVertexQueueD3D::immediate_capacity, m_hardware_tnl);
    // A queue that failed is not stored, so the next request for the format tries again.
    if (!queue->IsValid()) {
        return nullptr;
    }
    return m_queues.emplace(format, std::move(queue)).first->second.get();
}
