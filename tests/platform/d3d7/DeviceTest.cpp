/*
 * Drives the Direct3D 7 layer through its public calls and checks result codes, states read back
 * and pixels of a small render target. The fixture builds the target, depth buffer and device and
 * leaves a scene open on a black target with depth 1, so a test can draw at once. Vertices go into
 * a buffer by locking, copying and unlocking, a draw call then reads them, and the pixels are read
 * straight from the target surface. Most draws use vertices already in screen space, which keeps
 * transforms and lighting out of the result.
 */
#include "LayerTesting.h"

#include <cstring>

using namespace d3d7;
using namespace layertest;

namespace
{

// Copied as raw bytes into vertex buffers, so the order and size of the fields must match
// kScreenFormat: four floats of position, then the packed colour, 20 bytes in all.
struct ScreenVertex
{
    float x, y, z, rhw;
    uint32_t diffuse;
};
constexpr uint32_t kScreenFormat = kFvfXyzRhw | kFvfDiffuse;

// A device on a 32 x 32 target with a 16-bit depth buffer, in a scene.
class DeviceTest : public LayerTest
{
protected:
    void SetUp() override
    {
        // The layer is reset before anything is made on it. The depth surface must be attached
        // before CreateDevice, because the device's default for depth testing depends on it.
        LayerTest::SetUp();
        ASSERT_EQ(m_draw->QueryDirect3D(&m_d3d), Result::Ok);
        m_target = MakeSurface(m_draw.draw, kCaps3DDevice, 32, 32);
        const PixelFormat z16 = DepthFormat(16);
        m_depth = MakeSurface(m_draw.draw, kCapsZBuffer, 32, 32, &z16);
        ASSERT_EQ(m_target->AddAttachedSurface(m_depth.Get()), Result::Ok);
        ASSERT_EQ(m_d3d->CreateDevice(DeviceKindGuid(DeviceKind::TnLHal), m_target.Get(), &m_device), Result::Ok);
        // With culling off, a test may list its vertices in either winding. Lighting is off so
        // that the vertex colours reach the target; the lit test turns it back on.
        m_device->SetRenderState(kRsCullMode, kCullNone);
        m_device->SetRenderState(kRsLighting, 0);
        ASSERT_EQ(m_device->BeginScene(), Result::Ok);
        ASSERT_EQ(m_device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0, 1.0f, 0), Result::Ok);
    }
    void TearDown() override
    {
        // gtest runs TearDown even when an ASSERT in SetUp failed, so either pointer may still be
        // null here. The device goes before the Direct3D object that created it.
        if (m_device) {
            m_device->Release();
        }
        if (m_d3d) {
            m_d3d->Release();
        }
        LayerTest::TearDown();
    }

    // The count is in vertices, not bytes; the size of one follows from the format.
    Ref<VertexBuffer> Buffer(uint32_t count, uint32_t format = kScreenFormat)
    {
        VertexBufferDesc desc;
        desc.vertexFormat = format;
        desc.vertexCount = count;
        desc.caps = kVbWriteOnly | kVbSystemMemory;
        VertexBuffer* buffer = nullptr;
        EXPECT_EQ(m_d3d->CreateVertexBuffer(desc, &buffer, 0), Result::Ok);
        return Ref<VertexBuffer>(buffer);
    }

    // The lock returns the start of the whole buffer, so first is added here, counted in vertices.
    // The caller must keep first plus the number of vertices within the buffer. A failed ASSERT
    // leaves only this function, not the test that called it.
    static void Write(VertexBuffer* buffer, uint32_t flags, uint32_t first, const std::vector<ScreenVertex>& vertices)
    {
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(flags | kLockWriteOnly, &data, nullptr), Result::Ok);
        std::memcpy(static_cast<ScreenVertex*>(data) + first, vertices.data(), vertices.size() * sizeof(ScreenVertex));
        ASSERT_EQ(buffer->Unlock(), Result::Ok);
    }

    // Two triangles over the square [x0, x1) x [y0, y1).
    static std::vector<ScreenVertex> Square(float x0, float y0, float x1, float y1, uint32_t colour, float z = 0.5f)
    {
        // The triangles share the diagonal from (x0, y0) to (x1, y1). An rhw of 1 means no
        // perspective, and a smaller z is nearer.
        return {{x0, y0, z, 1, colour}, {x1, y0, z, 1, colour}, {x1, y1, z, 1, colour},
                {x0, y0, z, 1, colour}, {x1, y1, z, 1, colour}, {x0, y1, z, 1, colour}};
    }

    // Masks off the top byte, so expected values are plain RGB even where the drawn colour carries
    // an alpha of 0xFF.
    uint32_t Pixel(int x, int y) const { return m_target->Pixels().ReadRaw(x, y) & 0xFFFFFF; }

    // Members are destroyed in reverse order, so the surfaces let go before the DirectDraw object
    // that made them.
    Draw m_draw;
    Direct3D* m_d3d = nullptr;
    Ref<Surface> m_target, m_depth;
    Device* m_device = nullptr;
};

