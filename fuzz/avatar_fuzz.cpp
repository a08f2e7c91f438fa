// Loads fuzzed INI text as the template of one of the space scenery's avatar
// classes (the first byte picks it) and renders it for 60 frames on the
// recording device, through the planets avatar for the classes it draws,
// moving and shrinking it a little every frame under a root whose thrust
// channel ("lz") steps through off, full, reversed and not a number. A
// second part after a line of "%%" is "ini:/planets", the planet looks the
// bodies draw from. The class's static settings are put back after each
// input, so that one input cannot change the next. The space dust takes the
// text as its dynamics' properties and flies through a world whose focus
// moves, jumps and turns, its particles never beyond their blocks; the cloud
// takes its nebula ("far_distance", "texture", "colour", "density") from it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "RecordingWorld.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/ParticleEmitterNode.h"
#include "engine/render/SceneGraph.h"
#include "engine/render/SceneNode.h"
#include "engine/resources/INIFile.h"
#include "engine/resources/MemoryFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/world/World.h"
#include "game/visuals/AsteroidAvatar.h"
#include "game/visuals/CockpitAvatar.h"
#include "game/visuals/NebulaAvatar.h"
#include "game/visuals/PlanetAvatar.h"
#include "game/visuals/PlanetProperties.h"
#include "game/visuals/PlanetsAvatar.h"
#include "game/visuals/SceneryAvatars.h"
#include "game/visuals/StarfieldAvatar.h"
#include "game/visuals/SunAvatar.h"
#include "game/visuals/TeleportDynamics.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"

namespace
{
const char* const classes[] = {"qcStarfieldAvatar", "qcPlanetAvatar",  "qcSunAvatar",          "qcNebulaAvatar",
                               "qcAsteroidAvatar",  "qcCockpitAvatar", "qcWaypointAvatar",     "qcPlanetsAvatar",
                               "qcMovieAvatar",     "qcSignAvatar",    "qcLDAAvatar",          "qcTeleportDynamics",
                               "qcCloudAvatar",     "qcBeamAvatar",    "qcMissileTrailAvatar", "qcFlameConeAvatar",
                               "qcShockwaveAvatar"};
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
    }
    void Restore() const
    {
        qcStarfieldAvatar::m_bright_star_count = bright;
        qcStarfieldAvatar::m_dim_star_count = dim;
        qcStarfieldAvatar::m_high_quality = high;
        qcStarfieldAvatar::m_tint = tint;
        qcStarfieldAvatar::m_seed = seed;
        qcPlanetAvatar::m_3rfts_mode = rfts;
    }

    int bright = 0, dim = 0, seed = 0;
    bool high = false, rfts = false;
    KcColour tint;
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
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

// The focus's move in each frame of a cycle: still, creeping, flying, a move
// past the dust's sphere, a jump, and back.
const float focus_moves[] = {0, 3, 40, 40, 1000, 2500, -40, 0, 500, 1e30f};

// The frame's focus move, and every seventh frame a turn of the camera.
void MoveView(KcWorld& world, tPosition& focus, int frame)
{
    const float move = focus_moves[frame % (sizeof(focus_moves) / sizeof(focus_moves[0]))];
    focus += tPosition(0.6 * move, 0, 0.8 * move);
    world.SetGraphicsFocus(focus);
    const float turn = 0.3f * static_cast<float>(frame / 7);
    KcGraphicsEngine::Instance().SetPinholeCamera(tVector(0, 0, 0), tVector(std::sin(turn), 0, std::cos(turn)),
                                                  tVector(0, 1, 0), 1.0f);
}

// The dust's particles stay within its blocks and its rounded request.
void CheckDust(const KcParticleEmitterNode& node)
{
    const KiParticleEmitter* emitter = node.Emitter();
    const auto* dust = emitter ? dynamic_cast<const qcTeleportDynamics*>(emitter->Dynamics()) : nullptr;
    if (!dust) {
        return;
    }
    unsigned total = 0;
    for (const qcTeleportDynamics::sBlock& block : dust->Blocks()) {
        if (block.m_count > block.m_capacity || block.m_capacity != dust->BlockCapacity() ||
            (block.m_count != 0 && !block.m_p_particles)) {
            __builtin_trap();
        }
        total += block.m_count;
    }
    if (total > dust->MaxParticles() || dust->MaxParticles() != dust->Blocks().size() * dust->BlockCapacity() ||
        dust->Blocks().size() > KcParticleDynamics::max_blocks) {
        __builtin_trap();
    }
}

