// Loads arbitrary bytes as a morph gizmo file and walks everything it read.
#include <cstddef>
#include <cstdint>

#include "engine/resources/GIZFile.h"
#include "engine/resources/MemoryFile.h"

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
    if (size == 0 || size > 1u << 20) {
        return 0;
    }
    KcMemoryFile input;
    if (!input.Open(const_cast<uint8_t*>(data), KiFile::mode_read, static_cast<unsigned>(size), false)) {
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