TEST_F(DeviceTest, DefaultsFollowTheFixedFunctionPipeline)
{
    uint32_t value = 0;
    m_device->GetRenderState(kRsZEnable, &value);
    EXPECT_EQ(value, kZTrue);  // a depth buffer is attached
    m_device->GetRenderState(kRsZFunc, &value);
    EXPECT_EQ(value, static_cast<uint32_t>(CompareFunc::LessEqual));
    m_device->GetTextureStageState(0, kTssColourOp, &value);
    EXPECT_EQ(value, static_cast<uint32_t>(TextureOp::Modulate));
    // Stage 1 starts disabled, so by default only stage 0 contributes to the colour.
    m_device->GetTextureStageState(1, kTssColourOp, &value);
    EXPECT_EQ(value, static_cast<uint32_t>(TextureOp::Disable));
    // The refused values lie just past the valid ones: the state count itself, stage 8 where
    // stages run from 0 to 7, and below a viewport 33 wide on a target of 32.
    EXPECT_EQ(m_device->SetRenderState(kRenderStateCount, 1), Result::InvalidRenderState);
    EXPECT_EQ(m_device->SetTextureStageState(8, kTssColourOp, 1), Result::InvalidParams);
    Viewport viewport;
    m_device->GetViewport(&viewport);
    EXPECT_EQ(viewport.width, 32u);
    viewport.width = 33;
    EXPECT_EQ(m_device->SetViewport(viewport), Result::InvalidParams);
}

TEST_F(DeviceTest, ClearAndDrawWithDepth)
{
    ASSERT_EQ(m_device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF102030, 1.0f, 0), Result::Ok);
    EXPECT_EQ(Pixel(31, 31), 0x102030u);
    // The far depth of 1.0 is stored as the largest 16-bit value.
    EXPECT_EQ(m_depth->Pixels().ReadRaw(5, 5), 0xFFFFu);
    Ref<VertexBuffer> buffer = Buffer(12);
    Write(buffer.Get(), kLockDiscard, 0, Square(0, 0, 16, 16, 0xFFFF0000, 0.25f));
    // The squares overlap from 8 to 16 in both directions. Green is drawn second, yet its depth of
    // 0.75 fails the less-or-equal test against the 0.25 that red left there, so pixel (10, 10)
    // stays red.
    Write(buffer.Get(), kLockNoOverwrite, 6, Square(8, 8, 24, 24, 0xFF00FF00, 0.75f));
    ASSERT_EQ(m_device->DrawPrimitiveVB(PrimitiveType::TriangleList, buffer.Get(), 0, 12, 0), Result::Ok);
    EXPECT_EQ(Pixel(4, 4), 0xFF0000u);
    EXPECT_EQ(Pixel(10, 10), 0xFF0000u);  // the nearer red square wins
    EXPECT_EQ(Pixel(20, 20), 0x00FF00u);
    EXPECT_EQ(Pixel(28, 28), 0x102030u);
    // A clear rectangle beyond the viewport is cut to it.
    Viewport viewport{0, 0, 8, 8, 0, 1};
    ASSERT_EQ(m_device->SetViewport(viewport), Result::Ok);
    // Cut to the 8 x 8 viewport, the rectangle covers 4 to 8. Pixel (5, 5) is cleared, while (10,
    // 10) lies in the rectangle but outside the viewport and keeps its red.
    const Rect rect{4, 4, 30, 30};
    ASSERT_EQ(m_device->Clear(1, &rect, kClearTarget, 0xFF000000, 0, 0), Result::Ok);
    EXPECT_EQ(Pixel(5, 5), 0u);
    EXPECT_EQ(Pixel(10, 10), 0xFF0000u);
}

