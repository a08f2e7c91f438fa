#include "engine/render/AvatarLoader.h"

#include "engine/render/CameraNode.h"
#include "engine/render/ChannelNodes.h"
#include "engine/render/DetailNodes.h"
#include "engine/render/LensFlareNode.h"
#include "engine/render/LightNode.h"
#include "engine/render/ModelNode.h"
#include "engine/render/MotionNodes.h"
#include "engine/render/SceneCommandParser.h"
#include "engine/render/SceneNode.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Statistic.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

int KcAvatarLoader::m_most_nodes = 65536;

KM_DEFINE_CLASS(KcAvatarLoader, KcObject);
KM_BEGIN_PROPERTIES(KcAvatarLoader)
KM_STATIC_PROPERTY(KcAvatarLoader::m_most_nodes, "most_nodes", KtInt), KM_END_PROPERTIES(KcAvatarLoader, KcObject);

namespace
{
// Scenes that name each other through "scene" commands would otherwise
// recurse until the stack runs out.
const unsigned deepest_nested_load = 16;
unsigned nested_loads = 0;
// The depth limit alone still lets a scene that names itself (under another
// spelling of its name) several times load a number of scenes exponential in
// that depth: the scenes read for one avatar are counted too.
const unsigned most_scenes_per_avatar = 256;
// A distant light whose name holds the first four letters of "specular" (as
// "key_specular" does) is a highlight light: the second directional kind.
const KcString highlight_light_mark = KcString("specular").Left(4);
unsigned scenes_for_avatar = 0;
// Scene elements made into nodes for the avatar being loaded.
unsigned nodes_for_avatar = 0;
// The scenes read for the avatar being loaded, by request (null for one
// that was not found): placed many times, a scene is still read once.
std::unordered_map<std::string, std::unique_ptr<KcScene>> scenes_read;

// Levels of the scenes that "scene" commands place below others count
// towards the deepest level.
unsigned levels_above_scene = 0;

KcNestedStatisticTimer& AvatarLoadTimer()
{
    static KcNestedStatisticTimer timer("Avatar load", KcStatisticRegistry::Instance().LoadTimer());
    return timer;
}

void DeleteNodes(const KcArray<KiSceneNode*>& nodes)
{
    for (unsigned i = 0; i < nodes.Count(); ++i) {
        delete nodes[i];
    }
}

// One element waiting for its children's nodes.
struct sBuildStep
{
    KcScene::sNull* m_p_element;
    KcList<KcScene::sNull*>::sNode* m_p_next_child;
    KcArray<KiSceneNode*> m_children;
};

// The avatar is refused: what the steps hold goes.
void RefuseSteps(const std::vector<sBuildStep>& steps)
{
    KDebugSignalError(error_scene_bad_value);
    for (const sBuildStep& built : steps) {
        DeleteNodes(built.m_children);
    }
}

// The scene read for the avatar under the request, read now if it was not.
const KcScene* SceneFor(const KcString& request)
{
    const std::string key(request.CString());
    const auto found = scenes_read.find(key);
    if (found != scenes_read.end()) {
        return found->second.get();
    }
    auto scene = std::make_unique<KcScene>();
    if (!scene->Load(request)) {
        scene.reset();
    }
    return scenes_read.emplace(key, std::move(scene)).first->second.get();
}

// The outermost load of an avatar starts its counts and forgets its scenes
// when it ends.
class cAvatarScope
{
public:
    cAvatarScope()
    {
        if (nested_loads == 0) {
            scenes_for_avatar = 0;
            nodes_for_avatar = 0;
        }
        ++nested_loads;
    }
    ~cAvatarScope()
    {
        if (--nested_loads == 0) {
            scenes_read.clear();
        }
    }
    cAvatarScope(const cAvatarScope&) = delete;
    cAvatarScope& operator=(const cAvatarScope&) = delete;
};

void AddChildren(KiSceneNode* parent, const KcArray<KiSceneNode*>& children)
{
    for (unsigned i = 0; i < children.Count(); ++i) {
        parent->AddChild(children[i]);
    }
}

bool AnyDetailLevel(const KcArray<KiSceneNode*>& nodes)
{
    for (unsigned i = 0; i < nodes.Count(); ++i) {
        if (dynamic_cast<KcDetailLevelNode*>(nodes[i])) {
            return true;
        }
    }
    return false;
}

// The nodes under one new group: a detail switch when any of them is a
// detail level, else a plain group node. Null (and the nodes deleted) when
// no group can be had.
KiSceneNode* Group(const KcArray<KiSceneNode*>& nodes)
{
    KiSceneNode* group = nullptr;
    if (AnyDetailLevel(nodes)) {
        group = new KcDetailSwitchNode;
    } else {
        group = new KcSceneNode;
    }
    if (!group) {
        DeleteNodes(nodes);
        return nullptr;
    }
    AddChildren(group, nodes);
    return group;
}

// A node made from its class's factory and given the command's properties.
template<class T>
KiSceneNode* MakeWithProperties(const KcObject::PropertyValues& properties)
{
    T* node = new T;
    if (node) {
        node->SetProperties(properties);
    }
    return node;
}

// The time-0 frame of the motion as the node's local transform.
void PlaceAtFirstFrame(KiSceneNode* node, const KcMotionTrack& motion)
{
    KcMotionTrack::tVector position, scale;
    KcMotionTrack::tQuaternion orientation;
    motion.GetFrame(0, position, orientation, scale);
    node->SetTransform(position, orientation, scale);
}
}  // namespace

