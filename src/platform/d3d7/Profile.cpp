/*
 * Holds the process-wide description of the pretended machine, along with the failures and surface
 * losses that tests ask for. One LayerData behind a mutex carries all of it. Tests write through
 * InstallProfile, InjectFailure, LoseSurfaces and Reset; the layer's objects call Check at the
 * start of an operation and compare LossGeneration with the value they stored. The format builders
 * supply the pixel formats that the default profile lists and that surfaces translate to raster
 * formats.
 */
#include "platform/d3d7/Profile.h"

#include <mutex>

namespace d3d7
{
namespace
{

// A failure waiting to be handed out; times counts how many calls it still applies to, and zero
// means none.
struct Pending
{
    Result result = Result::Ok;
    int times = 0;
};

struct LayerData
{
    std::mutex mutex;
    Profile profile = DefaultProfile();
    // One slot per Call, indexed by the enumerator's value; Count must stay last in the enum to
    // size this array.
    Pending pending[static_cast<int>(Call::Count)];
    uint32_t lossGeneration = 0;
};

LayerData& Data()
{
    // Built on first use, so it is ready even for a caller that runs during static initialization.
    static LayerData data;
    return data;
}

PixelFormat Rgb(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a = 0)
{
    PixelFormat format;
    // The alpha flag follows the mask: 0xF000 for 4444 sets it, while 565 passes no mask and stays
    // plain RGB.
    format.flags = kPixelRgb | (a ? static_cast<uint32_t>(kPixelAlpha) : 0u);
    format.bitCount = bits;
    format.redMask = r;
    format.greenMask = g;
    format.blueMask = b;
    format.alphaMask = a;
    return format;
}

}

Guid DeviceKindGuid(DeviceKind kind)
{
    Guid guid;
    // Kinds differ only in the last byte, which is the enumerator plus one: TnLHal is 6 and gives
    // 7. Reordering DeviceKind changes the identifiers.
    guid.bytes = {'t', 'a', 'r', 'n', 'd', 'e', 'v', 'i',
                  'c', 'e', 0,   0,   0,   0,   0,   static_cast<uint8_t>(static_cast<int>(kind) + 1)};
    return guid;
}

PixelFormat Rgb555Format()
{
    return Rgb(16, 0x7C00, 0x03E0, 0x001F);
}
PixelFormat Rgb565Format()
{
    return Rgb(16, 0xF800, 0x07E0, 0x001F);
}
PixelFormat Rgb888Format()
{
    return Rgb(24, 0xFF0000, 0x00FF00, 0x0000FF);
}
PixelFormat Xrgb8888Format()
{
    return Rgb(32, 0xFF0000, 0x00FF00, 0x0000FF);
}
PixelFormat Argb4444Format()
{
    return Rgb(16, 0x0F00, 0x00F0, 0x000F, 0xF000);
}
PixelFormat Argb8888Format()
{
    return Rgb(32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000);
}

PixelFormat Dxt1Format()
{
    PixelFormat format;
    format.flags = kPixelFourCC;
    format.fourCC = FourCC('D', 'X', 'T', '1');
    return format;
}

PixelFormat DepthFormat(uint32_t bits)
{
    PixelFormat format;
    format.flags = kPixelZBuffer;
    format.bitCount = bits;
    // Any count other than 16 or 24 gets the full 32-bit mask.
    format.redMask = bits == 16 ? 0xFFFF : bits == 24 ? 0xFFFFFF : 0xFFFFFFFF;  // the depth mask
    return format;
}

Profile DefaultProfile()
{
    DeviceProfile device;
    device.kind = DeviceKind::TnLHal;
    device.name = "Direct3D T&L HAL";
    device.description = "Tarn software rasterizer with transform and lighting";
    DeviceDesc& desc = device.desc;
    desc.deviceCaps = kDeviceHardwareTransformAndLight | kDeviceDrawPrimitives2;
    desc.miscCaps = kMiscCullNone | kMiscCullCW | kMiscCullCCW;
    desc.rasterCaps = kRasterFogVertex | kRasterAnisotropy;
    desc.zCompareCaps = desc.alphaCompareCaps = 0xFF;
    desc.sourceBlendCaps = desc.targetBlendCaps = 0x7FF;
    desc.textureFilterCaps = kFilterMinPoint | kFilterMinLinear | kFilterMinAnisotropic | kFilterMipPoint |
                             kFilterMipLinear | kFilterMagPoint | kFilterMagLinear | kFilterMagAnisotropic;
    desc.textureAddressCaps = kAddressWrap | kAddressClamp | kAddressBorder | kAddressIndependentUV;
    desc.textureOpCaps = kOpDisable | kOpSelectArg1 | kOpSelectArg2 | kOpModulate | kOpModulate2x;
    desc.renderBitDepths = kDepth16 | kDepth32;
    desc.zBufferBitDepths = kDepth16 | kDepth24 | kDepth32;
    desc.minTextureWidth = desc.minTextureHeight = 1;
    desc.maxTextureWidth = desc.maxTextureHeight = 4096;
    desc.maxAnisotropy = 16;
    desc.maxTextureBlendStages = 2;
    desc.maxSimultaneousTextures = 2;
    desc.maxActiveLights = 8;
    desc.deviceGuid = DeviceKindGuid(device.kind);
    device.depthBits = {16, 24, 32};
    device.textureFormats = {Rgb555Format(),   Rgb565Format(),   Rgb888Format(), Xrgb8888Format(),
                             Argb4444Format(), Argb8888Format(), Dxt1Format()};

    DriverProfile driver;
    driver.description = "Tarn display driver";
    driver.identifier.driver = "tarn";
    driver.identifier.description = driver.description;
    driver.identifier.whqlLevel = 1;
    driver.caps = kDrawCaps3D | kDrawCapsCanRenderWindowed | kDrawCapsBltStretch | kDrawCapsGammaControl;
    // Depth is the outer loop, so the three 16-bit modes come before the three 32-bit ones.
    for (uint32_t bits : {16u, 32u}) {
        for (auto [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}}) {
            driver.modes.push_back({w, h, bits, true});
        }
    }
    driver.devices.push_back(device);
    Profile profile;
    profile.drivers.push_back(driver);
    return profile;
}

