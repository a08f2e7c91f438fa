/*
 * Projects the eight corners of a valid box into viewport coordinates and returns the smallest
 * rectangle that holds them.
 */
#include "engine/utils/Bounds.h"

#include <cfloat>

#include "engine/render/GraphicsEngine.h"

// The render half of KcBounds: the box as the graphics engine projects it.

KcRect<float> KcBounds::GetScreenBounds() const
{
    // The rectangle starts inside out, so the first projected corner replaces all four sides. An
    // invalid box returns it in that state, with left greater than right.
    KcRect<float> rect(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    if (!m_valid)
        return rect;
    const tVector& a = m_min;
    const tVector& b = m_max;
    const tVector list[8] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z},
                             {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}};
    KcArray<tVector> corners(8);
    for (const tVector& corner : list)
        corners.Add(corner);
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.TransformToViewport(engine.WorldToScreen(), corners);
    for (unsigned i = 0; i < corners.Count(); ++i) {
        rect.left = std::min(rect.left, corners[i].x);
        rect.top = std::min(rect.top, corners[i].y);
        rect.right = std::max(rect.right, corners[i].x);
        rect.bottom = std::max(rect.bottom, corners[i].y);
    }
    return rect;
}
