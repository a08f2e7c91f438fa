/*
 * Loads a list of models and draws one of them at the place of each particle inside the view.
 * OnPropertiesChanged turns the URLs into a table of models and a culling radius, and OnDisplay
 * reads both, so it must have run before anything can appear.
 */
#include "engine/render/ParticleDrawModel.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/render/Model.h"
#include "engine/resources/ResourceManager.h"

#include <algorithm>
#include <bit>

KM_DEFINE_CLASS(KcParticleDrawModel, KiParticleDraw);

KM_BEGIN_PROPERTIES(KcParticleDrawModel)
KM_PROPERTY(KcParticleDrawModel, m_model_urls, "model_urls", KtStringArray, 3),
    KM_PROPERTY(KcParticleDrawModel, m_scale, "scale", KtFloat, 3), KM_END_PROPERTIES(KcParticleDrawModel, KcObject);

KcParticleDrawModel::KcParticleDrawModel(const KcParticleDrawModel& other)
    : KiParticleDraw(other), m_scale(other.m_scale), m_models(other.m_models), m_radius(other.m_radius)
{}

void KcParticleDrawModel::OnPropertiesChanged()
{
    m_models.assign(m_model_urls.Count(), KcPtr<KcModel>());
    m_radius = 0.0f;
    for (unsigned i = 0; i < m_model_urls.Count(); ++i) {
        KcModel* model = dynamic_cast<KcModel*>(KcResourceManager::Instance().Load(m_model_urls[i]));
        if (model) {
            // A URL that yields no model leaves its slot null, so the later models keep their
            // index.
            m_models[i] = model;
            m_radius = std::max(m_radius, model->Radius());
        }
    }
    m_radius *= m_scale;
    // The length is rounded up to a power of two so that a bit mask can replace a modulo: three
    // URLs give four slots, the fourth repeating model 0, and serial 7 & 3 picks slot 3. No URLs
    // give one null slot.
    const std::size_t n = std::bit_ceil(std::max<std::size_t>(m_models.size(), 1));
    const KcPtr<KcModel> first = m_models.empty() ? KcPtr<KcModel>() : m_models[0];
    m_models.resize(n, first);
}

void KcParticleDrawModel::OnDisplay(const void* particles, unsigned count) const
{
    if (m_models.empty()) {
        return;
    }
    const KcParticleBasic* records = static_cast<const KcParticleBasic*>(particles);
    const KiParticleEmitter* emitter = Emitter();
    const unsigned mask = static_cast<unsigned>(m_models.size()) - 1;
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    for (unsigned i = 0; i < count; ++i) {
        const KcParticleBasic& particle = records[i];
        const KcGenericVector<float> p = emitter ? emitter->Transform(particle.m_position) : particle.m_position;
        KcModel* model = m_models[particle.m_serial & mask].Get();
        if (!model || engine.OutsideViewFrustrum(p, m_radius)) {
            continue;
        }
        const float s = m_scale;
        // Uniform scale on the diagonal and the position in the last row; the particle's angle
        // plays no part.
        engine.SetTransform(KcGraphicsEngine::tMatrix(s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, p.x, p.y, p.z, 1));
        model->Render(engine);
    }
}
