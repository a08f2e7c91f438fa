/*
 * Moves a swarm of motes along the Lorenz attractor and keeps a mirrored twin for each. Spawn
 * turns elapsed game time into new motes, Update advances them and refreshes the twins and the
 * bounds, and OnDisplay hands both arrays to the draw object. Motes and twins live in two pool
 * blocks that share one index and one count. The blocks are taken when the first mote is due and
 * go back to the pool in ReleaseBlocks, which also empties the swarm.
 */
#include "game/visuals/AlienSwarmDynamics.h"

#include "engine/render/SceneNode.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Pool.h"
#include "engine/utils/Quaternion.h"
#include "engine/utils/Random.h"

#include <cmath>

KM_DEFINE_CLASS(qcAlienSwarmDynamics, KiParticleDynamics);

KM_BEGIN_PROPERTIES(qcAlienSwarmDynamics)
KM_PROPERTY(qcAlienSwarmDynamics, m_min_birth_rate, "min_birth_rate", KtFloat, 3),
    KM_PROPERTY(qcAlienSwarmDynamics, m_max_birth_rate, "max_birth_rate", KtFloat, 3),
    KM_PROPERTY(qcAlienSwarmDynamics, m_min_death_age, "min_death_age", KtFloat, 3),
    KM_PROPERTY(qcAlienSwarmDynamics, m_max_death_age, "max_death_age", KtFloat, 3),
    KM_PROPERTY(qcAlienSwarmDynamics, m_cone_angle, "cone_angle", KtFloat, 3),
    KM_PROPERTY(qcAlienSwarmDynamics, m_speed, "speed", KtFloat, 3),
    KM_PROPERTY(qcAlienSwarmDynamics, m_angular_velocity, "angular_velocity", KtFloat, 3),
    KM_PROPERTY(qcAlienSwarmDynamics, m_max_particles, "max_particles", KtInt, 3),
    KM_PROPERTY(qcAlienSwarmDynamics, m_channel, "channel", KtString, 3),
    KM_PROPERTY(qcAlienSwarmDynamics, m_time, "time", KtInt, 3), KM_END_PROPERTIES(qcAlienSwarmDynamics, KcObject);

namespace
{
typedef KcGenericVector<float> tVector;

// The classic parameters of the Lorenz equations, for which the path is chaotic yet stays bounded.
const float sigma = 10.0f;
const float rho = 28.0f;
const float beta = 8.0f / 3.0f;
// Every step adds at least the extra to the arc, so no frame takes more.
const int most_steps = static_cast<int>(qcAlienSwarmDynamics::frame_arc / qcAlienSwarmDynamics::step_extra) + 1;

unsigned BlockCapacity()
{
    // Motes and twins each fill one pool block, so this one figure limits both arrays.
    return KcAllocatorGlobalPool::Instance().BlockSize() / sizeof(KcParticleBasic);
}

// Outside the box, or not a number at all.
bool Escaped(const tVector& s)
{
    // Every comparison with NaN is false, so the negated test reports a NaN state as escaped too.
    const float limit = qcAlienSwarmDynamics::state_limit;
    return !(s.x >= -limit && s.x <= limit && s.y >= -limit && s.y <= limit && s.z >= -limit && s.z <= limit);
}

// The attractor's state at the scale, its axes swapped by the variant.
tVector Placed(const tVector& s, float variant, float scale)
{
    // Variants are stored as the floats 0, 1 and 2, hence thresholds between them. State (1, 2, 3)
    // at scale 0.05 is placed at (0.05, 0.1, 0.15), (0.05, 0.15, 0.1) or (0.15, 0.1, 0.05).
    if (variant < 0.1f) {
        return tVector(s.x, s.y, s.z) * scale;
    }
    if (variant < 1.1f) {
        return tVector(s.x, s.z, s.y) * scale;
    }
    return tVector(s.z, s.y, s.x) * scale;
}
}  // namespace

qcAlienSwarmDynamics::qcAlienSwarmDynamics()
    : m_min_birth_rate(1.0f), m_max_birth_rate(1.0f), m_min_death_age(1000.0f), m_max_death_age(1000.0f),
      m_cone_angle(45.0f), m_speed(1.0f), m_angular_velocity(0.0f), m_max_particles(20), m_time(1000), m_scale(0.05f),
      m_emitting(false), m_budget(0.0f), m_rate(0.0f), m_accumulator(0.0f), m_capacity(BlockCapacity()),
      m_cone_radians(m_cone_angle * KMathDegreesToRadians), m_phase_speed_bound(0.0f), m_count(0),
      m_p_particles(nullptr), m_p_mirrors(nullptr)
{}

