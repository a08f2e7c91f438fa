#pragma once

#include "engine/render/Particle.h"
#include "engine/utils/Array.h"
#include "engine/utils/ReferenceTracker.h"

#include <vector>

class KcModel;

// Draws every particle as a whole model, picked from a list by the
// particle's serial so the choice is stable over its life.
class KcParticleDrawModel : public KiParticleDraw
{
    KM_DECLARE_CLASS(KcParticleDrawModel);
    KM_DECLARE_PROPERTIES();

public:
    static constexpr unsigned model_render_order = 11;

    KcParticleDrawModel() = default;
    // Scale, models and radius; the URLs stay behind.
    KcParticleDrawModel(const KcParticleDrawModel& other);
    KcParticleDrawModel& operator=(const KcParticleDrawModel& other) = default;
    KcParticleDrawModel* Clone() const override { return new KcParticleDrawModel(*this); }
    void OnPropertiesChanged() override;

    float Radius() const override { return m_radius; }
    KcColour Colour() const override { return KcColour::White(); }
    void OnDisplay(const void* particles, unsigned count) const override;
    unsigned RenderOrder() const override { return model_render_order; }

    // A power of two long; empty slots draw nothing.
    const std::vector<KcPtr<KcModel>>& Models() const { return m_models; }

private:
    KcArray<KcString> m_model_urls;
    float m_scale = 1.0f;
    std::vector<KcPtr<KcModel>> m_models;
    float m_radius = 0.0f;
};
