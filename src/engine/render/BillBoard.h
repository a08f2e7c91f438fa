#pragma once

#include "engine/utils/Colour.h"
#include "engine/utils/Vector.h"

// Camera-facing textured quads through the graphics engine's immediate
// mode: in batches (Begin, Add per quad, End) or one mirrored glow at a time.
class KcBillBoard
{
public:
    typedef KcGenericVector<float> tVector;

    // Identity transform, no culling; takes the camera's axes and clip
    // distances for the batch and opens a triangle list.
    static void Begin();
    // Nothing is added for a position nearer than the near or beyond the far
    // clip distance.
    static void Add(const tVector& position, float size, float angle);
    static void Add(const tVector& position, float size, float angle, float u_min, float v_min, float u_max,
                    float v_max);
    // Coordinates of the corners (-right -up), (+right -up), (-right +up),
    // (+right +up), two floats each.
    static void Add(const tVector& position, float size, float angle, const float uv[8]);
    static void End();

    // An additive glow whose texture holds one quadrant of a symmetric image,
    // centre at (1, 1).
    static void Draw4x4(const tVector& position, float angle, const tVector& size, float intensity,
                        const KcColour& colour, bool fade_with_distance, bool clip_to_depth_range);

private:
    // The view depth of a world position in the engine's current camera.
    static float ViewDepth(const tVector& position);

    // Taken at Begin for the batch: the camera's axes, clip distances and
    // the depth column of its world-to-view transform.
    static tVector m_right;
    static tVector m_up;
    static float m_near;
    static float m_far;
    static float m_depth[4];
};
