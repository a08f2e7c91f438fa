/*
 * Spawns, moves, ages and hands over particles held in a table of pool blocks, with the live ones
 * packed at the front of their block. Spawn adds the frame's share to m_accumulator and turns its
 * whole part into particles in the first blocks with room. Update ages and moves them, drops the
 * dead and rebuilds m_bounds, which Radius reads. OnPropertiesChanged has to follow a change of
 * properties, because the other methods use the radians, channel and block table it derives. Begin
 * opens spawning, and End closes it without touching live particles.
 */
#include "engine/render/ParticleDynamics.h"

#include "engine/render/SceneNode.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Pool.h"
#include "engine/utils/Random.h"

#include <algorithm>
#include <cmath>
#include <cstring>

KM_DEFINE_CLASS(KcParticleDynamics, KiParticleDynamics);

KM_BEGIN_PROPERTIES(KcParticleDynamics)
KM_PROPERTY(KcParticleDynamics, m_min_birth_rate, "min_birth_rate", KtFloat, 3),
    KM_PROPERTY(KcParticleDynamics, m_max_birth_rate, "max_birth_rate", KtFloat, 3),
    KM_PROPERTY(KcParticleDynamics, m_min_lifetime, "min_lifetime", KtFloat, 3),
    KM_PROPERTY(KcParticleDynamics, m_max_lifetime, "max_lifetime", KtFloat, 3),
    KM_PROPERTY(KcParticleDynamics, m_cone_angle, "cone_angle", KtFloat, 3),
    KM_PROPERTY(KcParticleDynamics, m_min_speed, "min_speed", KtFloat, 3),
    KM_PROPERTY(KcParticleDynamics, m_max_speed, "max_speed", KtFloat, 3),
    KM_PROPERTY(KcParticleDynamics, m_angular_velocity, "angular_velocity", KtFloat, 3),
    KM_PROPERTY(KcParticleDynamics, m_max_particles, "max_particles", KtInt, 3),
    KM_PROPERTY(KcParticleDynamics, m_channel, "channel", KtString, 3),
    KM_PROPERTY(KcParticleDynamics, m_once, "once", KtBool, 3),
    KM_PROPERTY(KcParticleDynamics, m_motion_blurred, "motion_blurred", KtBool, 3),
    KM_END_PROPERTIES(KcParticleDynamics, KcObject);

namespace
{

KcParticleDynamics::tVector NoFocusShift()
{
    return KcParticleDynamics::tVector(KZero);
}

// Shared by all dynamics objects and never null, so Update can call it without a test.
KcParticleDynamics::tFocusShift focus_shift = &NoFocusShift;

}  // namespace

KcParticleDynamics::tFocusShift KcParticleDynamics::SetFocusShift(tFocusShift shift)
{
    const tFocusShift previous = focus_shift;
    focus_shift = shift ? shift : &NoFocusShift;
    return previous;
}

KcParticleDynamics::KcParticleDynamics()
    : m_min_birth_rate(1.0f), m_max_birth_rate(1.0f), m_min_lifetime(1.0f), m_max_lifetime(1.0f),
      m_cone_angle(0.7853982f), m_min_speed(1.0f), m_max_speed(1.0f), m_angular_velocity(0.0f), m_max_particles(20),
      m_once(false), m_motion_blurred(false), m_active(false), m_accumulator(0.0f), m_spawned(0),
      m_particles_per_block(KcAllocatorGlobalPool::Instance().BlockSize() / sizeof(KcParticleBasic)),
      m_cone_radians(m_cone_angle * KMathDegreesToRadians), m_angular_radians(0.0f)
{
    // Sets up the table entry alone; the block's memory is taken from the pool when the first
    // particle needs it.
    ResizeBlocks(1);
}

KcParticleDynamics::KcParticleDynamics(const KcParticleDynamics& other)
    : KiParticleDynamics(other), m_channel(other.m_channel), m_min_birth_rate(other.m_min_birth_rate),
      m_max_birth_rate(other.m_max_birth_rate), m_min_lifetime(other.m_min_lifetime),
      m_max_lifetime(other.m_max_lifetime), m_cone_angle(other.m_cone_angle), m_min_speed(other.m_min_speed),
      m_max_speed(other.m_max_speed), m_angular_velocity(other.m_angular_velocity),
      m_max_particles(other.m_max_particles), m_once(other.m_once), m_motion_blurred(other.m_motion_blurred),
      m_active(false), m_accumulator(0.0f), m_spawned(0), m_particles_per_block(other.m_particles_per_block),
      m_cone_radians(0.0f), m_angular_radians(0.0f)
{
    // Derives the radians, the channel and a fresh, empty block table from the properties just
    // copied.
    OnPropertiesChanged();
}

