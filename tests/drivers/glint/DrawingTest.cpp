/*
 * Runs the Glint Direct3D device through the engine's interface and checks the outcome at several
 * depths: states held by the D3D layer, vertex bytes in queues and captured primitives, pixels
 * read back, saved bitmaps and statistics. The drawing fixture starts the device and switches
 * culling and depth testing off, so flat triangles of either winding show in the order they are
 * drawn. Most pixel checks go through Frame, which brackets a draw call with BeginFrame and
 * EndFrame and then copies the back buffer. Properties reach beyond the device object, so several
 * tests put one back before they end.
 */
#include "GlintTesting.h"

#include "engine/render/Model.h"
#include "engine/render/Primitive.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/Registry.h"
#include "engine/utils/Statistic.h"
#include "support/SavedFrames.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

using E = KcGraphicsEngine;

namespace
{

E::sVertex Vertex(float x, float y, float r = 1, float g = 1, float b = 1)
{
    // The braces clear the fields not set below. Depth 0.5 lies in the middle of Direct3D's 0 to 1
    // range, so neither the near nor the far plane clips the vertex.
    E::sVertex v{};
    v.m_x = x;
    v.m_y = y;
    v.m_z = 0.5f;
    v.m_state.m_r = r;
    v.m_state.m_g = g;
    v.m_state.m_b = b;
    return v;
}

KcArray<E::sVertex> Vertices(std::initializer_list<E::sVertex> list)
{
    KcArray<E::sVertex> out;
    for (const E::sVertex& v : list) {
        // Writing at index Count() appends, as the array grows to take the element.
        out[out.Count()] = v;
    }
    return out;
}

KcArray<E::sVertex> Strip4()
{
    // Left pair first, then right pair: in strip order these four corners make two triangles
    // covering the whole of clip space.
    return Vertices({Vertex(-1, -1), Vertex(-1, 1), Vertex(1, -1), Vertex(1, 1)});
}

// A fan around the centre of clip space through `count` vertices on a circle.
KcArray<E::sVertex> Disc(unsigned count, float radius)
{
    KcArray<E::sVertex> out;
    out[0] = Vertex(0, 0, 0, 1, 0);
    for (unsigned i = 1; i < count; ++i) {
        // Vertex 0 is the centre, so the rim has count - 1 vertices. Dividing by count - 2 brings
        // the last one to a full turn, on top of the first, which closes the fan: 5000 vertices
        // give 4999 on the rim and 4998 triangles. The count must be above 2.
        const float a = 6.2831853f * static_cast<float>(i - 1) / static_cast<float>(count - 2);
        out[i] = Vertex(radius * std::cos(a), radius * std::sin(a), 0, 1, 0);
    }
    return out;
}

}

class GlintDrawingTest : public GlintTest
{
protected:
    // The base SetUp has to come first, as Start and m_device belong to it. A failed ASSERT here
    // makes GoogleTest skip the test body, so no test runs on a device that did not start.
    void SetUp() override
    {
        GlintTest::SetUp();
        ASSERT_TRUE(Start());
        m_device->ResetSceneState();
        m_device->SetCull(E::C_None);
        m_device->SetZTest(E::ZT_None);
    }

    // Returns the finished frame as three bytes per pixel, row after row, so channel c of pixel
    // (x, y) is at (y * width + x) * 3 + c. It uses EXPECT because ASSERT can't be used in a
    // function that returns a value.
    std::vector<uint8_t> Frame(const std::function<void()>& draw)
    {
        EXPECT_TRUE(m_device->BeginFrame());
        draw();
        EXPECT_TRUE(m_device->EndFrame());
        std::vector<uint8_t> rgb;
        Glint().BackBuffer()->ReadRgb(&rgb);
        return rgb;
    }

