#pragma once

#include "engine/render/Envelope.h"
#include "engine/render/Particle.h"
#include "engine/utils/Array.h"

#include <memory>

class KcLensFlareNode;

// A draw style that templates can name whose particles are simulated and
// culled like any others but stay invisible: it prepares a colour ramp and
// an intensity envelope and a flare node of its own, and draws nothing.
class KcParticleDrawLensFlare : public KiParticleDraw
{
    KM_DECLARE_CLASS(KcParticleDrawLensFlare);

public:
    KcParticleDrawLensFlare();
    // An empty table, no positions, an empty envelope and no flare node.
    KcParticleDrawLensFlare(const KcParticleDrawLensFlare& other);
    // The flare node is copied rather than shared, so that each draw deletes
    // only its own.
    KcParticleDrawLensFlare& operator=(const KcParticleDrawLensFlare& other);
    ~KcParticleDrawLensFlare() override;

    float Radius() const override { return 5.0f; }
    KcColour Colour() const override { return KcColour::White(); }
    void OnDisplay(const void*, unsigned) const override {}

    const KcArray<KcColour>& Colours() const { return m_colours; }
    const KcArray<float>& ColourPositions() const { return m_colour_positions; }
    const KcEnvelope& IntensityEnvelope() const { return m_intensity; }
    // Null when none was made.
    const KcLensFlareNode* FlareNode() const { return m_flare.get(); }

private:
    KcArray<KcColour> m_colours;
    KcArray<float> m_colour_positions;
    KcEnvelope m_intensity;
    std::unique_ptr<KcLensFlareNode> m_flare;
};
