#pragma once

#include "engine/render/SceneNode.h"
#include "engine/utils/Plane.h"

// Cuts its subtree by a world-space plane (the positive side is kept): the
// engine's user clip plane is on while the subtree is prepared, built and
// drawn on display lists 11 and 12. Disabled, it is a plain group. Pooled.
class KcClipPlaneNode : public KiSceneNode
{
    KM_DECLARE_CLASS(KcClipPlaneNode);

public:
    typedef KcGenericPlane<float> tPlane;

    KcClipPlaneNode();
    KcClipPlaneNode(const KcClipPlaneNode& other) = default;

    KcClipPlaneNode* Clone() const override;
    void Prepare() override;
    void Build(KcSceneGraph& graph) override;
    void Render(KcGraphicsEngine& engine) override;
    void PostRender() override;

    void Enable(bool enable) { m_enabled = enable; }
    bool Enabled() const { return m_enabled; }
    void SetPlane(const tPlane& plane) { m_plane = plane; }
    // Through the point, with the matrix's third column as the normal.
    void SetPlane(const tVector& point, const tMatrix& matrix);
    const tPlane& Plane() const { return m_plane; }

    KM_POOLED_NODE(KcClipPlaneNode)

private:
    void UsePlane(KcGraphicsEngine& engine, bool on) const;

    bool m_enabled;
    tPlane m_plane;
};
