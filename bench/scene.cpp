#include "engine/render/ChannelNodes.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/LightNode.h"
#include "engine/render/Model.h"
#include "engine/render/ModelNode.h"
#include "engine/render/MotionNodes.h"
#include "engine/render/MotionTrack.h"
#include "engine/render/SceneGraph.h"
#include "engine/render/SceneNode.h"
#include "engine/resources/ResourceManager.h"
#include "support/AllocationRecord.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Ten spline keys a second apart, evaluated across and beyond the range.
void BM_MotionTrackGetFrame(benchmark::State& state)
{
    KcMotionTrack track;
    for (int i = 0; i < 10; ++i) {
        const float t = static_cast<float>(i);
        track.AddKeyframe(t, {t, t * 2, -t}, {0.1f * t, 0.2f, -0.1f * t}, {1, 1, 1}, true, 0, 0, 0);
    }
    track.SetExtendMode(EXTEND_REPEAT);
    KcMotionTrack::tVector position, scale;
    KcMotionTrack::tQuaternion orientation;
    float time = 0;
    for (auto _ : state) {
        track.GetFrame(time, position, orientation, scale);
        benchmark::DoNotOptimize(orientation);
        time += 0.037f;
    }
}
BENCHMARK(BM_MotionTrackGetFrame);

// The world transform of a node at the bottom of a chain of the given depth.
void BM_FindWorldTransform(benchmark::State& state)
{
    KcSceneNode root;
    KiSceneNode* node = &root;
    for (int i = 0; i < state.range(0); ++i) {
        KcSceneNode* child = new KcSceneNode;
        child->SetPosition({1, 0, 0});
        node->AddChild(child);
        node = child;
    }
    KiSceneNode::tMatrix4 transform;
    for (auto _ : state) {
        node->FindWorldTransform(transform);
        benchmark::DoNotOptimize(transform);
    }
}
BENCHMARK(BM_FindWorldTransform)->Arg(1)->Arg(8);

// A drawing node: queues itself in the build pass.
class cQueuedNode : public KcSceneNode
{
public:
    cQueuedNode* Clone() const override { return new cQueuedNode(*this); }
    void Build(KcSceneGraph& graph) override
    {
        graph.PushOntoDisplayList(this);
        KcSceneNode::Build(graph);
    }
};

