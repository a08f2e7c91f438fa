// Loads arbitrary bytes as a TMO model on the recording device, so that the
// surfaces, shaders and morph targets are made, and checks the model whole.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "MemoryInput.h"
#include "engine/render/Model.h"
#include "engine/resources/ResourceManager.h"
#include "support/RecordingGraphicsDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20 || size < 12 || std::memcmp(data + 8, "TMO", 3) != 0)
        return 0;
    static KcRecordingGraphicsDevice* device = KcRecordingGraphicsDevice::Create(640, 480);
    if (device == nullptr)
        __builtin_trap();
    device->SetBumpMapping(size % 2 == 0);
    KcMemoryFile input;
    if (!KOpenFuzzInput(input, data, size)) {
        return 0;
    }
    {
        KcModel model;
        model.SetName("model:/models/fuzz");
        if (model.Load(&input)) {
            for (unsigned i = 0; i < model.Surfaces().Count(); ++i) {
                KiSurface* surface = model.Surfaces()[i];
                if (surface == nullptr || surface->Shader() == nullptr || !(surface->Radius() <= model.Radius()))
                    __builtin_trap();
            }
        }
    }
    KcResourceManager::Instance().PurgeUnreferencedResources();
    return 0;
}