TEST_F(DeviceTest, IndexBeyondTheVerticesIsRefusedAndNothingDrawn)
{
    Ref<VertexBuffer> buffer = Buffer(8);
    Write(buffer.Get(), kLockDiscard, 2, Square(0, 0, 32, 32, 0xFFFFFFFF));
    // Indices count from the start vertex 2, so with six vertices 0 to 5 are valid and 6 is one
    // too many. The first triangle's indices are all valid, but the call is refused as a whole and
    // the target stays black.
    const uint16_t bad[] = {0, 1, 2, 3, 4, 6};
    EXPECT_EQ(m_device->DrawIndexedPrimitiveVB(PrimitiveType::TriangleList, buffer.Get(), 2, 6, bad, 6, 0),
              Result::IndexOutOfRange);
    EXPECT_EQ(Pixel(16, 16), 0u);
    const uint16_t good[] = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(m_device->DrawIndexedPrimitiveVB(PrimitiveType::TriangleList, buffer.Get(), 2, 7, good, 6, 0),
              Result::InvalidParams);  // 2 + 7 vertices pass the buffer's end
    EXPECT_EQ(m_device->DrawIndexedPrimitiveVB(PrimitiveType::TriangleList, buffer.Get(), 2, 6, good, 6, 0),
              Result::Ok);
    EXPECT_EQ(Pixel(16, 16), 0xFFFFFFu);
}

TEST_F(DeviceTest, NoOverwriteLockKeepsWhatAnEarlierDrawReads)
{
    Ref<VertexBuffer> buffer = Buffer(12);
    Write(buffer.Get(), kLockDiscard, 0, Square(0, 0, 16, 32, 0xFF0000FF));
    ASSERT_EQ(m_device->DrawPrimitiveVB(PrimitiveType::TriangleList, buffer.Get(), 0, 6, 0), Result::Ok);
    // Append behind the first draw's vertices and draw both again: the first are unchanged.
    Write(buffer.Get(), kLockNoOverwrite, 6, Square(16, 0, 32, 32, 0xFFFFFF00));
    // Wipes the first draw's blue, so that finding it at (8, 8) afterwards proves the first six
    // vertices survived the second lock.
    m_device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0, 1, 0);
    ASSERT_EQ(m_device->DrawPrimitiveVB(PrimitiveType::TriangleList, buffer.Get(), 0, 12, 0), Result::Ok);
    EXPECT_EQ(Pixel(8, 8), 0x0000FFu);
    EXPECT_EQ(Pixel(24, 8), 0xFFFF00u);
}

TEST_F(DeviceTest, BufferStateRulesDraws)
{
    Ref<VertexBuffer> buffer = Buffer(6);
    void* data = nullptr;
    // The steps build on each other: a locked buffer refuses draws and a second lock, and
    // unlocking makes it drawable again for the checks that follow.
    ASSERT_EQ(buffer->Lock(kLockWriteOnly, &data, nullptr), Result::Ok);
    EXPECT_EQ(m_device->DrawPrimitiveVB(PrimitiveType::TriangleList, buffer.Get(), 0, 6, 0),
              Result::VertexBufferLocked);
    EXPECT_EQ(buffer->Lock(kLockWriteOnly, &data, nullptr), Result::VertexBufferLocked);
    ASSERT_EQ(buffer->Unlock(), Result::Ok);
    EXPECT_EQ(m_device->DrawPrimitiveVB(static_cast<PrimitiveType>(9), buffer.Get(), 0, 6, 0),
              Result::InvalidPrimitiveType);
    // Six vertices from vertex 1 would need seven, and the buffer has six.
    EXPECT_EQ(m_device->DrawPrimitiveVB(PrimitiveType::TriangleList, buffer.Get(), 1, 6, 0), Result::InvalidParams);
    // Optimizing closes the buffer to further locks but not to draws, so it has to come after the
    // last lock that should succeed.
    ASSERT_EQ(buffer->Optimize(m_device, 0), Result::Ok);
    EXPECT_EQ(buffer->Lock(kLockWriteOnly, &data, nullptr), Result::VertexBufferOptimized);
    EXPECT_EQ(m_device->DrawPrimitiveVB(PrimitiveType::TriangleList, buffer.Get(), 0, 6, 0), Result::Ok);
    ASSERT_EQ(m_device->EndScene(), Result::Ok);
    EXPECT_EQ(m_device->DrawPrimitiveVB(PrimitiveType::TriangleList, buffer.Get(), 0, 6, 0), Result::NotInScene);
    EXPECT_EQ(m_device->EndScene(), Result::NotInScene);
    VertexBufferDesc desc;
    // Normals serve lighting, which vertices already in screen space skip, so the two flags are
    // refused together.
    desc.vertexFormat = kFvfXyzRhw | kFvfNormal;
    desc.vertexCount = 3;
    VertexBuffer* refused = nullptr;
    EXPECT_EQ(m_d3d->CreateVertexBuffer(desc, &refused, 0), Result::InvalidVertexFormat);
    desc.vertexFormat = kScreenFormat;
    // More vertices than a 16-bit index can tell apart, which is 65536.
    desc.vertexCount = 70000;
    EXPECT_EQ(m_d3d->CreateVertexBuffer(desc, &refused, 0), Result::InvalidParams);
}

