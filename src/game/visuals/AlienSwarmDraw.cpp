/*
 * Renders an array of swarm motes as pairs of additive billboards. OnDisplay sets the texture and
 * blend state once, then adds an outer and an inner glow per mote between Begin and End. Colours
 * come from the property table through ColourAt, and sizes from the dynamics' size factor times
 * scale_on_death. The constructors and the destructor keep the holds on the shared texture
 * balanced.
 */
#include "game/visuals/AlienSwarmDraw.h"

#include "engine/render/BillBoard.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/LensFlareNode.h"
#include "game/visuals/AlienSwarmDynamics.h"

#include <cmath>

KM_DEFINE_CLASS(qcAlienSwarmDraw, KiParticleDraw);

KM_BEGIN_PROPERTIES(qcAlienSwarmDraw)
KM_PROPERTY(qcAlienSwarmDraw, m_max_age, "max_age", KtFloat, 3),
    KM_PROPERTY(qcAlienSwarmDraw, m_scale_on_death, "scale_on_death", KtFloat, 3),
    KM_PROPERTY(qcAlienSwarmDraw, m_colours, "colours", KtColourArray, 3),
    KM_PROPERTY(qcAlienSwarmDraw, m_colour_positions, "colour_positions", KtFloatArray, 3),
    KM_END_PROPERTIES(qcAlienSwarmDraw, KcObject);

namespace
{
typedef KcGraphicsEngine E;
}  // namespace

// The flare texture is shared with the lens flares and held while any draw
// lives; it is made only once a graphics device exists.
qcAlienSwarmDraw::qcAlienSwarmDraw() : m_max_age(1.0f), m_inverse_max_age(1.0f), m_scale_on_death(1.0f)
{
    KcLensFlareNode::AcquireTextures();
}

qcAlienSwarmDraw::qcAlienSwarmDraw(const qcAlienSwarmDraw& other)
    : KiParticleDraw(other), m_max_age(other.m_max_age), m_inverse_max_age(other.m_inverse_max_age),
      m_scale_on_death(other.m_scale_on_death), m_colours(other.m_colours), m_colour_positions(other.m_colour_positions)
{
    // The destructor releases once per object, so a copy needs a hold of its own.
    KcLensFlareNode::AcquireTextures();
}

qcAlienSwarmDraw::~qcAlienSwarmDraw()
{
    KcLensFlareNode::ReleaseTextures();
}

void qcAlienSwarmDraw::OnPropertiesChanged()
{
    // The negated test also catches NaN, which fails every comparison; a max_age of 0 becomes 1,
    // which keeps the division below finite.
    if (!(m_max_age >= 0.000001f)) {
        m_max_age = 1.0f;
    }
    m_inverse_max_age = 1.0f / m_max_age;
}

KcColour qcAlienSwarmDraw::ColourAt(float x) const
{
    return m_colours.Count() != 0 ? KcColour::TableLERP(m_colours, m_colour_positions, x) : KcColour::White();
}

void qcAlienSwarmDraw::OnDisplay(const void* particles, unsigned count) const
{
    // The caller must pass count contiguous KcParticleBasic records, as the cast checks nothing.
    const KcParticleBasic* motes = static_cast<const KcParticleBasic*>(particles);
    const KiParticleEmitter* emitter = Emitter();
    // Mote positions are relative to the emitter; without one they are taken as they stand.
    const KcGenericVector<float> origin = emitter ? emitter->Position() : KcGenericVector<float>(KZero);
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    KiTextureImage* texture = nullptr;
    const KcLensFlareNode::sTexCoord* corners = nullptr;
    KcLensFlareNode::GetStyleTexture(flare_style, texture, corners);
    engine.SetTextureImage(texture);
    engine.SetTextureFilter(E::TF_Linear);
    engine.SetBlend(E::B_OnePlusOne);
    engine.SetZTest(E::ZT_LessEqual);
    // Additive glows need no sorting, and without depth writes they do not hide each other, while
    // the depth test still lets nearer solid geometry cover them.
    engine.SetZWrite(false);
    const KcColour outer = ColourAt(1.0f);
    KcBillBoard::Begin();
    for (unsigned i = 0; i < count; ++i) {
        const KcParticleBasic& mote = motes[i];
        const KcGenericVector<float> centre = origin + mote.m_position;
        const float size = qcAlienSwarmDynamics::SizeFactor(mote) * m_scale_on_death;
        engine.SetColour(outer);
        KcBillBoard::Add(centre, size, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f);
        // A phase of 0.8 reads the table at 0.4, so phases from 0 to 1 use only its lower half.
        engine.SetColour(ColourAt(qcAlienSwarmDynamics::Phase(mote) * 0.5f));
        KcBillBoard::Add(centre, size / 2, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f);
    }
    KcBillBoard::End();
}