KcAvatarLoader::KcAvatarLoader()
    : m_start_time(0), m_end_time(0), m_make_cameras(false), m_make_lights(false), m_refused(false)
{}

KcAvatarLoader::~KcAvatarLoader() = default;

KiSceneNode* KcAvatarLoader::Load(const KcString& name, bool cameras, bool lights, bool group)
{
    KcNestedTimerScope timing(AvatarLoadTimer());
    return DoLoad(name, cameras, lights, group);
}

KiSceneNode* KcAvatarLoader::LoadWireframe(const KcString& name)
{
    return DoLoad(name, false, false, true);
}

KiSceneNode* KcAvatarLoader::DoLoad(const KcString& name, bool cameras, bool lights, bool group)
{
    if (!KcResourceManager::NormaliseRequest(name, m_name)) {
        return nullptr;
    }
    if (KcResourceManager::Instance().Type(m_name) == "ini") {
        return KiSceneNode::Create(m_name);
    }
    if (nested_loads >= deepest_nested_load || (nested_loads != 0 && scenes_for_avatar >= most_scenes_per_avatar)) {
        return nullptr;
    }
    cAvatarScope avatar;
    ++scenes_for_avatar;
    m_make_cameras = cameras;
    m_make_lights = lights;
    return LoadScene(group);
}

KiSceneNode* KcAvatarLoader::LoadScene(bool group)
{
    const KcScene* scene = SceneFor(m_name);
    if (!scene) {
        return nullptr;
    }
    m_start_time = scene->StartTime();
    m_end_time = scene->EndTime();
    m_refused = false;

    KcArray<KiSceneNode*> results;
    for (auto* node = scene->Roots().Head(); node; node = node->m_p_next) {
        KiSceneNode* result = BuildGraph(node->m_value);
        if (result) {
            results.Add(result);
        }
    }
    // An avatar too deep for the frame passes or too big is not handed out
    // in part; a scene placed in it may have found it too big.
    if (m_refused || nodes_for_avatar > static_cast<unsigned>(std::max(m_most_nodes, 0))) {
        DeleteNodes(results);
        return nullptr;
    }
    if (scene->Roots().Count() == 0) {
        return nullptr;
    }
    if (scene->Roots().Count() == 1 || (results.Count() == 1 && !group)) {
        return results.Count() ? results[0] : nullptr;
    }
    return Group(results);
}

KiSceneNode* KcAvatarLoader::MakeOwnNode(KcScene::sNull* element)
{
    switch (element->m_type) {
    case KcScene::type_null: return MakeSpecialNull(element->m_name, element);
    case KcScene::type_object: return MakeModel(element->m_name);
    case KcScene::type_light: return MakeLight(static_cast<KcScene::sLight*>(element));
    case KcScene::type_camera: return MakeCamera(static_cast<KcScene::sCamera*>(element));
    }
    return nullptr;
}

