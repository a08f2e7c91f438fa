#pragma once

#include "platform/d3d7/Result.h"
#include "platform/d3d7/Types.h"

#include <string>
#include <vector>

namespace d3d7
{

enum class DeviceKind
{
    Ramp,
    Rgb,
    Hal,
    Mmx,
    Reference,
    Null,
    TnLHal
};

// The identifier every device of a kind enumerates with.
Guid DeviceKindGuid(DeviceKind kind);

struct DeviceProfile
{
    DeviceKind kind = DeviceKind::TnLHal;
    std::string name, description;
    DeviceDesc desc;
    std::vector<uint32_t> depthBits;  // depth-buffer formats, in enumeration order
    std::vector<PixelFormat> textureFormats;  // in enumeration order
};

struct DriverProfile
{
    bool primary = true;  // the primary display driver enumerates without an identifier
    Guid guid;
    std::string description;
    DeviceIdentifier identifier;
    uint32_t caps = 0;  // DrawCaps bits
    std::vector<DisplayMode> modes;
    std::vector<DeviceProfile> devices;
};

// What the machine offers: its drivers, their devices, modes and formats.
struct Profile
{
    std::vector<DriverProfile> drivers;
};

// One window-capable driver with a transform-and-lighting device: modes of 640x480,
// 800x600 and 1024x768 at 16 and 32 bits; depth of 16, 24 and 32 bits; textures in
// 555, 565, 888 (24 and 32 bits), 4444, 8888 and DXT1; two stages and textures,
// eight lights, vertex fog, no w-buffer.
Profile DefaultProfile();

// Pixel formats of the texture formats the rasterizer reads.
PixelFormat Rgb555Format();
PixelFormat Rgb565Format();
PixelFormat Rgb888Format();
PixelFormat Xrgb8888Format();
PixelFormat Argb4444Format();
PixelFormat Argb8888Format();
PixelFormat Dxt1Format();
PixelFormat DepthFormat(uint32_t bits);

// Calls whose failure tests can ask for.
enum class Call
{
    CreateDirectDraw,
    GetDeviceIdentifier,
    GetCaps,
    QueryDirect3D,
    EnumDevices,
    EnumZBufferFormats,
    EnumDisplayModes,
    SetCooperativeLevel,
    SetDisplayMode,
    CreateSurface,
    CreateClipper,
    SetHWnd,
    SetClipper,
    AddAttachedSurface,
    GetAttachedSurface,
    Lock,
    Blt,
    Flip,
    CreateDevice,
    SetRenderTarget,
    SetViewport,
    CreateVertexBuffer,
    ValidateDevice,
    TestCooperativeLevel,
    Count,
};

// The machine the layer pretends to be. Process-wide; tests change it between cases.
class Layer
{
public:
    static void InstallProfile(const Profile& profile);
    static const Profile& CurrentProfile();
    // The next `times` calls of `call` fail with `result`.
    static void InjectFailure(Call call, Result result, int times = 1);
    // Back to the default profile with no failures pending.
    static void Reset();
    // Marks every surface lost, as a switch away from the program would.
    static void LoseSurfaces();
    // Ok, or the pending failure of the call (used by the layer's objects).
    static Result Check(Call call);
    // Incremented by LoseSurfaces; surfaces compare it with their own.
    static uint32_t LossGeneration();
};

}
