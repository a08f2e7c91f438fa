/*
 * Derives the engine's pinhole camera from the node's world position and orientation, once per
 * Prepare.
 */
#include "engine/render/CameraNode.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/Class.h"

#include <cmath>

KM_DEFINE_CLASS(KcCameraNode, KiSceneNode);

KcCameraNode::KcCameraNode() : m_zoom_factor(10.0f) {}

KcCameraNode* KcCameraNode::Clone() const
{
    return new KcCameraNode(*this);
}

void KcCameraNode::Prepare()
{
    // The base pass runs before the camera is set, so whatever it prepares still sees the engine's
    // previous camera.
    KiSceneNode::Prepare();
    const tMatrix& axes = WorldOrientation();
    const tVector& eye = WorldPosition();
    const tVector target = tVector(axes.m20, axes.m21, axes.m22) * 100.0f + eye;
    const tVector up(axes.m10, axes.m11, axes.m12);
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    const KcGraphicsEngine::sViewport& viewport = engine.Viewport();
    // A viewport without height (no device yet) is taken as square.
    const float aspect = viewport.m_height > 0 ? float(viewport.m_width) / float(viewport.m_height) : 1.0f;
    // The aspect scales the angle itself, not its tangent: zoom 10 gives 2 * atan(0.1) = 0.199
    // radians, and a 4:3 viewport widens that to 0.266.
    engine.SetPinholeCamera(eye, target, up, 2 * std::atan(1 / m_zoom_factor) * aspect);
}
