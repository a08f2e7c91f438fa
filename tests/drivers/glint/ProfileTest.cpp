/*
 * Checks how the graphics device adapts to the Direct3D 7 installation it finds. A test edits a
 * copy of the default profile, installs it in the layer beneath the device, starts the device and
 * compares its choices with a table or fixed values. The installed profile and the properties on
 * the device's dynamic class are shared state, set before the step that reads them. Tests that
 * loop over cases on one device unbind or terminate it before the next case, and what a case
 * leaves in the device can carry over.
 */
#include "GlintTesting.h"

#include "engine/utils/Debug.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using d3d7::Call;
using d3d7::DeviceKind;
using d3d7::Layer;
using d3d7::Profile;
using d3d7::Result;

namespace
{

d3d7::DeviceProfile DeviceOfKind(const Profile& base, DeviceKind kind)
{
    // Starting from a copy of the base's first device keeps its formats, depths and caps, so
    // devices made here differ in kind and GUID only.
    d3d7::DeviceProfile device = base.drivers[0].devices[0];
    device.kind = kind;
    device.desc.deviceGuid = d3d7::DeviceKindGuid(kind);
    return device;
}

// Replaces the first driver's devices with one per kind, in the order given, so a test can also
// vary which device is listed first.
Profile WithDevices(std::initializer_list<DeviceKind> kinds)
{
    Profile profile = d3d7::DefaultProfile();
    // The copy has to be made before the list is cleared: DeviceOfKind reads device 0 of its base,
    // which no longer exists in the emptied profile.
    const Profile base = profile;
    profile.drivers[0].devices.clear();
    for (DeviceKind kind : kinds) {
        profile.drivers[0].devices.push_back(DeviceOfKind(base, kind));
    }
    return profile;
}

Profile WithVendor(uint32_t vendor, uint32_t device)
{
    Profile profile = d3d7::DefaultProfile();
    profile.drivers[0].identifier.vendorId = vendor;
    profile.drivers[0].identifier.deviceId = device;
    return profile;
}

const KiGraphicsDevice::DisplayMode full_16{640, 480, 16};

}

TEST_F(GlintTest, NoHalDeviceMeansNoDriverAndNoCode)
{
    Layer::InstallProfile(WithDevices({DeviceKind::Rgb, DeviceKind::Reference}));
    // Read and thrown away, so that a code left by earlier work is not taken for one from
    // BindToWindow.
    KDebugLastError();
    // Without a display SDL can show no message box: the text goes to standard error.
    const char* display = std::getenv("DISPLAY");
    // The text is copied before unsetenv, which may invalidate the pointer getenv returned.
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m_device->BindToWindow(m_window));
    const std::string error = testing::internal::GetCapturedStderr();
    // Restored only if it was set before; otherwise an absent variable would come back as an empty
    // one. This happens ahead of the checks, so their outcome cannot affect it.
    if (display) {
        setenv("DISPLAY", saved.c_str(), 1);
    }
    // Having no usable device is reported by the message alone: the bind fails, yet the error code
    // stays zero.
    EXPECT_EQ(KDebugLastError(), 0u);
    EXPECT_FALSE(m_device->IsBound());
    EXPECT_NE(error.find("Unable to find a suitable driver to run the game.This means the game will not run.\n\nIn "
                         "some cases a reboot of you machine may solve the problem.\n"),
              std::string::npos)
        << error;
}

// The first two rows list the unwanted device first, so picking by position would fail them. The
// last two offer no device of the preferred sort and expect the one hardware device there is,
// rather than a failure.
TEST_F(GlintTest, HardwareTransformPreferenceChoosesTheDevice)
{
    const struct
    {
        bool tnl;
        std::initializer_list<DeviceKind> kinds;
        DeviceKind chosen;
    } cases[] = {
        {false, {DeviceKind::TnLHal, DeviceKind::Hal}, DeviceKind::Hal},
        {true, {DeviceKind::Hal, DeviceKind::TnLHal}, DeviceKind::TnLHal},
        {true, {DeviceKind::Rgb, DeviceKind::Hal}, DeviceKind::Hal},
        {false, {DeviceKind::TnLHal}, DeviceKind::TnLHal},
    };
    for (const auto& c : cases) {
        Layer::InstallProfile(WithDevices(c.kinds));
        m_device->DynamicClass()->SetProperty("use_hardware_tnl", KcValue(c.tnl));
        ASSERT_TRUE(Start());
        EXPECT_EQ(Glint().DeviceDescription().deviceGuid, d3d7::DeviceKindGuid(c.chosen)) << c.tnl;
        // Unbinding makes the next Start bind again and choose from the next row's devices.
        m_device->UnbindFromWindow();
    }
}

