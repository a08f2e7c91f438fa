/*
 * Runs jagged bolts along the edges of a model. AddEdges collects the edges, Spawn starts bolts at
 * a random rate, Update moves, renews or removes them, and OnDisplay hands the live particles to
 * the draw block by block. A bolt is a head, a middle and a tail lying side by side in a block
 * from the global pool, and counts move by whole bolts. The head carries its edge's index in
 * m_spin, so an edge must keep its place in m_edges while bolts live on it.
 */
#include "game/visuals/DisruptorDynamics.h"

#include "engine/render/Model.h"
#include "engine/render/ParticleDynamics.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Pool.h"
#include "engine/utils/Random.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>

KM_DEFINE_CLASS_STATICS(qcDisruptorDynamics)
KM_DEFINE_CLASS_REGISTRAR(qcDisruptorDynamics, "KiParticleDynamics", &qcDisruptorDynamics::CreateInstance);

KM_BEGIN_PROPERTIES(qcDisruptorDynamics)
KM_PROPERTY(qcDisruptorDynamics, m_min_birth_rate, "min_birth_rate", KtFloat, 3),
    KM_PROPERTY(qcDisruptorDynamics, m_max_birth_rate, "max_birth_rate", KtFloat, 3),
    KM_PROPERTY(qcDisruptorDynamics, m_min_death_age, "min_death_age", KtFloat, 3),
    KM_PROPERTY(qcDisruptorDynamics, m_max_death_age, "max_death_age", KtFloat, 3),
    KM_PROPERTY(qcDisruptorDynamics, m_max_particles, "max_particles", KtInt, 3),
    KM_PROPERTY(qcDisruptorDynamics, m_follow_edge, "follow_edge", KtBool, 3),
    KM_PROPERTY(qcDisruptorDynamics, m_prob_jump, "prob_jump", KtFloat, 3),
    KM_END_PROPERTIES(qcDisruptorDynamics, KcObject);

namespace
{
typedef KcGenericVector<float> tVector;

// Where a block's walk through the jitter table starts, and where it wraps.
const int jitter_starts = 81;
// Jitter reads three values from j on, and j can reach 125, so the table must hold at least 128.
const unsigned jitter_wrap = 125;
// A model of size 80 jitters at amplitude 1; from size 160 on the cap of 2 holds.
const float jitter_per_size = 0.0125f;
const float largest_jitter = 2.0f;

float jitter_table[qcDisruptorDynamics::jitter_table_size];

void FillJitterTable()
{
    for (float& value : jitter_table) {
        // Maps 0 to -1 and 32767 to 1.
        value = static_cast<float>(KRand()) / 32767.0f * 2.0f - 1.0f;
    }
}

unsigned PoolCapacity()
{
    // Rounds down to whole bolts, so no bolt straddles two blocks. The pool's block must hold at
    // least one, since OnPropertiesChanged divides by this capacity.
    const unsigned bolt_bytes = qcDisruptorDynamics::particles_per_bolt * sizeof(KcParticleBasic);
    return qcDisruptorDynamics::particles_per_bolt * (KcAllocatorGlobalPool::Instance().BlockSize() / bolt_bytes);
}

tVector Point(const float* p)
{
    return tVector(p[0], p[1], p[2]);
}

// A step of the table's three values at the amplitude, either way at random,
// along the edge's axes or not; the walk moves on by one.
void Jitter(KcParticleBasic& p, const qcDisruptorDynamics::sEdge& edge, float amplitude, bool follow, unsigned& j)
{
    // The walk moves on by one value but reads three, so successive offsets share two of their
    // numbers; the random sign helps to hide it.
    tVector offset(jitter_table[j] * amplitude, jitter_table[j + 1] * amplitude, jitter_table[j + 2] * amplitude);
    if (KRand() & 1) {
        offset = -offset;
    }
    if (follow) {
        // Weighs each component by the direction's: on an edge along x only the x jitter is left.
        offset.Set(offset.x * edge.m_direction.x, offset.y * edge.m_direction.y, offset.z * edge.m_direction.z);
    }
    p.m_position += offset;
    ++j;
    while (j > jitter_wrap) {
        j -= jitter_wrap;
    }
}
}  // namespace

KcObject* qcDisruptorDynamics::CreateInstance()
{
    // The table is shared, so each instance made here gives new jitter to the live ones too.
    // Copies do not refill it, and until the first fill it is all zeros, which means no jitter.
    FillJitterTable();
    return new qcDisruptorDynamics();
}