// A frame of the given number of avatars, each a node with two drawing
// children on different lists.
void BM_SceneGraphFrame(benchmark::State& state)
{
    KcSceneGraph graph;
    std::vector<KcSceneNode*> avatars;
    for (int i = 0; i < state.range(0); ++i) {
        KcSceneNode* avatar = new KcSceneNode;
        avatar->SetPosition({static_cast<float>(i), 0, 0});
        for (unsigned list : {3u, 7u}) {
            cQueuedNode* part = new cQueuedNode;
            part->SetRenderPosition(list);
            avatar->AddChild(part);
        }
        avatars.push_back(avatar);
    }
    for (auto _ : state) {
        for (KcSceneNode* avatar : avatars) {
            graph.Add(avatar);
        }
        graph.Render();
        graph.End();
    }
    for (KcSceneNode* avatar : avatars) {
        delete avatar;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SceneGraphFrame)->Arg(100)->Arg(1000);

// The avatars of a populated scene: 2,500 of a channel switch over a motion
// node that holds a model node and a light node (10,000 nodes; one light in
// eighty shines), spread in front of the camera. The model is the built-in
// one of a missing resource, and no device is current: the passes alone are
// measured.
class cAvatars
{
public:
    static constexpr int count = 2500;

    cAvatars()
    {
        KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
        engine.SetViewport(KcGraphicsEngine::sViewport{0, 0, 640, 480}, false);
        engine.SetPinholeCamera({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0.7f);
        KcMotionTrack track;
        track.AddKeyframe(0, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, true, 0, 0, 0);
        track.AddKeyframe(2, {1, 0, 0}, {0.5f, 0, 0}, {1, 1, 1}, true, 0, 0, 0);
        track.SetExtendMode(EXTEND_REPEAT);
        KcEnvelope on;
        on.AddKeyframe(0, 1, false);
        for (int i = 0; i < count; ++i) {
            KcChannelSwitchNode* avatar = new KcChannelSwitchNode;
            avatar->SetChannel("pulse1");
            avatar->SetPosition({static_cast<float>(i % 50 - 25), static_cast<float>(i / 50 - 25), 200});
            KcMotionNode* motion = new KcMotionNode;
            motion->SetMotion(track);
            KcModelNode* model = new KcModelNode;
            model->LoadModel("model:/bench/absent");
            KcLightNode* light = new KcLightNode;
            light->SetIntensity(on);
            light->Enable(i % 80 == 0);
            motion->AddChild(model);
            motion->AddChild(light);
            avatar->AddChild(motion);
            m_avatars.push_back(avatar);
        }
    }
    ~cAvatars()
    {
        for (KiSceneNode* avatar : m_avatars) {
            delete avatar;
        }
        KcResourceManager::Instance().PurgeUnreferencedResources();
    }
    cAvatars(const cAvatars&) = delete;
    cAvatars& operator=(const cAvatars&) = delete;

    void Frame(KcSceneGraph& graph)
    {
        for (KiSceneNode* avatar : m_avatars) {
            graph.Add(avatar);
        }
        graph.Render();
        graph.End();
    }

private:
    std::vector<KiSceneNode*> m_avatars;
};

// The full frame of the avatars; "allocations" counts heap allocations per
// frame after three frames to settle.
void BM_PopulatedSceneFrame(benchmark::State& state)
{
    cAvatars avatars;
    KcSceneGraph graph;
    for (int i = 0; i < 3; ++i) {
        avatars.Frame(graph);
    }
    const unsigned long before = g_allocations.load();
    for (auto _ : state) {
        avatars.Frame(graph);
    }
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(g_allocations.load() - before) /
                                                       static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * cAvatars::count * 4);
}
BENCHMARK(BM_PopulatedSceneFrame)->Unit(benchmark::kMillisecond);

// The reference: the same tree as plain records walked recursively, with the
// matrix compositions a frame makes: every node's world transform from its
// parent's, and the motion's frame as its local transform.
struct sBareNode
{
    KiSceneNode::tMatrix4 m_local{KIdentity};
    std::vector<sBareNode> m_children;
};

void Compose(const sBareNode& node, const KiSceneNode::tMatrix4& parent, KiSceneNode::tMatrix4* sink)
{
    const KiSceneNode::tMatrix4 world = node.m_local * parent;
    benchmark::DoNotOptimize(world);
    for (const sBareNode& child : node.m_children) {
        Compose(child, world, sink);
    }
}

void BM_BareTraversalReference(benchmark::State& state)
{
    KcMotionTrack track;
    track.AddKeyframe(0, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, true, 0, 0, 0);
    track.AddKeyframe(2, {1, 0, 0}, {0.5f, 0, 0}, {1, 1, 1}, true, 0, 0, 0);
    sBareNode root;
    root.m_children.resize(cAvatars::count);
    for (int i = 0; i < cAvatars::count; ++i) {
        sBareNode& avatar = root.m_children[static_cast<std::size_t>(i)];
        avatar.m_local.m30 = static_cast<float>(i % 50 - 25);
        avatar.m_local.m31 = static_cast<float>(i / 50 - 25);
        avatar.m_local.m32 = 200;
        avatar.m_children.resize(1);
        avatar.m_children[0].m_children.resize(2);
    }
    KiSceneNode::tMatrix4 sink;
    float time = 0;
    for (auto _ : state) {
        time += 0.016f;
        for (sBareNode& avatar : root.m_children) {
            KcMotionTrack::tVector position, scale;
            KcMotionTrack::tQuaternion orientation;
            track.GetFrame(time, position, orientation, scale);
            KiSceneNode::tMatrix rotation(orientation);
            avatar.m_children[0].m_local = KiSceneNode::tMatrix4(
                rotation.m00, rotation.m01, rotation.m02, 0, rotation.m10, rotation.m11, rotation.m12, 0, rotation.m20,
                rotation.m21, rotation.m22, 0, position.x, position.y, position.z, 1);
        }
        Compose(root, KiSceneNode::tMatrix4(KIdentity), &sink);
    }
    state.SetItemsProcessed(state.iterations() * cAvatars::count * 4);
}
BENCHMARK(BM_BareTraversalReference)->Unit(benchmark::kMillisecond);
}  // namespace
