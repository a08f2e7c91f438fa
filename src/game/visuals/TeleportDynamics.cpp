#include "game/visuals/TeleportDynamics.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Pool.h"
#include "engine/utils/Random.h"
#include "engine/world/World.h"

#include <algorithm>
#include <cmath>
#include <cstring>

KM_DEFINE_CLASS(qcTeleportDynamics, KiParticleDynamics);

KM_BEGIN_PROPERTIES(qcTeleportDynamics)
KM_PROPERTY(qcTeleportDynamics, m_min_birth_rate, "min_birth_rate", KtFloat, 3),
    KM_PROPERTY(qcTeleportDynamics, m_max_birth_rate, "max_birth_rate", KtFloat, 3),
    KM_PROPERTY(qcTeleportDynamics, m_max_particles, "max_particles", KtInt, 3),
    KM_END_PROPERTIES(qcTeleportDynamics, KcObject);

namespace
{
typedef qcTeleportDynamics::tVector tVector;

// The motion must add up to this (squared) before anything is spawned.
constexpr float least_motion_squared = 10;
constexpr float cone_half_angle = 0.2f;
constexpr unsigned variants = 4;

// How far the rendering origin moved this tick (previous minus new); a
// focus that is no number moves nothing, so the dust is not lost for good.
tVector FocusDelta()
{
    const KcWorld* world = KcWorld::ActiveWorld();
    const tVector delta = world ? world->GraphicsDeltaFocus() : tVector(KZero);
    return KFinite(delta) ? delta : tVector(KZero);
}

// A unit axis across n: n x X, or n x Y when that is too short, then n x Z.
tVector Across(const tVector& n)
{
    tVector axis = n.Cross(tVector(1, 0, 0));
    if (axis.LengthSquared() < KMathEpsilon) {
        axis = n.Cross(tVector(0, 1, 0));
        if (axis.LengthSquared() < KMathEpsilon) {
            axis = n.Cross(tVector(0, 0, 1));
        }
    }
    axis.Normalise();
    return axis;
}
}  // namespace

qcTeleportDynamics::qcTeleportDynamics()
    : m_min_birth_rate(1), m_max_birth_rate(1), m_max_particles(20), m_emitting(false), m_budget(0), m_births(0),
      m_accumulator(0), m_rate(0), m_motion(KZero), m_previous_forward(KZero), m_radius(0),
      m_block_capacity(KcAllocatorGlobalPool::Instance().BlockSize() / sizeof(KcParticleBasic))
{
    OnPropertiesChanged();
}

qcTeleportDynamics::qcTeleportDynamics(const qcTeleportDynamics& other)
    : KiParticleDynamics(other), m_min_birth_rate(other.m_min_birth_rate), m_max_birth_rate(other.m_max_birth_rate),
      m_max_particles(other.m_max_particles), m_emitting(false), m_budget(0), m_births(0), m_accumulator(0), m_rate(0),
      m_motion(KZero), m_previous_forward(KZero), m_radius(0), m_block_capacity(other.m_block_capacity)
{
    OnPropertiesChanged();
}

qcTeleportDynamics::~qcTeleportDynamics()
{
    ReleaseBlocks();
}

// Whole blocks, at least one; a request far past the pool is held to the
// most the standard dynamics takes.
void qcTeleportDynamics::OnPropertiesChanged()
{
    const unsigned requested = m_max_particles > 0 ? static_cast<unsigned>(m_max_particles) : 0;
    const unsigned blocks =
        std::clamp((requested + m_block_capacity - 1) / m_block_capacity, 1u, KcParticleDynamics::max_blocks);
    for (std::size_t i = blocks; i < m_blocks.size(); ++i) {
        KcAllocatorGlobalPool::Instance().Deallocate(m_blocks[i].m_p_particles);
    }
    m_blocks.resize(blocks);
    for (sBlock& block : m_blocks) {
        block.m_capacity = m_block_capacity;
    }
    m_max_particles = static_cast<int>(blocks * m_block_capacity);
}

void qcTeleportDynamics::ReleaseBlocks()
{
    for (sBlock& block : m_blocks) {
        KcAllocatorGlobalPool::Instance().Deallocate(block.m_p_particles);
        block.m_p_particles = nullptr;
        block.m_count = 0;
    }
}

void qcTeleportDynamics::EmptyBlocks()
{
    for (sBlock& block : m_blocks) {
        block.m_count = 0;
    }
}

void qcTeleportDynamics::Begin()
{
    m_emitting = true;
    m_motion.SetZero();
}

unsigned qcTeleportDynamics::ActiveParticles() const
{
    unsigned total = 0;
    for (const sBlock& block : m_blocks) {
        total += block.m_count;
    }
    return total;
}