const float* qcDisruptorDynamics::JitterTable()
{
    return jitter_table;
}

// A template that leaves prob_jump out walks the edges in order.
qcDisruptorDynamics::qcDisruptorDynamics()
    : m_min_birth_rate(1.0f), m_max_birth_rate(1.0f), m_min_death_age(1000.0f), m_max_death_age(1000.0f),
      m_max_particles(20), m_follow_edge(false), m_prob_jump(0.0f), m_jitter_amplitude(0.0f),
      m_block_capacity(PoolCapacity()), m_emitting(false), m_budget(0.0f), m_rate(0.0f), m_accumulator(0.0f),
      m_births(0.0f), m_edge_cursor(0), m_total(0), m_light_block(0), m_light_particle(0)
{
    OnPropertiesChanged();
}

// Copies the settings, the edges and the amplitude but no bolts: the blocks are the other's to
// free, so the copy starts with empty ones, and not emitting.
qcDisruptorDynamics::qcDisruptorDynamics(const qcDisruptorDynamics& other)
    : KiParticleDynamics(other), m_min_birth_rate(other.m_min_birth_rate), m_max_birth_rate(other.m_max_birth_rate),
      m_min_death_age(other.m_min_death_age), m_max_death_age(other.m_max_death_age),
      m_max_particles(other.m_max_particles), m_follow_edge(other.m_follow_edge), m_prob_jump(other.m_prob_jump),
      m_edges(other.m_edges), m_jitter_amplitude(other.m_jitter_amplitude), m_block_capacity(PoolCapacity()),
      m_emitting(false), m_budget(0.0f), m_rate(0.0f), m_accumulator(0.0f), m_births(0.0f), m_edge_cursor(0),
      m_total(0), m_light_block(0), m_light_particle(0)
{
    OnPropertiesChanged();
}

qcDisruptorDynamics::~qcDisruptorDynamics()
{
    ReleaseBlocks();
}

void qcDisruptorDynamics::ReleaseBlocks()
{
    for (sBlock& block : m_blocks) {
        if (block.m_p_particles) {
            KcAllocatorGlobalPool::Instance().Deallocate(block.m_p_particles);
        }
        m_total -= block.m_count;
        // Emptying the block makes a second call harmless: there is no pointer left to free and no
        // count to subtract.
        block = sBlock();
    }
}

// Blocks beyond the new count go back to the pool with their bolts; a huge
// or negative request is held to what the pool can sensibly give.
void qcDisruptorDynamics::OnPropertiesChanged()
{
    m_block_capacity = PoolCapacity();
    // Rounds up to whole blocks, so the true limit is the blocks' capacity: if a block held 30
    // particles, a maximum of 20 would take one block and 31 would take two.
    const unsigned wanted =
        m_max_particles > 0 ? (static_cast<unsigned>(m_max_particles) + m_block_capacity - 1) / m_block_capacity : 1;
    const unsigned count = std::clamp(wanted, 1u, KcParticleDynamics::max_blocks);
    for (std::size_t i = count; i < m_blocks.size(); ++i) {
        if (m_blocks[i].m_p_particles) {
            KcAllocatorGlobalPool::Instance().Deallocate(m_blocks[i].m_p_particles);
        }
        m_total -= m_blocks[i].m_count;
    }
    // Added blocks start empty and take pool memory only when Spawn first needs it. The spark
    // cursor restarts because its block may be gone.
    m_blocks.resize(count);
    m_light_block = 0;
    m_light_particle = 0;
}

// Adds to the edges already there, so several models can be gathered; the amplitude is that of the
// latest call.
void qcDisruptorDynamics::AddEdges(const KcModel& model, const tMatrix4& transform, float size)
{
    m_jitter_amplitude = std::min(size * jitter_per_size, largest_jitter);
    const float longest = longest_edge_share * size;
    const KcArray<KiSurface*>& surfaces = model.Surfaces();
    for (unsigned s = 0; s < surfaces.Count(); ++s) {
        if (!surfaces[s]) {
            continue;
        }
        const std::unique_ptr<KiSurface::iVertexIterator> vertex(surfaces[s]->CreateVertexIterator());
        if (!vertex) {
            continue;
        }
        bool first = true;
        tVector previous(KZero);
        for (vertex->First(); !vertex->IsDone(); vertex->Next()) {
            tVector current = Point(vertex->Position());
            current *= transform;
            // The first vertex of a surface has no predecessor, so its length is 0 and makes no
            // edge, provided shortest_edge is not negative. Surfaces are thus never joined to each
            // other.
            const float length = first ? 0.0f : (previous - current).Length();
            if (length > shortest_edge && length < longest) {
                sEdge edge;
                edge.m_start = current;
                edge.m_normal = Point(vertex->Normal());
                // Points from the current vertex back to the previous one, so a bolt starts at the
                // later vertex of the pair.
                edge.m_direction = (previous - current) / length;
                edge.m_length = length;
                edge.m_cross = edge.m_direction.Cross(edge.m_normal);
                m_edges.push_back(edge);
            }
            previous = current;
            first = false;
        }
    }
}