KcParticleDynamics& KcParticleDynamics::operator=(const KcParticleDynamics& other)
{
    // Without this test, releasing the blocks below would free the very particles that are to be
    // copied.
    if (this == &other) {
        return *this;
    }
    KcObject::operator=(other);
    m_channel = other.m_channel;
    m_min_birth_rate = other.m_min_birth_rate;
    m_max_birth_rate = other.m_max_birth_rate;
    m_min_lifetime = other.m_min_lifetime;
    m_max_lifetime = other.m_max_lifetime;
    m_cone_angle = other.m_cone_angle;
    m_min_speed = other.m_min_speed;
    m_max_speed = other.m_max_speed;
    m_angular_velocity = other.m_angular_velocity;
    m_max_particles = other.m_max_particles;
    m_once = other.m_once;
    m_motion_blurred = other.m_motion_blurred;
    m_active = other.m_active;
    m_accumulator = other.m_accumulator;
    m_spawned = other.m_spawned;
    m_evaluator = other.m_evaluator;
    m_bounds = other.m_bounds;
    m_cone_radians = other.m_cone_radians;
    m_angular_radians = other.m_angular_radians;
    // A block has no destructor that frees its memory, so the old particles must go back to the
    // pool before the table is overwritten.
    ReleaseBlocks();
    m_blocks.assign(other.m_blocks.size(), sBlock());
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
        const sBlock& source = other.m_blocks[i];
        sBlock& block = m_blocks[i];
        block.m_capacity = source.m_capacity;
        if (source.m_count == 0) {
            continue;
        }
        block.m_p_particles = static_cast<KcParticleBasic*>(KcAllocatorGlobalPool::Instance().Allocate());
        // If the pool has nothing left, the block stays empty with its capacity intact, and the
        // source's particles in it are not carried over.
        if (block.m_p_particles) {
            std::memcpy(block.m_p_particles, source.m_p_particles, source.m_count * sizeof(KcParticleBasic));
            block.m_count = source.m_count;
        }
    }
    return *this;
}

KcParticleDynamics::~KcParticleDynamics()
{
    ReleaseBlocks();
}

void KcParticleDynamics::OnPropertiesChanged()
{
    m_evaluator.SetChannel(m_channel);
    m_cone_radians = m_cone_angle * KMathDegreesToRadians;
    m_angular_radians = m_angular_velocity * KMathDegreesToRadians;
    // A huge or negative request is held to what the pool can sensibly give.
    const unsigned requested = m_max_particles > 0 ? static_cast<unsigned>(m_max_particles) / m_particles_per_block : 0;
    // The request is met in whole blocks, rounded down but at least one: with 100 particles to a
    // block, 250 requested give 2 blocks and 200 places, and 50 requested give 1 block and 100
    // places.
    ResizeBlocks(std::clamp(requested, 1u, max_blocks));
}

void KcParticleDynamics::ReleaseBlock(sBlock& block)
{
    if (block.m_p_particles) {
        KcAllocatorGlobalPool::Instance().Deallocate(block.m_p_particles);
    }
    block.m_p_particles = nullptr;
    block.m_count = 0;
}

void KcParticleDynamics::ReleaseBlocks()
{
    for (sBlock& block : m_blocks) {
        ReleaseBlock(block);
    }
}

// Surplus blocks at the end lose their particles and return their memory first, because resize
// would just forget the pointers. Blocks that stay keep their particles, and new ones start
// without memory.
void KcParticleDynamics::ResizeBlocks(unsigned count)
{
    for (std::size_t i = count; i < m_blocks.size(); ++i) {
        ReleaseBlock(m_blocks[i]);
    }
    m_blocks.resize(count);
    for (sBlock& block : m_blocks) {
        block.m_capacity = m_particles_per_block;
    }
}

void KcParticleDynamics::Begin()
{
    if (m_once) {
        m_spawned = 0;
    }
    m_active = true;
}

