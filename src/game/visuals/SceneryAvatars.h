#pragma once

#include "engine/render/GraphicsEngine.h"
#include "engine/render/SceneNode.h"
#include "engine/render/TextureImage.h"
#include "engine/utils/Colour.h"
#include "engine/utils/ReferenceTracker.h"
#include "game/core/Singleton.h"
#include "game/visuals/CockpitAvatar.h"
#include "game/visuals/NebulaAvatar.h"
#include "game/visuals/PlanetAvatar.h"
#include "game/visuals/PlanetsAvatar.h"
#include "game/visuals/StarfieldAvatar.h"
#include "game/visuals/SunAvatar.h"

// The scenery avatars a star system hands its bodies, clouds and backdrop
// to.

// The cloud drawn around the camera inside a nebula: a backdrop of the
// nebula's colour at the far distance and four textured layers between it
// and the camera. The layers' texture stays fixed in space as the camera
// turns and moves, and a layer the camera passes through comes back as a
// new one beyond the others. The star system sets the nebula and, while it
// is inside, the density before each frame.
class qcCloudAvatar : public KiSceneNode, public qcSingleton<qcCloudAvatar>
{
    KM_DECLARE_CLASS(qcCloudAvatar);

public:
    typedef KcGenericMatrix3x3<float> tMatrix;

    static constexpr unsigned layer_count = 4;
    static constexpr unsigned cloud_render_position = 14;
    static constexpr float spacing_share = 0.25f;
    static constexpr float layer_alpha = 0.4f;

    // Where a layer's picture starts and how large it is.
    struct sLayer
    {
        float m_u;
        float m_v;
        float m_scale;
    };

    using qcSingleton::Create;
    qcCloudAvatar();
    qcCloudAvatar(const qcCloudAvatar& other) = default;
    qcCloudAvatar& operator=(const qcCloudAvatar&) = delete;
    qcCloudAvatar* Clone() const override { return new qcCloudAvatar(*this); }

    void Build(KcSceneGraph& graph) override;
    void Render(KcGraphicsEngine& engine) override;

    // A new name lets the old picture go and loads the new one, if any.
    void SetNebula(float far_distance, const KcString& texture, const KcColour& colour);
    void SetDensity(float density) { m_density = density; }

    float FarDistance() const { return m_far_distance; }
    float Spacing() const { return m_spacing; }
    const KcString& Texture() const { return m_texture; }
    KiTextureImage* TextureImage() const { return m_image.Get(); }
    const KcColour& NebulaColour() const { return m_colour; }
    float Density() const { return m_density; }
    const sLayer& Layer(unsigned i) const { return m_layers[i % layer_count]; }
    unsigned CurrentLayer() const { return m_current; }
    float DepthAccumulator() const { return m_depth; }
    float TextureU() const { return m_offset_u; }
    float TextureV() const { return m_offset_v; }
    float TextureAngle() const { return m_angle; }
    // Whether there is anything to draw: a density and a far distance.
    bool IsShown() const;
    // A layer's alpha at the depth before the density and the global alpha.
    static float LayerFade(float depth, float spacing);

private:
    static sLayer RandomLayer();
    // Turns and moves the texture with the camera; returns how far the
    // camera moved forward.
    float FollowCamera(const KcGraphicsEngine::sCamera& camera);
    void StepLayers(float forward);
    void DrawBackdrop(KcGraphicsEngine& engine, const KcGraphicsEngine::sCamera& camera);
    void DrawLayers(KcGraphicsEngine& engine, const KcGraphicsEngine::sCamera& camera);

    KcColour m_colour{1.0f, 1.0f, 1.0f};
    float m_far_distance = 0;
    float m_spacing = 0;
    KcString m_texture;
    KcPtr<KiTextureImage> m_image;
    sLayer m_layers[layer_count];
    unsigned m_current = 0;
    float m_depth = 0;
    float m_offset_u = 0;
    float m_offset_v = 0;
    float m_angle = 0;
    tMatrix m_previous_axes{KIdentity};
    float m_density = 0;
};

template<>
qcCloudAvatar* qcSingleton<qcCloudAvatar>::m_p_instance;