// Children first, with a stack of its own: a scene that nests copies of a
// long chain of nulls would overflow a recursion.
KiSceneNode* KcAvatarLoader::BuildGraph(KcScene::sNull* element)
{
    const unsigned most_nodes = static_cast<unsigned>(std::max(m_most_nodes, 0));
    std::vector<sBuildStep> steps;
    steps.push_back(sBuildStep{element, element->m_children.Head(), KcArray<KiSceneNode*>()});
    KiSceneNode* result = nullptr;
    while (!steps.empty()) {
        sBuildStep& step = steps.back();
        if ((step.m_p_next_child && levels_above_scene + steps.size() >= deepest_level) ||
            nodes_for_avatar > most_nodes) {
            RefuseSteps(steps);
            m_refused = true;
            return nullptr;
        }
        if (step.m_p_next_child) {
            KcScene::sNull* child = step.m_p_next_child->m_value;
            step.m_p_next_child = step.m_p_next_child->m_p_next;
            steps.push_back(sBuildStep{child, child->m_children.Head(), KcArray<KiSceneNode*>()});
            continue;
        }
        const unsigned levels_above = levels_above_scene;
        levels_above_scene += static_cast<unsigned>(steps.size() - 1);
        result = BuildElement(step.m_p_element, step.m_children);
        levels_above_scene = levels_above;
        steps.pop_back();
        if (result) {
            ++nodes_for_avatar;
        }
        if (!steps.empty() && result) {
            steps.back().m_children.Add(result);
        }
    }
    return result;
}

KiSceneNode* KcAvatarLoader::BuildElement(KcScene::sNull* element, KcArray<KiSceneNode*>& children)
{
    // Detail levels among the children stand under one detail switch.
    if (AnyDetailLevel(children)) {
        KiSceneNode* levels = Group(children);
        children.Clear(false);
        if (levels) {
            children.Add(levels);
        }
    }
    KiSceneNode* own = MakeOwnNode(element);
    if (!own && children.Count() == 0) {
        return nullptr;
    }
    const KcMotionTrack& motion = element->m_motion;
    const bool still = motion.KeyframeCount() < 2;
    KiSceneNode* result = nullptr;
    if (!own) {
        own = still ? static_cast<KiSceneNode*>(new KcSceneNode) : new KcMotionNode;
        result = own;
    }
    if (!own) {
        DeleteNodes(children);
        return nullptr;
    }
    if (KcAnimationNode* animation = dynamic_cast<KcAnimationNode*>(own)) {
        animation->SetMotion(motion);
        result = own;
    } else if (KcMotionNode* moving = dynamic_cast<KcMotionNode*>(result)) {
        moving->SetMotion(motion);
    } else if (still && dynamic_cast<KcDetailLevelNode*>(own)) {
        own->SetTransform(KiSceneNode::tVector(KZero), KiSceneNode::tMatrix(KIdentity), KiSceneNode::tVector(1, 1, 1));
        result = own;
    } else if (still) {
        PlaceAtFirstFrame(own, motion);
        result = own;
    } else {
        KcMotionNode* above = new KcMotionNode;
        above->SetMotion(motion);
        above->AddChild(own);
        result = above;
    }
    AddChildren(own, children);
    return result;
}

KiSceneNode* KcAvatarLoader::MakeModel(const KcString& name)
{
    const int colon = m_name.Find(':');
    KcString url = "Model" + m_name.Mid(static_cast<unsigned>(colon < 0 ? 0 : colon), m_name.Length());
    const int slash = url.Contains('/') ? url.ReverseFind('/') : url.ReverseFind('\\');
    url = url.Left(static_cast<unsigned>(slash + 1));
    KcString base = name.Mid(static_cast<unsigned>(name.ReverseFind('\\') + 1), name.Length());
    base = base.Left(base.Length() > 4 ? base.Length() - 4 : 0);
    base.MakeLowerCase();
    KcModelNode* node = new KcModelNode;
    if (node && !node->LoadModel(url + base)) {
        delete node;
        return nullptr;
    }
    return node;
}

KiSceneNode* KcAvatarLoader::MakeSpecialNull(const KcString& name, KcScene::sNull* element)
{
    KcSceneCommandParser parser;
    if (!name.Contains('<') || !parser.Parse(name)) {
        return nullptr;
    }
    const KcString& command = parser.Command();
    const KcObject::PropertyValues& properties = parser.Properties();
    if (command == "anim") {
        return HandleAnimationCommand(properties);
    }
    if (command == "scene") {
        return HandleSceneCommand(properties);
    }
    if (command == "switch") {
        return HandleChannelSwitchCommand(properties);
    }
    if (command == "node") {
        return HandleGenericNodeCommand(properties);
    }
    if (command == "detail_switch") {
        return HandleDetailSwitchCommand(properties);
    }
    if (command == "envelope") {
        return HandleEnvelopeNodeCommand(properties, element);
    }
    return nullptr;
}

