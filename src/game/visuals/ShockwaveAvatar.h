#pragma once

#include "engine/render/SceneNode.h"
#include "engine/render/TextureImage.h"
#include "engine/utils/ReferenceTracker.h"
#include "engine/utils/String.h"

class KcGraphicsEngine;

// An expanding shockwave: two camera-facing quads turning against each other
// at the node's position, as large as the node's world radius (its holder
// grows it by scaling), fading out over the lifetime.
class qcShockwaveAvatar : public KiSceneNode
{
    KM_DECLARE_CLASS(qcShockwaveAvatar);
    KM_DECLARE_PROPERTIES();

public:
    static constexpr unsigned shockwave_render_position = 30;
    static constexpr float birth_intensity = 0.6f;

    qcShockwaveAvatar();
    // Shares the image; the copy is newborn with an axis of its own.
    qcShockwaveAvatar(const qcShockwaveAvatar& other);
    ~qcShockwaveAvatar() override;

    qcShockwaveAvatar* Clone() const override { return new qcShockwaveAvatar(*this); }
    void OnPropertiesChanged() override;
    void Prepare() override;
    void Build(KcSceneGraph& graph) override;
    void Render(KcGraphicsEngine& engine) override;

    float Age() const { return m_age; }
    // 0.6 when born down to 0 at the lifetime; 0 without a lifetime.
    float Intensity() const;
    const tVector& Axis() const { return m_axis; }
    KiTextureImage* Image() const { return m_image.Get(); }

private:
    KcString m_texture;
    float m_lifetime = 0;
    KcPtr<KiTextureImage> m_image;
    float m_age = 0;
    tVector m_axis;
};
