// Loads fuzzed INI text as the template of one of the space scenery's and
// the capsule jump's avatar classes (the first byte picks it) and renders it
// for 60 frames on the recording device, through the planets avatar for the
// classes it draws, moving and shrinking it a little every frame under a root
// whose thrust channel ("lz") steps through off, full, reversed and not a
// number. A second part after a line of "%%" is "ini:/planets", the planet
// looks the bodies draw from. The particle effects take three more parts, their
// dynamics', draw's and emitter's templates; the electric effect is put on a
// sim whose avatar holds the tests' model of edges, with the divisor and
// seconds the node's text gives ("fuzz_divisor", "fuzz_seconds"). Their
// particles never exceed what their blocks hold. The space dust takes the
// text as its dynamics' properties and flies through a world whose focus
// moves, jumps and turns, its particles never beyond their blocks; the cloud
// takes its nebula ("far_distance", "texture", "colour", "density") from it.
// The class's static settings are put back after each input, so that one
// input cannot change the next.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "RecordingWorld.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/ModelNode.h"
#include "engine/render/ParticleDynamics.h"
#include "engine/render/ParticleEmitterNode.h"
#include "engine/render/SceneGraph.h"
#include "engine/render/SceneNode.h"
#include "engine/resources/INIFile.h"
#include "engine/resources/MemoryFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/world/World.h"
#include "game/core/Sim.h"
#include "game/visuals/AlienSwarmAvatar.h"
#include "game/visuals/AlienSwarmDynamics.h"
#include "game/visuals/AsteroidAvatar.h"
#include "game/visuals/CapsuleEffect.h"
#include "game/visuals/CockpitAvatar.h"
#include "game/visuals/DisruptorDynamics.h"
#include "game/visuals/ElectricEffectAvatar.h"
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
const char* const classes[] = {"qcStarfieldAvatar",
                               "qcPlanetAvatar",
                               "qcSunAvatar",
                               "qcNebulaAvatar",
                               "qcAsteroidAvatar",
                               "qcCockpitAvatar",
                               "qcWaypointAvatar",
                               "qcPlanetsAvatar",
                               "qcMovieAvatar",
                               "qcSignAvatar",
                               "qcLDAAvatar",
                               "qcTeleportDynamics",
                               "qcCloudAvatar",
                               "qcBeamAvatar",
                               "qcMissileTrailAvatar",
                               "qcFlameConeAvatar",
                               "qcShockwaveAvatar",
                               "qcAlienSwarmAvatar",
                               "qcElectricEffectAvatar",
                               "qcCapsuleEntryBlankAvatar",
                               "qcCapsuleSpaceAvatar",
                               "qcCapsuleEffectNode"};
constexpr unsigned class_count = sizeof(classes) / sizeof(classes[0]);
const std::string swarm_class = "qcAlienSwarmAvatar";
const std::string electric_class = "qcElectricEffectAvatar";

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

// The text read as an INI file's "Properties" section.
bool ReadProperties(std::string properties, KcINIFile& ini)
{
    properties = "[Properties]\r\n" + properties;
    KcMemoryFile file;
    if (!file.Open(properties.data(), KiFile::mode_read, static_cast<unsigned>(properties.size()), false)) {
        return false;
    }
    ini.Load(&file);
    return true;
}

// The cloud with the nebula the text names.
qcCloudAvatar* MakeCloud(const std::string& properties)
{
    KcINIFile ini;
    if (!ReadProperties(properties, ini)) {
        return nullptr;
    }
    const KcString section("Properties");
    auto* cloud = new qcCloudAvatar;
    const tVector colour = ini.Vector(section, "colour", tVector(1, 1, 1));
    cloud->SetNebula(ini.Float(section, "far_distance", 10000), ini.String(section, "texture", KcString()),
                     KcColour(colour.x, colour.y, colour.z));
    cloud->SetDensity(ini.Float(section, "density", 1));
    return cloud;
}

// The class by name with the text as its template's properties; null when it
// makes no scene node.
KiSceneNode* MakeNode(sRecordingWorld& world, const char* class_name, const std::string& properties)
{
    if (std::string(class_name) == "qcTeleportDynamics") {
        return MakeDust(world, properties);
    }
    if (std::string(class_name) == "qcCloudAvatar") {
        return MakeCloud(properties);
    }
    KcINIFile ini;
    if (!ReadProperties(properties, ini)) {
        return nullptr;
    }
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

// The input's parts, each ended by a line of "%%".
std::vector<std::string> Parts(const std::string& input)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (parts.size() < 5) {
        const std::size_t end = std::min(input.find("\n%%\n", start), input.size());
        parts.push_back(Part(input, start, end));
        start = end + 4;
    }
    return parts;
}

