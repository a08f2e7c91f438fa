#include "drivers/glint/VectorMaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace glint
{

float ApproxLength(float x, float y, float z)
{
    x = std::fabs(x);
    y = std::fabs(y);
    z = std::fabs(z);
    return std::max({x, y, z}) + 0.34375f * std::min(y, z) + 0.25f * std::min(x, std::max(y, z));
}

void ApproxNormalise(float* v)
{
    const float length = ApproxLength(v[0], v[1], v[2]);
    if (length >= 1e-6f) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

d3d7::Matrix ToD3DMatrix(const KcGenericMatrix4x4<float>& m)
{
    d3d7::Matrix out;
    const float rows[4][4] = {{m.m00, m.m01, m.m02, m.m03},
                              {m.m10, m.m11, m.m12, m.m13},
                              {m.m20, m.m21, m.m22, m.m23},
                              {m.m30, m.m31, m.m32, m.m33}};
    std::memcpy(out.m, rows, sizeof rows);
    return out;
}

}