void Layer::InstallProfile(const Profile& profile)
{
    // Replaces the whole profile; a DirectDraw holds its DriverProfile by value and keeps the one
    // it has.
    std::lock_guard<std::mutex> lock(Data().mutex);
    Data().profile = profile;
}

const Profile& Layer::CurrentProfile()
{
    return Data().profile;
}

void Layer::InjectFailure(Call call, Result result, int times)
{
    std::lock_guard<std::mutex> lock(Data().mutex);
    // Overwrites what was pending for this call instead of adding to it.
    Data().pending[static_cast<int>(call)] = {result, times};
}

void Layer::Reset()
{
    // The loss generation is left as it is: setting it back could make a lost surface match again,
    // or a good one look lost.
    std::lock_guard<std::mutex> lock(Data().mutex);
    Data().profile = DefaultProfile();
    for (Pending& pending : Data().pending) {
        pending = {};
    }
}

void Layer::LoseSurfaces()
{
    std::lock_guard<std::mutex> lock(Data().mutex);
    // No surface is touched here; each finds out when it next compares generations.
    ++Data().lossGeneration;
}

uint32_t Layer::LossGeneration()
{
    std::lock_guard<std::mutex> lock(Data().mutex);
    return Data().lossGeneration;
}

Result Layer::Check(Call call)
{
    std::lock_guard<std::mutex> lock(Data().mutex);
    Pending& pending = Data().pending[static_cast<int>(call)];
    if (pending.times <= 0) {
        return Result::Ok;
    }
    // Each failing call uses up one count: after InjectFailure(Call::Lock, Result::SurfaceLost,
    // 2), two checks return SurfaceLost and the third returns Ok.
    --pending.times;
    return pending.result;
}

}
