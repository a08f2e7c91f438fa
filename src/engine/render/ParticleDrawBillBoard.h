#pragma once

#include "engine/render/GraphicsEngine.h"
#include "engine/render/Particle.h"
#include "engine/utils/Array.h"

// Draws each particle as an additive billboard whose size and colour follow
// its age, or, motion blurred, as a tapered streak from where it was to
// where it is.
class KcParticleDrawBillBoard : public KiParticleDraw
{
    KM_DECLARE_CLASS(KcParticleDrawBillBoard);
    KM_DECLARE_PROPERTIES();

public:
    typedef KcGenericVector<float> tVector;

    KcParticleDrawBillBoard();
    KcParticleDrawBillBoard(const KcParticleDrawBillBoard& other) = default;
    KcParticleDrawBillBoard* Clone() const override { return new KcParticleDrawBillBoard(*this); }
    void OnPropertiesChanged() override;

    float Radius() const override;
    // The first colour of the table; white for an empty table.
    KcColour Colour() const override;
    void OnDisplay(const void* particles, unsigned count) const override;

    KiTextureImage* TextureImage() const { return m_texture_image.Image(); }

private:
    // Where and how the particle is drawn at its age.
    struct sLook
    {
        tVector m_position;
        float m_size;
        KcColour m_colour;
    };

    sLook Setup(const KcParticleBasic& particle, float emitter_scale) const;
    void DrawMotionParticle(KcGraphicsEngine& engine, const KcParticleBasic& particle) const;
    void DrawStreak(KcGraphicsEngine& engine, const tVector& head, const tVector& tail, const tVector& width,
                    const tVector& length, const tVector& taper) const;

    KcGraphicsEngine::sTexture m_texture_image;
    float m_inverse_max_age;
    bool m_motion_blurred;
    bool m_render;
    KcString m_texture;
    float m_scale_on_birth;
    float m_scale_on_death;
    KcArray<KcColour> m_colours;
    KcArray<float> m_colour_positions;
    float m_max_age;
    bool m_fade_on_emitter_age;
    bool m_scale_by_emitter;
    float m_motion_taper;
    float m_white_centre_size_ratio;
};
