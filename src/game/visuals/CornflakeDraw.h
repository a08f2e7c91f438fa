#pragma once

#include "engine/render/Particle.h"

class KiTextureImage;

// Draws particles as small tumbling flakes: each a quad folded along its
// diagonal, one of the sixteen pictures of a 4 x 4 atlas, turned by a
// rotation from a table made with the first flake draw, grey by how squarely
// it faces the sun and faded by the particle's life.
class qcCornflakeDraw : public KiParticleDraw
{
    KM_DECLARE_CLASS(qcCornflakeDraw);

public:
    typedef KcGenericVector<float> tVector;
    typedef KcGenericMatrix3x3<float> tMatrix;

    static constexpr const char* texture_url = "texture:/images/sfx/cornflakes";
    static constexpr const char* mask_url = "texture:/images/sfx/cornflake_masks";
    static constexpr unsigned axes = 4;
    static constexpr unsigned steps = 256;
    static constexpr unsigned cells = 16;
    static constexpr float flake_radius = 2.828427f;
    static constexpr float size_per_scale = 0.15f;
    static constexpr unsigned flake_render_order = 13;

    qcCornflakeDraw();
    qcCornflakeDraw(const qcCornflakeDraw& other);
    qcCornflakeDraw& operator=(const qcCornflakeDraw&) = delete;
    ~qcCornflakeDraw() override;

    qcCornflakeDraw* Clone() const override { return new qcCornflakeDraw(*this); }
    void OnPropertiesChanged() override {}

    float Radius() const override { return flake_radius; }
    KcColour Colour() const override { return KcColour(0.0f, 0.0f, 0.0f); }
    void OnDisplay(const void* particles, unsigned count) const override;
    unsigned RenderOrder() const override { return flake_render_order; }

    // The table's rotation for the axis and the turn of that spin (radians,
    // any sign); rows are the flake's axes X, Y and its normal.
    static const tMatrix& Rotation(unsigned axis, float spin);
    // Which of the steps the spin falls on, never negative.
    static unsigned Step(float spin);
    // Null without a graphics device or while no flake draw exists.
    static KiTextureImage* Texture();
};