    // The device's one queue after initialisation, found among the live objects
    // (the plug-in's own functions are out of the test's reach).
    static kcVertexQueueD3D* ImmediateQueue()
    {
        const KcClass* queues = KcRegistry::Instance().FindClass("kcVertexQueueD3D");
        if (!queues) {
            return nullptr;
        }
        KcRegistry::Instance().FinishInstanceRegistration();
        KcMapIterator<unsigned, KcObject*> it = KcRegistry::Instance().InstanceIterator(queues->ID());
        // An empty iteration gives nullptr, which the callers check for. The first object found is
        // taken, so the result is only definite while a single queue is alive.
        return it.First() ? static_cast<kcVertexQueueD3D*>(it.Current()) : nullptr;
    }

    // Asks the D3D device and not the engine's device, so a test can tell a state that was really
    // sent from one that is merely remembered.
    uint32_t RenderState(uint32_t state)
    {
        uint32_t value = 0;
        Glint().D3DDevice()->GetRenderState(state, &value);
        return value;
    }
};

// ---- render state ----------------------------------------------------------

TEST_F(GlintDrawingTest, EqualStateIsNotSentAgain)
{
    m_device->SetCull(E::C_Clockwise);
    // Changed behind the device's back: an equal SetCull makes no call.
    Glint().D3DDevice()->SetRenderState(d3d7::kRsCullMode, 77);
    // The planted 77 survives only if this call is dropped as a repeat; sending the state again
    // would overwrite it.
    m_device->SetCull(E::C_Clockwise);
    EXPECT_EQ(RenderState(d3d7::kRsCullMode), 77u);
    m_device->SetCull(E::C_Anticlockwise);
    EXPECT_EQ(RenderState(d3d7::kRsCullMode), static_cast<uint32_t>(d3d7::kCullCCW));
}

// The states a stencil or a factor would read, as Initialise leaves them.
TEST_F(GlintDrawingTest, DefaultStatesOfTheStencilFogAndTextureFactor)
{
    const std::pair<uint32_t, uint32_t> states[] = {
        {d3d7::kRsFogColour, 0xFFFFFFFFu},
        {d3d7::kRsStencilMask, 0xFFFFFFFFu},
        {d3d7::kRsStencilWriteMask, 0xFFFFFFFFu},
        {d3d7::kRsTextureFactor, 0xFFFFFFFFu},
        {d3d7::kRsStencilFail, d3d7::kStencilKeep},
        {d3d7::kRsStencilZFail, d3d7::kStencilKeep},
        {d3d7::kRsStencilPass, d3d7::kStencilKeep},
        {d3d7::kRsStencilFunc, static_cast<uint32_t>(d3d7::CompareFunc::Always)}};
    for (const auto& [state, value] : states) {
        EXPECT_EQ(RenderState(state), value) << "render state " << state;
    }
}

// The order matters: the first mode switches the alpha test on, so the second shows that a mode
// without source alpha switches it off again, and the last shows blending itself going off.
TEST_F(GlintDrawingTest, BlendSwitchesAlphaTestWithTheSourceAlpha)
{
    m_device->SetBlend(E::B_AlphaPlusOne);
    EXPECT_EQ(RenderState(d3d7::kRsAlphaTestEnable), 1u);
    EXPECT_EQ(RenderState(d3d7::kRsAlphaBlendEnable), 1u);
    m_device->SetBlend(E::B_OnePlusOne);
    EXPECT_EQ(RenderState(d3d7::kRsAlphaTestEnable), 0u);
    EXPECT_EQ(RenderState(d3d7::kRsDestBlend), static_cast<uint32_t>(d3d7::Blend::One));
    m_device->SetBlend(E::B_None);
    EXPECT_EQ(RenderState(d3d7::kRsAlphaBlendEnable), 0u);
}

TEST_F(GlintDrawingTest, ZTestOffLeavesTheFunction)
{
    m_device->SetZTest(E::ZT_Greater);
    // Switching the test off must clear only the enable state. The Greater function set just
    // before has to remain in the device.
    m_device->SetZTest(E::ZT_None);
    EXPECT_EQ(RenderState(d3d7::kRsZEnable), 0u);
    EXPECT_EQ(RenderState(d3d7::kRsZFunc), static_cast<uint32_t>(d3d7::CompareFunc::Greater));
}