TEST_F(GlintTest, UnusableModesAreSkipped)
{
    Profile profile = d3d7::DefaultProfile();
    auto& modes = profile.drivers[0].modes;
    modes.push_back({320, 200, 8, false});  // palettised
    modes.push_back({640, 480, 24, true});  // the device renders to 16 and 32 bits only
    modes.push_back({300, 200, 16, true});  // below the minimum
    modes.push_back({640, 480, 15, true});  // no such depth
    Layer::InstallProfile(profile);
    ASSERT_TRUE(m_device->BindToWindow(m_window));
    // Six is what the default profile's own modes give; any of the four added above that got
    // through would raise the count.
    EXPECT_EQ(FirstDriver().m_modes.Count(), 6u);
}

TEST_F(GlintTest, DepthBufferFollowsZDepthOrTheBackBuffer)
{
    const struct
    {
        int z_depth;
        uint32_t bits;
    } cases[] = {{0, 16}, {24, 24}, {32, 32}};
    // A z_depth of 0 follows the back buffer, so the 16-bit mode gives 16 bits; 24 and 32 are
    // taken as asked, though the back buffer still has 16.
    for (const auto& c : cases) {
        m_device->DynamicClass()->SetProperty("z_depth", KcValue(c.z_depth));
        ASSERT_TRUE(Start(&full_16));
        d3d7::SurfaceDesc desc;
        Glint().DepthSurface()->GetSurfaceDesc(&desc);
        EXPECT_EQ(desc.pixelFormat.bitCount, c.bits) << c.z_depth;
        // A T&L HAL device keeps its depth buffer in video memory.
        EXPECT_TRUE(desc.caps & d3d7::kCapsVideoMemory);
        m_device->UnbindFromWindow();
    }
}

TEST_F(GlintTest, OnlyFifteenBitDepthFailsWithoutACode)
{
    ASSERT_TRUE(m_device->BindToWindow(m_window));
    ASSERT_TRUE(m_device->SetDriver(FirstDriver()));
    ASSERT_TRUE(m_device->SetWindowed());
    // Installed only after binding and choosing the driver and mode, so that those steps succeed
    // and the missing depth is met in Initialise.
    Profile profile = d3d7::DefaultProfile();
    profile.drivers[0].devices[0].depthBits = {15};
    Layer::InstallProfile(profile);
    KDebugLastError();
    EXPECT_FALSE(m_device->Initialise());
    EXPECT_EQ(KDebugLastError(), 0u);
    EXPECT_FALSE(m_device->IsInitialised());
}

TEST_F(GlintTest, InjectedFailuresRecordTheirCodesAndReleaseEverything)
{
    const struct
    {
        // The clipper and window-handle calls are tried in a window and the others in a display
        // mode. SetHWnd and SetClipper share the code 0x65000C.
        Call call;
        bool windowed;
        unsigned code;
    } cases[] = {
        {Call::SetCooperativeLevel, false, 0x650009}, {Call::SetDisplayMode, false, 0x65000D},
        {Call::CreateSurface, false, 0x65000A},       {Call::GetAttachedSurface, false, 0x650003},
        {Call::CreateClipper, true, 0x65000B},        {Call::SetHWnd, true, 0x65000C},
        {Call::SetClipper, true, 0x65000C},           {Call::QueryDirect3D, false, 0x650002},
        {Call::CreateDevice, false, 0x650004},        {Call::AddAttachedSurface, false, 0x650006},
        {Call::SetRenderTarget, false, 0x650007},     {Call::SetViewport, false, 0x65000F},
        {Call::CreateDirectDraw, false, 0x650001},
    };
    ASSERT_TRUE(m_device->BindToWindow(m_window));
    ASSERT_TRUE(m_device->SetDriver(FirstDriver()));
    for (const auto& c : cases) {
        ASSERT_TRUE(c.windowed ? m_device->SetWindowed() : m_device->SetDisplayMode(full_16));
        // Injected after the mode is set, so the failure strikes inside Initialise. It must be
        // used up there, since the second attempt below succeeds without anything withdrawing it.
        Layer::InjectFailure(c.call, Result::Generic);
        KDebugLastError();
        EXPECT_FALSE(m_device->Initialise()) << c.code;
        EXPECT_EQ(KDebugLastError(), c.code);
        EXPECT_FALSE(m_device->IsInitialised());
        EXPECT_EQ(m_device->Width(), 0u);
        // Nothing half-made is left: the next attempt succeeds.
        ASSERT_TRUE(m_device->Initialise()) << c.code;
        ASSERT_TRUE(m_device->Terminate());
    }
}