// The dust's emitter node from templates of the input's dynamics.
KcParticleEmitterNode* MakeDust(sRecordingWorld& world, const std::string& properties)
{
    world.m_folder.Write("dust_emitter.ini", "[Class]\r\nname=KcParticleEmitter\r\n[Properties]\r\ntime=0\r\n");
    world.m_folder.Write("dust_dynamics.ini", "[Class]\r\nname=qcTeleportDynamics\r\n[Properties]\r\n" + properties);
    world.m_folder.Write("dust_draw.ini", "[Class]\r\nname=qcCornflakeDraw\r\n");
    auto* node = new KcParticleEmitterNode;
    KcObject::PropertyValues values;
    values[KcString("emitter")] = KcValue(KcString("ini:/dust_emitter"));
    values[KcString("dynamics")] = KcValue(KcString("ini:/dust_dynamics"));
    values[KcString("draw")] = KcValue(KcString("ini:/dust_draw"));
    node->SetProperties(values);
    return node;
}

// The cloud with the nebula the text names.
qcCloudAvatar* MakeCloud(const std::string& properties)
{
    std::string text = "[Nebula]\r\n" + properties;
    KcMemoryFile file;
    if (!file.Open(text.data(), KiFile::mode_read, static_cast<unsigned>(text.size()), false)) {
        return nullptr;
    }
    KcINIFile ini;
    ini.Load(&file);
    const KcString section("Nebula");
    auto* cloud = new qcCloudAvatar;
    const tVector colour = ini.Vector(section, "colour", tVector(1, 1, 1));
    cloud->SetNebula(ini.Float(section, "far_distance", 10000), ini.String(section, "texture", KcString()),
                     KcColour(colour.x, colour.y, colour.z));
    cloud->SetDensity(ini.Float(section, "density", 1));
    return cloud;
}

// The class by name with the text as its template's properties; null when it
// makes no scene node.
KiSceneNode* MakeNode(sRecordingWorld& world, const char* class_name, std::string properties)
{
    if (std::string(class_name) == "qcTeleportDynamics") {
        return MakeDust(world, properties);
    }
    if (std::string(class_name) == "qcCloudAvatar") {
        return MakeCloud(properties);
    }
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

// The thrust channel's value in a frame: off, full, reversed, then not a number.
float Thrust(int frame)
{
    static const float values[] = {0, 1, -0.5f, std::numeric_limits<float>::quiet_NaN()};
    return values[frame / 15 % 4];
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
        KcWorld flight;
        flight.SetAsActiveWorld();
        tPosition focus(KZero);
        KcSceneNode root;
        root.AddChannel("lz", 0);
        if (KiSceneNode* node = MakeNode(*world, class_name, Part(input, 0, split))) {
            root.AddChild(node);
        }
        KcSceneGraph graph;
        for (int frame = 0; frame < 60; ++frame) {
            root.SetChannelValue("lz", Thrust(frame));
            // Looked up afresh: a node may remove itself once it is over.
            if (KiSceneNode* node = root.FirstChildNode()) {
                const float scale = 4 * std::pow(0.8f, static_cast<float>(frame));
                node->SetTransform(KcGenericVector<float>(static_cast<float>(frame), 0, 200), node->Orientation(),
                                   KcGenericVector<float>(scale, scale, scale));
            }
            world->m_clock.Advance(50);
            KnTimeWin32::Tick();
            MoveView(flight, focus, frame);
            graph.Add(&root);
            graph.Add(qcPlanetsAvatar::Instance());
            graph.Render();
            graph.End();
            world->m_p_device->Forget();
            if (auto* dust = dynamic_cast<KcParticleEmitterNode*>(root.FirstChildNode())) {
                CheckDust(*dust);
            }
        }
    }
    KcGraphicsEngine::Instance().SetPinholeCamera(tVector(0, 0, 0), tVector(0, 0, 1), tVector(0, 1, 0), 1.0f);
    qcPlanetsAvatar::Destroy();
    qcPlanetProperties::Destroy();
    // The engine lets go of the last image it drew, so that no input holds one.
    KcGraphicsEngine::Instance().ReleaseTextureImage();
    KcResourceManager::Instance().PurgeUnreferencedResources();
    return 0;
}