TEST_F(GlintDrawingTest, LightsBeyondTheLimitStayOff)
{
    SetProperty("max_simultaneous_lights", KcValue(4));
    KcCompactArray<E::sLight> lights;
    for (int i = 0; i < 12; ++i) {
        E::sLight light;
        light.m_type = E::sLight::LT_Point;
        // Each light's red value names its index. Sixteenths are exact in binary floating point,
        // so the comparisons below can ask for equality.
        light.m_colour = KcColour(static_cast<float>(i) / 16.0f, 0.0f, 0.0f);
        lights[lights.Count()] = light;
    }
    m_device->SetLights(lights);
    EXPECT_EQ(m_device->MaxActiveLights(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        d3d7::Light light;
        ASSERT_EQ(Glint().D3DDevice()->GetLight(i, &light), d3d7::Result::Ok);
        EXPECT_EQ(light.diffuse.r, static_cast<float>(i) / 16.0f);
        EXPECT_EQ(light.attenuation0, Glint().LightAttenuation());
    }
    d3d7::Light fifth;
    const bool set = Glint().D3DDevice()->GetLight(4, &fifth) == d3d7::Result::Ok;
    // Slot 4 may be unset or hold something unrelated. The only failure is finding the fifth light
    // there, known by its red of 4/16 = 0.25.
    EXPECT_FALSE(set && fifth.diffuse.r == 4.0f / 16.0f);
}

TEST_F(GlintDrawingTest, LightLimitIsClampedToOneToEight)
{
    // The property reads back as the clamped number, not the one written: 0 comes back as 1, and
    // 20 as 8.
    SetProperty("max_simultaneous_lights", KcValue(0));
    EXPECT_EQ(Property("max_simultaneous_lights").Int(), 1);
    SetProperty("max_simultaneous_lights", KcValue(20));
    EXPECT_EQ(Property("max_simultaneous_lights").Int(), 8);
}

TEST_F(GlintDrawingTest, TextureAddressWrapsAndClamps)
{
    m_device->SetTextureAddress(static_cast<E::eTextureAddress>(2), E::TA_Clamp);
    // Equality with the U bit alone also proves that the V wrap bit is clear, so the two
    // directions are handled separately: U wraps while V takes the clamp entry.
    EXPECT_EQ(RenderState(d3d7::kRsWrap0), static_cast<uint32_t>(d3d7::kWrapU));
    uint32_t v = 0;
    Glint().D3DDevice()->GetTextureStageState(0, d3d7::kTssAddressV, &v);
    EXPECT_EQ(v, Glint().AddressEntry(E::TA_Clamp));
}

TEST_F(GlintDrawingTest, FogNeedsItsAvailability)
{
    m_device->EnableFog(true);
    EXPECT_TRUE(m_device->FogEnabled());
    m_device->EnableFog(false);
    // The new use_fog value is taken up by the reconfiguration that the next property brings. Fog
    // was switched off just before, so the final check shows a fresh request being turned down.
    SetProperty("use_fog", KcValue(false));
    SetProperty("texture_quality", KcValue(2));  // reconfigures
    EXPECT_FALSE(Glint().FogAvailable());
    m_device->EnableFog(true);
    EXPECT_FALSE(m_device->FogEnabled());
}

TEST_F(GlintDrawingTest, BrightnessDrivesALinearGammaRamp)
{
    const struct
    {
        float brightness;
        uint16_t last, middle;
    } cases[] = {{0.5f, 65535, 32896}, {0.0f, 32767, 16448}, {1.0f, 65535, 65535}, {3.0f, 65535, 65535}};
    for (const auto& c : cases) {
        SetProperty("brightness", KcValue(c.brightness));
        const d3d7::GammaRamp& ramp = Glint().DirectDrawObject()->Gamma();
        EXPECT_EQ(ramp.red[255], c.last) << c.brightness;
        EXPECT_EQ(ramp.green[128], c.middle) << c.brightness;
    }
}

TEST_F(GlintDrawingTest, SavedWindowFrameShowsTheGammaRamp)
{
    KcTempFolder folder;
    // SDL's dummy video driver saves its frames in the working directory, so the folder must be
    // entered before drawing.
    folder.Enter();
    // Brightness 0.25: gamma 0.75, entry i = i * 0.75 / 255 of full scale.
    SetProperty("brightness", KcValue(0.25f));
    m_device->SetBackgroundColour(KcColour(1.0f, 0.6f, 0.2f));
    // The variable is set for this single frame only, which is why exactly one saved file is
    // expected below.
    setenv("SDL_VIDEO_DUMMY_SAVE_FRAMES", "1", 1);
    const std::vector<uint8_t> back = Frame([] {});
    unsetenv("SDL_VIDEO_DUMMY_SAVE_FRAMES");
    const std::vector<std::filesystem::path> frames = SavedFrames(folder.Path());
    ASSERT_EQ(frames.size(), 1u);
    const std::vector<uint8_t> bmp = ReadBytes(frames[0]);
    // The back buffer holds the colour before the ramp: 0.6 * 255 = 153 and 0.2 * 255 = 51. The
    // ramp shows only in the saved window frame.
    ASSERT_EQ(back[0], 255);
    ASSERT_EQ(back[1], 153);
    ASSERT_EQ(back[2], 51);
    const int x = 17, y = 9;
    uint8_t shown[3];
    ASSERT_TRUE(BmpPixel(bmp, x, y, shown));
    for (int channel = 0; channel < 3; ++channel) {
        const uint8_t value = back[(static_cast<size_t>(y) * m_device->Width() + x) * 3 + channel];
        // Works out the 16-bit ramp entry and keeps its high byte. For 153 that is 153 * 0.75 /
        // 255 * 65535 = 29490, and 29490 >> 8 = 115; likewise 255 shows as 191 and 51 as 38.
        const auto entry = static_cast<uint16_t>(static_cast<float>(value) * 0.75f / 255.0f * 65535.0f);
        EXPECT_EQ(shown[channel], entry >> 8) << channel;
    }
    SetProperty("brightness", KcValue(0.5f));
}

// ---- immediate mode --------------------------------------------------------

TEST_F(GlintDrawingTest, QueuesHoldAtMostSixtyFourThousandBytes)
{
    kcVertexQueueD3D* immediate = ImmediateQueue();
    ASSERT_NE(immediate, nullptr);
    EXPECT_EQ(immediate->Capacity(), 2048u);
    // 49152 / 2048 makes 24 bytes a vertex. At that size 64000 bytes would hold 2666 vertices, so
    // the vertex count is the limit that applies here.
    EXPECT_EQ(immediate->Capacity() * immediate->VertexBytes(), 49152u);
    // Position, normal, diffuse, specular and four coordinate sets: 16 words.
    const uint32_t sixteen_words =
        d3d7::kFvfXyz | d3d7::kFvfNormal | d3d7::kFvfDiffuse | d3d7::kFvfSpecular | 4u << d3d7::kFvfTexCountShift;
    // Three words each for position and normal, one for each of the two colours, and two for each
    // of the four coordinate sets: 3 + 3 + 1 + 1 + 8 = 16.
    EXPECT_EQ(kcVertexQueueD3D::VertexWords(sixteen_words), 16u);
    // Sixteen words are 64 bytes, and 64000 / 64 = 1000, so for this wide vertex the byte limit
    // cuts in before the vertex count does.
    EXPECT_EQ(kcVertexQueueD3D::CapacityFor(sixteen_words, kcVertexQueueD3D::immediate_capacity), 1000u);
}

TEST_F(GlintDrawingTest, PixelAddressingAddsThePixelOffsets)
{
    SetProperty("pixel_offset_x", KcValue(-0.5f));
    SetProperty("pixel_offset_y", KcValue(-0.5f));
    SetProperty("override_pixel_texel_offsets", KcValue(true));
    const KcArray<E::sVertex> point = Vertices({Vertex(10, 20)});
    const struct
    {
        bool address_pixels;
        float x, y;
    } cases[] = {{true, 9.5f, 19.5f}, {false, 10.0f, 20.0f}};
    kcVertexQueueD3D* queue = ImmediateQueue();
    ASSERT_NE(queue, nullptr);
    for (const auto& c : cases) {
        m_device->SetAddressPixels(c.address_pixels);
        // Captured: the stored vertex.
        std::unique_ptr<KiPrimitive> captured(m_device->Capture(E::PT_Points, point));
        // Needs use_static_buffers to be off; with it on, the vertices go to m_buffer and m_chunks
        // stays empty.
        const auto& chunks = static_cast<kcPrimitiveD3D&>(*captured).m_chunks;
        ASSERT_EQ(chunks.size(), 1u);
        float xy[2];
        // The stored vertex begins with x and y as floats. Copying them out avoids reading raw
        // bytes through a float pointer.
        std::memcpy(xy, chunks[0].m_bytes.data(), sizeof xy);
        EXPECT_EQ(xy[0], c.x);
        EXPECT_EQ(xy[1], c.y);
        // Drawn: the vertex the queue handed to the layer.
        ASSERT_TRUE(m_device->BeginFrame());
        m_device->DrawImmediate(E::PT_Points, point);
        // LastStart counts vertices, so it is scaled by the vertex size to reach the first byte of
        // the latest batch. It is read straight after the draw, before anything else can go
        // through the queue.
        const uint8_t* sent = queue->Buffer()->Data() + static_cast<size_t>(queue->LastStart()) * queue->VertexBytes();
        std::memcpy(xy, sent, sizeof xy);
        EXPECT_EQ(xy[0], c.x);
        EXPECT_EQ(xy[1], c.y);
        ASSERT_TRUE(m_device->EndFrame());
    }
    // The queue and capture paths both use these offsets, so they go back to neutral for whatever
    // is drawn next.
    SetProperty("override_pixel_texel_offsets", KcValue(false));
    SetProperty("pixel_offset_x", KcValue(0.0f));
    SetProperty("pixel_offset_y", KcValue(0.0f));
}

TEST_F(GlintDrawingTest, CapturedPrimitivesCountTheirTriangles)
{
    const struct
    {
        E::ePrimitiveType type;
        unsigned vertices;
        unsigned triangles;
    } cases[] = {
        {E::PT_TriangleList, 7, 2},      {E::PT_TriangleStrip, 3000, 2998}, {E::PT_TriangleFan, 3000, 2998},
        {E::PT_TriangleStrip, 2, 0},     {E::PT_TriangleList, 2, 0},        {E::PT_LineList, 5, 2},
        {E::PT_TriangleFan, 5000, 4998}, {E::PT_TriangleStrip, 2048, 2046},
    };
    for (const auto& c : cases) {
        KcArray<E::sVertex> vertices;
        for (unsigned i = 0; i < c.vertices; ++i) {
            // All vertices share one point, since the count comes from their number and not from
            // the area covered.
            vertices[i] = Vertex(0.0f, 0.0f);
        }
        std::unique_ptr<KiPrimitive> primitive(m_device->Capture(c.type, vertices));
        ASSERT_NE(primitive, nullptr);
        EXPECT_EQ(m_device->RenderPrimitive(*primitive), c.triangles) << c.type << " " << c.vertices;
    }
}

TEST_F(GlintDrawingTest, ALongFanStaysAFanAcrossChunks)
{
    // 5000 vertices take three chunks; every part of the disc must be filled.
    const KcArray<E::sVertex> disc = Disc(5000, 0.8f);
    // A fan cut into chunks needs the centre and the last rim vertex again at the head of each
    // later chunk. With 2048 vertices a chunk, that takes 2048, then 2046, then 906 new ones.
    const std::vector<uint8_t> rgb = Frame([&] { m_device->DrawImmediate(E::PT_TriangleFan, disc); });
    const int w = static_cast<int>(m_device->Width()), h = static_cast<int>(m_device->Height());
    // Samples 16 directions at radius 0.5, well inside the disc's 0.8. They are 22.5 degrees apart
    // and the smallest chunk spans about 65 degrees, so each chunk is hit at least twice. The + 1
    // picks green, the disc's colour.
    for (int k = 0; k < 16; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / 16.0f;
        const int x = w / 2 + static_cast<int>(0.5f * std::cos(a) * static_cast<float>(w) / 2);
        const int y = h / 2 + static_cast<int>(0.5f * std::sin(a) * static_cast<float>(h) / 2);
        EXPECT_EQ(rgb[(static_cast<size_t>(y) * w + x) * 3 + 1], 255) << k;
    }
}

TEST_F(GlintDrawingTest, CapturedPrimitiveDrawsWhatDrawImmediateDraws)
{
    const KcArray<E::sVertex> disc = Disc(3000, 0.7f);
    // The strip fills the lower left quarter with a different colour at each corner and overlaps
    // the disc, so the comparison covers colour blending between vertices and drawing order as
    // well as shape.
    const KcArray<E::sVertex> strip =
        Vertices({Vertex(-1, -1, 1, 0, 0), Vertex(-1, 0, 0, 0, 1), Vertex(0, -1, 1, 1, 0), Vertex(0, 0, 1, 1, 1)});
    const std::vector<uint8_t> direct = Frame([&] {
        m_device->DrawImmediate(E::PT_TriangleFan, disc);
        m_device->DrawImmediate(E::PT_TriangleStrip, strip);
    });
    std::unique_ptr<KiPrimitive> fan(m_device->Capture(E::PT_TriangleFan, disc));
    std::unique_ptr<KiPrimitive> quad(m_device->Capture(E::PT_TriangleStrip, strip));
    const std::vector<uint8_t> captured = Frame([&] {
        m_device->RenderPrimitive(*fan);
        m_device->RenderPrimitive(*quad);
    });
    EXPECT_EQ(direct, captured);
}

TEST_F(GlintDrawingTest, StaticBuffersKeepCapturedVerticesInABufferOfTheirOwn)
{
    SetProperty("use_static_buffers", KcValue(true));
    const KcArray<E::sVertex> disc = Disc(3000, 0.7f);
    // The reference frame comes from immediate drawing, which does not use the primitive's own
    // buffer.
    const std::vector<uint8_t> direct = Frame([&] { m_device->DrawImmediate(E::PT_TriangleFan, disc); });
    std::unique_ptr<KiPrimitive> fan(m_device->Capture(E::PT_TriangleFan, disc));
    const auto& own = static_cast<kcPrimitiveD3D&>(*fan);
    ASSERT_TRUE(own.m_buffer);
    // All 3000 vertices sit in one buffer, although a single queue takes only 2048, so this path
    // has no chunks to split or join.
    EXPECT_EQ(own.m_buffer->Count(), 3000u);
    EXPECT_TRUE(own.m_chunks.empty());
    unsigned triangles = 0;
    const std::vector<uint8_t> captured = Frame([&] { triangles = m_device->RenderPrimitive(*fan); });
    EXPECT_EQ(triangles, 2998u);
    EXPECT_EQ(direct, captured);
    // A buffer the layer refuses leaves the primitive empty: it draws nothing.
    d3d7::Layer::InjectFailure(d3d7::Call::CreateVertexBuffer, d3d7::Result::Generic);
    // The failure is set up only after the first fan has its buffer, so it strikes this capture.
    // Capture must still return a primitive that can be passed to RenderPrimitive.
    std::unique_ptr<KiPrimitive> refused(m_device->Capture(E::PT_TriangleFan, disc));
    const std::vector<uint8_t> nothing = Frame([&] { triangles = m_device->RenderPrimitive(*refused); });
    EXPECT_EQ(triangles, 0u);
    // Comparing with a frame that draws nothing shows that no pixel was touched, which the
    // triangle count alone would not.
    EXPECT_EQ(nothing, Frame([] {}));
    SetProperty("use_static_buffers", KcValue(false));
}

TEST_F(GlintDrawingTest, ColoursAreClampedBeforePacking)
{
    // The long edge runs along x + y = 2 and passes through (1, 1), so this one triangle covers
    // all of clip space and the first pixel is sure to be inside.
    const KcArray<E::sVertex> big =
        Vertices({Vertex(-1, -1, 2.0f, -1.0f, NAN), Vertex(-1, 3, 2.0f, -1.0f, NAN), Vertex(3, -1, 2.0f, -1.0f, NAN)});
    const std::vector<uint8_t> rgb = Frame([&] { m_device->DrawImmediate(E::PT_TriangleList, big); });
    // 2.0 is held to 255 and -1.0 to 0. NaN must also come out as 0; it compares false with every
    // bound, so a plain pair of range checks could let it through to the integer conversion.
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 0);
}