KiSceneNode* KcAvatarLoader::MakeLight(KcScene::sLight* element)
{
    KcLensFlareNode* flare = nullptr;
    const KcColour colour(element->m_colour[0], element->m_colour[1], element->m_colour[2]);
    const bool spot = element->m_light_type == 3;
    if (element->m_lens_flare && (flare = new KcLensFlareNode)) {
        const bool* option = element->m_flare_options;
        const bool* fade = element->m_flare_fade;
        flare->SetColour(colour);
        flare->SetIntensity(element->m_flare_intensity);
        if (option[6]) {
            flare->SetAnamorphicDistortion(element->m_flare_distort_factor);
        }
        if (fade[0]) {
            flare->SetNominalDistance(element->m_flare_nominal_distance);
        }
        if (option[3]) {
            flare->SetStyle(element->m_flare_star_filter < 5 ? 2 : 3);
        } else {
            flare->SetStyle(option[4] ? 1 : 0);
        }
        unsigned options = option[7] ? 3 : 1;
        options |= (option[5] ? 0x20u : 0u) | (spot ? 4u : 0u) | (fade[0] ? 8u : 0u) | (fade[1] ? 0x10u : 0u);
        flare->SetOptions(options);
    }
    if (!m_make_lights && !element->m_name.Contains('<')) {
        return flare;
    }
    KcLightNode* light = new KcLightNode;
    light->SetIntensity(element->m_intensity);
    light->SetColour(colour);
    if (element->m_light_type == 1 || spot) {
        light->SetType(KcLightNode::sLight::LT_Point);
        light->SetRange(element->m_range.GetValue(0));
    } else if (element->m_light_type == 2) {
        const bool specular = element->m_name.Contains(highlight_light_mark);
        light->SetType(specular ? KcLightNode::sLight::LT_Directional2 : KcLightNode::sLight::LT_Directional);
    }
    if (flare) {
        light->AddChild(flare);
    }
    light->SetName(element->m_name);
    return light;
}

KiSceneNode* KcAvatarLoader::MakeCamera(KcScene::sCamera* element)
{
    if (!m_make_cameras) {
        return nullptr;
    }
    KcCameraNode* camera = new KcCameraNode;
    camera->SetZoomFactor(element->m_zoom_factor);
    return camera;
}

KiSceneNode* KcAvatarLoader::HandleAnimationCommand(const KcObject::PropertyValues& properties)
{
    return MakeWithProperties<KcAnimationNode>(properties);
}

KiSceneNode* KcAvatarLoader::HandleChannelSwitchCommand(const KcObject::PropertyValues& properties)
{
    return MakeWithProperties<KcChannelSwitchNode>(properties);
}

KiSceneNode* KcAvatarLoader::HandleDetailSwitchCommand(const KcObject::PropertyValues& properties)
{
    return MakeWithProperties<KcDetailLevelNode>(properties);
}

KiSceneNode* KcAvatarLoader::HandleEnvelopeNodeCommand(const KcObject::PropertyValues& properties,
                                                       KcScene::sNull* element)
{
    KcEnvelopeNode* node = new KcEnvelopeNode;
    node->SetProperties(properties);
    node->SetEnvelope(element->m_dissolve);
    return node;
}

KiSceneNode* KcAvatarLoader::HandleGenericNodeCommand(const KcObject::PropertyValues& properties)
{
    return KiSceneNode::Create(properties);
}

// A scene in the same folder as this one, loaded by a loader of its own.
KiSceneNode* KcAvatarLoader::HandleSceneCommand(const KcObject::PropertyValues& properties)
{
    KcValue value;
    KcString name;
    if (properties.Find("name", value)) {
        value.Assign(name);
    }
    name.MakeLowerCase();
    if (name.Length() == 0) {
        return nullptr;
    }
    const int slash = m_name.ReverseFind('/');
    const KcString url = m_name.Left(static_cast<unsigned>(slash + 1)) + name;
    if (url == m_name) {
        return nullptr;
    }
    KcAvatarLoader loader;
    return loader.Load(url, m_make_cameras, m_make_lights, true);
}