// Takes over the settings but no motes: the block pointers start null so that two objects never
// release the same block, and the copy starts with emission off.
qcAlienSwarmDynamics::qcAlienSwarmDynamics(const qcAlienSwarmDynamics& other)
    : KiParticleDynamics(other), m_min_birth_rate(other.m_min_birth_rate), m_max_birth_rate(other.m_max_birth_rate),
      m_min_death_age(other.m_min_death_age), m_max_death_age(other.m_max_death_age), m_cone_angle(other.m_cone_angle),
      m_speed(other.m_speed), m_angular_velocity(other.m_angular_velocity), m_max_particles(other.m_max_particles),
      m_channel(other.m_channel), m_time(other.m_time), m_scale(other.m_scale), m_emitting(false), m_budget(0.0f),
      m_rate(0.0f), m_accumulator(0.0f), m_capacity(BlockCapacity()), m_cone_radians(0.0f), m_phase_speed_bound(0.0f),
      m_count(0), m_p_particles(nullptr), m_p_mirrors(nullptr)
{
    // Derives the cone in radians and the phase speed bound, both still 0 here, and hands the
    // copied channel to the evaluator.
    OnPropertiesChanged();
}

qcAlienSwarmDynamics::~qcAlienSwarmDynamics()
{
    ReleaseBlocks();
}

void qcAlienSwarmDynamics::OnPropertiesChanged()
{
    m_evaluator.SetChannel(m_channel);
    m_phase_speed_bound = m_angular_velocity;
    m_cone_radians = m_cone_angle * KMathDegreesToRadians;
    m_capacity = BlockCapacity();
}

// Fills in only the block that is absent, so after a failed allocation the next call retries just
// that one. Motes may be written only when this returns true.
bool qcAlienSwarmDynamics::TakeBlocks()
{
    KcAllocatorGlobalPool& pool = KcAllocatorGlobalPool::Instance();
    if (!m_p_particles) {
        m_p_particles = static_cast<KcParticleBasic*>(pool.Allocate());
    }
    if (!m_p_mirrors) {
        m_p_mirrors = static_cast<KcParticleBasic*>(pool.Allocate());
    }
    return m_p_particles && m_p_mirrors;
}

// Walks the addresses of the two pointers so that the members themselves become null. The count
// must drop to 0 with them, or Update and OnDisplay would index null arrays.
void qcAlienSwarmDynamics::ReleaseBlocks()
{
    KcAllocatorGlobalPool& pool = KcAllocatorGlobalPool::Instance();
    for (KcParticleBasic** block : {&m_p_particles, &m_p_mirrors}) {
        if (*block) {
            pool.Deallocate(*block);
        }
        *block = nullptr;
    }
    m_count = 0;
}

// Channels read 0 without a node to read them from.
float qcAlienSwarmDynamics::ChannelScale()
{
    if (m_channel.Length() == 0) {
        return 1.0f;
    }
    const KiSceneNode* owner = Owner();
    return owner ? m_evaluator.Evaluate(owner) : 0.0f;
}

void qcAlienSwarmDynamics::Spawn()
{
    if (!m_emitting) {
        return;
    }
    const float s = ChannelScale();
    // A channel at zero, or NaN, stops emission and clears the budget, so that a fresh rate is
    // picked when it comes back.
    if (!(std::fabs(s) >= 0.000001f)) {
        m_budget = 0.0f;
        return;
    }
    // The budget is the number of motes a picked rate lasts for, about one second's worth at scale
    // 1. A rate of 4 is replaced after four motes, and any fraction left in the accumulator is
    // dropped.
    if (!(m_budget > 0.0f)) {
        m_rate = KnRandom::CentreWeighted(m_min_birth_rate, m_max_birth_rate);
        m_budget = m_rate;
        m_accumulator = 0.0f;
    }
    m_accumulator += KnTimeWin32::GameDeltaTimeSeconds() * m_rate * s;
    // With a rate of 4, a scale of 1 and frames of 0.1 s, the accumulator goes 0.4, 0.8, 1.2, so
    // the third call makes a mote and keeps 0.2. The capacity and the blocks are tested first
    // because MakeParticle writes without checking.
    while (m_accumulator > 1.0f && m_count < m_capacity && TakeBlocks()) {
        MakeParticle();
        m_accumulator -= 1.0f;
        m_budget -= 1.0f;
    }
}