void qcTeleportDynamics::Spawn()
{
    const float dt = KnTimeWin32::GameDeltaTimeSeconds();
    if (!m_emitting || !(std::fabs(dt) >= KMathEpsilon)) {
        return;
    }
    const KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    const KcGraphicsEngine::sViewport& viewport = engine.Viewport();
    const KiParticleEmitter* emitter = Emitter();
    m_radius = static_cast<float>(std::max(viewport.m_width, viewport.m_height)) *
               (emitter ? emitter->DrawRadius() : 0.0f) * 0.5f;
    const tVector delta = FocusDelta();
    const tVector velocity = delta / dt;
    m_motion += delta;
    if (!(m_motion.LengthSquared() >= least_motion_squared)) {
        return;
    }
    m_motion.SetZero();
    float speed = velocity.Length();
    const tVector direction = speed > 0 ? velocity / speed : tVector(KZero);
    if (!(m_budget > 0)) {
        m_rate = KnRandom::CentreWeighted(m_min_birth_rate, m_max_birth_rate);
        m_budget = m_rate;
        m_accumulator = 0;
    }
    const float moved = delta.LengthSquared();
    if (moved > m_radius * m_radius) {
        EmptyBlocks();
        if (moved > jump_squared) {
            return;
        }
        m_births = static_cast<float>(m_max_particles);
        speed = 0;
    } else {
        const tVector forward = engine.Camera().m_forward;
        // Rounding can take the cosine of unit axes just past 1.
        const float turn = std::acos(std::clamp(forward.Dot(m_previous_forward), -1.0f, 1.0f)) / dt;
        if (turn > fast_turn) {
            m_births = static_cast<float>(m_max_particles) * turn_refill;
            speed = 0;
        } else {
            m_births = dt * m_rate;
        }
        m_previous_forward = forward;
    }
    m_accumulator += m_births;
    SpawnOwed(direction, speed, delta);
}

// Fills the blocks in order while a whole particle is owed, so that owing n
// spawns n; a block takes its pool block the first time it is filled and
// keeps it. The tick's update moves every particle by the focus's change, so
// a new one starts that far back: it is placed for the focus that already
// moved, and a sphere filled after a long move would otherwise be pushed out
// of itself at once.
void qcTeleportDynamics::SpawnOwed(const tVector& direction, float speed, const tVector& delta)
{
    for (sBlock& block : m_blocks) {
        if (!(m_accumulator >= 1)) {
            return;
        }
        if (!block.m_p_particles) {
            block.m_p_particles = static_cast<KcParticleBasic*>(KcAllocatorGlobalPool::Instance().Allocate());
            if (!block.m_p_particles) {
                return;
            }
        }
        while (m_accumulator >= 1 && block.m_count < block.m_capacity) {
            KcParticleBasic& p = block.m_p_particles[block.m_count++];
            p.m_position = SpawnPosition(speed, direction, m_radius) - delta;
            p.m_previous_position.SetZero();
            p.m_velocity.SetZero();
            p.m_angle = 0;
            // The variant sits where other dynamics keep an index, as a whole number.
            const unsigned variant = static_cast<unsigned>(KRand()) % variants;
            std::memcpy(&p.m_spin, &variant, sizeof variant);
            p.m_age = 1;
            p.m_serial = KcParticleBasic::NextSerial();
            m_accumulator -= 1;
            m_budget -= 1;
        }
    }
}

// Moving on, a narrow cone ahead along the direction of travel (against the
// focus's motion) at the sphere's edge; drifting, anywhere on the edge;
// still, anywhere inside.
tVector qcTeleportDynamics::SpawnPosition(float speed, const tVector& direction, float radius)
{
    if (speed >= 1) {
        const tVector w = KnRandom::ConeVector(cone_half_angle);
        const tVector n = -direction;
        const tVector a1 = Across(n);
        tVector a2 = a1.Cross(n);
        a2.Normalise();
        tVector p = a1 * w.x + a2 * w.y + n * w.z;
        const float length = p.ApproximateLength();
        if (std::fabs(length) >= KMathEpsilon) {
            p = p / length;
        }
        return p * radius;
    }
    if (speed >= KMathEpsilon) {
        return KnRandom::UnitVector() * radius;
    }
    const tVector unit = KnRandom::UnitVector();
    return unit * KRandomRange(0.1f * radius, radius);
}

// Every particle keeps its place in space while the focus moves; those
// outside the sphere or too close to the focus go, the block's last taking
// the place, which is then looked at again.
void qcTeleportDynamics::Update(float dt)
{
    if (!(std::fabs(dt) >= KMathEpsilon)) {
        return;
    }
    const tVector delta = FocusDelta();
    if (!((delta / dt).LengthSquared() >= KMathEpsilon)) {
        return;
    }
    const float outer = m_radius * m_radius;
    const float inner = nearest * nearest;
    for (sBlock& block : m_blocks) {
        KcParticleBasic* particles = block.m_p_particles;
        unsigned count = block.m_count;
        for (unsigned i = 0; i < count;) {
            KcParticleBasic& p = particles[i];
            p.m_position += delta;
            const float d = p.m_position.LengthSquared();
            if (d > outer || d < inner) {
                p = particles[--count];
                continue;
            }
            ++i;
        }
        block.m_count = count;
    }
}

void qcTeleportDynamics::OnDisplay(const KiParticleDraw* draw) const
{
    if (!draw) {
        return;
    }
    for (const sBlock& block : m_blocks) {
        if (block.m_count != 0) {
            draw->OnDisplay(block.m_p_particles, block.m_count);
        }
    }
}
