/*
 * Follows texture images from a bitmap file to a device surface: the size, mip levels and format
 * chosen, the bits written, the picture used when a file cannot serve, the reload after the device
 * is made again, and the statistics of loading and binding. A test usually sets properties or
 * installs a device profile, calls Start, writes a bitmap with WriteImage and loads it by name
 * with Texture. Names are shared keys, so a second load under a used name gives back the first
 * texture; cases that need a fresh load use a fresh name. The statistics are shared as well, so
 * those tests compare with values taken earlier or with a single closed frame.
 */
#include "GlintResourceTesting.h"

#include "engine/utils/Debug.h"
#include "engine/utils/DeveloperMode.h"
#include "platform/d3d7/Profile.h"
#include "support/SteppingClock.h"

namespace
{

using D = kcGraphicsDeviceD3D;

d3d7::SurfaceDesc Describe(kcTextureImageD3D* texture)
{
    d3d7::SurfaceDesc desc;
    // A null texture, or one without a surface, skips the query and gets the description as
    // constructed, so a caller that must tell the two apart checks the pointer first.
    if (texture && texture->D3DSurface()) {
        texture->D3DSurface()->GetSurfaceDesc(&desc);
    }
    return desc;
}

// The raw value of the top level's first texel.
uint32_t FirstTexel(kcTextureImageD3D* texture)
{
    // The value comes in the surface's own pixel format, so the expected number depends on the
    // format chosen. Unlike Describe, this needs a texture that has a surface.
    const raster::Image& image = texture->D3DSurface()->Pixels();
    return image.ReadRaw(0, 0);
}

class GlintTextureTest : public GlintResourceTest
{};

TEST_F(GlintTextureTest, NormalQualityIsScaledDownWithMipLevelsAboveTheMinimum)
{
    // The setting counts halvings: 1 takes 256 down to 128.
    SetProperty("texture_size", KcValue(1));
    ASSERT_TRUE(Start());
    WriteImage("big", 256, 256);
    kcTextureImageD3D* texture = Texture("big");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 128u);
    EXPECT_EQ(texture->Height(), 128u);
    // Four levels: 128, 64, 32 and 16. The next would be 8, the size at which the following test
    // has its top level stop.
    EXPECT_EQ(Describe(texture).mipMapCount, 4u);
}

TEST_F(GlintTextureTest, ScaleIsLoweredUntilTheTopLevelReachesTheMinimum)
{
    // Four halvings would take 64 down to 4. The result has to be 8, which is three halvings, and
    // at that size no further mip levels are made.
    SetProperty("texture_size", KcValue(4));
    ASSERT_TRUE(Start());
    WriteImage("small", 64, 64);
    kcTextureImageD3D* texture = Texture("small");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 8u);
    EXPECT_EQ(Describe(texture).mipMapCount, 0u);
}

TEST_F(GlintTextureTest, HighQualityIsNeverScaledDown)
{
    // At normal quality two halvings would turn 64 by 32 into 16 by 8; the high quality request
    // keeps the full size.
    SetProperty("texture_size", KcValue(2));
    ASSERT_TRUE(Start());
    WriteImage("high", 64, 32);
    kcTextureImageD3D* texture = Texture("high", E::TT_Colour, E::TQ_High);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 64u);
    EXPECT_EQ(texture->Height(), 32u);
}

TEST_F(GlintTextureTest, AlphaBitmapOfAnotherSizeLoadsWithoutAlpha)
{
    ASSERT_TRUE(Start());
    WriteImage("colour", 32, 32);
    WriteImage("alpha_small", 16, 16, {128, 0, 0});
    WriteImage("alpha_same", 32, 32, {0x80, 0, 0});
    kcTextureImageD3D* mismatched = Texture("colour", E::TT_ColourAlpha, E::TQ_High, "alpha_small");
    ASSERT_NE(mismatched, nullptr);
    // The 16 by 16 alpha bitmap does not fit the 32 by 32 colours. The load still succeeds, but
    // the texture reports the type without alpha rather than the one asked for.
    EXPECT_EQ(mismatched->Type(), 0);
    // A new name is needed, as loading "colour" again would give back the texture already made
    // without alpha.
    WriteImage("colour2", 32, 32, {0x10, 0x20, 0x30});
    kcTextureImageD3D* matched = Texture("colour2", E::TT_ColourAlpha, E::TQ_High, "alpha_same");
    ASSERT_NE(matched, nullptr);
    EXPECT_EQ(matched->Type(), 1);
    // Alpha comes from the first channel of the alpha bitmap, 0x80, and sits above the colour
    // bytes 10 20 30.
    EXPECT_EQ(FirstTexel(matched), 0x80102030u);
}

