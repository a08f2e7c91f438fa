// Loads fuzzed INI text as the template of one of the space scenery's and
// the capsule jump's avatar classes (the first byte picks it) and renders it
// for 60 frames on the recording device, through the planets avatar for the classes it draws. A
// second part after a line of "%%" is "ini:/planets", the planet looks the
// bodies draw from. The class's static settings are put back after each
// input, so that one input cannot change the next.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "RecordingWorld.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/SceneGraph.h"
#include "engine/render/SceneNode.h"
#include "engine/resources/INIFile.h"
#include "engine/resources/MemoryFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "game/visuals/AsteroidAvatar.h"
#include "game/visuals/CapsuleEffect.h"
#include "game/visuals/CockpitAvatar.h"
#include "game/visuals/NebulaAvatar.h"
#include "game/visuals/PlanetAvatar.h"
#include "game/visuals/PlanetProperties.h"
#include "game/visuals/PlanetsAvatar.h"
#include "game/visuals/StarfieldAvatar.h"
#include "game/visuals/SunAvatar.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"

namespace
{
const char* const classes[] = {"qcStarfieldAvatar",    "qcPlanetAvatar",     "qcSunAvatar",
                               "qcNebulaAvatar",       "qcAsteroidAvatar",   "qcCockpitAvatar",
                               "qcWaypointAvatar",     "qcPlanetsAvatar",    "qcMovieAvatar",
                               "qcSignAvatar",         "qcLDAAvatar",        "qcCapsuleEntryBlankAvatar",
                               "qcCapsuleSpaceAvatar", "qcCapsuleEffectNode"};
constexpr unsigned class_count = sizeof(classes) / sizeof(classes[0]);

// The class-wide settings a template may change.
struct sStatics
{
    sStatics() { Save(); }
    ~sStatics() { Restore(); }
    sStatics(const sStatics&) = delete;
    sStatics& operator=(const sStatics&) = delete;

    void Save()
    {
        bright = qcStarfieldAvatar::m_bright_star_count;
        dim = qcStarfieldAvatar::m_dim_star_count;
        high = qcStarfieldAvatar::m_high_quality;
        tint = qcStarfieldAvatar::m_tint;
        seed = qcStarfieldAvatar::m_seed;
        rfts = qcPlanetAvatar::m_3rfts_mode;
        sound = qcCapsuleEntryBlankAvatar::m_sound_url;
        tunnel_sound = qcCapsuleEntryBlankAvatar::m_sound_tunnel_url;
        feedback = qcCapsuleEntryBlankAvatar::m_feedback_url;
    }
    void Restore() const
    {
        qcStarfieldAvatar::m_bright_star_count = bright;
        qcStarfieldAvatar::m_dim_star_count = dim;
        qcStarfieldAvatar::m_high_quality = high;
        qcStarfieldAvatar::m_tint = tint;
        qcStarfieldAvatar::m_seed = seed;
        qcPlanetAvatar::m_3rfts_mode = rfts;
        qcCapsuleEntryBlankAvatar::m_sound_url = sound;
        qcCapsuleEntryBlankAvatar::m_sound_tunnel_url = tunnel_sound;
        qcCapsuleEntryBlankAvatar::m_feedback_url = feedback;
    }

    int bright = 0, dim = 0, seed = 0;
    bool high = false, rfts = false;
    KcColour tint;
    KcString sound, tunnel_sound, feedback;
};

std::string Part(const std::string& input, std::size_t start, std::size_t end)
{
    std::string text = start < input.size() ? input.substr(start, end - start) : std::string();
    // The text cannot start sections of its own; "key[]=" stays. Lines end
    // in CR LF, as the engine's text files do.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '[' && (i == 0 || text[i - 1] == '\n' || text[i - 1] == '\r')) {
            text[i] = ' ';
        }
    }
    return KCrLfLines(text);
}
// The class by name with the text as its template's properties; null when it
// makes no scene node.
KiSceneNode* MakeNode(const char* class_name, std::string properties)
{
    properties = "[Properties]\r\n" + properties;
    KcMemoryFile file;
    if (!file.Open(properties.data(), KiFile::mode_read, static_cast<unsigned>(properties.size()), false)) {
        return nullptr;
    }
    KcINIFile ini;
    ini.Load(&file);
    KcObject* object = KcRegistry::Instance().CreateInstance(KcString(class_name));
    auto* node = dynamic_cast<KiSceneNode*>(object);
    if (!node) {
        delete object;
        return nullptr;
    }
    node->ReadProperties(ini, "Properties");
    return node;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 16) {
        return 0;
    }
    sRecordingWorld* const world = &KRecordingWorld();
    const sStatics statics;
    const char* class_name = classes[data[0] % class_count];
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = std::min(input.find("\n%%\n", 0), input.size());
    world->m_folder.Write("planets.ini", "[Planets]\r\n" + Part(input, split + 4, input.size()));
    KcResourceManager::Instance().PurgeUnreferencedResources();
    qcPlanetProperties::Create();
    qcPlanetsAvatar::Create();
    {
        KcSceneNode root;
        if (KiSceneNode* node = MakeNode(class_name, Part(input, 0, split))) {
            node->SetPosition(KcGenericVector<float>(0, 0, 200));
            root.AddChild(node);
        }
        KcSceneGraph graph;
        for (int frame = 0; frame < 60; ++frame) {
            world->m_clock.Advance(50);
            KnTimeWin32::Tick();
            graph.Add(&root);
            graph.Add(qcPlanetsAvatar::Instance());
            graph.Render();
            graph.End();
            world->m_p_device->Forget();
        }
    }
    qcPlanetsAvatar::Destroy();
    qcPlanetProperties::Destroy();
    // The engine lets go of the last image it drew, so that no input holds one.
    KcGraphicsEngine::Instance().ReleaseTextureImage();
    KcResourceManager::Instance().PurgeUnreferencedResources();
    return 0;
}
