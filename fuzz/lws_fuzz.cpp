// Reads arbitrary bytes as the scene "lws:/avatars/fuzzed": as a scene,
// evaluating every element's motion and envelopes at a few times, and as an
// avatar, which then goes through two frames of a scene graph. Beside it lies a small scene "inner" that "scene" commands can
// name. Inputs up to 1 MiB: enough for chains of nulls far deeper than the
// avatar loader takes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/AvatarLoader.h"
#include "engine/render/Scene.h"
#include "engine/render/SceneGraph.h"
#include "engine/render/SceneNode.h"
#include "engine/resources/ResourceManager.h"

namespace fs = std::filesystem;

namespace
{
const size_t largest_input = 1u << 20;
const float probe_times[] = {-3.5f, 0.0f, 0.25f, 1.0f, 7.75f, 1e9f};

const char inner_scene[] = "LWSC\n1\n\nFirstFrame 0\nLastFrame 10\nFramesPerSecond 10\n\n"
                           "AddNullObject <node class=KcSceneNode>\n"
                           "ObjectMotion (unnamed)\n  9\n  1\n  1 2 3 0 0 0 1 1 1\n  0 0 0 0 0\nEndBehavior 1\n";

class cFolder
{
public:
    cFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "tarn-lws-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_base = pattern;
        fs::create_directories(m_base / "avatars");
        Write("inner", inner_scene);
        KcResourceManager::Instance().AddSearchPath(KcString(m_base.string().c_str()));
    }

    ~cFolder()
    {
        std::error_code ignored;
        fs::remove_all(m_base, ignored);
    }

    void Write(const std::string& name, const std::string& content) const
    {
        std::ofstream(m_base / "avatars" / (name + ".lws"), std::ios::binary) << content;
    }

private:
    fs::path m_base;
};

void Probe(const KcScene::sNull& element)
{
    for (float time : probe_times) {
        KcMotionTrack::tVector position, scale;
        KcMotionTrack::tQuaternion orientation;
        element.m_motion.GetFrame(time, position, orientation, scale);
        element.m_dissolve.GetValue(time);
        if (element.m_type == KcScene::type_light) {
            const auto& light = static_cast<const KcScene::sLight&>(element);
            light.m_intensity.GetValue(time);
            light.m_range.GetValue(time);
            light.m_flare_intensity.GetValue(time);
        }
    }
}

// Every element, with a stack of its own as the scene's trees can be deep.
void ProbeAll(const KcScene& scene)
{
    KcArray<const KcScene::sNull*> stack;
    for (auto* node = scene.Roots().Head(); node; node = node->m_p_next)
        stack.Add(node->m_value);
    while (stack.Count() != 0) {
        const KcScene::sNull* element = stack[stack.Count() - 1];
        stack.RemoveAt(stack.Count() - 1);
        Probe(*element);
        for (auto* node = element->m_children.Head(); node; node = node->m_p_next)
            stack.Add(node->m_value);
    }
}

void ReadScene(const KcString& name)
{
    KcScene scene;
    if (!scene.Load(name))
        return;
    ProbeAll(scene);
    scene.FindElement(KcString("Null"));
    if (scene.Roots().Count() != 0)
        scene.FindElement(scene.Roots().Tail()->m_value->m_name);
}

void ReadAvatar(const KcString& name, bool everything)
{
    KcAvatarLoader loader;
    KiSceneNode* avatar = loader.Load(name, everything, everything, !everything);
    if (!avatar)
        return;
    KcSceneGraph graph;
    for (int frame = 0; frame < 2; ++frame) {
        graph.Add(avatar);
        graph.Render();
        graph.End();
    }
    delete avatar;
    // Models the avatar loaded stay cached until nothing holds them.
    KcResourceManager::Instance().PurgeUnreferencedResources();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static cFolder folder;
    if (size > largest_input)
        return 0;
    folder.Write("fuzzed", std::string(reinterpret_cast<const char*>(data), size));
    const KcString name("lws:/avatars/fuzzed");
    ReadScene(name);
    ReadAvatar(name, size % 2 == 0);
    return 0;
}