TEST_F(GlintTextureTest, MissingFileLoadsTheDefaultBitmap)
{
    ASSERT_TRUE(Start());
    kcTextureImageD3D* texture = Texture("nowhere/missing");
    // A missing file does not give null: the caller gets a usable texture with the 32-texel
    // default picture.
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 32u);
    EXPECT_NE(texture->D3DSurface(), nullptr);
}

// A compressed picture of 4 MB once decoded to a gigabyte for a device whose
// largest texture is 4096 texels a side. A picture wider or higher than that
// is refused from its header with the texture's error code and the texture
// shows the default picture.
TEST_F(GlintTextureTest, PicturesLargerThanTheLargestTextureAreRefused)
{
    ASSERT_TRUE(Start());
    const struct
    {
        // The limit itself is allowed and one texel more is not, in either direction.
        unsigned width, height;
        bool refused;
    } cases[] = {{4096, 8, false}, {4097, 8, true}, {8, 4097, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::string name = "picture_" + std::to_string(c.width) + "_" + std::to_string(c.height);
        WriteImage(name, c.width, c.height);
        // The result is dropped: this read comes before the load so that the comparison after it
        // concerns this load and not an earlier error.
        KDebugLastError();
        kcTextureImageD3D* texture = Texture(name, E::TT_Colour, E::TQ_High);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(KDebugLastError(), c.refused ? unsigned(KiTextureImage::E_TooLarge) : 0u);
        // The widths 4096, 4097 and 8 all differ from 32, so the width alone shows whether the
        // file or the default picture was used.
        EXPECT_EQ(texture->Width(), c.refused ? 32u : c.width);
    }
}

TEST_F(GlintTextureTest, SameUrlGivesTheFirstTexture)
{
    ASSERT_TRUE(Start());
    WriteImage("shared", 64, 64);
    kcTextureImageD3D* first = Texture("shared", E::TT_Colour, E::TQ_High);
    kcTextureImageD3D* second = Texture("shared", E::TT_Colour, E::TQ_Normal);
    EXPECT_EQ(first, second);
    // The quality is still that of the first request; the normal quality asked for in the second
    // has no effect on the shared texture.
    EXPECT_EQ(second->Quality(), 1);
}

// Each format of the table is the only one of its kind that the device offers.
struct sPackCase
{
    // One format without alpha and one with it; the texture type decides which of the two is used,
    // and expected is the raw texel in that format.
    std::vector<d3d7::PixelFormat (*)()> formats;
    E::eTextureType type;
    uint32_t expected;
};

// Narrow formats keep the top bits of each channel. For 555 that is 19, 11 and 6, packed as
// 0x4D66; for 565 green keeps six bits, 22, which gives 0x9AC6. In 4444 the top halves of C8, 9C,
// 5A and 33 make 0xC953.
TEST_F(GlintTextureTest, PackersWriteEachFormatsBitPattern)
{
    // r = 0x9C, g = 0x5A, b = 0x33; alpha 0xC8 from the alpha bitmap.
    const sPackCase cases[] = {
        {{d3d7::Rgb555Format, d3d7::Argb4444Format}, E::TT_Colour, (0x9Cu >> 3) << 10 | (0x5Au >> 3) << 5 | 0x33u >> 3},
        {{d3d7::Rgb565Format, d3d7::Argb4444Format}, E::TT_Colour, (0x9Cu >> 3) << 11 | (0x5Au >> 2) << 5 | 0x33u >> 3},
        {{d3d7::Rgb888Format, d3d7::Argb4444Format}, E::TT_Colour, 0x9C5A33u},
        {{d3d7::Xrgb8888Format, d3d7::Argb4444Format}, E::TT_Colour, 0x9C5A33u},
        {{d3d7::Rgb565Format, d3d7::Argb4444Format}, E::TT_ColourAlpha, 0xC953u},
        {{d3d7::Rgb565Format, d3d7::Argb8888Format}, E::TT_ColourAlpha, 0xC89C5A33u},
    };
    int index = 0;
    for (const sPackCase& c : cases) {
        SCOPED_TRACE(index);
        d3d7::Profile profile = d3d7::DefaultProfile();
        // The default format list is emptied first, or the device could pick a format other than
        // the one under test.
        for (d3d7::DeviceProfile& device : profile.drivers[0].devices) {
            device.textureFormats.clear();
            for (auto format : c.formats) {
                device.textureFormats.push_back(format());
            }
        }
        // Installed before Start, so that the device it brings up already sees the reduced list.
        d3d7::Layer::InstallProfile(profile);
        ASSERT_TRUE(Start());
        const std::string name = "pack" + std::to_string(index++);
        WriteImage(name, 16, 16, {0x9C, 0x5A, 0x33});
        WriteImage(name + "a", 16, 16, {0xC8, 0, 0});
        kcTextureImageD3D* texture = Texture(name, c.type, E::TQ_Normal, name + "a");
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(texture->D3DSurface(), nullptr);
        EXPECT_EQ(FirstTexel(texture), c.expected);
        // Ends the case completely: textures are purged while the device still exists, then the
        // device is shut down and unbound so that the next Start can work with another profile.
        KcResourceManager::Instance().PurgeUnreferencedResources();
        m_device->Terminate();
        m_device->UnbindFromWindow();
    }
}

TEST_F(GlintTextureTest, CompressedLevelsDecodeToTheImage)
{
    SetProperty("use_compressed_textures", KcValue(true));
    SetProperty("texture_quality", KcValue(0));
    ASSERT_TRUE(Start());
    WriteImage("compressed", 32, 32, {0xF8, 0x80, 0x08});
    kcTextureImageD3D* texture = Texture("compressed");
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->D3DSurface(), nullptr);
    const raster::Image& image = texture->D3DSurface()->Pixels();
    EXPECT_EQ(image.PixelFormat(), raster::Format::DXT1);
    const raster::Colour c = image.Read(5, 7);
    // DXT1 keeps its base colours in 565, so some loss is expected: 0xF8 is 0.973 but may come
    // back as 31/31 = 1.0, a difference of 0.027 that the tolerance of 0.03 allows.
    EXPECT_NEAR(c.r, 0xF8 / 255.0, 0.03);
    EXPECT_NEAR(c.g, 0x80 / 255.0, 0.03);
    EXPECT_NEAR(c.b, 0x08 / 255.0, 0.03);
}

