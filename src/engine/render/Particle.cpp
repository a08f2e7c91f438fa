/*
 * Runs a particle emitter as a shell around two owned parts, a dynamics object and a draw object.
 * A tick first counts the emitter's time down, then lets the dynamics spawn and update; display
 * hands the draw object to the dynamics. Each part points back to its emitter, and the setters
 * keep that link up to date. Missing parts are allowed and skipped. The factories return an object
 * only when it is of the wanted kind.
 */
#include "engine/render/Particle.h"

#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"

#include <algorithm>
#include <cmath>

KM_DEFINE_ABSTRACT_CLASS(KiParticleEmitter, KcObject);
KM_DEFINE_ABSTRACT_CLASS(KiParticleDynamics, KcObject);
KM_DEFINE_ABSTRACT_CLASS(KiParticleDraw, KcObject);
KM_DEFINE_CLASS(KcParticleEmitter, KiParticleEmitter);

KM_BEGIN_PROPERTIES(KiParticleEmitter)
KM_PROPERTY(KiParticleEmitter, m_time, "time", KtFloat, 3),
    KM_PROPERTY(KiParticleEmitter, m_fixed_particles, "fixed_particles", KtInt, 3),
    KM_PROPERTY(KiParticleEmitter, m_respect_orientation, "respect_orientation", KtBool, 3),
    KM_END_PROPERTIES(KiParticleEmitter, KcObject);

namespace
{
unsigned particle_serial = 0;

// The object made from the template when it is of the kind; anything else
// is deleted.
template<class T>
T* CreateOfKind(const KcString& url)
{
    KcObject* object = KcObject::Create(url);
    if (object && !object->IsKindOf(T::StaticClass())) {
        delete object;
        return nullptr;
    }
    // Null passes through here too; otherwise the kind has been checked, so the static cast holds.
    return static_cast<T*>(object);
}
}  // namespace

unsigned KcParticleBasic::NextSerial()
{
    return ++particle_serial;
}

KiParticleEmitter::KiParticleEmitter()
    : m_p_dynamics(nullptr), m_p_draw(nullptr), m_remaining(0), m_position(KZero), m_scale(1, 1, 1),
      m_orientation(KIdentity), m_velocity(KZero), m_time(10.0f), m_fixed_particles(0), m_respect_orientation(false)
{}

KiParticleEmitter::KiParticleEmitter(const KiParticleEmitter& other)
    : KcObject(other), m_p_dynamics(nullptr), m_p_draw(nullptr), m_remaining(0), m_position(KZero), m_scale(1, 1, 1),
      m_orientation(KIdentity), m_velocity(KZero), m_time(other.m_time), m_fixed_particles(other.m_fixed_particles),
      m_respect_orientation(other.m_respect_orientation)
{
    // The clones go through the setters so that their back pointers name this emitter and not the
    // source.
    if (other.m_p_dynamics) {
        SetDynamics(dynamic_cast<KiParticleDynamics*>(other.m_p_dynamics->Clone()));
    }
    if (other.m_p_draw) {
        SetDraw(dynamic_cast<KiParticleDraw*>(other.m_p_draw->Clone()));
    }
}

KiParticleEmitter::~KiParticleEmitter()
{
    delete m_p_dynamics;
    delete m_p_draw;
}

KiParticleEmitter* KiParticleEmitter::Create(const KcString& url)
{
    return CreateOfKind<KiParticleEmitter>(url);
}

KiParticleDynamics* KiParticleDynamics::Create(const KcString& url)
{
    return CreateOfKind<KiParticleDynamics>(url);
}

KiParticleDraw* KiParticleDraw::Create(const KcString& url)
{
    return CreateOfKind<KiParticleDraw>(url);
}

void KiParticleEmitter::SetDynamics(KiParticleDynamics* dynamics)
{
    // Setting the part already held must not delete it, or the pointer stored next would dangle.
    if (dynamics != m_p_dynamics) {
        delete m_p_dynamics;
    }
    m_p_dynamics = dynamics;
    if (dynamics) {
        dynamics->m_p_emitter = this;
    }
}

void KiParticleEmitter::SetDraw(KiParticleDraw* draw)
{
    if (draw != m_p_draw) {
        delete m_p_draw;
    }
    m_p_draw = draw;
    if (draw) {
        draw->m_p_emitter = this;
    }
}

