#include "engine/render/MotionTrack.h"
#include "engine/render/SceneGraph.h"
#include "engine/render/SceneNode.h"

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
}  // namespace