// Drops the live particles but keeps the blocks' memory for the next spawn. Whether spawning is
// active, and the fraction owed in m_accumulator, stay as they were.
void KcParticleDynamics::Reset()
{
    if (m_once) {
        m_spawned = 0;
    }
    for (sBlock& block : m_blocks) {
        block.m_count = 0;
    }
}

unsigned KcParticleDynamics::ActiveParticles() const
{
    unsigned total = 0;
    for (const sBlock& block : m_blocks) {
        total += block.m_count;
    }
    return total;
}

void KcParticleDynamics::Spawn()
{
    const KiParticleEmitter* emitter = Emitter();
    if (!m_active || !emitter) {
        return;
    }
    const float time = emitter->Time();
    const float remaining = emitter->Remaining();
    // The size of time is tested first so that the quotient is not formed with a vanishing
    // divisor. A time of -2 with 1 remaining gives -0.5 and ends spawning.
    if (time != 0.0f && std::fabs(time) >= 1e-6f && remaining >= 0.0f && remaining / time < 0.0f) {
        m_active = false;
        return;
    }
    // Signed and wide, so that a maximum lowered below the number already spawned gives a negative
    // result instead of wrapping round: 20 - 25 is -5.
    const long long left = static_cast<long long>(m_max_particles) - static_cast<long long>(m_spawned);
    if (m_once && left <= 0) {
        m_active = false;
        return;
    }
    const float rate = m_channel.Length() != 0 ? ChannelRate() : 1.0f;
    // Carries fractions of a particle from frame to frame. At a rate of 30 and 0.016 seconds a
    // frame, 0.48 is added each time: the third frame reaches 1.44, spawns one particle and keeps
    // 0.44.
    m_accumulator +=
        KnRandom::CentreWeighted(m_min_birth_rate, m_max_birth_rate) * rate * KnTimeWin32::GameDeltaTimeSeconds();
    // Negated rather than written as a less-than, so that a NaN leaves here too.
    if (!(m_accumulator >= 1.0f)) {
        return;
    }
    // Holds a one-shot emitter to its total: with 3 left and 5.6 owed, 3 are spawned.
    if (m_once && static_cast<float>(left) < m_accumulator) {
        m_accumulator = static_cast<float>(left);
    }
    const float scale = KLargestComponent(emitter->Scale());
    // Blocks are filled in table order. What finds no room stays in the accumulator, owed to a
    // later call.
    for (sBlock& block : m_blocks) {
        if (m_accumulator < 1.0f) {
            break;
        }
        SpawnInto(block, scale);
    }
}

// Channels read 0 without a node to read them from.
float KcParticleDynamics::ChannelRate()
{
    const KiSceneNode* owner = Owner();
    return owner ? m_evaluator.Evaluate(owner) : 0.0f;
}

// Fills the block while particles are owed; a block without memory takes a
// pool block first.
void KcParticleDynamics::SpawnInto(sBlock& block, float scale)
{
    if (block.m_count >= block.m_capacity) {
        return;
    }
    if (!block.m_p_particles) {
        block.m_p_particles = static_cast<KcParticleBasic*>(KcAllocatorGlobalPool::Instance().Allocate());
        // An exhausted pool leaves the block empty and the debt unpaid, so a later call can try
        // again.
        if (!block.m_p_particles) {
            return;
        }
    }
    const KiParticleEmitter& emitter = *Emitter();
    while (m_accumulator >= 1.0f && block.m_count < block.m_capacity) {
        KcParticleBasic& p = block.m_p_particles[block.m_count++];
        p.m_serial = KcParticleBasic::NextSerial();
        const tVector direction = WeightedEmitInCone(m_cone_radians);
        const float speed = KnRandom::CentreWeighted(m_min_speed, m_max_speed) * scale;
        const tVector velocity = emitter.Rotate(direction * speed);
        // Fixed particles live in the emitter's own space: they start at its zero and take no
        // velocity from it. Others live in the world, so they start where the emitter is and
        // inherit its motion.
        if (emitter.FixedParticles()) {
            p.m_position.SetZero();
            p.m_velocity = velocity;
        } else {
            p.m_position = emitter.Position();
            p.m_velocity = velocity + emitter.Velocity();
        }
        // Set whether blurred or not: a draw that streaks must never read a
        // dead particle's position from a reused record.
        p.m_previous_position = p.m_position;
        p.m_spin = KnRandom::CentreWeighted(-m_angular_radians, m_angular_radians);
        // The starting angle follows from the random spin, so that particles born together do not
        // all face the same way: a spin of 0.2 starts at 2 radians. Without angular velocity both
        // are 0.
        p.m_angle = 10.0f * p.m_spin;
        // Holds the life still left, not the time lived: UpdateBlocks counts it down and removes
        // the particle once it falls below 0.
        p.m_age = KnRandom::CentreWeighted(m_min_lifetime, m_max_lifetime);
        ++m_spawned;
        m_accumulator -= 1.0f;
    }
}