TEST_F(GlintTextureTest, ImagesReloadWhenTheDeviceIsMadeAgain)
{
    ASSERT_TRUE(Start());
    WriteImage("reloaded", 32, 32);
    kcTextureImageD3D* texture = Texture("reloaded");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->D3DSurface()->Pixels().PixelFormat(), raster::Format::DXT1);
    ASSERT_TRUE(m_device->Terminate());
    // The texture object outlives the device but its surface does not. Initialise gives it a new
    // one without another call to Texture, so a surface pointer must not be kept across the two.
    EXPECT_EQ(texture->D3DSurface(), nullptr);
    ASSERT_TRUE(m_device->Initialise());
    ASSERT_NE(texture->D3DSurface(), nullptr);
    // A format setting changed while running reloads in the newly chosen format.
    SetProperty("use_compressed_textures", KcValue(false));
    ASSERT_NE(texture->D3DSurface(), nullptr);
    // Changing the property is enough to replace the DXT1 surface; neither a restart nor a new
    // load is requested.
    EXPECT_EQ(texture->D3DSurface()->Pixels().PixelFormat(), raster::Format::RGB565);
}

// ---- statistics ------------------------------------------------------------

KcStatistic* LoadTimer(const char* name)
{
    // The result can be null, since a timer may not exist before the first load; callers check for
    // that where it matters.
    return Child(KcStatisticRegistry::Instance().LoadTimer(), name);
}