// Row order matters, because one device runs them all and its values outlive unbinding. The last
// row repeats the first row's vendor but expects 1.0, -0.5 and 1.0, left by the 0x10DE row before
// it.
TEST_F(GlintTest, VendorWorkarounds)
{
    const struct
    {
        uint32_t vendor, device;
        // The pixel value is checked on both axes, the texel value on x only. The two 0x1002 rows
        // differ in texel offset alone, so the device id counts as well as the vendor.
        float attenuation, pixel, texel;
    } cases[] = {
        // An unknown vendor keeps what the device had: first, the constructor's values.
        {0x8086, 1, 1.0f, 0.0f, 0.0f},        {0x102B, 0x525, 0.25f, -0.5f, 1.0f}, {0x1002, 0x5144, 0.25f, -0.5f, 1.0f},
        {0x1002, 0x5046, 0.25f, -0.5f, 0.0f}, {0x121A, 1, 0.25f, -0.5f, 1.0f},     {0x10DE, 0x20, 1.0f, -0.5f, 1.0f},
        {0x8086, 1, 1.0f, -0.5f, 1.0f},
    };
    for (const auto& c : cases) {
        Layer::InstallProfile(WithVendor(c.vendor, c.device));
        ASSERT_TRUE(Start());
        EXPECT_EQ(Glint().LightAttenuation(), c.attenuation) << c.vendor;
        EXPECT_EQ(Glint().PixelOffsetX(), c.pixel) << c.vendor;
        EXPECT_EQ(Glint().PixelOffsetY(), c.pixel) << c.vendor;
        EXPECT_EQ(Glint().TexelOffsetX(), c.texel) << c.vendor;
        m_device->UnbindFromWindow();
    }
}

// This vendor and device would otherwise get attenuation 0.25, pixel offset -0.5 and texel offset
// 1.0, as in VendorWorkarounds. With the override on, offsets that were not set read 0 instead of
// the vendor's values.
TEST_F(GlintTest, OverriddenOffsetsAndAttenuationWin)
{
    Layer::InstallProfile(WithVendor(0x102B, 0x525));
    m_device->DynamicClass()->SetProperty("override_pixel_texel_offsets", KcValue(true));
    m_device->DynamicClass()->SetProperty("pixel_offset_x", KcValue(0.25f));
    m_device->DynamicClass()->SetProperty("attenuation", KcValue(0.5f));
    m_device->OnPropertiesChanged();
    ASSERT_TRUE(Start());
    EXPECT_EQ(Glint().PixelOffsetX(), 0.25f);
    EXPECT_EQ(Glint().PixelOffsetY(), 0.0f);
    EXPECT_EQ(Glint().TexelOffsetX(), 0.0f);
    EXPECT_EQ(Glint().LightAttenuation(), 0.5f);
}

TEST_F(GlintTest, VoodooTwoTurnsMultitextureOff)
{
    Layer::InstallProfile(WithVendor(0x121A, 2));
    ASSERT_TRUE(Start());
    // The start writes the decision back to the property as well as cutting the device description
    // to one stage and one texture.
    EXPECT_FALSE(Property("use_multitexture").Bool());
    EXPECT_EQ(Glint().DeviceDescription().maxTextureBlendStages, 1u);
    EXPECT_EQ(Glint().DeviceDescription().maxSimultaneousTextures, 1u);
}

