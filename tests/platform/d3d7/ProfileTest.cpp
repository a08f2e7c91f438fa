/*
 * Asks the DirectDraw-style layer what machine it presents and compares the answers with fixed
 * expectations. Callbacks gather drivers, display modes, devices and formats into vectors; lists
 * of modes, depths and formats are compared whole, so the order of enumeration counts as well as
 * the content. The same kind of query then runs against a changed profile, which has to be
 * installed before the drivers are enumerated and the DirectDraw object is created from the GUID
 * so found. The last test makes chosen calls fail on request and counts the failures.
 */
#include "LayerTesting.h"

#include <string>
#include <vector>

using namespace d3d7;
using namespace layertest;

namespace
{

using ProfileTest = LayerTest;

TEST_F(ProfileTest, DefaultDriverEnumeratesAsListed)
{
    std::vector<std::string> names;
    std::vector<bool> primary;
    EXPECT_EQ(EnumerateDrivers([&](const Guid* guid, const std::string& description) {
                  names.push_back(description);
                  // The primary driver is reported with a null GUID. A further driver brings its
                  // own, which the test with two drivers copies to create it.
                  primary.push_back(guid == nullptr);
                  return true;
              }),
              Result::Ok);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(primary[0]);

    Draw draw;
    DeviceIdentifier identifier;
    ASSERT_EQ(draw->GetDeviceIdentifier(&identifier), Result::Ok);
    EXPECT_EQ(identifier.vendorId, 0u);
    // The description comes by two routes, the enumeration and the identifier of the created
    // object, and both must give the same text.
    EXPECT_EQ(identifier.description, names[0]);
    DrawCapsDesc caps;
    ASSERT_EQ(draw->GetCaps(&caps, nullptr), Result::Ok);
    EXPECT_TRUE(caps.caps & kDrawCaps3D);
    EXPECT_TRUE(caps.caps & kDrawCapsCanRenderWindowed);

    std::vector<std::string> modes;
    draw->EnumDisplayModes([&](const SurfaceDesc& desc) {
        EXPECT_TRUE(desc.pixelFormat.flags & kPixelRgb);
        modes.push_back(std::to_string(desc.width) + "x" + std::to_string(desc.height) + "x" +
                        std::to_string(desc.pixelFormat.bitCount));
        return true;
    });
    // The order is by depth first and then by size, so the 16-bit modes all come before the 32-bit
    // ones.
    EXPECT_EQ(modes, (std::vector<std::string>{"640x480x16", "800x600x16", "1024x768x16", "640x480x32", "800x600x32",
                                               "1024x768x32"}));

    Direct3D* d3d = nullptr;
    ASSERT_EQ(draw->QueryDirect3D(&d3d), Result::Ok);
    Ref<Direct3D> direct3d(d3d);
    std::vector<DeviceDesc> devices;
    direct3d->EnumDevices([&](const std::string&, const std::string&, const DeviceDesc& desc) {
        devices.push_back(desc);
        return true;
    });
    ASSERT_EQ(devices.size(), 1u);
    const DeviceDesc& device = devices[0];
    EXPECT_EQ(device.deviceGuid, DeviceKindGuid(DeviceKind::TnLHal));
    EXPECT_TRUE(device.deviceCaps & kDeviceHardwareTransformAndLight);
    EXPECT_EQ(device.maxTextureBlendStages, 2);
    EXPECT_EQ(device.maxSimultaneousTextures, 2);
    EXPECT_EQ(device.maxActiveLights, 8u);
    EXPECT_TRUE(device.rasterCaps & kRasterFogVertex);
    EXPECT_FALSE(device.rasterCaps & kRasterFogTable);
    EXPECT_FALSE(device.rasterCaps & kRasterWBuffer);
    // An equality rather than a bit test: rendering is offered at 16 and 32 bits and at no other
    // depth, although the depth buffers listed below also come in 24 bits.
    EXPECT_EQ(device.renderBitDepths, kDepth16 | kDepth32);

    std::vector<uint32_t> depths;
    direct3d->EnumZBufferFormats(device.deviceGuid, [&](const PixelFormat& format) {
        EXPECT_TRUE(format.flags & kPixelZBuffer);
        depths.push_back(format.bitCount);
        return true;
    });
    EXPECT_EQ(depths, (std::vector<uint32_t>{16, 24, 32}));
}

TEST_F(ProfileTest, DeviceEnumeratesTheSevenTextureFormats)
{
    Draw draw;
    Direct3D* d3d = nullptr;
    ASSERT_EQ(draw->QueryDirect3D(&d3d), Result::Ok);
    Ref<Direct3D> direct3d(d3d);
    Ref<Surface> target = MakeSurface(draw.draw, kCaps3DDevice, 32, 32);
    Device* device = nullptr;
    ASSERT_EQ(direct3d->CreateDevice(DeviceKindGuid(DeviceKind::TnLHal), target.Get(), &device), Result::Ok);
    Ref<Device> owned(device);
    std::vector<PixelFormat> formats;
    device->EnumTextureFormats([&](const PixelFormat& format) {
        formats.push_back(format);
        return true;
    });
    const std::vector<PixelFormat> expected = {Rgb555Format(),   Rgb565Format(),   Rgb888Format(), Xrgb8888Format(),
                                               Argb4444Format(), Argb8888Format(), Dxt1Format()};
    // The order is part of the check, and the indices below depend on it: 1 is the 565 format, 4
    // is ARGB 4444 and 6 is DXT1.
    EXPECT_EQ(formats, expected);
    EXPECT_EQ(formats[1].redMask, 0xF800u);
    EXPECT_EQ(formats[4].alphaMask, 0xF000u);
    EXPECT_EQ(formats[6].fourCC, FourCC('D', 'X', 'T', '1'));
}

TEST_F(ProfileTest, InstalledProfileReplacesTheMachine)
{
    Profile profile = DefaultProfile();
    // The second driver starts as a copy of the default one, so whatever is not overwritten below
    // stays equal to the first driver's.
    DriverProfile second = profile.drivers[0];
    second.primary = false;
    second.guid.bytes[0] = 7;
    second.description = "Second card";
    second.identifier.vendorId = 0x121A;
    second.modes = {{320, 200, 8, false}, {640, 480, 16, true}};
    second.devices[0].kind = DeviceKind::Hal;
    // The kind and the GUID in the description are separate fields and are changed together,
    // because the depth formats are later asked for by GUID.
    second.devices[0].desc.deviceGuid = DeviceKindGuid(DeviceKind::Hal);
    // One depth that the default device does not list, so an answer of 15 can only come from this
    // entry.
    second.devices[0].depthBits = {15};
    profile.drivers.push_back(second);
    Layer::InstallProfile(profile);

    std::vector<std::string> names;
    Guid secondGuid;
    EnumerateDrivers([&](const Guid* guid, const std::string& description) {
        names.push_back(description);
        if (guid) {
            secondGuid = *guid;
        }
        return true;
    });
    EXPECT_EQ(names, (std::vector<std::string>{"Tarn display driver", "Second card"}));
    DirectDraw* raw = nullptr;
    ASSERT_EQ(CreateDirectDraw(&secondGuid, &raw), Result::Ok);
    Ref<DirectDraw> draw(raw);
    DeviceIdentifier identifier;
    draw->GetDeviceIdentifier(&identifier);
    EXPECT_EQ(identifier.vendorId, 0x121Au);
    int palettised = 0;
    draw->EnumDisplayModes([&](const SurfaceDesc& desc) {
        // The 8-bit mode is the palettised one; the 16-bit mode must not carry the flag, which
        // leaves a count of 1.
        palettised += (desc.pixelFormat.flags & kPixelPalette8) != 0;
        return true;
    });
    EXPECT_EQ(palettised, 1);
    Direct3D* d3d = nullptr;
    ASSERT_EQ(draw->QueryDirect3D(&d3d), Result::Ok);
    Ref<Direct3D> direct3d(d3d);
    std::vector<uint32_t> depths;
    direct3d->EnumZBufferFormats(DeviceKindGuid(DeviceKind::Hal), [&](const PixelFormat& format) {
        depths.push_back(format.bitCount);
        return true;
    });
    EXPECT_EQ(depths, std::vector<uint32_t>{15});
    // The default device is not on this driver.
    EXPECT_EQ(direct3d->EnumZBufferFormats(DeviceKindGuid(DeviceKind::TnLHal), [](const PixelFormat&) { return true; }),
              Result::InvalidParams);
}

TEST_F(ProfileTest, InjectedFailuresHappenTheAskedNumberOfTimes)
{
    // With a count of 2 the first two calls fail and the third succeeds. The failed calls must
    // also leave the output pointer null.
    Layer::InjectFailure(Call::CreateDirectDraw, Result::OutOfMemory, 2);
    DirectDraw* draw = nullptr;
    EXPECT_EQ(CreateDirectDraw(nullptr, &draw), Result::OutOfMemory);
    EXPECT_EQ(draw, nullptr);
    EXPECT_EQ(CreateDirectDraw(nullptr, &draw), Result::OutOfMemory);
    ASSERT_EQ(CreateDirectDraw(nullptr, &draw), Result::Ok);
    Ref<DirectDraw> owned(draw);
    // Without a count the failure happens once: the first call returns Generic and the same call
    // repeated returns Ok.
    Layer::InjectFailure(Call::SetCooperativeLevel, Result::Generic);
    EXPECT_EQ(draw->SetCooperativeLevel(nullptr, kCoopNormal), Result::Generic);
    EXPECT_EQ(draw->SetCooperativeLevel(nullptr, kCoopNormal), Result::Ok);
    EXPECT_STREQ(ResultName(Result::IndexOutOfRange), "INDEXOUTOFRANGE");
}

}
