#pragma once

#include "engine/render/SceneNode.h"
#include "engine/utils/Array.h"
#include "engine/utils/Colour.h"

class KiShader;
class qcPlanet;

// The detail level, 0 to 2, of a planet or sun node by its size on screen
// against the planet properties' switches; 2 behind the camera or without
// switches.
unsigned QPlanetDetailLevel(KiSceneNode* node);

// One planet or moon: a detail-levelled model with up to three shader layers,
// a halo, and rings drawn as two halves, the far half before the body and the
// near half after it, so the body hides the rings behind it without a depth
// test. Drawn only through the planets avatar.
class qcPlanetAvatar : public KiSceneNode
{
    KM_DECLARE_CLASS(qcPlanetAvatar);
    KM_DECLARE_PROPERTIES();

public:
    struct sRing
    {
        KcColour m_colour;
        float m_radius_factor;
    };

    static bool m_3rfts_mode;
    static constexpr float max_spin_rate = 0.31415927f;

    // By class name: with a planet of its own, which it deletes.
    qcPlanetAvatar();
    explicit qcPlanetAvatar(qcPlanet* planet);
    // Shares the planet; builds its own shader.
    qcPlanetAvatar(const qcPlanetAvatar& other);
    ~qcPlanetAvatar() override;

    qcPlanetAvatar* Clone() const override { return new qcPlanetAvatar(*this); }
    void Prepare() override;
    void Build(KcSceneGraph& graph) override;
    void Render(KcGraphicsEngine& engine) override;

    qcPlanet* Planet() const { return m_p_planet; }
    KiShader* Shader() const { return m_p_shader; }
    const KcArray<sRing>& Rings() const { return m_rings; }

    // Radians a second about the local y axis for a planet of the radius.
    static float SpinRate(float radius);
    // The two axes of the ring plane seen along the camera-to-planet vector
    // in the planet's frame: B away from the camera, A = up x B.
    static void RingAxes(const tVector& view, tVector& a, tVector& b);

private:
    void Construct();
    void BuildAppearance(const qcPlanet& planet);
    void BuildRings(const qcPlanet& planet);
    void BuildShader(const qcPlanet& planet);
    void DrawRings(KcGraphicsEngine& engine, const tVector& a, const tVector& b, float alpha);
    void DrawHalo(KcGraphicsEngine& engine);
    void DrawBody(KcGraphicsEngine& engine, unsigned level);

    qcPlanet* m_p_planet;
    bool m_owns_planet = false;
    KiShader* m_p_shader = nullptr;
    KcArray<sRing> m_rings;
};
