#pragma once

#include "engine/utils/Matrix.h"
#include "platform/d3d7/Types.h"

#include <algorithm>
#include <cmath>

// Small vector helpers shared by shaders and surfaces.
namespace glint
{

// A fast estimate of a vector's length, within a few per cent. Inline, as
// morphing renormalises every normal once per target.
inline float ApproxLength(float x, float y, float z)
{
    x = std::fabs(x);
    y = std::fabs(y);
    z = std::fabs(z);
    return std::max({x, y, z}) + 0.34375f * std::min(y, z) + 0.25f * std::min(x, std::max(y, z));
}

// Scales three floats to unit estimated length, unless that length is below 1e-6.
inline void ApproxNormalise(float* v)
{
    const float length = ApproxLength(v[0], v[1], v[2]);
    if (length >= 1e-6f) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}
// The engine's row-vector matrix as the layer's.
d3d7::Matrix ToD3DMatrix(const KcGenericMatrix4x4<float>& m);

}