unsigned qcDisruptorDynamics::EdgeIndex(const KcParticleBasic& p)
{
    // The spin holds the index's bits, not its value: index 3 reads as a tiny float near zero.
    // Arithmetic on it would lose the edge.
    return std::bit_cast<unsigned>(p.m_spin);
}

unsigned qcDisruptorDynamics::NextEdge()
{
    const unsigned count = static_cast<unsigned>(m_edges.size());
    // With a prob_jump of 0 this always holds and the cursor steps on, from the last edge back to
    // 0. It moves before it is used, so with several edges the first bolt takes edge 1.
    if (KRandomRange(0.0f, 1.0f) >= m_prob_jump) {
        m_edge_cursor = m_edge_cursor + 1 < count ? m_edge_cursor + 1 : 0;
    } else {
        m_edge_cursor = count > 1 ? static_cast<unsigned>(KRand()) % count : 0;
    }
    return m_edge_cursor;
}

// A head at the start of its edge, moving to reach the far vertex as its
// life runs out. Without edges there is nothing to run along.
bool qcDisruptorDynamics::MakeBolt(KcParticleBasic& head)
{
    if (m_edges.empty()) {
        return false;
    }
    head.m_age = KRandomRange(m_min_death_age, m_max_death_age);
    const unsigned index = NextEdge();
    const sEdge& edge = m_edges[index];
    head.m_spin = std::bit_cast<float>(index);
    head.m_position = edge.m_start;
    head.m_previous_position = edge.m_start;
    // On an edge of length 10 a life of 2 gives a speed of 5. A life of 0 or less would divide by
    // zero or run backwards, so such a head stands still.
    head.m_velocity = head.m_age > 0.0f ? edge.m_direction * (edge.m_length / head.m_age) : tVector(KZero);
    head.m_angle = 0.0f;
    head.m_serial = KcParticleBasic::NextSerial();
    return true;
}

// An emitter's time that has run out, or that never was, ends the bolts.
bool qcDisruptorDynamics::TimeIsUp() const
{
    const KiParticleEmitter* emitter = Emitter();
    // No emitter, or a time of exactly 0, sets no limit. Any other time ends the emission once
    // nothing remains, or if it is under a millionth.
    if (!emitter || emitter->Time() == 0.0f) {
        return false;
    }
    const float time = emitter->Time();
    const float remaining = emitter->Remaining();
    return std::fabs(time) < 0.000001f || remaining < 0.0f || remaining / time == 0.0f;
}

void qcDisruptorDynamics::Spawn()
{
    if (!m_emitting) {
        return;
    }
    if (TimeIsUp()) {
        // Only births and renewals stop; the live bolts run on until UpdateBlock finds their age
        // spent.
        m_emitting = false;
        return;
    }
    // The budget falls by one per bolt, so a rate of 20 lasts for 20 births, about a second,
    // before a new one is drawn. The fraction owed is dropped with the old rate.
    if (!(m_budget > 0.0f)) {
        m_rate = KnRandom::CentreWeighted(m_min_birth_rate, m_max_birth_rate);
        m_budget = m_rate;
        m_accumulator = 0.0f;
    }
    m_births = KnTimeWin32::GameDeltaTimeSeconds() * m_rate;
    // Carries parts of a bolt over frames: 0.05 s at a rate of 30 adds 1.5, which makes one bolt
    // and leaves 0.5. With every block full the debt stays and grows.
    m_accumulator += m_births;
    for (sBlock& block : m_blocks) {
        while (m_accumulator > 1.0f && block.m_count + particles_per_bolt <= m_block_capacity) {
            if (!block.m_p_particles) {
                block.m_p_particles = static_cast<KcParticleBasic*>(KcAllocatorGlobalPool::Instance().Allocate());
            }
            if (!block.m_p_particles || !MakeBolt(block.m_p_particles[block.m_count])) {
                return;
            }
            KcParticleBasic* bolt = block.m_p_particles + block.m_count;
            // Middle and tail start as copies, sharing the head's age, edge, velocity and serial.
            bolt[1] = bolt[0];
            bolt[2] = bolt[0];
            block.m_count += particles_per_bolt;
            m_total += particles_per_bolt;
            m_accumulator -= 1.0f;
            m_budget -= 1.0f;
        }
        if (!(m_accumulator > 1.0f)) {
            return;
        }
    }
}