// The particle templates under "fuzz/", and the node's text naming them.
std::string WriteParticleTemplates(sRecordingWorld& world, const std::string& class_name,
                                   const std::vector<std::string>& parts)
{
    const bool swarm = class_name == swarm_class;
    const std::string dynamics = swarm ? "qcAlienSwarmDynamics" : "qcDisruptorDynamics";
    const std::string draw = swarm ? "qcAlienSwarmDraw" : "KcParticleDrawBillBoard";
    world.m_folder.Write("fuzz/dynamics.ini", "[Class]\r\nname=" + dynamics + "\r\n[Properties]\r\n" + parts[2]);
    world.m_folder.Write("fuzz/draw.ini", "[Class]\r\nname=" + draw + "\r\n[Properties]\r\n" + parts[3]);
    world.m_folder.Write("fuzz/emitter.ini", "[Class]\r\nname=KcParticleEmitter\r\n[Properties]\r\n" + parts[4]);
    return parts[0] + "\r\nemitter=ini:/fuzz/emitter\r\ndynamics=ini:/fuzz/dynamics\r\ndraw=ini:/fuzz/draw\r\n";
}

// The tests' run of edges, made by their model writer when the target was built.
void WriteEdgesModel(sRecordingWorld& world)
{
    static const std::string bytes = [] {
        std::ifstream file(TARN_FUZZ_EDGES_MODEL, std::ios::binary);
        std::stringstream read;
        read << file.rdbuf();
        return read.str();
    }();
    world.m_folder.Write("models/edges.tmo", bytes);
}

// A sim of radius 200 whose avatar holds the model of edges, with the effect
// from "ini:/fuzz/node".
void AddElectricEffect(qiSim& sim, const std::string& text)
{
    auto* avatar = new KcSceneNode();
    avatar->SetPosition(KcGenericVector<float>(0, 0, 200));
    auto* model = new KcModelNode();
    model->LoadModel("model:/models/edges");
    avatar->AddChild(model);
    sim.SetRadius(200);
    sim.AttachAvatar(avatar);
    KcINIFile ini;
    ReadProperties(text, ini);
    const float divisor = ini.Float("Properties", "fuzz_divisor", 25);
    const float seconds = ini.Float("Properties", "fuzz_seconds", 2);
    qcElectricEffectAvatar::AddTo(sim, "ini:/fuzz/node", divisor, seconds);
}

// Stops the run when an effect holds more particles than its blocks.
void CheckParticles(const KiSceneNode* node)
{
    const auto* emitter_node = dynamic_cast<const KcParticleEmitterNode*>(node);
    const KiParticleEmitter* emitter = emitter_node ? emitter_node->Emitter() : nullptr;
    const KiParticleDynamics* dynamics = emitter ? emitter->Dynamics() : nullptr;
    if (const auto* swarm = dynamic_cast<const qcAlienSwarmDynamics*>(dynamics)) {
        if (swarm->ActiveParticles() > swarm->Capacity() || swarm->Capacity() != 78) {
            __builtin_trap();
        }
    } else if (const auto* bolts = dynamic_cast<const qcDisruptorDynamics*>(dynamics)) {
        unsigned total = 0;
        for (const qcDisruptorDynamics::sBlock& block : bolts->Blocks()) {
            if (block.m_count > bolts->BlockCapacity() || block.m_count % 3 != 0) {
                __builtin_trap();
            }
            total += block.m_count;
        }
        if (total != bolts->ActiveParticles() || bolts->Blocks().size() > KcParticleDynamics::max_blocks) {
            __builtin_trap();
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 16) {
        return 0;
    }
    sRecordingWorld* const world = &KRecordingWorld();
    const sStatics statics;
    const std::string class_name = classes[data[0] % class_count];
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> parts = Parts(input);
    world->m_folder.Write("planets.ini", "[Planets]\r\n" + parts[1]);
    const bool particles = class_name == swarm_class || class_name == electric_class;
    if (particles) {
        parts[0] = WriteParticleTemplates(*world, class_name, parts);
    }
    KcResourceManager::Instance().PurgeUnreferencedResources();
    qcPlanetProperties::Create();
    qcPlanetsAvatar::Create();
    {
        KcWorld flight;
        flight.SetAsActiveWorld();
        tPosition focus(KZero);
        KcSceneNode root;
        root.AddChannel("lz", 0);
        qiSim sim;
        if (class_name == electric_class) {
            WriteEdgesModel(*world);
            world->m_folder.Write("fuzz/node.ini",
                                  "[Class]\r\nname=" + electric_class + "\r\n[Properties]\r\n" + parts[0]);
            AddElectricEffect(sim, parts[0]);
        } else if (KiSceneNode* node = MakeNode(*world, class_name.c_str(), parts[0])) {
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
            graph.Add(sim.Avatar() ? sim.Avatar() : &root);
            graph.Add(qcPlanetsAvatar::Instance());
            graph.Render();
            graph.End();
            world->m_p_device->Forget();
            if (auto* dust = dynamic_cast<KcParticleEmitterNode*>(root.FirstChildNode())) {
                CheckDust(*dust);
            }
            CheckParticles(sim.Avatar() ? qcElectricEffectAvatar::Find(sim) : root.FirstChildNode());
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
