/*
 * Finds the display drivers the engine can use and notes the identifiers of each. DiscoverDrivers
 * hands every enumerated driver to ExamineDriver, a chain of checks: hardware 3D, a HAL or T&L HAL
 * device, a usable depth buffer and at least one acceptable display mode. The first failed check
 * logs a reason and drops that driver without stopping the search. A driver that passes goes into
 * the caller's list and, under the same name, into the record map.
 */
#include "drivers/glint/Discovery.h"

#include "drivers/glint/Trace.h"
#include "platform/d3d7/Direct3D.h"
#include "platform/d3d7/DirectDraw.h"
#include "platform/d3d7/Profile.h"

namespace glint
{

namespace
{

using d3d7::Ref;
using Mode = KiGraphicsDevice::DisplayMode;

// Names a device kind for the trace log; an unlisted identifier gives "Unknown".
const char* DeviceKindName(const d3d7::Guid& guid)
{
    static const struct
    {
        d3d7::DeviceKind kind;
        const char* name;
    } kinds[] = {{d3d7::DeviceKind::Ramp, "Ramp"},     {d3d7::DeviceKind::Rgb, "RGB"},
                 {d3d7::DeviceKind::Hal, "HAL"},       {d3d7::DeviceKind::Mmx, "MMX"},
                 {d3d7::DeviceKind::Reference, "Ref"}, {d3d7::DeviceKind::Null, "Null"},
                 {d3d7::DeviceKind::TnLHal, "TnLHal"}};
    for (const auto& k : kinds) {
        if (d3d7::DeviceKindGuid(k.kind) == guid) {
            return k.name;
        }
    }
    return "Unknown";
}

// The driver's chosen device: the preferred kind when it is offered, else the
// last HAL or T&L HAL.
bool ChooseDevice(d3d7::Direct3D& d3d, bool prefer_tnl, d3d7::DeviceDesc& chosen, d3d7::Result& result)
{
    const d3d7::Guid hal = d3d7::DeviceKindGuid(d3d7::DeviceKind::Hal);
    const d3d7::Guid tnl = d3d7::DeviceKindGuid(d3d7::DeviceKind::TnLHal);
    const d3d7::Guid preferred = prefer_tnl ? tnl : hal;
    bool found = false;
    result = d3d.EnumDevices([&](const std::string&, const std::string& name, const d3d7::DeviceDesc& desc) {
        Trace(3, "Found Direct3D device \"%s\"\n", name.c_str());
        if (!(desc.deviceGuid == hal) && !(desc.deviceGuid == tnl)) {
            Trace(3, "Device is neither the basic HAL nor the T&L HAL - skipping\n");
            Trace(3, "(Device type: %s)\n", DeviceKindName(desc.deviceGuid));
            return true;
        }
        // Each acceptable device overwrites the previous one, and the search ends at the preferred
        // kind. With T&L preferred and just a HAL on offer, the HAL is what remains.
        chosen = desc;
        found = true;
        if (desc.deviceGuid == preferred) {
            Trace(3, prefer_tnl ? "Found preferred device: T&L HAL\n" : "Found preferred device: basic HAL\n");
            return false;
        }
        Trace(3, "Preferred device not found - still looking\n");
        return true;
    });
    // chosen is untouched when this is false, so the caller must test it as well as result.
    return found;
}

// Tells two refusals apart through supported: a 24-bit mode the device cannot draw to returns
// false with supported true, while a depth other than 16, 24 or 32 returns false with supported
// false.
bool RendersTo(const d3d7::DeviceDesc& desc, unsigned bits, bool& supported)
{
    supported = true;
    switch (bits) {
    case 16: return (desc.renderBitDepths & d3d7::kDepth16) != 0;
    case 24: return (desc.renderBitDepths & d3d7::kDepth24) != 0;
    case 32: return (desc.renderBitDepths & d3d7::kDepth32) != 0;
    default: supported = false; return false;
    }
}

// Collects the RGB modes that the device can render to and that are not below minimum. If the
// enumeration fails the list may be partial, so result must be checked before the list is used.
KcList<Mode> AcceptedModes(const d3d7::DirectDraw& ddraw, const d3d7::DeviceDesc& desc, const Mode& minimum,
                           d3d7::Result& result)
{
    KcList<Mode> modes;
    result = ddraw.EnumDisplayModes([&](const d3d7::SurfaceDesc& surface) {
        if (!(surface.pixelFormat.flags & d3d7::kPixelRgb)) {
            Trace(3, "Found palettised display mode - skipping\n");
            return true;
        }
        const Mode mode(surface.width, surface.height, surface.pixelFormat.bitCount);
        Trace(3, "Found RGB display mode: %dx%d %d colour bits\n", mode.m_width, mode.m_height, mode.m_bit_depth);
        bool supported = true;
        if (!RendersTo(desc, mode.m_bit_depth, supported)) {
            Trace(3, supported ? "Cannot render to this mode - skipping\n" : "Bit depth is unsupported - skipping\n");
        } else if (mode < minimum) {
            Trace(3, "Mode is outside safe resolution limits - skipping\n");
        } else {
            Trace(3, "Mode is OK - adding to mode list\n");
            modes.AddTail(mode);
        }
        return true;
    });
    return modes;
}

// Examines one driver; every path releases what it obtained (the Refs).
void ExamineDriver(const d3d7::Guid* guid, const std::string& description, const Mode& minimum, bool prefer_tnl,
                   KcList<KiGraphicsDevice::Driver>& drivers, std::map<KcString, DriverRecord>& records)
{
    Trace(3, "Found display driver \"%s\"\n", description.c_str());
    d3d7::DirectDraw* raw = nullptr;
    d3d7::Result result = d3d7::CreateDirectDraw(guid, &raw);
    if (!d3d7::Succeeded(result)) {
        Trace(0, "Couldn't create IDirectDraw7 interface from GUID (%s)\n", ResultText(result));
        return;
    }
    const Ref<d3d7::DirectDraw> ddraw(raw);
    d3d7::DeviceIdentifier identifier;
    if (!d3d7::Succeeded(ddraw->GetDeviceIdentifier(&identifier))) {
        Trace(0, "Couldn't obtain DirectDraw device identifier\n");
        return;
    }
    std::string name = description;
    // The driver's own description wins over the enumerated one and becomes the name used in both
    // the list and the map.
    if (identifier.description != description) {
        Trace(3, "Driver is really \"%s\"\n", identifier.description.c_str());
        name = identifier.description;
    }
    d3d7::DrawCapsDesc caps, emulation;
    if (!d3d7::Succeeded(ddraw->GetCaps(&caps, &emulation))) {
        Trace(0, "Couldn't obtain driver capabilities\n");
        return;
    }
    if (!(caps.caps & d3d7::kDrawCaps3D)) {
        Trace(3, "Driver is not capable of hardware accelerated 3D - skipping\n");
        return;
    }
    const bool windowed = (caps.caps & d3d7::kDrawCapsCanRenderWindowed) != 0;
    d3d7::Direct3D* raw_d3d = nullptr;
    result = ddraw->QueryDirect3D(&raw_d3d);
    if (!d3d7::Succeeded(result)) {
        Trace(0, "Couldn't obtain IDirect3D7 interface from driver (%s)\n", ResultText(result));
        return;
    }
    Ref<d3d7::Direct3D> d3d(raw_d3d);
    Trace(3, "Looking for Direct3D devices for driver...\n");
    d3d7::DeviceDesc device;
    const bool chosen = ChooseDevice(*d3d.Get(), prefer_tnl, device, result);
    if (!d3d7::Succeeded(result)) {
        Trace(0, "Failed to enumerate devices (%s)\n", ResultText(result));
        return;
    }
    if (!chosen) {
        Trace(3, "No suitable devices found - skipping\n");
        return;
    }
    Trace(3, "Looking for depth buffer formats for driver...\n");
    bool depth = false;
    // The search stops at the first accepted format; going on would let a later rejected format
    // reset depth to false. A desired depth of 0 accepts 16 bits or more.
    result = d3d->EnumZBufferFormats(device.deviceGuid, [&](const d3d7::PixelFormat& format) {
        depth = AcceptDepthFormat(format, 0);
        return !depth;
    });
    // The Direct3D interface has served its purpose, so it is let go before the display modes are
    // read.
    d3d = Ref<d3d7::Direct3D>();
    if (!d3d7::Succeeded(result)) {
        Trace(0, "Failed to enumerate depth buffer formats (%s)\n", ResultText(result));
        return;
    }
    if (!depth) {
        Trace(3, "Driver does not support an appropriate depth buffer format - skipping\n");
        return;
    }
    Trace(3, "Looking for display modes for driver...\n");
    const KcList<Mode> modes = AcceptedModes(*ddraw.Get(), device, minimum, result);
    if (!d3d7::Succeeded(result)) {
        Trace(0, "Display mode enumeration failed (%s)\n", ResultText(result));
        return;
    }
    if (modes.Count() == 0) {
        Trace(3, "No appropriate display modes found - skipping\n");
        return;
    }
    Trace(3, "DirectDraw driver \"%s\" is OK - adding to driver list\n", name.c_str());
    // Reached after the last check, so the list and the map gain their entries together.
    drivers.AddTail(KiGraphicsDevice::Driver(KcString(name.c_str()), windowed, true, modes));
    DriverRecord record;
    // A null guid marks the primary driver; the record then carries this flag instead of a
    // DirectDraw identifier.
    record.primary = guid == nullptr;
    if (guid) {
        record.ddraw = *guid;
    }
    record.device = device.deviceGuid;
    records[KcString(name.c_str())] = record;
}

}

// Decides whether a depth format will do. Formats without the depth flag and those under 16 bits
// are refused; a desired value other than 0 must also match exactly, so with 24 wanted a 32-bit
// format is refused.
bool AcceptDepthFormat(const d3d7::PixelFormat& format, unsigned desired)
{
    Trace(3, "Found %d bit depth buffer format\n", format.bitCount);
    if (!(format.flags & d3d7::kPixelZBuffer)) {
        Trace(3, "Pixel format is not a depth buffer format - skipping\n");
        return false;
    }
    if (format.bitCount <= 15) {
        Trace(3, "Pixel format has too few depth bits - skipping\n");
        return false;
    }
    if (desired) {
        Trace(3, "Checking pixel format against desired depth...\n");
        if (format.bitCount != desired) {
            Trace(3, "Pixel format does not match depth - skipping\n");
            return false;
        }
    }
    Trace(3, "Format is suitable - ending search\n");
    return true;
}

// Adds to both containers without clearing them, so entries from an earlier call remain unless the
// caller empties them.
void DiscoverDrivers(const Mode& minimum, bool prefer_tnl, KcList<KiGraphicsDevice::Driver>& drivers,
                     std::map<KcString, DriverRecord>& records)
{
    d3d7::EnumerateDrivers([&](const d3d7::Guid* guid, const std::string& description) {
        ExamineDriver(guid, description, minimum, prefer_tnl, drivers, records);
        // Going on after a rejected driver keeps it from hiding the rest.
        return true;
    });
}

}