void KiParticleEmitter::SetTransform(const tVector& position, const tMatrix& orientation, const tVector& scale,
                                     const tVector& velocity)
{
    m_position = position;
    m_orientation = orientation;
    m_scale = scale;
    m_velocity = velocity;
}

void KiParticleEmitter::Reset()
{
    // The dynamics is reset before the clock and transform restart and begun only after, so Begin
    // sees the full time and a zero position and velocity. Scale and orientation keep their last
    // values.
    if (m_p_dynamics) {
        m_p_dynamics->Reset();
    }
    m_remaining = m_time;
    m_position.SetZero();
    m_velocity.SetZero();
    if (m_p_dynamics) {
        m_p_dynamics->Begin();
    }
}

float KiParticleEmitter::Age() const
{
    // With a time of 10 and 2.5 left this gives 0.25. The first test avoids dividing by a time
    // near zero, the second keeps an expired emitter from going negative.
    if (std::fabs(m_time) >= 1e-6f && m_remaining >= 0.0f) {
        return m_remaining / m_time;
    }
    return 0.0f;
}

// A timed emitter stays while particles are born or still alive, so that
// its node does not cut the last of them off.
bool KiParticleEmitter::IsActive() const
{
    return Eternal() || (m_p_dynamics && (m_p_dynamics->IsActive() || m_p_dynamics->ActiveParticles() != 0));
}

KiParticleEmitter::tVector KiParticleEmitter::Rotate(const tVector& p) const
{
    tVector rotated = p;
    rotated *= m_orientation;
    return rotated;
}

KiParticleEmitter::tVector KiParticleEmitter::Transform(const tVector& p) const
{
    // Rotation comes before the offset, so the point turns about the emitter's own origin and not
    // the world's.
    tVector placed = m_respect_orientation ? Rotate(p) : p;
    if (m_fixed_particles) {
        placed += m_position;
    }
    return placed;
}

float KiParticleEmitter::DrawRadius() const
{
    return m_p_draw ? m_p_draw->Radius() : 0.0f;
}

float KiParticleEmitter::Radius() const
{
    return (m_p_dynamics ? m_p_dynamics->Radius() : 0.0f) + DrawRadius();
}

void KiParticleEmitter::DefaultBegin()
{
    m_remaining = m_time;
    m_position.SetZero();
    m_velocity.SetZero();
    if (m_p_dynamics) {
        m_p_dynamics->Begin();
    }
}

void KiParticleEmitter::DefaultEnd()
{
    if (m_p_dynamics) {
        m_p_dynamics->End();
    }
}

void KiParticleEmitter::DefaultOnTick()
{
    if (m_time == 0.0f) {
        return;
    }
    m_remaining -= KnTimeWin32::GameDeltaTimeSeconds();
    // The remaining time goes on falling below zero, so End is called again on each later tick
    // until the time is set anew, and the dynamics must bear the repetition.
    if (m_remaining < 0.0f && m_p_dynamics) {
        m_p_dynamics->End();
    }
}

void KiParticleEmitter::DefaultOnDisplay()
{
    if (m_p_dynamics) {
        m_p_dynamics->OnDisplay(m_p_draw);
    }
}

void KcParticleEmitter::OnTick()
{
    // The countdown comes first, so when the time runs out the dynamics gets End before that
    // tick's Spawn. Update follows Spawn, so it runs in the same tick as the births.
    DefaultOnTick();
    if (KiParticleDynamics* dynamics = Dynamics()) {
        dynamics->Spawn();
        dynamics->Update(KnTimeWin32::GameDeltaTimeSeconds());
    }
}

// Two centre-weighted angles make the unit quaternion q_y(a1) q_x(a2); the
// result is the image of +z under it.
KcGenericVector<float> KiParticleDynamics::WeightedEmitInCone(float cone)
{
    const float theta1 = KnRandom::CentreWeighted(-cone, cone);
    const float theta2 = KnRandom::CentreWeighted(-cone, cone);
    // A quaternion takes half angles. With theta1 = 0.2 and theta2 = 0, x and z are 0 and the
    // result is (sin 0.2, 0, cos 0.2), about (0.199, 0, 0.980): a unit vector tilted 0.2 radians
    // from +z.
    const float a = theta1 * 0.5f;
    const float b = theta2 * 0.5f;
    const float w = std::cos(a) * std::cos(b);
    const float x = std::cos(a) * std::sin(b);
    const float y = std::sin(a) * std::cos(b);
    const float z = -std::sin(a) * std::sin(b);
    return {2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y)};
}
