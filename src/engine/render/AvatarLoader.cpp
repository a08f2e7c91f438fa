#include "engine/render/AvatarLoader.h"

#include "engine/render/SceneCommandParser.h"
#include "engine/render/SceneNode.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Statistic.h"

#include <vector>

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
unsigned scenes_for_avatar = 0;

// Levels of the scenes that "scene" commands place below others count
// towards the deepest level.
unsigned levels_above_scene = 0;

KcNestedStatisticTimer& LoadTimer()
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

void AddChildren(KiSceneNode* parent, const KcArray<KiSceneNode*>& children)
{
    for (unsigned i = 0; i < children.Count(); ++i) {
        parent->AddChild(children[i]);
    }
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
    : m_start_time(0), m_end_time(0), m_make_cameras(false), m_make_lights(false), m_unsupported(false)
{}

KcAvatarLoader::~KcAvatarLoader() = default;

KiSceneNode* KcAvatarLoader::Load(const KcString& name, bool cameras, bool lights, bool group)
{
    KcNestedTimerScope timing(LoadTimer());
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
    if (nested_loads == 0) {
        scenes_for_avatar = 0;
    }
    if (nested_loads >= deepest_nested_load || scenes_for_avatar >= most_scenes_per_avatar) {
        return nullptr;
    }
    ++scenes_for_avatar;
    m_make_cameras = cameras;
    m_make_lights = lights;
    ++nested_loads;
    KiSceneNode* result = LoadScene(group);
    --nested_loads;
    return result;
}

KiSceneNode* KcAvatarLoader::LoadScene(bool group)
{
    KcScene scene;
    if (!scene.Load(m_name)) {
        return nullptr;
    }
    m_start_time = scene.StartTime();
    m_end_time = scene.EndTime();
    m_unsupported = false;

    KcArray<KiSceneNode*> results;
    for (auto* node = scene.Roots().Head(); node; node = node->m_p_next) {
        KiSceneNode* result = BuildGraph(node->m_value);
        if (result) {
            results.Add(result);
        }
    }
    // An avatar that needs node kinds this engine cannot make is not handed
    // out in part.
    if (m_unsupported) {
        DeleteNodes(results);
        return nullptr;
    }
    if (scene.Roots().Count() == 0) {
        return nullptr;
    }
    if (scene.Roots().Count() == 1 || (results.Count() == 1 && !group)) {
        return results.Count() ? results[0] : nullptr;
    }
    KcSceneNode* group_node = new KcSceneNode;
    if (!group_node) {
        DeleteNodes(results);
        return nullptr;
    }
    AddChildren(group_node, results);
    return group_node;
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
    std::vector<sBuildStep> steps;
    steps.push_back(sBuildStep{element, element->m_children.Head(), KcArray<KiSceneNode*>()});
    KiSceneNode* result = nullptr;
    while (!steps.empty()) {
        sBuildStep& step = steps.back();
        if (step.m_p_next_child && levels_above_scene + steps.size() >= deepest_level) {
            KDebugSignalError(error_scene_bad_value);
            for (const sBuildStep& built : steps) {
                DeleteNodes(built.m_children);
            }
            return Unsupported();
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
        if (!steps.empty() && result) {
            steps.back().m_children.Add(result);
        }
    }
    return result;
}

KiSceneNode* KcAvatarLoader::BuildElement(KcScene::sNull* element, const KcArray<KiSceneNode*>& children)
{
    KiSceneNode* own = MakeOwnNode(element);
    if (!own && children.Count() == 0) {
        return nullptr;
    }
    // A moving element needs a motion node above its own node.
    if (element->m_motion.KeyframeCount() >= 2) {
        delete own;
        DeleteNodes(children);
        return Unsupported();
    }
    if (!own) {
        own = new KcSceneNode;
        if (!own) {
            DeleteNodes(children);
            return nullptr;
        }
    }
    PlaceAtFirstFrame(own, element->m_motion);
    AddChildren(own, children);
    return own;
}

KiSceneNode* KcAvatarLoader::Unsupported()
{
    m_unsupported = true;
    return nullptr;
}

// Model nodes are not part of this engine yet.
KiSceneNode* KcAvatarLoader::MakeModel(const KcString&)
{
    return Unsupported();
}

KiSceneNode* KcAvatarLoader::MakeSpecialNull(const KcString& name, KcScene::sNull*)
{
    KcSceneCommandParser parser;
    if (!name.Contains('<') || !parser.Parse(name)) {
        return nullptr;
    }
    const KcString& command = parser.Command();
    if (command == "node") {
        return HandleGenericNodeCommand(parser.Properties());
    }
    if (command == "scene") {
        return HandleSceneCommand(parser.Properties());
    }
    // Animation, channel switch, detail level and envelope nodes are not
    // part of this engine yet.
    if (command == "anim" || command == "switch" || command == "detail_switch" || command == "envelope") {
        return Unsupported();
    }
    return nullptr;
}

// Lens-flare and light nodes are not part of this engine yet.
KiSceneNode* KcAvatarLoader::MakeLight(KcScene::sLight* element)
{
    if (element->m_lens_flare || m_make_lights || element->m_name.Contains('<')) {
        return Unsupported();
    }
    return nullptr;
}

// Camera nodes are not part of this engine yet.
KiSceneNode* KcAvatarLoader::MakeCamera(KcScene::sCamera*)
{
    return m_make_cameras ? Unsupported() : nullptr;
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
