#pragma once

#include "drivers/glint/VectorMaths.h"

#include <cstddef>

namespace glint
{

// Adds w times a morph target to the positions (floats 0-2) and normals
// (floats 3-5, renormalised) of count vertices of stride floats.
inline void AddMorphTarget(float* vertices, unsigned stride, unsigned count, const float* positions,
                           const float* normals, float w, bool has_position, bool has_normal)
{
    for (unsigned v = 0; v < count; ++v) {
        float* vertex = vertices + static_cast<size_t>(v) * stride;
        const float* p = positions + static_cast<size_t>(v) * 3;
        const float* n = normals + static_cast<size_t>(v) * 3;
        if (has_position) {
            vertex[0] += w * p[0];
            vertex[1] += w * p[1];
            vertex[2] += w * p[2];
        }
        if (has_normal) {
            vertex[3] += w * n[0];
            vertex[4] += w * n[1];
            vertex[5] += w * n[2];
            ApproxNormalise(vertex + 3);
        }
    }
}

}
