#pragma once

#include "engine/render/Envelope.h"
#include "engine/render/Particle.h"
#include "engine/utils/Array.h"

// A draw style that templates can name whose particles are simulated and
// culled like any others but stay invisible: it prepares a colour ramp and
// an intensity envelope and draws nothing.
class KcParticleDrawLensFlare : public KiParticleDraw
{
    KM_DECLARE_CLASS(KcParticleDrawLensFlare);

public:
    KcParticleDrawLensFlare();
    // An empty table, no positions and an empty envelope.
    KcParticleDrawLensFlare(const KcParticleDrawLensFlare& other);
    KcParticleDrawLensFlare& operator=(const KcParticleDrawLensFlare& other);

    float Radius() const override { return 5.0f; }
    KcColour Colour() const override { return KcColour::White(); }
    void OnDisplay(const void*, unsigned) const override {}

    const KcArray<KcColour>& Colours() const { return m_colours; }
    const KcArray<float>& ColourPositions() const { return m_colour_positions; }
    const KcEnvelope& IntensityEnvelope() const { return m_intensity; }

private:
    KcArray<KcColour> m_colours;
    KcArray<float> m_colour_positions;
    KcEnvelope m_intensity;
};