TEST_F(DeviceTest, TexturedDrawThroughTheMipChain)
{
    const PixelFormat format = Xrgb8888Format();
    Ref<Surface> texture = MakeSurface(m_draw.draw, kCapsTexture | kCapsMipMap | kCapsComplex, 4, 4, &format, 3);
    // Each level gets its own colour, so the pixel drawn at the end tells which one was sampled:
    // red for the 4 x 4 level, green for the 2 x 2 one.
    texture->Blt(nullptr, nullptr, nullptr, kBltColourFill, 0xFF0000);
    Surface* second = nullptr;
    ASSERT_EQ(texture->GetAttachedSurface(kCapsMipMap, &second), Result::Ok);
    second->Blt(nullptr, nullptr, nullptr, kBltColourFill, 0x00FF00);
    // GetAttachedSurface hands out a counted reference, which the caller has to release.
    second->Release();
    // The render target was not created with the texture capability, so it cannot be bound.
    EXPECT_EQ(m_device->SetTexture(0, m_target.Get()), Result::InvalidParams);
    ASSERT_EQ(m_device->SetTexture(0, texture.Get()), Result::Ok);
    // Without a mip filter only the top level would be sampled and the pixel would be red.
    m_device->SetTextureStageState(0, kTssMipFilter, kMipPoint);
    // Takes the first argument alone, which by default is the texture, so the vertex colour plays
    // no part.
    m_device->SetTextureStageState(0, kTssColourOp, static_cast<uint32_t>(TextureOp::SelectArg1));
    // 8 texels across 4 pixels: the second level.
    struct TexturedVertex
    {
        float x, y, z, rhw;
        uint32_t diffuse;
        float u, v;
    };
    // The last term asks for one set of texture coordinates, which matches the u and v that end
    // TexturedVertex.
    Ref<VertexBuffer> buffer = Buffer(4, kFvfXyzRhw | kFvfDiffuse | (1u << kFvfTexCountShift));
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(kLockDiscard, &data, nullptr), Result::Ok);
    // Coordinates run from 0 to 2 over 4 pixels. On a texture 4 texels wide that is 8 texels, or 2
    // for each pixel, and log2(2) = 1 picks level 1, the green one.
    const TexturedVertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                    {4, 0, 0.5f, 1, 0xFFFFFFFF, 2, 0},
                                    {4, 4, 0.5f, 1, 0xFFFFFFFF, 2, 2},
                                    {0, 4, 0.5f, 1, 0xFFFFFFFF, 0, 2}};
    std::memcpy(data, quad, sizeof(quad));
    buffer->Unlock();
    uint32_t passes = 0;
    ASSERT_EQ(m_device->ValidateDevice(&passes), Result::Ok);
    EXPECT_EQ(passes, 1u);
    ASSERT_EQ(m_device->DrawPrimitiveVB(PrimitiveType::TriangleFan, buffer.Get(), 0, 4, 0), Result::Ok);
    EXPECT_EQ(Pixel(1, 1), 0x00FF00u);
}

TEST_F(DeviceTest, ValidationFollowsTheCaps)
{
    // Stage 0 modulates by default, so this makes two active stages, which one pass can do.
    // Turning on stage 2 as well exceeds what the device can combine.
    m_device->SetTextureStageState(1, kTssColourOp, static_cast<uint32_t>(TextureOp::Modulate));
    m_device->SetTextureStageState(1, kTssAlphaOp, static_cast<uint32_t>(TextureOp::Modulate));
    uint32_t passes = 0;
    EXPECT_EQ(m_device->ValidateDevice(&passes), Result::Ok);
    m_device->SetTextureStageState(2, kTssColourOp, static_cast<uint32_t>(TextureOp::Modulate));
    EXPECT_EQ(m_device->ValidateDevice(&passes), Result::TooManyOperations);
    // Stage 2 is switched off again first, so that the next failure can only come from the
    // operation in stage 1.
    m_device->SetTextureStageState(2, kTssColourOp, static_cast<uint32_t>(TextureOp::Disable));
    m_device->SetTextureStageState(1, kTssColourOp, 7);  // an operation the device lacks
    EXPECT_EQ(m_device->ValidateDevice(&passes), Result::UnsupportedColourOperation);
}