TEST_F(GlintTest, BorderAddressingStandsInForClamp)
{
    Profile profile = d3d7::DefaultProfile();
    // Clamp is left out of the caps, so entry 1 has to fall back to border while entry 0 stays
    // wrap.
    profile.drivers[0].devices[0].desc.textureAddressCaps = d3d7::kAddressWrap | d3d7::kAddressBorder;
    Layer::InstallProfile(profile);
    ASSERT_TRUE(Start());
    EXPECT_EQ(Glint().AddressEntry(0), static_cast<unsigned>(d3d7::TextureAddress::Wrap));
    EXPECT_EQ(Glint().AddressEntry(1), static_cast<unsigned>(d3d7::TextureAddress::Border));
}

TEST_F(GlintTest, NoAnticlockwiseCullingFailsConfiguration)
{
    Profile profile = d3d7::DefaultProfile();
    // Clears this one cap and keeps the rest, so the failed start can only come from the missing
    // culling mode.
    profile.drivers[0].devices[0].desc.miscCaps &= ~d3d7::kMiscCullCCW;
    Layer::InstallProfile(profile);
    EXPECT_FALSE(Start());
    EXPECT_FALSE(m_device->IsInitialised());
}

TEST_F(GlintTest, AnisotropyIsCappedAtFourOnEveryStage)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(Glint().Anisotropy(), 4u);
    for (uint32_t stage = 0; stage < d3d7::kStageCount; ++stage) {
        uint32_t value = 0;
        // Reads the state back from the Direct3D device, so a stage that was never given the value
        // shows up even when Anisotropy() is right.
        Glint().D3DDevice()->GetTextureStageState(stage, d3d7::kTssMaxAnisotropy, &value);
        EXPECT_EQ(value, 4u) << stage;
    }
}

TEST_F(GlintTest, TextureFormatChoice)
{
    using G = kcGraphicsDeviceD3D;
    // Keeps the 16-bit size of 565 but gives each channel four bits: the masks together cover
    // 0xFFF, leaving the top four bits unused.
    d3d7::PixelFormat rgb444 = d3d7::Rgb565Format();
    rgb444.redMask = 0xF00;
    rgb444.greenMask = 0xF0;
    rgb444.blueMask = 0xF;
    const struct
    {
        const char* what;
        int quality;
        std::vector<d3d7::PixelFormat> formats;
        bool ok;
        // Expected results of FormatChoice 1, 4 and 5 in that order. Rows that must fail hold
        // zeros, which are never compared. In the first row high colour falls back to 565 for want
        // of a 32-bit format without alpha, while high alpha takes 8888 over 4444.
        int normal_colour, high_colour, high_alpha;
    } cases[] = {
        {"no DXT1 at quality 1",
         1,
         {d3d7::Rgb565Format(), d3d7::Argb4444Format(), d3d7::Argb8888Format()},
         true,
         G::TF_RGB16_565,
         G::TF_RGB16_565,
         G::TF_RGBA32_8888},
        {"555 and 4444 at quality 2",
         2,
         {d3d7::Rgb555Format(), d3d7::Argb4444Format()},
         true,
         G::TF_RGB16_555,
         G::TF_RGB16_555,
         G::TF_RGBA16_4444},
        {"no alpha format", 1, {d3d7::Rgb565Format(), d3d7::Dxt1Format()}, false, 0, 0, 0},
        {"4:4:4 colour is no format", 1, {rgb444, d3d7::Argb4444Format()}, false, 0, 0, 0},
        {"everything at quality 1",
         1,
         {d3d7::Rgb565Format(), d3d7::Xrgb8888Format(), d3d7::Argb4444Format(), d3d7::Argb8888Format(),
          d3d7::Dxt1Format()},
         true,
         G::TF_DXT1,
         G::TF_RGB32_888,
         G::TF_RGBA32_8888},
    };
    for (const auto& c : cases) {
        Profile profile = d3d7::DefaultProfile();
        profile.drivers[0].devices[0].textureFormats = c.formats;
        Layer::InstallProfile(profile);
        m_device->DynamicClass()->SetProperty("texture_quality", KcValue(c.quality));
        EXPECT_EQ(Start(), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(Glint().FormatChoice(1), c.normal_colour) << c.what;
            EXPECT_EQ(Glint().FormatChoice(4), c.high_colour) << c.what;
            EXPECT_EQ(Glint().FormatChoice(5), c.high_alpha) << c.what;
        }
        // Runs after failed starts too, so the next row begins unbound either way.
        m_device->UnbindFromWindow();
    }
}
