#include "engine/utils/Bounds.h"

#include "engine/world/Triangle.h"

// The world half of KcBounds: the box of a triangle.

KcBounds::KcBounds(const KcTriangle& triangle) : KcBounds()
{
    for (unsigned i = 0; i < 3; ++i)
        AddPoint(triangle.Vertex(i));
}
