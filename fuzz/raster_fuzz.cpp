// Random states, formats, vertices and indices through both draw calls of the
// Direct3D-shaped layer on a 64 x 64 target.
#include "platform/d3d7/Device.h"
#include "platform/d3d7/Direct3D.h"
#include "platform/d3d7/DirectDraw.h"

#include <cstring>

using namespace d3d7;

namespace
{

// Reads the input front to back; zeros once it runs out.
class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // Copies up to four bytes in host order, leaving the missing ones zero: on a little-endian
    // machine, a last pair 34 12 (hex) reads as 0x1234. The position never passes m_size, so the
    // subtraction can't wrap.
    uint32_t U32()
    {
        uint32_t v = 0;
        const size_t n = m_size - m_at < 4 ? m_size - m_at : 4;
        std::memcpy(&v, m_data + m_at, n);
        m_at += n;
        return v;
    }
    uint8_t U8() { return m_at < m_size ? m_data[m_at++] : 0; }
    size_t Left() const { return m_size - m_at; }
    const uint8_t* Here() const { return m_data + m_at; }
    void Skip(size_t n) { m_at += n < Left() ? n : Left(); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// SetStates takes its index modulo the size of this table, so entries can be added freely, though
// existing inputs then select different states.
const uint32_t kStates[] = {kRsZEnable,          kRsFillMode,  kRsZWriteEnable, kRsAlphaTestEnable, kRsSourceBlend,
                            kRsDestBlend,        kRsCullMode,  kRsZFunc,        kRsAlphaRef,        kRsAlphaFunc,
                            kRsAlphaBlendEnable, kRsFogEnable, kRsFogColour,    kRsFogTableMode,    kRsFogStart,
                            kRsFogEnd,           kRsWrap0,     kRsLighting,     kRsAmbient,         kRsFogVertexMode,
                            kRsLocalViewer,      kRsWrap0 + 1};
// Build indexes this with a literal 7, which has to change along with the number of entries.
PixelFormat (*const kTextureFormats[])() = {Rgb555Format,   Rgb565Format,   Rgb888Format, Xrgb8888Format,
                                            Argb4444Format, Argb8888Format, Dxt1Format};

// Members are destroyed in reverse order: the device goes first, then the surfaces, then the two
// interfaces they were made from.
struct Objects
{
    Ref<DirectDraw> draw;
    Ref<Direct3D> direct3d;
    Ref<Surface> target, texture;
    Ref<Device> device;
};

// Fails only when an interface, the target or the device can't be made. Depth buffer and texture
// are optional, so o.texture may still be null on success.
bool Build(Input& in, Objects& o)
{
    DirectDraw* draw = nullptr;
    if (!Succeeded(CreateDirectDraw(nullptr, &draw))) {
        return false;
    }
    o.draw = Ref<DirectDraw>(draw);
    Direct3D* d3d = nullptr;
    if (!Succeeded(draw->QueryDirect3D(&d3d))) {
        return false;
    }
    o.direct3d = Ref<Direct3D>(d3d);
    // One byte picks three formats from overlapping bits. For 44, the even value gives an Xrgb8888
    // target, 22 % 3 = 1 gives 24-bit depth and 44 >> 3 = 5 gives an Argb8888 texture.
    const uint8_t choice = in.U8();
    SurfaceDesc desc;
    desc.caps = kCaps3DDevice;
    desc.width = desc.height = 64;
    desc.hasPixelFormat = true;
    desc.pixelFormat = choice & 1 ? Rgb565Format() : Xrgb8888Format();
    Surface* surface = nullptr;
    if (!Succeeded(draw->CreateSurface(desc, &surface))) {
        return false;
    }
    o.target = Ref<Surface>(surface);
    SurfaceDesc depth;
    depth.caps = kCapsZBuffer;
    depth.width = depth.height = 64;
    depth.hasPixelFormat = true;
    depth.pixelFormat = DepthFormat(16 + 8 * ((choice >> 1) % 3));
    if (Succeeded(draw->CreateSurface(depth, &surface))) {
        // Attached before CreateDevice, since a Direct3D 7 device takes up the depth buffer its
        // target has at creation.
        o.target->AddAttachedSurface(surface);
        // No Ref holds this surface, so the reference from CreateSurface is given back by hand.
        surface->Release();
    }
    SurfaceDesc texture;
    texture.caps = kCapsTexture | kCapsMipMap | kCapsComplex;
    // Sides run from 1 to 16, never zero and often not a power of two.
    texture.width = 1u + in.U8() % 16;
    texture.height = 1u + in.U8() % 16;
    texture.hasPixelFormat = true;
    texture.pixelFormat = kTextureFormats[(choice >> 3) % 7]();
    if (Succeeded(draw->CreateSurface(texture, &surface))) {
        o.texture = Ref<Surface>(surface);
        SurfaceDesc locked;
        if (Succeeded(surface->Lock(nullptr, &locked, kLockWait))) {
            // Bounded by both the input and the locked memory; texels beyond a short input are not
            // written.
            const size_t n = in.Left() < locked.linearSize ? in.Left() : locked.linearSize;
            std::memcpy(locked.bits, in.Here(), n);
            in.Skip(n);
            surface->Unlock(nullptr);
        }
    }
    Device* device = nullptr;
    if (!Succeeded(d3d->CreateDevice(DeviceKindGuid(DeviceKind::TnLHal), o.target.Get(), &device))) {
        return false;
    }
    o.device = Ref<Device>(device);
    return true;
}

void SetStates(Input& in, Device& device, Surface* texture)
{
    const uint8_t count = in.U8() % 24;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t which = in.U8();
        const uint32_t value = in.U32();
        // The top bit chooses the kind of state. 0x96 sets stage 2, state 1 + 37 % 24 = 14; 0x17
        // sets render state entry 23 % 22 = 1, the fill mode.
        if (which & 0x80) {
            device.SetTextureStageState(which & 3, 1 + (which >> 2) % 24, value);
        } else {
            device.SetRenderState(kStates[which % (sizeof(kStates) / sizeof(kStates[0]))], value);
        }
    }
    device.SetTexture(0, texture);
    Matrix matrix;
    for (int t = 0; t < 3; ++t) {
        if (in.U8() & 1) {
            for (auto& row : matrix.m) {
                for (float& value : row) {
                    // Raw bits become the float, so NaN, infinities and denormals reach the
                    // transforms.
                    const uint32_t bits = in.U32();
                    std::memcpy(&value, &bits, 4);
                }
            }
            device.SetTransform(static_cast<TransformType>(t + 1), matrix);
        }
    }
    Light light;
    light.type = in.U8() & 1 ? LightType::Point : LightType::Directional;
    light.diffuse = {1, 1, 1, 0};
    light.direction = {0.3f, -0.5f, 1};
    light.range = static_cast<float>(in.U8());
    light.attenuation0 = 1;
    device.SetLight(0, light);
    device.LightEnable(0, true);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    Objects o;
    if (!Build(in, o)) {
        return 0;
    }
    Device& device = *o.device.Get();
    SetStates(in, device, o.texture.Get());
    static const uint32_t kFormats[] = {
        kFvfXyzRhw | kFvfDiffuse | (1u << kFvfTexCountShift),
        kFvfXyz | kFvfNormal | kFvfDiffuse | (2u << kFvfTexCountShift),
        kFvfXyz | kFvfDiffuse | kFvfSpecular,
        kFvfXyzRhw | kFvfSpecular | (1u << kFvfTexCountShift) | (3u << 16),
    };
    VertexBufferDesc desc;
    desc.vertexFormat = kFormats[in.U8() % 4];
    // At least one vertex, which keeps the modulo for the start vertex below from dividing by
    // zero.
    desc.vertexCount = 1u + in.U8() % 64;
    VertexBuffer* raw = nullptr;
    if (!Succeeded(o.direct3d->CreateVertexBuffer(desc, &raw, 0))) {
        return 0;
    }
    // Declared after o, so the buffer is released before the device.
    Ref<VertexBuffer> buffer(raw);
    void* bytes = nullptr;
    uint32_t length = 0;
    if (Succeeded(buffer->Lock(kLockDiscard, &bytes, &length))) {
        const size_t n = in.Left() < length ? in.Left() : length;
        std::memcpy(bytes, in.Here(), n);
        in.Skip(n);
        buffer->Unlock();
    }
    device.BeginScene();
    device.Clear(0, nullptr, kClearTarget | kClearZBuffer, in.U32(), 1.0f, 0);
    const PrimitiveType type = static_cast<PrimitiveType>(in.U8() % 8);
    const uint32_t start = in.U8() % desc.vertexCount;
    // Start and count are each in range but their sum need not be: with 10 vertices, start 7 and
    // count 10 ask for vertices up to 16.
    device.DrawPrimitiveVB(type, buffer.Get(), start, in.U8() % (desc.vertexCount + 1), 0);
    uint16_t indices[96];
    // Gives 1 to 96, the size of the array.
    const uint32_t indexCount = in.U8() % 96 + 1;
    for (uint32_t i = 0; i < indexCount; ++i) {
        // Reaches two past the last vertex, so with 10 vertices the indices 10 and 11 test the
        // layer's handling of bad indices.
        indices[i] = static_cast<uint16_t>(in.U8() % (desc.vertexCount + 2));
    }
    device.DrawIndexedPrimitiveVB(type, buffer.Get(), 0, desc.vertexCount, indices, indexCount, 0);
    uint32_t passes = 0;
    device.ValidateDevice(&passes);
    device.EndScene();
    return 0;
}