TEST_F(DeviceTest, LightsUpToTheActiveLimit)
{
    Light light;
    light.type = LightType::Point;
    light.range = 10;
    // Attenuation divides the light by a sum of its three factors, which would be zero here; a
    // constant factor of 1 is enough to make the light valid.
    EXPECT_EQ(m_device->SetLight(0, light), Result::InvalidParams);  // no attenuation at all
    light.attenuation0 = 1;
    EXPECT_EQ(m_device->SetLight(0, light), Result::Ok);
    light.type = static_cast<LightType>(0);
    EXPECT_EQ(m_device->SetLight(1, light), Result::InvalidParams);
    // Enables lights 0, 3, 6 and so on to 21. Only light 0 has been set, so the others come into
    // being here with default values.
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(m_device->LightEnable(i * 3, true), Result::Ok);
    }
    // The limit counts lights that are on, not index numbers: 100 is refused while eight are on
    // and accepted once light 3 is off.
    EXPECT_EQ(m_device->LightEnable(100, true), Result::InvalidParams);
    EXPECT_EQ(m_device->LightEnable(3, false), Result::Ok);
    EXPECT_EQ(m_device->LightEnable(100, true), Result::Ok);
    Light read;
    ASSERT_EQ(m_device->GetLight(3, &read), Result::Ok);  // made white along +z by enabling
    EXPECT_EQ(read.type, LightType::Directional);
    EXPECT_FLOAT_EQ(read.direction.z, 1.0f);
}

TEST_F(DeviceTest, LitModelThroughTheTransforms)
{
    // A square facing the camera at distance 10 under a 90-degree perspective, lit head on.
    Matrix projection;
    // Maps depths 1 to 100 onto 0 to 1 and copies z into w. At z = 10 the corners at -10 and 10
    // divide to -1 and 1, so the square fills the viewport, with a depth of (1000 - 100) / 99 /
    // 10, about 0.91, which passes against the cleared 1.0.
    projection.m[2][2] = 100.0f / 99.0f;
    projection.m[2][3] = 1;
    projection.m[3][2] = -100.0f / 99.0f;
    projection.m[3][3] = 0;
    ASSERT_EQ(m_device->SetTransform(TransformType::Projection, projection), Result::Ok);
    EXPECT_EQ(m_device->SetTransform(static_cast<TransformType>(4), projection), Result::InvalidParams);
    m_device->SetRenderState(kRsLighting, 1);
    Light light;
    light.type = LightType::Directional;
    light.diffuse = {1, 1, 1, 0};
    // The light travels along +z and the normals point along -z, straight back at it, so the
    // diffuse factor is exactly 1.
    light.direction = {0, 0, 1};
    m_device->SetLight(0, light);
    m_device->LightEnable(0, true);
    Material material;
    // At full light the material's own colour comes out: red 0, green 0.5 x 255 = 127.5 rounded to
    // 0x80, and blue 0xFF, hence the 0x0080FF expected below.
    material.diffuse = {0, 0.5f, 1, 1};
    m_device->SetMaterial(material);
    struct ModelVertex
    {
        float x, y, z, nx, ny, nz;
    };
    // The vertices carry no colour of their own, so what reaches the target comes from the light
    // and the material.
    Ref<VertexBuffer> buffer = Buffer(4, kFvfXyz | kFvfNormal);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(kLockDiscard, &data, nullptr), Result::Ok);
    const ModelVertex quad[4] = {
        {-10, -10, 10, 0, 0, -1}, {-10, 10, 10, 0, 0, -1}, {10, 10, 10, 0, 0, -1}, {10, -10, 10, 0, 0, -1}};
    std::memcpy(data, quad, sizeof(quad));
    buffer->Unlock();
    ASSERT_EQ(m_device->DrawPrimitiveVB(PrimitiveType::TriangleFan, buffer.Get(), 0, 4, 0), Result::Ok);
    EXPECT_EQ(Pixel(16, 16), 0x0080FFu);
}

}
