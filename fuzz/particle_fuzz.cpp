// Builds an emitter node from three object templates whose properties are
// fuzzed INI text (emitter, dynamics and draw, separated by lines of "%%"),
// and renders it for 100 frames on the recording device. The first byte
// picks the draw class; the text cannot name classes of its own, so that
// only the particle classes are exercised.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "RecordingWorld.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/ParticleEmitterNode.h"
#include "engine/render/SceneGraph.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/NativeTime.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"

namespace
{
const char* const parts[] = {"emitter", "dynamics", "draw"};
// A draw of the wrong kind leaves the emitter without one.
const char* const draw_classes[] = {"KcParticleDrawBillBoard", "KcParticleDrawModel", "KcParticleDrawLensFlare",
                                    "KcParticleDynamics"};

void WriteTemplate(const KcTempFolder& folder, const char* part, const char* class_name, std::string properties)
{
    std::replace(properties.begin(), properties.end(), '[', ' ');
    const std::string text =
        std::string("[Class]\r\nname=") + class_name + "\r\n[Properties]\r\n" + KCrLfLines(properties);
    folder.Write(std::string("fx/") + part + ".ini", text);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 16) {
        return 0;
    }
    sRecordingWorld* const world = &KRecordingWorld();
    const char* const classes[] = {"KcParticleEmitter", "KcParticleDynamics", draw_classes[data[0] % 4]};
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t start = 0;
    for (unsigned i = 0; i < 3; ++i) {
        const std::size_t end = std::min(input.find("\n%%\n", start), input.size());
        WriteTemplate(world->m_folder, parts[i], classes[i],
                      start < input.size() ? input.substr(start, end - start) : std::string());
        start = end + 4;
    }
    KcResourceManager::Instance().PurgeUnreferencedResources();
    {
        KcSceneNode root;
        auto* node = new KcParticleEmitterNode();
        KcObject::PropertyValues values;
        for (const char* part : parts) {
            values[KcString(part)] = KcValue(KcString("ini:/fx/") + part);
        }
        node->SetProperties(values);
        node->SetPosition(KcGenericVector<float>(0, 0, 20));
        root.AddChild(node);
        KcSceneGraph graph;
        for (int frame = 0; frame < 100; ++frame) {
            world->m_clock.Advance(50);
            KnTimeWin32::Tick();
            graph.Add(&root);
            graph.Render();
            graph.End();
            world->m_p_device->Forget();
        }
    }
    KcGraphicsEngine::Instance().SetTextureImage(nullptr);
    KcResourceManager::Instance().PurgeUnreferencedResources();
    return 0;
}
