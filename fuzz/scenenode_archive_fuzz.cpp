// Loads arbitrary bytes as the archive form of each scene node kind that adds
// to the scene-node form (motion, animation, detail level): the first byte
// picks the kind, the rest is the archive. What loads is prepared twice, so
// that fuzzed motion keys are played, and stored again.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/render/DetailNodes.h"
#include "engine/render/MotionNodes.h"
#include "engine/resources/MemoryFile.h"
#include "engine/utils/FileArchive.h"

namespace
{
KiSceneNode* MakeNode(uint8_t kind)
{
    switch (kind % 3) {
    case 0: return new KcMotionNode;
    case 1: return new KcAnimationNode;
    default: return new KcDetailLevelNode;
    }
}

void StoreAgain(KiSceneNode& node)
{
    KcMemoryFile file;
    if (file.Open(nullptr, KiFile::mode_write, 0, false)) {
        KcFileArchive archive(&file, KcArchive::Store);
        node.Serialise(archive);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    std::unique_ptr<KiSceneNode> node(MakeNode(data[0]));
    KcMemoryFile file;
    if (!file.Open(const_cast<uint8_t*>(data + 1), KiFile::mode_read, static_cast<unsigned>(size - 1), false)) {
        return 0;
    }
    {
        KcFileArchive archive(&file, KcArchive::Load);
        node->Serialise(archive);
    }
    node->SetProperty("channel", KcValue(KcString("pulse1?+")));
    node->Prepare();
    node->Prepare();
    float radius = 0;
    node->FindSubtreeWorldRadius(radius);
    StoreAgain(*node);
    return 0;
}
