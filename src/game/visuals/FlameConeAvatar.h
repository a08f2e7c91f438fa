#pragma once

#include "engine/render/ChannelEvaluator.h"
#include "engine/render/SceneNode.h"
#include "engine/utils/String.h"

class KcGraphicsEngine;
class KiTextureImage;

// An engine flame: a six-sided additive cone with a scrolling plasma
// texture, from radius 1 at the node's origin to the splay one unit along
// z. A channel (the thrust) sets its strength; at 0 it is not there, towards
// 1 it burns longer and brighter and shakes a camera close by.
class qcFlameConeAvatar : public KiSceneNode
{
    KM_DECLARE_CLASS(qcFlameConeAvatar);
    KM_DECLARE_PROPERTIES();

public:
    static constexpr const char* texture_url = "texture:/images/sfx/plasma";
    static constexpr unsigned flame_render_position = 26;
    static constexpr unsigned sides = 6;
    // Texture lengths a second the plasma runs back along the cone.
    static constexpr float phase_rate = 0.5f;
    static constexpr float near_alpha = 0.6f;
    // The shake at the flame's centre, and its reach in world radii.
    static constexpr float centre_shake = 0.2f;
    static constexpr float shake_reach = 3;

    qcFlameConeAvatar();
    // The splay, tint and parsed channel; the copy's phase starts at 0.
    qcFlameConeAvatar(const qcFlameConeAvatar& other);
    ~qcFlameConeAvatar() override;

    qcFlameConeAvatar* Clone() const override { return new qcFlameConeAvatar(*this); }
    void OnPropertiesChanged() override;
    void Prepare() override;
    void Build(KcSceneGraph& graph) override;
    void Render(KcGraphicsEngine& engine) override;

    float Phase() const { return m_phase; }
    static KiTextureImage* Texture();
    // The shake a viewer at the offset from the flame feels at the reach.
    static float Shake(const tVector& offset, float reach);

private:
    void DrawCone(KcGraphicsEngine& engine, float strength);
    void ShakeCamera(KcGraphicsEngine& engine, float strength);

    KcString m_channel;
    float m_splay = 0.5f;
    tVector m_tint{1, 1, 0};
    float m_phase = 0;
    KcChannelEvaluator m_evaluator;
};
