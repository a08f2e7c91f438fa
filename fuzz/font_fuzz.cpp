// Loads arbitrary bytes as a font file, then measures, kerns and draws text
// with whatever loaded through the recording device.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "MemoryInput.h"
#include "engine/gui/Font.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/String.h"
#include "support/RecordingGraphicsDevice.h"

namespace
{
// Every code but the zero character, which ends a string.
KcString AllCodes()
{
    // Code i lands at index i - 1, so 1 to 255 fill indices 0 to 254 and the last slot takes the
    // terminator.
    char codes[256];
    for (unsigned i = 1; i < 256; ++i) {
        codes[i - 1] = static_cast<char>(i);
    }
    codes[255] = '\0';
    return KcString(codes);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20) {
        return 0;
    }
    // Runs once per process, resource manager first; all later inputs share this device.
    static KcRecordingGraphicsDevice* device = [] {
        KcResourceManager::Instance().Initialise();
        return KcRecordingGraphicsDevice::Create(640, 480);
    }();
    if (device == nullptr) {
        __builtin_trap();
    }
    static const KcString text = AllCodes();
    KcMemoryFile input;
    if (!KOpenFuzzInput(input, data, size)) {
        return 0;
    }
    {
        KcFont font;
        font.SetName("font:/fonts/fuzz");
        if (!font.Load(&input)) {
            // A failed load must leave neither glyphs nor a texture behind. Default() then lets
            // the calls below run for refused inputs too.
            if (font.NumGlyphs() != 0 || font.Texture().Image() != nullptr) {
                __builtin_trap();
            }
            font.Default();
        }
        // The parity of the size picks the path, so an input replays the same way.
        if (size % 2) {
            font.ForceMonospace();
        }
        float width, height;
        font.GetTextSize(text, width, height);
        if (std::isnan(width) || std::isnan(height)) {
            __builtin_trap();
        }
        // Neighbouring codes only: (1, 2) up to (254, 255).
        for (unsigned i = 0; i + 1 < text.Length(); ++i) {
            font.Kern(text.GetAt(i), text.GetAt(i + 1));
        }
        KcGraphicsEngine engine;
        const KcRect<float> clip(10, 10, 200, 40);
        engine.DrawText(KcPoint<float>(20, 20), text, &font, KcGraphicsEngine::AL_Centre);
        engine.DrawText(KcPoint<float>(20, 20), text, &font, clip, KcGraphicsEngine::AL_Right);
        engine.DrawCharacter(KcPoint<float>(20, 20), 'A', &font, clip);
        for (const auto& primitive : device->Primitives()) {
            // Six vertices make a quad of two triangles, so 12 pass and 9 trap, clipped text
            // included.
            if (primitive.m_type == KcGraphicsEngine::PT_TriangleList && primitive.m_vertices.size() % 6 != 0) {
                __builtin_trap();
            }
        }
        // The font dies with this block, so drawing must not leave its texture set in the engine.
        if (engine.PolygonState().m_texture.Image() != nullptr) {
            __builtin_trap();
        }
        // The device outlives this input; without this, its primitives would be checked again with
        // the next one.
        device->Forget();
    }
    // Comes after the block, once the font has been destroyed and no longer holds its resources.
    KcResourceManager::Instance().PurgeUnreferencedResources();
    return 0;
}
