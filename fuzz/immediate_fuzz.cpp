// Arbitrary primitive types and vertices through the graphics device's immediate
// mode: DrawImmediate, Capture and RenderPrimitive on a 64x64 window.
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Primitive.h"

#include "GlintFuzzing.h"

#include <cstdint>
#include <cstring>
#include <memory>

// Per call: one byte of operation and primitive type, one of pixel addressing,
// then vertices of nine floats each.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    KiGraphicsDevice* device = FuzzGlintDevice(64, 64);
    const unsigned operation = data[0] >> 4;
    // Every value the type can hold (0 to 7), the two past the last type included.
    const auto type = static_cast<KcGraphicsEngine::ePrimitiveType>(data[0] & 0x7);
    device->SetAddressPixels(data[1] & 1);
    device->SetCull(static_cast<KcGraphicsEngine::eCull>(data[1] >> 1 & 3));
    KcArray<KcGraphicsEngine::sVertex> vertices;
    const size_t stride = sizeof(KcGraphicsEngine::sVertex);
    for (size_t at = 2; at + stride <= size; at += stride) {
        KcGraphicsEngine::sVertex v;
        std::memcpy(&v, data + at, stride);
        vertices[vertices.Count()] = v;
    }
    device->BeginFrame();
    if (operation & 1) {
        std::unique_ptr<KiPrimitive> primitive(device->Capture(type, vertices));
        if (primitive) {
            device->RenderPrimitive(*primitive);
        }
    } else {
        device->DrawImmediate(type, vertices);
    }
    device->EndFrame();
    return 0;
}
