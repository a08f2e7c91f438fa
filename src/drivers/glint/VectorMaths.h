#pragma once

#include "engine/utils/Matrix.h"
#include "platform/d3d7/Types.h"

// Small vector helpers shared by shaders and surfaces.
namespace glint
{

// A fast estimate of a vector's length, within a few per cent.
float ApproxLength(float x, float y, float z);
// Scales three floats to unit estimated length, unless that length is below 1e-6.
void ApproxNormalise(float* v);
// The engine's row-vector matrix as the layer's.
d3d7::Matrix ToD3DMatrix(const KcGenericMatrix4x4<float>& m);

}
