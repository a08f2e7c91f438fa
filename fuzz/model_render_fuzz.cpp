// Arbitrary TMO models drawn through the graphics device at 64x64: its
// surfaces, shaders and morph targets, lit, with and without a clip plane.
#include "GlintFuzzing.h"
#include "MemoryInput.h"
#include "engine/render/Model.h"
#include "engine/resources/ResourceManager.h"

#include <cstdint>
#include <cstring>

// An odd size draws with a clip plane through the origin.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20 || size < 12 || std::memcmp(data + 8, "TMO", 3) != 0) {
        return 0;
    }
    FuzzGlintDevice(64, 64);
    KcMemoryFile input;
    if (!KOpenFuzzInput(input, data, size)) {
        return 0;
    }
    {
        KcModel model;
        model.SetName("model:/models/fuzz");
        if (model.Load(&input)) {
            KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
            engine.SetViewportToWindow();
            engine.SetPinholeCamera(KcGraphicsEngine::tVector(0, 0, -3), KcGraphicsEngine::tVector(0, 0, 0),
                                    KcGraphicsEngine::tVector(0, 1, 0), 0.9f);
            if (size % 2) {
                engine.SetClipPlanes(0.1f, 100.0f, KcGraphicsEngine::tPlane(KcGraphicsEngine::tVector(1, 0, 0), 0));
            } else {
                engine.SetClipPlanes(0.1f, 100.0f);
            }
            engine.ClearLights();
            KcGraphicsEngine::sLight light;
            light.m_type = KcGraphicsEngine::sLight::LT_Directional2;
            light.m_direction = KcGraphicsEngine::tVector(0, 0, 1);
            engine.AddLight(light);
            engine.ActivateLights();
            engine.BeginFrame();
            model.Render(engine);
            engine.EndFrame();
        }
    }
    KcResourceManager::Instance().PurgeUnreferencedResources();
    return 0;
}