int IndexOf(const char* name)
{
    // The position found here is used to index the list from GraphicsValues, so both must follow
    // the same order of children. -1 means that no child has the name.
    KcStatistic* graphics = &KGraphicsStatistics();
    for (unsigned i = 0; i < graphics->ChildrenCount(); ++i) {
        if (std::string(graphics->NthChild(i)->Name()) == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TEST_F(GlintTextureTest, WithoutDeveloperModeOnlyTextureBytesAndTheLoadTimersMove)
{
    KcDeveloperMode::Enable(false);
    ASSERT_TRUE(Start());
    WriteImage("a", 16, 16);
    WriteImage("b", 32, 32);
    const std::vector<int> before = GraphicsValues();
    const int pack_before = LoadTimer("Texture pack/upload")->Value();
    const int creation_before = LoadTimer("Texture surface creation")->Value();
    // This timer may not have been created yet, in which case 0 is the value to compare with.
    const int overall_before = LoadTimer("Overall texture load") ? LoadTimer("Overall texture load")->Value() : 0;
    kcTextureImageD3D* a = nullptr;
    kcTextureImageD3D* b = nullptr;
    {
        // With the clock moving at every reading, a timed step takes a measurable time however
        // fast the machine is, so the timers must grow. The block ends the clock's life before the
        // values are compared.
        KcSteppingClock clock(0, 1000000);  // a millisecond a reading
        a = Texture("a");
        b = Texture("b");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        // Binds both textures in two whole frames, so that the per-frame counters would have had
        // the chance to move.
        for (int frame = 0; frame < 2; ++frame) {
            ASSERT_TRUE(m_device->BeginFrame());
            m_device->SetTextureImage(a);
            m_device->SetTextureImage(b);
            ASSERT_TRUE(m_device->EndFrame());
        }
    }
    std::vector<int> expected = before;
    // Must hold before the next line, where -1 would index outside the vector.
    ASSERT_GE(IndexOf("Texture bytes"), 0);
    expected[IndexOf("Texture bytes")] += a->ByteSize() + b->ByteSize();
    EXPECT_GT(a->ByteSize(), 0);
    EXPECT_EQ(GraphicsValues(), expected);
    EXPECT_GT(LoadTimer("Texture pack/upload")->Value(), pack_before);
    EXPECT_GT(LoadTimer("Texture surface creation")->Value(), creation_before);
    ASSERT_NE(LoadTimer("Overall texture load"), nullptr);
    EXPECT_GT(LoadTimer("Overall texture load")->Value(), overall_before);

    // The binding is dropped before the purge, after which the graphics values, texture bytes
    // included, must be back where they started.
    m_device->SetTextureImage(nullptr);
    KcResourceManager::Instance().PurgeUnreferencedResources();
    EXPECT_EQ(GraphicsValues(), before);
}

struct sBindingFrame
{
    std::vector<char> binds;  // 'a' or 'b', in order, to stage 0
    // Bindings that differ from the one before, whereas active counts distinct textures: b, a, b,
    // a makes 4 changes but 2 active.
    int changes;
    int active;
    bool a_active, b_active;
};

TEST_F(GlintTextureTest, DeveloperModeCountsChangedBindingsAndDistinctTexturesOfAFrame)
{
    ASSERT_TRUE(Start());
    WriteImage("a", 16, 16);
    WriteImage("b", 32, 32);
    kcTextureImageD3D* a = Texture("a");
    kcTextureImageD3D* b = Texture("b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // With equal sizes the byte total could not show which of the two textures was counted.
    ASSERT_NE(a->ByteSize(), b->ByteSize());
    const sBindingFrame frames[] = {
        {{'a', 'a'}, 1, 1, true, false},
        {{'b', 'a', 'b', 'a'}, 4, 2, true, true},
        {{}, 0, 0, false, false},
        // Counted again in a frame of its own.
        {{'b'}, 1, 1, false, true},
    };
    KcStatistic* graphics = &KGraphicsStatistics();
    KcDeveloperMode::Enable(true);
    // The loop is entered with a frame open. Each pass fills and ends it and then begins the next,
    // which leaves one frame open for the EndFrame after the loop.
    ASSERT_TRUE(m_device->BeginFrame());
    for (const sBindingFrame& frame : frames) {
        SCOPED_TRACE(std::string(frame.binds.begin(), frame.binds.end()));
        for (char bind : frame.binds) {
            m_device->SetTextureImage(bind == 'a' ? a : b);
        }
        ASSERT_TRUE(m_device->EndFrame());
        // The next frame's start closes this one.
        ASSERT_TRUE(m_device->BeginFrame());
        EXPECT_EQ(Child(graphics, "Texture change count")->Value(), frame.changes);
        EXPECT_EQ(Child(graphics, "Active texture count")->Value(), frame.active);
        EXPECT_EQ(Child(graphics, "Active texture bytes")->Value(),
                  (frame.a_active ? a->ByteSize() : 0) + (frame.b_active ? b->ByteSize() : 0));
    }
    ASSERT_TRUE(m_device->EndFrame());
    KcDeveloperMode::Enable(false);
    m_device->SetTextureImage(nullptr);
}

}