// Packs three choices into an index from 0 to 7: 4 for world-relative, 2 for blurred and 1 for
// spinning. A world-relative, unblurred, spinning system gives 5. Without an emitter the particles
// count as world-relative.
unsigned KcParticleDynamics::UpdateLoop() const
{
    const KiParticleEmitter* emitter = Emitter();
    const bool world_relative = !emitter || !emitter->FixedParticles();
    return 4u * world_relative + 2u * m_motion_blurred + (std::fabs(m_angular_radians) >= 1e-6f);
}

// The three choices are template arguments, so the inner loop carries no test for work that the
// system does not need.
template<bool world_relative, bool blurred, bool spinning>
void KcParticleDynamics::UpdateBlocks(float dt, const tVector& shift)
{
    for (sBlock& block : m_blocks) {
        if (block.m_count == 0) {
            continue;
        }
        KcParticleBasic* particles = block.m_p_particles;
        unsigned count = block.m_count;
        for (unsigned i = 0; i < count;) {
            KcParticleBasic& p = particles[i];
            p.m_age -= dt;
            if (p.m_age < 0.0f) {
                // The last live record fills the gap, which keeps the block dense but does not
                // preserve order. The index stays put so that the moved record is aged in this
                // pass too: with 3 records and the one at 1 dying, record 2 moves to 1 and is
                // looked at next.
                p = particles[--count];
                continue;
            }
            if constexpr (world_relative) {
                // Must come before the previous position is saved: a streak then spans the
                // particle's own movement and not the jump of the origin.
                p.m_position += shift;
            }
            if constexpr (blurred) {
                p.m_previous_position = p.m_position;
            }
            p.m_position += p.m_velocity * dt;
            if constexpr (spinning) {
                p.m_angle += dt * p.m_spin;
            }
            m_bounds.AddPoint(p.m_position);
            ++i;
        }
        block.m_count = count;
        // An emptied block hands its memory back to the pool; SpawnInto takes a new one when it is
        // needed.
        if (count == 0) {
            ReleaseBlock(block);
        }
    }
}

void KcParticleDynamics::Update(float dt)
{
    // The bounds are rebuilt from the survivors. With none they stay invalid, and Radius gives 0.
    m_bounds.SetInvalid();
    typedef void (KcParticleDynamics::*tLoop)(float, const tVector&);
    // The order must match the bits of UpdateLoop: world-relative, blurred, spinning, from the
    // highest to the lowest. Entry 5 is therefore true, false, true.
    static const tLoop loops[8] = {
        &KcParticleDynamics::UpdateBlocks<false, false, false>, &KcParticleDynamics::UpdateBlocks<false, false, true>,
        &KcParticleDynamics::UpdateBlocks<false, true, false>,  &KcParticleDynamics::UpdateBlocks<false, true, true>,
        &KcParticleDynamics::UpdateBlocks<true, false, false>,  &KcParticleDynamics::UpdateBlocks<true, false, true>,
        &KcParticleDynamics::UpdateBlocks<true, true, false>,   &KcParticleDynamics::UpdateBlocks<true, true, true>};
    const unsigned loop = UpdateLoop();
    // Loops 4 to 7 are the world-relative ones; for the rest the hook is not called.
    const tVector shift = loop >= 4 ? focus_shift() : tVector(KZero);
    (this->*loops[loop])(dt, shift);
}

float KcParticleDynamics::Radius() const
{
    return m_bounds.IsValid() ? m_bounds.Max().Length() : 0.0f;
}

void KcParticleDynamics::OnDisplay(const KiParticleDraw* draw) const
{
    if (!draw) {
        return;
    }
    // Gives the draw object one call for each block that holds particles, since the records are
    // contiguous within a block but not between blocks.
    for (const sBlock& block : m_blocks) {
        if (block.m_count != 0) {
            draw->OnDisplay(block.m_p_particles, block.m_count);
        }
    }
}
