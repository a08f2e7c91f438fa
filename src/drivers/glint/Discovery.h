#pragma once

#include "engine/render/GraphicsDevice.h"
#include "platform/d3d7/Types.h"

#include <map>

namespace glint
{

// What Initialise needs to recreate a listed driver.
struct DriverRecord
{
    bool primary = true;  // the primary display driver has no identifier
    d3d7::Guid ddraw;
    d3d7::Guid device;
};

// The drivers that can run the game: 3D capable, a HAL or T&L HAL device (the
// T&L HAL preferred when `prefer_tnl`), a depth buffer of 16 bits or more and an
// RGB mode the device renders to, not below `minimum`.
void DiscoverDrivers(const KiGraphicsDevice::DisplayMode& minimum, bool prefer_tnl,
                     KcList<KiGraphicsDevice::Driver>& drivers, std::map<KcString, DriverRecord>& records);

// The depth test of discovery and device creation: a z-buffer format of more than
// 15 bits, of exactly `desired` bits unless that is 0.
bool AcceptDepthFormat(const d3d7::PixelFormat& format, unsigned desired);

}
