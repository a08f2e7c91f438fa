#pragma once

#include "engine/render/Particle.h"
#include "engine/utils/Array.h"

// Draws each swarm mote as two additive glows from the lens flares' soft
// quarter: an outer one in the colour table's last colour and an inner one
// of half the size whose colour follows the mote's phase. An empty table
// draws white.
class qcAlienSwarmDraw : public KiParticleDraw
{
    KM_DECLARE_CLASS(qcAlienSwarmDraw);
    KM_DECLARE_PROPERTIES();

public:
    // The quarter of the lens-flare texture the motes are drawn with.
    static constexpr int flare_style = 3;

    qcAlienSwarmDraw();
    qcAlienSwarmDraw(const qcAlienSwarmDraw& other);
    qcAlienSwarmDraw& operator=(const qcAlienSwarmDraw&) = delete;
    ~qcAlienSwarmDraw() override;

    qcAlienSwarmDraw* Clone() const override { return new qcAlienSwarmDraw(*this); }
    void OnPropertiesChanged() override;

    float Radius() const override { return m_scale_on_death; }
    KcColour Colour() const override { return KcColour::White(); }
    void OnDisplay(const void* particles, unsigned count) const override;

    // The table's colour at x.
    KcColour ColourAt(float x) const;
    // Kept with max_age for templates that set it; the motes do not age.
    float InverseMaxAge() const { return m_inverse_max_age; }

private:
    float m_max_age;
    float m_inverse_max_age;
    float m_scale_on_death;
    KcArray<KcColour> m_colours;
    KcArray<float> m_colour_positions;
};
