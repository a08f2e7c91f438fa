#pragma once

#include "platform/d3d7/Profile.h"
#include "platform/d3d7/RefCounted.h"
#include "platform/d3d7/Result.h"
#include "platform/d3d7/Surface.h"
#include "platform/d3d7/Types.h"

#include <functional>
#include <string>
#include <vector>

namespace d3d7
{

class Direct3D;

// Called per driver with its identifier (null for the primary display driver) and
// description; return false to stop.
using DriverCallback = std::function<bool(const Guid* guid, const std::string& description)>;
Result EnumerateDrivers(const DriverCallback& callback);
// Creates the DirectDraw object of a driver; null names the primary display driver.
Result CreateDirectDraw(const Guid* guid, DirectDraw** out);

class DirectDraw : public RefCounted
{
public:
    Result GetDeviceIdentifier(DeviceIdentifier* out) const;
    Result GetCaps(DrawCapsDesc* driver, DrawCapsDesc* emulation) const;
    // Called per display mode with its size and pixel format; return false to stop.
    Result EnumDisplayModes(const std::function<bool(const SurfaceDesc&)>& callback) const;
    Result SetCooperativeLevel(void* window, uint32_t flags);
    Result SetDisplayMode(uint32_t width, uint32_t height, uint32_t bits, uint32_t refresh, uint32_t flags);
    Result RestoreDisplayMode();
    Result TestCooperativeLevel() const;
    Result RestoreAllSurfaces();
    Result FlipToGDISurface();
    Result CreateClipper(uint32_t flags, Clipper** out);
    Result CreateSurface(const SurfaceDesc& desc, Surface** out);
    Result SetGammaRamp(uint32_t flags, const GammaRamp& ramp);
    Result GetGammaRamp(GammaRamp* ramp) const;
    Result QueryDirect3D(Direct3D** out);

    const DriverProfile& Driver() const { return m_driver; }
    const GammaRamp& Gamma() const { return m_gamma; }
    void* Window() const { return m_window; }

private:
    friend Result CreateDirectDraw(const Guid*, DirectDraw**);
    friend class Surface;
    explicit DirectDraw(const DriverProfile& driver);
    ~DirectDraw() override;

    // The mode the primary surface has: the display mode when set, else the desktop's.
    DisplayMode Screen() const;
    Surface* NewSurface(uint32_t caps, raster::Format format, int width, int height);
    Result CreateLevels(const SurfaceDesc& desc, raster::Format format, uint32_t caps, Surface** out);

    DriverProfile m_driver;
    void* m_window = nullptr;
    uint32_t m_cooperation = 0;
    bool m_modeSet = false;
    DisplayMode m_mode;
    GammaRamp m_gamma;
    std::vector<Surface*> m_surfaces;  // every live surface, for RestoreAllSurfaces
};

}
