/*
 * Draws particles either as a batch of billboards or, when motion blur is on, as one streak per
 * particle. OnDisplay chooses the path, and both get position and colour from Setup, which turns
 * the life left into a fraction from 0 at birth to 1 at death. The billboards share one set of
 * engine states for the batch; each streak sets its own. OnPropertiesChanged must run after the
 * properties change, as it prepares the texture image and the inverse age that drawing uses. Both
 * paths blend by addition, so a darker colour looks fainter.
 */
#include "engine/render/ParticleDrawBillBoard.h"

#include "engine/render/BillBoard.h"
#include "engine/render/GraphicsDevice.h"

#include <algorithm>
#include <cmath>

KM_DEFINE_CLASS(KcParticleDrawBillBoard, KiParticleDraw);

KM_BEGIN_PROPERTIES(KcParticleDrawBillBoard)
KM_PROPERTY(KcParticleDrawBillBoard, m_texture, "texture", KtString, 3),
    KM_PROPERTY(KcParticleDrawBillBoard, m_max_age, "max_age", KtFloat, 3),
    KM_PROPERTY(KcParticleDrawBillBoard, m_scale_on_birth, "scale_on_birth", KtFloat, 3),
    KM_PROPERTY(KcParticleDrawBillBoard, m_scale_on_death, "scale_on_death", KtFloat, 3),
    KM_PROPERTY(KcParticleDrawBillBoard, m_render, "render", KtBool, 3),
    KM_PROPERTY(KcParticleDrawBillBoard, m_fade_on_emitter_age, "fade_on_emitter_age", KtBool, 3),
    KM_PROPERTY(KcParticleDrawBillBoard, m_colours, "colours", KtColourArray, 3),
    KM_PROPERTY(KcParticleDrawBillBoard, m_colour_positions, "colour_positions", KtFloatArray, 3),
    KM_PROPERTY(KcParticleDrawBillBoard, m_scale_by_emitter, "scale_by_emitter", KtBool, 3),
    KM_PROPERTY(KcParticleDrawBillBoard, m_motion_blurred, "motion_blurred", KtBool, 3),
    KM_PROPERTY(KcParticleDrawBillBoard, m_motion_taper, "motion_taper", KtFloat, 3),
    KM_PROPERTY(KcParticleDrawBillBoard, m_white_centre_size_ratio, "white_centre_size_ratio", KtFloat, 3),
    KM_END_PROPERTIES(KcParticleDrawBillBoard, KcObject);