// ---- screenshots -----------------------------------------------------------

namespace
{

// A file that can't be opened gives an empty vector, so a missing screenshot shows up as a wrong
// size.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bitmap's header fields and pixels, as Python's struct module reads them.
std::string DescribeBitmap(const std::string& path)
{
    // The '<' format means little-endian without padding, so the fields take exactly 54 bytes: 14
    // for the file header and 40 for the info header. A positive height stores rows from the
    // bottom up, hence the bottom row at offset 54 and the top row last.
    const std::string script = "import struct,sys\n"
                               "d=open(sys.argv[1],'rb').read()\n"
                               "h=struct.unpack('<2sIHHIIiiHHIIiiII',d[:54])\n"
                               "w,hh=h[6],h[7]\n"
                               "row=(w*3+3)//4*4\n"
                               "bottom=d[54:54+3]\n"
                               "top=d[54+row*(hh-1):54+row*(hh-1)+3]\n"
                               "print(len(d),h[0].decode(),*h[1:],bottom.hex(),top.hex(),row)\n";
    // The lone dash makes Python read its program from standard input, leaving the path as
    // argv[1]. Quoting the PYEOF marker stops the shell from expanding anything inside the script.
    std::FILE* pipe = popen(("python3 - " + path + " <<'PYEOF'\n" + script + "PYEOF\n").c_str(), "r");
    if (!pipe) {
        return "";
    }
    char buffer[512] = {};
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    pclose(pipe);
    return std::string(buffer, n);
}

}