// Kept in locals through the loop, since the generator's calls would have
// every member read again.
void qcDisruptorDynamics::UpdateBlock(sBlock& block, float dt)
{
    KcParticleBasic* particles = block.m_p_particles;
    // The pointer holds through the loop because MakeBolt reads the edges but never adds any.
    const sEdge* edges = m_edges.data();
    const float amplitude = m_jitter_amplitude * dt;
    const bool follow = m_follow_edge;
    KcBounds bounds = m_bounds;
    unsigned j = static_cast<unsigned>(KRand() % jitter_starts);
    for (unsigned i = 0; i < block.m_count;) {
        KcParticleBasic& head = particles[i];
        KcParticleBasic& middle = particles[i + 1];
        KcParticleBasic& tail = particles[i + 2];
        head.m_age -= dt;
        middle.m_age -= dt;
        tail.m_age -= dt;
        if (head.m_age < 0.0f) {
            // While emitting, a spent bolt is renewed in place, outside Spawn's budget. Otherwise
            // the block's last bolt fills the gap and i stays put, so the bolt moved in, not yet
            // updated, gets its turn next.
            if (!m_emitting || !MakeBolt(head)) {
                const unsigned last = block.m_count - particles_per_bolt;
                head = particles[last];
                middle = particles[last + 1];
                tail = particles[last + 2];
                block.m_count = last;
                m_total -= particles_per_bolt;
                continue;
            }
            middle = head;
            tail = head;
        } else {
            const sEdge& edge = edges[EdgeIndex(head)];
            // Grows with the edge: an amplitude of 1, a dt of 0.02 and a length of 10 allow 0.2
            // per table value.
            const float a = amplitude * edge.m_length;
            head.m_previous_position = edge.m_start;
            head.m_position += head.m_velocity * dt;
            Jitter(head, edge, a, follow, j);
            middle.m_position += middle.m_velocity * dt;
            Jitter(middle, edge, a, follow, j);
            // Taken after the head has moved, so the three segments join up: edge start to head,
            // head to middle, middle to the far vertex. Moving this line above the head's step
            // would break the chain.
            middle.m_previous_position = head.m_position;
            tail.m_position = edge.m_start + edge.m_direction * edge.m_length;
            tail.m_previous_position = middle.m_position;
        }
        bounds.AddPoint(head.m_position);
        i += particles_per_bolt;
    }
    m_bounds = bounds;
}

void qcDisruptorDynamics::Update(float dt)
{
    // Rebuilt from the heads each time, so without live bolts the bounds stay invalid and Radius
    // answers 0.
    m_bounds.SetInvalid();
    for (sBlock& block : m_blocks) {
        if (block.m_count != 0) {
            UpdateBlock(block, dt);
        }
    }
}

float qcDisruptorDynamics::Radius() const
{
    return m_bounds.IsValid() ? m_bounds.Max().Length() : 0.0f;
}

void qcDisruptorDynamics::OnDisplay(const KiParticleDraw* draw) const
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

qcDisruptorDynamics::tVector qcDisruptorDynamics::SparkPoint()
{
    if (m_blocks.empty()) {
        return tVector(KZero);
    }
    // Steps on by one particle per call, through heads, middles and tails alike, then to the next
    // block. The test also catches a count that has shrunk since the last call. An empty block
    // yields the origin once, and the next call moves past it.
    if (++m_light_particle >= m_blocks[m_light_block].m_count) {
        m_light_particle = 0;
        m_light_block = (m_light_block + 1) % static_cast<unsigned>(m_blocks.size());
    }
    const sBlock& block = m_blocks[m_light_block];
    return block.m_count != 0 ? block.m_p_particles[m_light_particle].m_position : tVector(KZero);
}
