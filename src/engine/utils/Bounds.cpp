/*
 * Builds a box around a sphere, tests the two for overlap and refits a box after a transform. The
 * KcTransform overload reduces to the matrix one, which treats points as rows with the translation
 * in the fourth row.
 */
#include "engine/utils/Bounds.h"

#include "engine/utils/BoundingSphere.h"
#include "engine/utils/Transform.h"

KcBounds::KcBounds(const KcBoundingSphere& sphere) : KcBounds()
{
    const float r = sphere.Radius();
    AddPoint(sphere.Position() - tVector(r, r, r));
    AddPoint(sphere.Position() + tVector(r, r, r));
}

bool KcBounds::IsIntersecting(const KcBoundingSphere& sphere) const
{
    const tVector& c = sphere.Position();
    const float bound = sphere.RadiusSquared();
    float sum = 0;
    for (unsigned i = 0; i < 3; ++i) {
        // Only axes where the centre lies outside the box add distance, so a centre inside sums to
        // 0 and passes.
        if (c[i] < m_min[i])
            sum += KSquare(c[i] - m_min[i]);
        else if (c[i] > m_max[i])
            sum += KSquare(c[i] - m_max[i]);
        if (sum > bound)
            return false;
    }
    return true;
}

void KcBounds::Transform(const KcGenericMatrix4x4<float>& m)
{
    if (!m_valid)
        return;
    const tVector rows[3] = {{m.m00, m.m01, m.m02}, {m.m10, m.m11, m.m12}, {m.m20, m.m21, m.m22}};
    tVector min(m.m30, m.m31, m.m32);
    tVector max = min;
    // Each output axis takes, from each input axis, the smaller and the larger
    // of what the two extents contribute.
    for (unsigned j = 0; j < 3; ++j)
        for (unsigned i = 0; i < 3; ++i) {
            // A negative entry swaps the ends: -2 with extents 1 and 3 gives -2 and -6, so min
            // takes -6 and max takes -2.
            const float p = rows[i][j] * m_min[i];
            const float q = rows[i][j] * m_max[i];
            min[j] += std::min(p, q);
            max[j] += std::max(p, q);
        }
    m_min = min;
    m_max = max;
}

void KcBounds::Transform(const KcTransform& t)
{
    Transform(t.Matrix());
}
