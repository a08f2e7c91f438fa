#pragma once

#include "engine/render/SceneNode.h"
#include "engine/render/TextureImage.h"
#include "engine/utils/ReferenceTracker.h"
#include "engine/utils/String.h"

class KcGraphicsEngine;

// A straight, additive beam with a scrolling texture along the node's z
// axis: its length is the node's world z scale and its half-width the x
// scale. Too thin on screen it is a fading line, thinner still nothing.
class qcBeamAvatar : public KiSceneNode
{
    KM_DECLARE_CLASS(qcBeamAvatar);
    KM_DECLARE_PROPERTIES();

public:
    static constexpr unsigned beam_render_position = 23;
    // Projected half-widths, as shares of the tangent of half the field of
    // view: below the first nothing is drawn, below the second a line.
    static constexpr float cut_off_width = 0.00002f;
    static constexpr float line_width = 0.001f;
    // The width taken for a beam whose origin lies behind the camera.
    static constexpr float behind_width = 0.002f;

    qcBeamAvatar();
    // Shares the image; the copy has no texture name and starts unscrolled.
    qcBeamAvatar(const qcBeamAvatar& other);
    ~qcBeamAvatar() override;

    qcBeamAvatar* Clone() const override { return new qcBeamAvatar(*this); }
    void OnPropertiesChanged() override;
    void Prepare() override;
    void Build(KcSceneGraph& graph) override;
    void Render(KcGraphicsEngine& engine) override;

    float TextureScroll() const { return m_scroll; }
    KiTextureImage* Image() const { return m_image.Get(); }

    // Half of a camera-facing ribbon's breadth: the cross product c of the
    // eye's offset and the ribbon's way, at the width (c itself when it is
    // too short to scale).
    static tVector FacingSide(const tVector& c, float width);

private:
    void DrawLine(KcGraphicsEngine& engine, float alpha);
    void DrawStrip(KcGraphicsEngine& engine);

    float m_repeat = 1;
    float m_speed = 0;
    KcString m_texture;
    float m_scroll = 0;
    KcPtr<KiTextureImage> m_image;
};
