#pragma once

#include "engine/render/SceneNode.h"
#include "engine/utils/Colour.h"

class KiShader;
class qcSun;

// A star system's sun: a body from the planet models with the sun texture of
// its class, and two halo flares in its colour turning slowly in opposite
// senses. Drawn only through the planets avatar.
class qcSunAvatar : public KiSceneNode
{
    KM_DECLARE_CLASS(qcSunAvatar);

public:
    // Radians a second each flare turns (0.6 degrees).
    static constexpr float flare_rate = 0.010471975511965978f;
    static constexpr float flare_size = 1.3f;
    static constexpr float second_flare_scale = 1.05f;

    // By class name: with a sun of its own, which it deletes.
    qcSunAvatar();
    explicit qcSunAvatar(qcSun* sun);
    // Shares the sun; builds its own shader.
    qcSunAvatar(const qcSunAvatar& other);
    ~qcSunAvatar() override;

    qcSunAvatar* Clone() const override { return new qcSunAvatar(*this); }
    void Prepare() override;
    void Build(KcSceneGraph& graph) override;
    void Render(KcGraphicsEngine& engine) override;

    qcSun* Sun() const { return m_p_sun; }
    KiShader* Shader() const { return m_p_shader; }
    float FlareAngle() const { return m_flare_angle; }
    const KcColour& FlareColour(unsigned i) const { return m_flare_colours[i]; }

private:
    void Construct();
    void DrawFlares(KcGraphicsEngine& engine);

    KcColour m_flare_colours[2];
    KiShader* m_p_shader = nullptr;
    qcSun* m_p_sun;
    bool m_owns_sun = false;
    float m_flare_angle = 0;
};