// Built on the base fixture because Start needs a display mode here, so the scene state that the
// drawing fixture would set is set by hand.
TEST_F(GlintTest, ScreenshotOfAFullScreenFrame)
{
    KcTempFolder folder;
    folder.Enter();
    const KiGraphicsDevice::DisplayMode mode{800, 600, 32};
    ASSERT_TRUE(Start(&mode));
    m_device->ResetSceneState();
    m_device->SetCull(E::C_None);
    m_device->SetZTest(E::ZT_None);
    // The request comes outside a frame and lands at the end of the next one.
    Glint().RequestScreenShot();
    m_device->SetBackgroundColour(KcColour(0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(m_device->BeginFrame());
    // Red over the top half of the screen.
    m_device->DrawImmediate(E::PT_TriangleStrip, Vertices({Vertex(-1, 0, 1, 0, 0), Vertex(-1, 1, 1, 0, 0),
                                                           Vertex(1, 0, 1, 0, 0), Vertex(1, 1, 1, 0, 0)}));
    ASSERT_TRUE(m_device->EndFrame());
    ASSERT_TRUE(folder.Exists("shot0000.bmp"));
    // A row is 800 * 3 = 2400 bytes, already a multiple of 4, so the size is 2400 * 600 + 54 with
    // no padding.
    EXPECT_EQ(ReadFile(folder.Path("shot0000.bmp")).size(), 1440054u);
    // Type, size, reserved, offset, header size, width, height, planes, bits,
    // compression, image size, resolutions and colours; the bottom row's first
    // pixel (blue, as blue-green-red bytes) and the top row's (red).
    EXPECT_EQ(DescribeBitmap(folder.Path("shot0000.bmp")),
              "1440054 BM 1440054 0 0 54 40 800 600 1 24 0 1440000 0 0 0 0 ff0000 0000ff 2400\n");
}

TEST_F(GlintTest, ScreenshotRowsArePaddedAndEarlierShotsKept)
{
    KcTempFolder folder;
    folder.Enter();
    std::ofstream(folder.Path("shot0000.bmp")) << "an earlier run";
    // The size must be set before Start, which takes its frame size from the window when no mode
    // is given. An odd width of 321 makes rows of 963 bytes that need one byte of padding.
    SDL_SetWindowSize(m_window->Handle(), 321, 10);
    ASSERT_TRUE(Start());
    Glint().RequestScreenShot();
    ASSERT_TRUE(m_device->BeginFrame());
    ASSERT_TRUE(m_device->EndFrame());
    // The 14 bytes of text are untouched: a taken number is skipped and the shot goes to the next
    // free one.
    EXPECT_EQ(ReadFile(folder.Path("shot0000.bmp")).size(), 14u);
    ASSERT_TRUE(folder.Exists("shot0001.bmp"));
    EXPECT_EQ(ReadFile(folder.Path("shot0001.bmp")).size(), 54u + 964u * 10u);
    // No partial file may remain beside the finished shot once the frame has ended.
    EXPECT_FALSE(folder.Exists("shot0001.bmp.part"));
}

// ---- statistics ------------------------------------------------------------

TEST_F(GlintDrawingTest, ImmediateTrianglesReachTheStatisticsAtTheNextFrame)
{
    KcStatistic* graphics = &KGraphicsStatistics();
    EXPECT_EQ(graphics->Parent(), KcStatisticRegistry::Instance().UserStatistics());
    EXPECT_EQ(Child(KcStatisticRegistry::Instance().SystemStatistics(), "Graphics"), nullptr);
    // Frame statistics are only gathered in developer mode, so it must be on before the first
    // frame begins.
    KcDeveloperMode::Enable(true);
    KcArray<E::sVertex> seven;
    for (unsigned i = 0; i < 7; ++i) {
        seven[i] = Vertex(0.0f, 0.0f);
    }
    Frame([&] {
        // Seven list vertices make 2 triangles and the strip makes 2 more, giving the 4 expected
        // below.
        m_device->DrawImmediate(E::PT_TriangleList, seven);
        m_device->DrawImmediate(E::PT_TriangleStrip, Strip4());
    });
    // The second frame draws nothing. It is there because beginning it passes the previous frame's
    // counts on to the statistics.
    EXPECT_TRUE(m_device->BeginFrame());
    EXPECT_TRUE(m_device->EndFrame());
    KcDeveloperMode::Enable(false);
    EXPECT_EQ(Child(graphics, "Direct triangle count")->Value(), 4);
    EXPECT_EQ(Child(graphics, "Total triangle count")->Value(), 4);
}

TEST_F(GlintDrawingTest, WithoutDeveloperModeFrameStatisticsStayPut)
{
    KcDeveloperMode::Enable(false);
    const std::vector<int> before = GraphicsValues();
    // Fixing the number of values keeps the last comparison from passing on two empty lists.
    ASSERT_EQ(before.size(), 10u);
    // Counts arrive one frame late, so a single frame would prove nothing; the second one is where
    // the first one's triangles would appear.
    for (int frame = 0; frame < 2; ++frame) {
        Frame([&] { m_device->DrawImmediate(E::PT_TriangleStrip, Strip4()); });
    }
    EXPECT_EQ(GraphicsValues(), before);
}
