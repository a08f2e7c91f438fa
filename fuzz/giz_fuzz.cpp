// Loads arbitrary bytes as a morph gizmo file and walks everything it read.
#include <cstddef>
#include <cstdint>

#include "MemoryInput.h"
#include "engine/resources/GIZFile.h"

namespace
{
float Sum(const KcGIZFile::sGroup& group)
{
    float sum = 0.0f;
    for (unsigned k = 0; k < group.m_keyframes.Count(); ++k) {
        const KcGIZFile::sKeyFrame& keyframe = group.m_keyframes[k];
        sum += static_cast<float>(keyframe.m_frame + keyframe.m_group) + keyframe.m_parameters[2];
        for (unsigned w = 0; w < keyframe.m_weights.Count(); ++w) {
            sum += keyframe.m_weights[w];
        }
    }
    return sum + static_cast<float>(group.m_objects.Count());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KcMemoryFile input;
    if (size == 0 || !KOpenFuzzInput(input, data, size)) {
        return 0;
    }
    KcGIZFile giz;
    if (!giz.LoadGIZ(&input)) {
        return 0;
    }
    // Loading again appends to what the first load read.
    giz.LoadGIZ(&input);
    volatile float sum = giz.Version();
    for (unsigned g = 0; g < giz.GroupSize(); ++g) {
        sum = sum + Sum(giz.Group(g));
    }
    return 0;
}
