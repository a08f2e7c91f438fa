/*
 * Converts the engine's 4x4 matrix to the layer's by copying its elements row by row, m00 to m03
 * first, with no transpose.
 */
#include "drivers/glint/VectorMaths.h"

#include <cstring>

namespace glint
{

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
