#pragma once

#include "engine/render/Envelope.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/SceneNode.h"
#include "engine/utils/Colour.h"

// A camera-facing lens flare with an optional streak, white centre and
// reflections running through the screen centre. Pooled; archives nothing.
class KcLensFlareNode : public KiSceneNode
{
    KM_DECLARE_CLASS(KcLensFlareNode);

public:
    enum eOption : unsigned
    {
        O_WhiteCentre = 1,
        O_Streak = 2,
        O_Directional = 4,  // fades as the flare's z axis turns from the viewer
        O_WorldSized = 8,  // sized in the world, culled and drawn as a point far off
        O_ScaleByWorldZ = 16,
        O_Reflections = 32
    };

    // One corner of a quarter of the flare (or reflection) texture.
    struct sTexCoord
    {
        float m_u, m_v;
    };

    static constexpr unsigned style_count = 4;
    static constexpr unsigned reflection_element_count = 8;

    KcLensFlareNode();
    KcLensFlareNode(const KcLensFlareNode& other);
    ~KcLensFlareNode() override;

    KcLensFlareNode* Clone() const override;
    void Serialise(KcArchive& archive) override;
    void Prepare() override;
    void Build(KcSceneGraph& graph) override;
    void Render(KcGraphicsEngine& engine) override;
    void PostRender() override;

    // 0 to 3: the quarter of the texture; others are taken as 0.
    void SetStyle(int style) { m_style = style; }
    int Style() const { return m_style; }
    void SetColour(const KcColour& colour) { m_colour = colour; }
    const KcColour& Colour() const { return m_colour; }
    void SetOptions(unsigned options) { m_options = options; }
    unsigned Options() const { return m_options; }
    void SetAnamorphicDistortion(float distortion) { m_anamorphic_distortion = distortion; }
    float AnamorphicDistortion() const { return m_anamorphic_distortion; }
    // One key at time 0.
    void SetIntensity(float intensity);
    void SetIntensity(const KcEnvelope& intensity) { m_intensity = intensity; }
    const KcEnvelope& Intensity() const { return m_intensity; }
    void SetAlpha(float alpha) { m_alpha = alpha; }
    void SetTime(float time) { m_time = time; }
    void SetNominalDistance(float distance) { m_nominal_distance = distance; }
    float NominalDistance() const { return m_nominal_distance; }

    static void SetGlobalAnamorphicDistortion(float distortion) { m_global_anamorphic_distortion = distortion; }
    // The flare texture and the four corners of the style's quarter.
    static void GetStyleTexture(int style, KiTextureImage*& texture, const sTexCoord*& corners);
    // Every flare node holds the shared textures; anything else that draws
    // with them holds them too, with one release for each acquire.
    static void AcquireTextures();
    static void ReleaseTextures();

    static const char* const m_texture_url;
    static const char* const m_reflection_texture_url;
    static const sTexCoord m_tex_coords[style_count][4];
    static const int m_reflection_elements[reflection_element_count];
    static const float m_reflection_element_scales[reflection_element_count];
    static constexpr float m_anamorphic_streak_width_ratio = 1.0f / 6.0f;
    static constexpr float m_white_centre_size_ratio = 0.3f;
    static constexpr float m_intensity_scale = 15.0f;
    static constexpr float m_point_detail = 1000.0f;
    static constexpr float m_cull_detail = 3000.0f;

    KM_POOLED_NODE(KcLensFlareNode)

private:
    // The steps both passes share: false when the pass draws nothing more,
    // which includes a flare far off drawn here as a point.
    bool PrepareDraw(KcGraphicsEngine& engine, float& size, float& alpha);
    void DrawPoint(KcGraphicsEngine& engine) const;
    static void AddQuad(KcGraphicsEngine& engine, const tVector& centre, const tVector& right, const tVector& up,
                        const sTexCoord* corners);
    static float m_global_anamorphic_distortion;
    static unsigned m_texture_refs;

    int m_style;
    KcColour m_colour;
    float m_anamorphic_distortion;
    KcEnvelope m_intensity;
    float m_alpha;
    float m_nominal_distance;
    unsigned m_options;
    float m_time;
};
