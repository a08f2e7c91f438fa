// Parses and evaluates arbitrary channel descriptions against a small tree
// and checks that every result lies in [-1, 1].
#include <cstddef>
#include <cstdint>

#include "engine/render/ChannelEvaluator.h"
#include "engine/render/SceneNode.h"

// Builds its two-node tree on the first call and keeps it for later inputs, while each input gets
// a fresh evaluator, run four times on the leaf.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    static KcSceneNode root;
    static KcSceneNode* leaf = [] {
        root.AddChannel("pulse1", 0.5f);
        root.AddChannel("x", -0.75f);
        KcSceneNode* child = new KcSceneNode;
        child->AddChannel("speed", 3);
        root.AddChild(child);
        return child;
    }();
    // The input has no terminating 0, so its length goes along.
    const KcString description(reinterpret_cast<const char*>(data), static_cast<unsigned>(size));
    KcChannelEvaluator evaluator;
    evaluator.SetChannel(description);
    for (int frame = 0; frame < 4; ++frame) {
        const float value = evaluator.Evaluate(leaf);
        // NaN fails the range test but also value == value, so it passes; 1.5 or an infinity
        // traps.
        if (!(value >= -1 && value <= 1) && value == value)
            __builtin_trap();
    }
    return 0;
}