namespace
{
typedef KcGraphicsEngine E;

// Streaks add light without writing depth, untextured unless an image is set.
const E::sPolygonState& MotionPolygonState()
{
    // Built once on the first call and shared by the streaks, so it carries no image; DrawStreak
    // must set that after applying the state.
    static const E::sPolygonState state(E::C_None, E::B_OnePlusOne, E::ZT_LessEqual, false, false,
                                        E::sTexture(nullptr, E::TA_Tile, E::TA_Tile, E::TF_Linear));
    return state;
}

// max + 11/32 mid + 1/4 min of the absolute components.
float ApproximateLength(const KcGenericVector<float>& v)
{
    // After sorting, c[2] is the largest. For (3, 4, 0) the result is 4 + 0.34375 * 3 = 5.03125,
    // where the true length is 5, and no square root is needed.
    float c[3] = {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
    std::sort(c, c + 3);
    return c[2] + 0.34375f * c[1] + 0.25f * c[0];
}

KcGenericVector<float> ApproximatelyNormalised(const KcGenericVector<float>& v)
{
    const float length = ApproximateLength(v);
    // A vector too short to divide by comes back as it is, so the result can be zero and is
    // otherwise only roughly of unit length.
    return length >= 1e-6f ? v / length : v;
}

}  // namespace

KcParticleDrawBillBoard::KcParticleDrawBillBoard()
    : m_inverse_max_age(1.0f), m_motion_blurred(false), m_render(true), m_scale_on_birth(1.0f), m_scale_on_death(1.0f),
      m_max_age(1.0f), m_fade_on_emitter_age(false), m_scale_by_emitter(false), m_motion_taper(0.6f),
      m_white_centre_size_ratio(0.0f)
{}

void KcParticleDrawBillBoard::OnPropertiesChanged()
{
    if (KiGraphicsDevice::Instance()) {
        m_texture_image = E::sTexture(KcString("texture:/") + m_texture, KcString(), E::TA_Tile, E::TA_Tile,
                                      E::TT_Colour, E::TF_Linear, E::TQ_High, false);
    }
    if (std::fabs(m_max_age) < 1e-6f) {
        m_max_age = 1.0f;
    }
    m_inverse_max_age = 1.0f / m_max_age;
}

float KcParticleDrawBillBoard::Radius() const
{
    return std::max(m_scale_on_birth, m_scale_on_death);
}

KcColour KcParticleDrawBillBoard::Colour() const
{
    return m_colours.Count() != 0 ? m_colours[0] : KcColour::White();
}

KcParticleDrawBillBoard::sLook KcParticleDrawBillBoard::Setup(const KcParticleBasic& particle,
                                                              float emitter_scale) const
{
    const KiParticleEmitter* emitter = Emitter();
    // The particle's m_age counts down, so with max_age 2 and 0.5 left t is 1 - 0.25 = 0.75. A
    // particle with more life left than max_age would fall below 0 and is held at 0, the birth
    // look, until its life drops under max_age.
    const float t = std::clamp(1.0f - m_inverse_max_age * particle.m_age, 0.0f, 1.0f);
    sLook look;
    look.m_position = emitter ? emitter->Transform(particle.m_position) : particle.m_position;
    look.m_size = m_scale_on_birth + (m_scale_on_death - m_scale_on_birth) * t;
    if (m_scale_by_emitter) {
        look.m_size *= emitter_scale;
    }
    look.m_colour = m_colours.Count() != 0 ? KcColour::TableLERP(m_colours, m_colour_positions, t) : KcColour::White();
    if (m_fade_on_emitter_age && emitter) {
        look.m_colour *= emitter->Age();
    }
    return look;
}

void KcParticleDrawBillBoard::OnDisplay(const void* particles, unsigned count) const
{
    const KcParticleBasic* records = static_cast<const KcParticleBasic*>(particles);
    const KiParticleEmitter* emitter = Emitter();
    const float emitter_scale = m_scale_by_emitter && emitter ? KLargestComponent(emitter->Scale()) : 1.0f;
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    if (m_motion_blurred) {
        for (unsigned i = 0; i < count; ++i) {
            DrawMotionParticle(engine, records[i]);
        }
        return;
    }
    engine.SetTextureImage(m_texture_image.Image());
    engine.SetTextureFilter(E::TF_Linear);
    engine.SetBlend(E::B_OnePlusOne);
    engine.SetZTest(E::ZT_LessEqual);
    engine.SetZWrite(false);
    KcBillBoard::Begin();
    for (unsigned i = 0; i < count; ++i) {
        const sLook look = Setup(records[i], emitter_scale);
        engine.SetColour(look.m_colour);
        KcBillBoard::Add(look.m_position, look.m_size, records[i].m_angle);
    }
    KcBillBoard::End();
}

// The streak's width and length come from the emitter's scale, not from the
// particle's size.
void KcParticleDrawBillBoard::DrawMotionParticle(KcGraphicsEngine& engine, const KcParticleBasic& particle) const
{
    const KiParticleEmitter* emitter = Emitter();
    const sLook look = Setup(particle, 1.0f);
    const tVector& head = look.m_position;
    const tVector tail = emitter ? emitter->Transform(particle.m_previous_position) : particle.m_previous_position;
    const tVector direction = ApproximatelyNormalised(head - tail);
    const tVector to_eye = engine.Camera().m_eye - head;
    // Perpendicular to both the motion and the line to the eye, which turns the flat strip towards
    // the viewer. For a particle that has not moved, direction and side are zero and the streak
    // has no area.
    const tVector side = ApproximatelyNormalised(to_eye.Cross(direction));
    const tVector scale = emitter ? emitter->Scale() : tVector(1, 1, 1);
    const tVector width = side * scale.x;
    const tVector length = direction * scale.y;
    // Half the tail's width: the default taper of 0.6 makes the tail 60 percent as wide as the
    // head.
    const tVector taper = width * m_motion_taper;
    engine.SetColour(look.m_colour);
    DrawStreak(engine, head, tail, width, length, taper);
    if (m_white_centre_size_ratio > 0.0f) {
        const float r = m_white_centre_size_ratio;
        engine.SetColour(KcColour::White());
        // The ends stay centred on the same points and only the offsets shrink, so with r below 1
        // the white core is narrower and shorter than the coloured streak.
        DrawStreak(engine, head, tail, width * r, length * r, taper * r);
    }
}

void KcParticleDrawBillBoard::DrawStreak(KcGraphicsEngine& engine, const tVector& head, const tVector& tail,
                                         const tVector& width, const tVector& length, const tVector& taper) const
{
    engine.SetPolygonState(MotionPolygonState());
    engine.SetTextureImage(m_texture_image.Image());
    engine.SetIdentityTransform();
    // The strip takes head and tail on one side, then head and tail on the other, which makes two
    // triangles with a common diagonal. Length is added at the head alone, so the streak reaches
    // ahead of the particle.
    engine.Begin(E::PT_TriangleStrip);
    engine.SetTexCoord(0, 0);
    engine.AddVertex(head - width + length);
    engine.SetTexCoord(0, 1);
    engine.AddVertex(tail - taper);
    engine.SetTexCoord(1, 0);
    engine.AddVertex(head + width + length);
    engine.SetTexCoord(1, 1);
    engine.AddVertex(tail + taper);
    engine.End();
}
