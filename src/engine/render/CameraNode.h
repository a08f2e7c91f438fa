#pragma once

#include "engine/render/SceneNode.h"

// Sets the engine's camera from its world transform in every Prepare pass:
// looking along its z axis, up its y axis, with a field of view from its
// zoom factor widened by the viewport's aspect.
class KcCameraNode : public KiSceneNode
{
    KM_DECLARE_CLASS(KcCameraNode);

public:
    KcCameraNode();
    KcCameraNode(const KcCameraNode& other) = default;

    KcCameraNode* Clone() const override;
    void Prepare() override;

    void SetZoomFactor(float zoom) { m_zoom_factor = zoom; }
    float ZoomFactor() const { return m_zoom_factor; }

private:
    float m_zoom_factor;
};
