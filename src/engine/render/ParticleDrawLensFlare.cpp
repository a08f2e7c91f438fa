/*
 * Fills a table of five colours and a parallel list of rising positions from 0 to 1, plus an
 * envelope with a single key, on default construction. Copy construction hands over the base
 * alone, whereas assignment carries the tables and the envelope across as well.
 */
#include "engine/render/ParticleDrawLensFlare.h"

KM_DEFINE_CLASS(KcParticleDrawLensFlare, KiParticleDraw);

KcParticleDrawLensFlare::KcParticleDrawLensFlare()
{
    const struct
    {
        KcColour m_colour;
        float m_position;
    } ramp[] = {{KcColour(1.0f, 1.0f, 1.0f), 0.0f},
                {KcColour(1.0f, 1.0f, 0.0f), 0.05f},
                {KcColour(1.0f, 0.2f, 0.4f), 0.1f},
                {KcColour(0.2f, 0.2f, 0.2f), 0.8f},
                {KcColour(0.0f, 0.0f, 0.0f), 1.0f}};
    // The two arrays grow together, so one index finds a colour and its position: index 1 is
    // yellow at 0.05.
    for (const auto& entry : ramp) {
        m_colours.Add(entry.m_colour);
        m_colour_positions.Add(entry.m_position);
    }
    m_intensity.AddKeyframe(0.0f, 0.01f, false);
}

KcParticleDrawLensFlare::KcParticleDrawLensFlare(const KcParticleDrawLensFlare& other) : KiParticleDraw(other) {}

KcParticleDrawLensFlare& KcParticleDrawLensFlare::operator=(const KcParticleDrawLensFlare& other)
{
    KiParticleDraw::operator=(other);
    m_colours = other.m_colours;
    m_colour_positions = other.m_colour_positions;
    m_intensity = other.m_intensity;
    return *this;
}