// Needs both blocks and a free slot at m_count. The particle fields serve the attractor here:
// m_velocity holds its state, m_previous_position.x the phase, m_spin the phase step and m_angle
// the axis variant.
void qcAlienSwarmDynamics::MakeParticle()
{
    KcParticleBasic& p = m_p_particles[m_count];
    p.m_serial = KcParticleBasic::NextSerial();
    p.m_position.SetZero();
    p.m_previous_position.Set(KRandomRange(0.0f, 1.0f), 0.0f, 0.0f);
    KcGenericUnitQuaternion<float> turn;
    turn.FromEuler(KnRandom::CentreWeighted(-m_cone_radians, m_cone_radians),
                   KnRandom::CentreWeighted(-m_cone_radians, m_cone_radians), 0.0f);
    const KcGenericMatrix3x3<float> axes(turn);
    // The third matrix row is the z axis tilted at random within the cone. The tilt matters: with
    // x and y both 0 the Lorenz equations leave them there, and the mote would only sink along z.
    p.m_velocity.Set(axes.m20, axes.m21, axes.m22);
    p.m_velocity.Normalise();
    p.m_spin = KRandomRange(m_phase_speed_bound / 2, m_phase_speed_bound);
    // Splits the unit range into thirds, so each variant is about equally likely; 0.5 gives
    // variant 1.
    const float f = KRandomRange(0.0f, 1.0f);
    p.m_angle = f < 1.0f / 3.0f ? 0.0f : f < 2.0f / 3.0f ? 1.0f : 2.0f;
    p.m_age = KRandomRange(m_min_death_age, m_max_death_age);
    KcParticleBasic& twin = m_p_mirrors[m_count];
    // The twin shares the serial, phase and variant of its mote; only its position is negated.
    twin = p;
    twin.m_position = -p.m_position;
    ++m_count;
}

// Integrates the state by explicit Euler steps, moves the phase once and writes the position from
// the new state.
void qcAlienSwarmDynamics::Advance(KcParticleBasic& p, float step, float scale)
{
    tVector& s = p.m_velocity;
    if (Escaped(s)) {
        s.Set(KRandomRange(0.0f, restart_extent), KRandomRange(0.0f, restart_extent),
              KRandomRange(0.0f, restart_extent));
    }
    // Adds up squared step lengths until the frame's quota is met, so a mote in a slow stretch
    // takes more steps than one in a fast stretch, which evens out the motion.
    float arc = 0.0f;
    for (int i = 0; i < most_steps && arc < frame_arc; ++i) {
        // All three changes are computed before any is applied, so they use the same old state.
        // State (1, 1, 1) with a step of 0.01 gives 0, 0.26 and about -0.017.
        const float dx = sigma * (s.y - s.x) * step;
        const float dy = (rho * s.x - s.x * s.z - s.y) * step;
        const float dz = (s.x * s.y - beta * s.z) * step;
        s.x += dx;
        s.y += dy;
        s.z += dz;
        arc += dx * dx + dy * dy + dz * dz + step_extra;
    }
    float& phase = p.m_previous_position.x;
    phase += p.m_spin;
    // The phase bounces between 0 and 1: at 0.95 with a spin of 0.1 it would reach 1.05, so it
    // stays at 0.95 and the next call goes to 0.85. The spin is added per call, whatever the step.
    if (!(phase >= 0.0f && phase <= 1.0f)) {
        phase -= p.m_spin;
        p.m_spin = -p.m_spin;
    }
    p.m_position = Placed(s, p.m_angle, scale);
}

void qcAlienSwarmDynamics::Update(float dt)
{
    m_bounds.SetInvalid();
    // From longest_step_frame upwards the step no longer grows with dt, because Euler steps that
    // are too long throw the state off the attractor.
    const float step = dt >= longest_step_frame ? step_per_second : step_per_second * dt;
    for (unsigned i = 0; i < m_count; ++i) {
        KcParticleBasic& p = m_p_particles[i];
        Advance(p, step, m_scale);
        // Only the twin's position is refreshed; its other fields keep the values they had at
        // birth.
        m_p_mirrors[i].m_position = -p.m_position;
        m_bounds.AddPoint(p.m_position);
    }
}

float qcAlienSwarmDynamics::Radius() const
{
    // Measures from the emitter's origin to the upper corner of the bounds gathered by the last
    // Update, or gives 0 while no bounds are valid.
    return m_bounds.IsValid() ? m_bounds.Max().Length() : 0.0f;
}

void qcAlienSwarmDynamics::OnDisplay(const KiParticleDraw* draw) const
{
    // A count above 0 implies that both blocks exist, since Spawn takes them before counting a
    // mote and ReleaseBlocks resets the count.
    if (!draw || m_count == 0) {
        return;
    }
    draw->OnDisplay(m_p_particles, m_count);
    draw->OnDisplay(m_p_mirrors, m_count);
}
