// Particle dynamics and billboards against plain loops doing the same work.
// BM_Update runs 10,062 particles (129 full pool blocks) through each of the
// eight update loops; its reference BM_PlainUpdate runs the same records in
// one std::vector. BM_Churn spawns and kills particles in steady state to
// show that blocks come back from the global pool without a heap call.
// BM_BillBoards batches 10,000 quads through the graphics engine; its
// reference BM_PlainQuads writes the same vertices straight into an array.
// BM_DustUpdate keeps the same number of space dust particles in place while
// the focus moves to and fro; its reference BM_PlainDustUpdate does the same
// arithmetic over one array of positions. BM_DustFrame flies the dust
// forward, spawning, updating and drawing its flakes each frame, and counts
// its heap allocations.
// BM_SwarmUpdate moves 129 full alien swarms (10,062 motes and their twins)
// along their attractors, BM_DisruptorUpdate 3,354 bolts (10,062 particles)
// along the edges of the tests' model; BM_PlainSwarm and BM_PlainDisruptor do
// the same arithmetic over plain vectors. BM_SwarmFrame and BM_DisruptorFrame
// tick and draw one effect as a frame does, counting heap allocations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/BillBoard.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Model.h"
#include "engine/render/ParticleDrawBillBoard.h"
#include "engine/render/ParticleDynamics.h"
#include "engine/resources/MemoryFile.h"
#include "engine/utils/Bounds.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "engine/utils/Registry.h"
#include "engine/world/World.h"
#include "game/visuals/AlienSwarmDraw.h"
#include "game/visuals/AlienSwarmDynamics.h"
#include "game/visuals/CornflakeDraw.h"
#include "game/visuals/DisruptorDynamics.h"
#include "game/visuals/TeleportDynamics.h"
#include "support/AllocationRecord.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/TestClock.h"

namespace
{
typedef KcGenericVector<float> tVector;

const unsigned num_particles = 10062;
const unsigned num_quads = 10000;
// So small against a lifetime of 1e9 that the subtraction changes nothing: floats near 1e9 lie 64
// apart. No particle ages in the update benchmarks, and the count stays the same however many
// passes are run.
const float dt = 1e-4f;

// The game clock moves 10 ms a frame.
KcTestClock& Clock()
{
    // Made on first use and kept until the process ends. The nine ticks happen once, and no
    // benchmark moves the clock again, so the setups that need game time call this first.
    static KcTestClock* clock = [] {
        auto* made = new KcTestClock();
        KnTimeWin32::GameTimerStart();
        for (int i = 0; i < 9; ++i) {
            made->Advance(10);
            KnTimeWin32::Tick();
        }
        return made;
    }();
    return *clock;
}

// An emitter whose dynamics picks the loop: bit 2 world-relative, bit 1
// motion blur, bit 0 spin.
struct sEmitter
{
    // For loop 6, binary 110, the particles are world-relative (fixed_particles is 0) and motion
    // blurred but do not spin. Minimum and maximum are set equal for rate and lifetime, which
    // takes the randomness out of both. The properties must be in place before Begin.
    sEmitter(unsigned loop, float rate, float lifetime, int max_particles)
    {
        Clock();
        dynamics = new KcParticleDynamics();
        emitter.SetDynamics(dynamics);
        emitter.SetTime(0.0f);
        emitter.SetProperty("fixed_particles", KcValue((loop & 4) ? 0 : 1));
        KcObject::PropertyValues values;
        values[KcString("max_particles")] = KcValue(max_particles);
        values[KcString("min_birth_rate")] = KcValue(rate);
        values[KcString("max_birth_rate")] = KcValue(rate);
        values[KcString("min_lifetime")] = KcValue(lifetime);
        values[KcString("max_lifetime")] = KcValue(lifetime);
        values[KcString("motion_blurred")] = KcValue((loop & 2) != 0);
        values[KcString("angular_velocity")] = KcValue((loop & 1) ? 90.0f : 0.0f);
        values[KcString("cone_angle")] = KcValue(30.0f);
        dynamics->SetProperties(values);
        emitter.Begin();
    }

    KcParticleEmitter emitter;
    KcParticleDynamics* dynamics;
};

// Call it after the timed loop, with the counter's value read just before that loop. Allocations
// made during setup and warm-up then stay out, and 0 means that the passes ran without touching
// the heap.
void CountAllocations(benchmark::State& state, unsigned long before)
{
    state.counters["allocations_per_iteration"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
}

void BM_Update(benchmark::State& state)
{
    const unsigned loop = static_cast<unsigned>(state.range(0));
    // The birth rate is high enough for a single Spawn to reach the limit, and the lifetime long
    // enough that none dies. The check below stops the run if the pool is not full or if the
    // properties led to another loop than the one asked for.
    sEmitter setup(loop, 1e9f, 1e9f, static_cast<int>(num_particles));
    KSRand(1);
    setup.dynamics->Spawn();
    setup.dynamics->End();
    if (setup.dynamics->ActiveParticles() != num_particles || setup.dynamics->UpdateLoop() != loop) {
        state.SkipWithError("the particles were not all spawned");
        return;
    }
    // One pass before the allocation count is taken keeps the cost of a first update out of the
    // figures.
    setup.dynamics->Update(dt);
    const unsigned long before = g_allocations.load();
    for (auto _ : state) {
        setup.dynamics->Update(dt);
        benchmark::ClobberMemory();
    }
    CountAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * num_particles);
}
BENCHMARK(BM_Update)->DenseRange(0, 7);

// The same records and the same work, written plainly over one vector.
template<bool world_relative, bool blurred, bool spinning>
void PlainUpdate(std::vector<KcParticleBasic>& particles, KcBounds& bounds, const tVector& shift)
{
    // The template flags are constants, so each of the eight versions compiles to a loop without
    // tests for the features it lacks.
    bounds.SetInvalid();
    for (std::size_t i = 0; i < particles.size();) {
        KcParticleBasic& p = particles[i];
        p.m_age -= dt;
        if (p.m_age < 0.0f) {
            // The last record fills the gap, and i stays where it is because the record moved in
            // has not been updated yet. This keeps the vector dense without shifting the rest, at
            // the price of the order.
            p = particles.back();
            particles.pop_back();
            continue;
        }
        if (world_relative) {
            p.m_position += shift;
        }
        if (blurred) {
            // Taken after the shift and before the particle's own move, so that the blur streak
            // spans its own motion and not the displacement of the emitter.
            p.m_previous_position = p.m_position;
        }
        p.m_position += p.m_velocity * dt;
        if (spinning) {
            p.m_angle += dt * p.m_spin;
        }
        bounds.AddPoint(p.m_position);
        ++i;
    }
}

void BM_PlainUpdate(benchmark::State& state)
{
    const unsigned loop = static_cast<unsigned>(state.range(0));
    std::vector<KcParticleBasic> particles(num_particles);
    for (unsigned i = 0; i < num_particles; ++i) {
        KcParticleBasic& p = particles[i];
        p.m_age = 1e9f;
        p.m_position = tVector(0, 0, 0);
        p.m_previous_position = p.m_position;
        p.m_velocity = KnRandom::UnitVector();
        p.m_angle = 0;
        p.m_spin = KnRandom::SignedFloat();
        p.m_serial = i;
    }
    typedef void (*tLoop)(std::vector<KcParticleBasic>&, KcBounds&, const tVector&);
    // The position in the table is the loop number with the bits of sEmitter. Entry 5, binary 101,
    // must be world-relative, unblurred and spinning, so the order cannot be changed freely.
    const tLoop loops[8] = {&PlainUpdate<false, false, false>, &PlainUpdate<false, false, true>,
                            &PlainUpdate<false, true, false>,  &PlainUpdate<false, true, true>,
                            &PlainUpdate<true, false, false>,  &PlainUpdate<true, false, true>,
                            &PlainUpdate<true, true, false>,   &PlainUpdate<true, true, true>};
    KcBounds bounds;
    // A zero shift leaves the particles where they are, but it is a run-time argument, so the
    // world-relative loops still do the addition.
    const tVector shift(0, 0, 0);
    for (auto _ : state) {
        loops[loop](particles, bounds, shift);
        benchmark::DoNotOptimize(bounds);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * num_particles);
}
BENCHMARK(BM_PlainUpdate)->DenseRange(0, 7);

// Births and deaths in balance: 50,000 a second living 0.2 s, ten thousand
// alive, blocks emptied and taken again every frame.
void BM_Churn(benchmark::State& state)
{
    // In frames of 10 ms, 500 particles are born per tick and live for 20 ticks, which gives the
    // 10,000. The limit of 20,000 leaves room, so that lifetimes and not the limit decide how many
    // are alive.
    sEmitter setup(6, 50000.0f, 0.2f, 20000);
    // A hundred frames are one second, five lifetimes, by which time births and deaths balance and
    // the pool has its blocks.
    for (int i = 0; i < 100; ++i) {
        setup.emitter.OnTick();
    }
    const unsigned long before = g_allocations.load();
    for (auto _ : state) {
        setup.emitter.OnTick();
    }
    CountAllocations(state, before);
    state.counters["particles"] = static_cast<double>(setup.dynamics->ActiveParticles());
}
BENCHMARK(BM_Churn);

// Where the quads stand and how big each is, as particles would give them.
struct sQuads
{
    sQuads()
    {
        for (unsigned i = 0; i < num_quads; ++i) {
            // A grid of 100 by 100 at a depth of 200, with x and y from -50 to 49. Quad 1234
            // stands at (-16, -38) and has size 0.25 + 2 * 0.125 = 0.5. The division by 100 is
            // meant to be an integer one, as it gives the row.
            m_positions.emplace_back(static_cast<float>(i % 100) - 50.0f, static_cast<float>(i / 100) - 50.0f, 200.0f);
            m_sizes.push_back(0.25f + static_cast<float>(i % 7) * 0.125f);
        }
    }
    std::vector<tVector> m_positions;
    std::vector<float> m_sizes;
};

void SetCamera()
{
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetPinholeCamera(tVector(0, 0, 0), tVector(0, 0, 1), tVector(0, 1, 0), 1.0f);
    // BM_PlainQuads has these two distances written into its clip test, so a change here must be
    // made there as well.
    engine.SetClipPlanes(1.0f, 1000.0f);
}

void BM_BillBoards(benchmark::State& state)
{
    SetCamera();
    const sQuads quads;
    const unsigned long before = g_allocations.load();
    for (auto _ : state) {
        KcBillBoard::Begin();
        for (unsigned i = 0; i < num_quads; ++i) {
            KcBillBoard::Add(quads.m_positions[i], quads.m_sizes[i], 0.0f);
        }
        KcBillBoard::End();
        benchmark::ClobberMemory();
    }
    CountAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * num_quads);
}
BENCHMARK(BM_BillBoards);

// The same clip test, corners and six vertices per quad, into an array.
void BM_PlainQuads(benchmark::State& state)
{
    SetCamera();
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    const sQuads quads;
    std::vector<KcGraphicsEngine::sVertex> vertices(6 * num_quads);
    for (auto _ : state) {
        const KcGraphicsEngine::tMatrix& m = engine.WorldToCamera();
        const tVector right = engine.Camera().m_right;
        const tVector up = engine.Camera().m_up;
        const KcGraphicsEngine::sVertexState colour = engine.State().m_vertex;
        KcGraphicsEngine::sVertex* out = vertices.data();
        for (unsigned i = 0; i < num_quads; ++i) {
            const tVector& p = quads.m_positions[i];
            // The z of the point in camera space, from the third column of the matrix alone; x and
            // y are not needed for the test. With this camera it is 200 for all the quads, so none
            // is skipped, but the test is still paid for.
            const float depth = p.x * m.m02 + p.y * m.m12 + p.z * m.m22 + m.m32;
            if (depth < 1.0f || depth > 1000.0f) {
                continue;
            }
            // The two half diagonals of the quad, so its side is twice the size. With right and up
            // as axes, p - across is the lower left corner and p - diagonal the upper left.
            const tVector across = (right + up) * quads.m_sizes[i];
            const tVector diagonal = (right - up) * quads.m_sizes[i];
            // Two triangles that share the edge from upper left to lower right, which is why those
            // two corners come twice. The texture coordinates follow the same order: lower left
            // (0, 0), upper left (0, 1), lower right (1, 0), upper right (1, 1).
            const tVector corners[6] = {p - across, p - diagonal, p + diagonal, p + diagonal, p + across, p - diagonal};
            const float uv[12] = {0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1};
            for (unsigned c = 0; c < 6; ++c) {
                *out = {corners[c].x, corners[c].y, corners[c].z, colour};
                out->m_state.m_u = uv[2 * c];
                out->m_state.m_v = uv[2 * c + 1];
                ++out;
            }
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * num_quads);
}
BENCHMARK(BM_PlainQuads);
// Space dust round a focus in an active world, on a 640 x 480 view (a sphere
// of 905 m), filled at once by a move past the sphere.
struct sDust
{
    // The viewport and the world's focus are set before the emitter begins, since the size of the
    // sphere goes with the view. The move of 1000 m is longer than the 905 m radius, so the whole
    // sphere counts as new space on the tick that follows.
    explicit sDust(int max_particles)
    {
        Clock();
        KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
        KcGraphicsEngine::sViewport viewport;
        viewport.m_width = 640;
        viewport.m_height = 480;
        engine.SetViewport(viewport, false);
        SetCamera();
        world.SetAsActiveWorld();
        world.SetGraphicsFocus(focus);
        dynamics = new qcTeleportDynamics();
        emitter.SetDynamics(dynamics);
        emitter.SetDraw(new qcCornflakeDraw());
        emitter.SetTime(0.0f);
        KcObject::PropertyValues values;
        values[KcString("max_particles")] = KcValue(max_particles);
        values[KcString("min_birth_rate")] = KcValue(200.0f);
        values[KcString("max_birth_rate")] = KcValue(200.0f);
        dynamics->SetProperties(values);
        emitter.Begin();
        KSRand(1);
        Move(tVector(0, 0, 1000));
        emitter.OnTick();
    }
    // The focus is kept here in double and passed to the world, where the dynamics finds it at its
    // next update. Calling this alone moves no particle.
    void Move(const tVector& offset)
    {
        focus += KcGenericVector<double>(offset.x, offset.y, offset.z);
        world.SetGraphicsFocus(focus);
    }

    KcWorld world;
    KcGenericVector<double> focus{0, 0, 0};
    KcParticleEmitter emitter;
    qcTeleportDynamics* dynamics;
};

const tVector dust_step(0.01f, 0.02f, 0.03f);

void BM_DustUpdate(benchmark::State& state)
{
    sDust dust(static_cast<int>(num_particles));
    // To and fro: no particle leaves once those on the edge have gone.
    for (int i = 0; i < 4; ++i) {
        // The moves alternate, minus first, and cancel out, so the focus ends these four passes
        // where it began.
        dust.Move(i % 2 ? dust_step : -dust_step);
        dust.dynamics->Update(dt);
    }
    const unsigned particles = dust.dynamics->ActiveParticles();
    // Up to ten particles may be lost at the edges while settling. The number left is what the
    // processed items are counted by.
    if (particles < num_particles - 10) {
        state.SkipWithError("the dust was not filled");
        return;
    }
    bool back = false;
    for (auto _ : state) {
        dust.Move(back ? -dust_step : dust_step);
        back = !back;
        dust.dynamics->Update(dt);
        benchmark::ClobberMemory();
    }
    state.counters["particles"] = static_cast<double>(dust.dynamics->ActiveParticles());
    state.SetItemsProcessed(state.iterations() * particles);
}
BENCHMARK(BM_DustUpdate);

// The same moves, tests and removals over one array of positions.
void PlainDustUpdate(std::vector<tVector>& positions, const tVector& delta, float outer)
{
    // The outer limit is passed as a square, like the 25, which is 5 m squared: flakes nearer than
    // 5 m or beyond the radius are dropped. As in PlainUpdate, the last entry takes the free place
    // and is tested next.
    for (std::size_t i = 0; i < positions.size();) {
        tVector& p = positions[i];
        p += delta;
        const float d = p.LengthSquared();
        if (d > outer || d < 25.0f) {
            p = positions.back();
            positions.pop_back();
            continue;
        }
        ++i;
    }
}

void BM_PlainDustUpdate(benchmark::State& state)
{
    // The 640 is the width of the view that sDust sets up, so both sides work with the same sphere
    // of about 905 m.
    const float radius = 640 * qcCornflakeDraw::flake_radius * 0.5f;
    KSRand(1);
    std::vector<tVector> positions;
    while (positions.size() < num_particles) {
        // Flakes start between about 90 m and 904 m out. A step is less than 0.04 m long and is
        // taken back on the next pass, so none reaches either limit and the array stays full.
        positions.push_back(KnRandom::UnitVector() * KRandomRange(0.1f * radius, 0.999f * radius));
    }
    bool back = false;
    for (auto _ : state) {
        PlainDustUpdate(positions, back ? -dust_step : dust_step, radius * radius);
        back = !back;
        benchmark::DoNotOptimize(positions.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * num_particles);
}
BENCHMARK(BM_PlainDustUpdate);

// A frame of flight: 5 m forward, spawning ahead, updating and drawing.
void BM_DustFrame(benchmark::State& state)
{
    sDust dust(1560);
    // 200 frames of 5 m carry the focus 1000 m, farther than the radius, so the flakes of the
    // first fill have been left behind and the births ahead have settled before counting starts.
    for (int i = 0; i < 200; ++i) {
        dust.Move(tVector(0, 0, 5));
        dust.emitter.OnTick();
        dust.emitter.OnDisplay();
    }
    const unsigned long before = g_allocations.load();
    for (auto _ : state) {
        dust.Move(tVector(0, 0, 5));
        dust.emitter.OnTick();
        dust.emitter.OnDisplay();
    }
    CountAllocations(state, before);
    state.counters["particles"] = static_cast<double>(dust.dynamics->ActiveParticles());
}
BENCHMARK(BM_DustFrame);

// ---- The alien swarm and the electric crackle ----

const unsigned swarm_count = 129;
const unsigned motes_per_swarm = 78;
const float effect_dt = 0.01f;
// Each side of a pair runs the same frames from the same start, so that the
// motes' chaotic paths take the same steps on both.
const int swarm_frames = 400;
const int crackle_frames = 4000;

void SetProperties(KcObject& object, std::initializer_list<std::pair<const char*, KcValue>> properties)
{
    KcObject::PropertyValues values;
    for (const auto& [name, value] : properties) {
        values[KcString(name)] = value;
    }
    object.SetProperties(values);
}

// The sum of the records' coordinates: equal on both sides of a pair when
// they did the same work.
double Checksum(const KcParticleBasic* particles, std::size_t count)
{
    // Casting x makes the additions run in double, so that small differences between the two sides
    // are not lost to float rounding.
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sum += static_cast<double>(particles[i].m_position.x) + particles[i].m_position.y + particles[i].m_position.z;
    }
    return sum;
}

// A swarm whose motes are all born.
std::unique_ptr<KcParticleEmitter> FullSwarm()
{
    // Spawn is called on the dynamics directly, without a tick of the emitter, so the motes are
    // still in their starting state when they are returned. BM_PlainSwarm depends on this, as it
    // copies them as its own start. The scale of 2.5 must match the one passed to PlainSwarm.
    Clock();
    auto emitter = std::make_unique<KcParticleEmitter>(new qcAlienSwarmDynamics());
    emitter->SetTime(0.0f);
    SetProperties(
        *emitter->Dynamics(),
        {{"min_birth_rate", KcValue(1e9f)}, {"max_birth_rate", KcValue(1e9f)}, {"angular_velocity", KcValue(0.05f)}});
    static_cast<qcAlienSwarmDynamics*>(emitter->Dynamics())->SetScale(2.5f);
    emitter->Begin();
    emitter->Dynamics()->Spawn();
    return emitter;
}

void BM_SwarmUpdate(benchmark::State& state)
{
    // Both sides of the pair seed the generator alike and then make the swarms in the same order,
    // so the motes start out equal.
    KSRand(1);
    std::vector<std::unique_ptr<KcParticleEmitter>> swarms;
    for (unsigned i = 0; i < swarm_count; ++i) {
        swarms.push_back(FullSwarm());
        if (swarms.back()->Dynamics()->ActiveParticles() != motes_per_swarm) {
            state.SkipWithError("the motes were not all born");
            return;
        }
    }
    const unsigned long before = g_allocations.load();
    for (auto _ : state) {
        for (const auto& swarm : swarms) {
            swarm->Dynamics()->Update(effect_dt);
        }
        benchmark::ClobberMemory();
    }
    CountAllocations(state, before);
    double sum = 0;
    for (const auto& swarm : swarms) {
        sum += Checksum(static_cast<const qcAlienSwarmDynamics*>(swarm->Dynamics())->Particles(), motes_per_swarm);
    }
    state.counters["checksum"] = sum;
    state.SetItemsProcessed(state.iterations() * swarm_count * motes_per_swarm);
}
BENCHMARK(BM_SwarmUpdate)->Iterations(swarm_frames);

// The same motes, stepped as the swarm steps them, in one vector with their
// twins in another.
void PlainSwarm(std::vector<KcParticleBasic>& motes, std::vector<KcParticleBasic>& twins, KcBounds& bounds, float scale)
{
    typedef qcAlienSwarmDynamics D;
    const float step = D::step_per_second * effect_dt;
    const float limit = D::state_limit;
    bounds.SetInvalid();
    for (std::size_t i = 0; i < motes.size(); ++i) {
        KcParticleBasic& p = motes[i];
        float x = p.m_velocity.x, y = p.m_velocity.y, z = p.m_velocity.z;
        // The velocity field holds the mote's place on the attractor, not a speed. The condition
        // is written as a negation so that NaN, for which all comparisons are false, also leads to
        // a restart at a random point.
        if (!(x >= -limit && x <= limit && y >= -limit && y <= limit && z >= -limit && z <= limit)) {
            x = KRandomRange(0.0f, D::restart_extent);
            y = KRandomRange(0.0f, D::restart_extent);
            z = KRandomRange(0.0f, D::restart_extent);
        }
        float arc = 0.0f;
        // Euler steps of the Lorenz equations with the constants 10, 28 and 8/3. The three changes
        // are worked out from the old state before one is applied: at (1, 1, 1) they are 0, 26 and
        // -1.67 times the step. Squared step lengths are added up, and the loop ends at frame_arc
        // or after 34 steps, so slow motes take more steps than fast ones.
        for (int k = 0; k < 34 && arc < D::frame_arc; ++k) {
            const float dx = 10.0f * (y - x) * step;
            const float dy = (28.0f * x - x * z - y) * step;
            const float dz = (x * y - 8.0f / 3.0f * z) * step;
            x += dx;
            y += dy;
            z += dz;
            arc += dx * dx + dy * dy + dz * dz + D::step_extra;
        }
        const tVector s(x, y, z);
        p.m_velocity = s;
        // The phase is kept in an otherwise unused position field and runs to and fro between 0
        // and 1. From 0.98 with a spin of 0.05 it would reach 1.03, so the step is taken back and
        // the spin turned round, and the next frame gives 0.93.
        float& phase = p.m_previous_position.x;
        phase += p.m_spin;
        if (!(phase >= 0.0f && phase <= 1.0f)) {
            phase -= p.m_spin;
            p.m_spin = -p.m_spin;
        }
        // The angle field serves as a number for the variant: 0, 1 and 2 pick one of three orders
        // of the axes. The limits lie between those values, so no exact float comparison is
        // needed.
        const float variant = p.m_angle;
        p.m_position = variant < 0.1f   ? tVector(s.x, s.y, s.z) * scale
                       : variant < 1.1f ? tVector(s.x, s.z, s.y) * scale
                                        : tVector(s.z, s.y, s.x) * scale;
        twins[i].m_position = -p.m_position;
        bounds.AddPoint(p.m_position);
    }
}

void BM_PlainSwarm(benchmark::State& state)
{
    KSRand(1);
    std::vector<KcParticleBasic> motes;
    for (unsigned i = 0; i < swarm_count; ++i) {
        const auto swarm = FullSwarm();
        const auto* dynamics = static_cast<const qcAlienSwarmDynamics*>(swarm->Dynamics());
        // The records are copied here because the swarm they belong to is destroyed at the end of
        // each pass.
        motes.insert(motes.end(), dynamics->Particles(), dynamics->Particles() + motes_per_swarm);
    }
    // Copied for the size; PlainSwarm then overwrites the twins' positions and leaves their other
    // fields alone.
    std::vector<KcParticleBasic> twins(motes);
    KcBounds bounds;
    for (auto _ : state) {
        PlainSwarm(motes, twins, bounds, 2.5f);
        benchmark::DoNotOptimize(bounds);
        benchmark::ClobberMemory();
    }
    state.counters["checksum"] = Checksum(motes.data(), motes.size());
    state.SetItemsProcessed(state.iterations() * motes.size());
}
BENCHMARK(BM_PlainSwarm)->Iterations(swarm_frames);

// The tests' run of edges along x, read through the recording device's
// surfaces, which go with the device: the edges are copied.
void AddTestEdges(qcDisruptorDynamics& dynamics)
{
    std::ifstream file(TARN_BENCH_EDGES_MODEL, std::ios::binary);
    std::stringstream read;
    read << file.rdbuf();
    std::string bytes = read.str();
    // The device has to exist before the model is loaded. The inner block makes the model and the
    // memory file go before the device is destroyed, while the bytes they were read from outlive
    // both. If opening or loading fails, no edges are added.
    KcRecordingGraphicsDevice::Create();
    {
        KcMemoryFile memory;
        KcModel model;
        if (memory.Open(bytes.data(), KiFile::mode_read, static_cast<unsigned>(bytes.size()), false) &&
            model.Load(&memory)) {
            dynamics.AddEdges(model, KcGenericMatrix4x4<float>(KIdentity), 1000.0f);
        }
    }
    KiGraphicsDevice::Destroy();
}

// Bolts that never expire, filling every block, made by the factory that
// fills the jitter table.
std::unique_ptr<KcParticleEmitter> Crackle(int max_particles)
{
    Clock();
    // The cast gives null when the registry cannot make the class. The emitter is then returned
    // without dynamics, so callers must check for that before they use it.
    auto* dynamics =
        dynamic_cast<qcDisruptorDynamics*>(KcRegistry::Instance().CreateInstance(KcString("qcDisruptorDynamics")));
    auto emitter = std::make_unique<KcParticleEmitter>(dynamics);
    if (!dynamics) {
        return emitter;
    }
    emitter->SetTime(0.0f);
    SetProperties(*dynamics, {{"min_birth_rate", KcValue(1e9f)},
                              {"max_birth_rate", KcValue(1e9f)},
                              {"min_death_age", KcValue(1e9f)},
                              {"max_death_age", KcValue(1e9f)},
                              {"prob_jump", KcValue(0.3f)},
                              {"max_particles", KcValue(max_particles)}});
    // The bolts run along edges, so these have to be there before Spawn is called.
    AddTestEdges(*dynamics);
    emitter->Begin();
    dynamics->Spawn();
    return emitter;
}

void BM_DisruptorUpdate(benchmark::State& state)
{
    KSRand(1);
    const auto crackle = Crackle(static_cast<int>(num_particles));
    // This also catches a model that could not be read, if too few bolts came of it.
    if (!crackle->Dynamics() || crackle->Dynamics()->ActiveParticles() != num_particles) {
        state.SkipWithError("the bolts were not all made");
        return;
    }
    const unsigned long before = g_allocations.load();
    for (auto _ : state) {
        crackle->Dynamics()->Update(effect_dt);
        benchmark::ClobberMemory();
    }
    CountAllocations(state, before);
    double sum = 0;
    for (const qcDisruptorDynamics::sBlock& block :
         static_cast<const qcDisruptorDynamics*>(crackle->Dynamics())->Blocks()) {
        sum += Checksum(block.m_p_particles, block.m_count);
    }
    state.counters["checksum"] = sum;
    state.SetItemsProcessed(state.iterations() * num_particles);
}
BENCHMARK(BM_DisruptorUpdate)->Iterations(crackle_frames);

// The same bolts in one vector, moved and jittered as the disruptor does,
// with a jitter walk for every 78 particles.
void PlainDisruptor(std::vector<KcParticleBasic>& particles, const std::vector<qcDisruptorDynamics::sEdge>& edges,
                    float amplitude, KcBounds& bounds)
{
    // A jitter takes three neighbouring table values from j on, flips their sign by a random bit
    // and moves j on by one. Past 125 it wraps, so 126 becomes 1, and the highest entry read is
    // 127. One random call per jitter replaces three.
    const float* table = qcDisruptorDynamics::JitterTable();
    bounds.SetInvalid();
    const auto jitter = [&](KcParticleBasic& p, float a, unsigned& j) {
        tVector offset(table[j] * a, table[j + 1] * a, table[j + 2] * a);
        if (KRand() & 1) {
            offset = -offset;
        }
        p.m_position += offset;
        ++j;
        while (j > 125) {
            j -= 125;
        }
    };
    unsigned j = 0;
    // A bolt is three records in a row, so the number of particles must be a multiple of three. As
    // 78 is one too, the walk restarts at the head of every 26th bolt, from a random place between
    // 0 and 80.
    for (std::size_t i = 0; i < particles.size(); i += 3) {
        if (i % 78 == 0) {
            j = static_cast<unsigned>(KRand() % 81);
        }
        KcParticleBasic& head = particles[i];
        KcParticleBasic& middle = particles[i + 1];
        KcParticleBasic& tail = particles[i + 2];
        head.m_age -= effect_dt;
        middle.m_age -= effect_dt;
        tail.m_age -= effect_dt;
        // An expired bolt is passed over and not removed. With ages of 1e9 this does not happen
        // here, but the test is part of the work.
        if (head.m_age < 0.0f) {
            continue;
        }
        const qcDisruptorDynamics::sEdge& edge = edges[qcDisruptorDynamics::EdgeIndex(head)];
        // The jitter grows with the time step and with the edge, so long edges crackle in
        // proportion to their length.
        const float a = amplitude * effect_dt * edge.m_length;
        // The previous positions chain the bolt together: edge start to head, head to middle,
        // middle to the edge's end. The order of the steps matters, since the middle needs the
        // head's new position and the tail the middle's; taken earlier, they would leave gaps
        // between the segments.
        head.m_previous_position = edge.m_start;
        head.m_position += head.m_velocity * effect_dt;
        jitter(head, a, j);
        middle.m_position += middle.m_velocity * effect_dt;
        jitter(middle, a, j);
        middle.m_previous_position = head.m_position;
        tail.m_position = edge.m_start + edge.m_direction * edge.m_length;
        tail.m_previous_position = middle.m_position;
        bounds.AddPoint(head.m_position);
    }
}

void BM_PlainDisruptor(benchmark::State& state)
{
    KSRand(1);
    const auto crackle = Crackle(static_cast<int>(num_particles));
    const auto* dynamics = dynamic_cast<const qcDisruptorDynamics*>(crackle->Dynamics());
    if (!dynamics) {
        state.SkipWithError("no disruptor");
        return;
    }
    std::vector<KcParticleBasic> particles;
    // The blocks are joined in the order in which BM_DisruptorUpdate visits them, which keeps the
    // random draws in step on both sides.
    for (const qcDisruptorDynamics::sBlock& block : dynamics->Blocks()) {
        particles.insert(particles.end(), block.m_p_particles, block.m_p_particles + block.m_count);
    }
    const std::vector<qcDisruptorDynamics::sEdge> edges = dynamics->Edges();
    KcBounds bounds;
    for (auto _ : state) {
        PlainDisruptor(particles, edges, dynamics->JitterAmplitude(), bounds);
        benchmark::DoNotOptimize(bounds);
        benchmark::ClobberMemory();
    }
    state.counters["checksum"] = Checksum(particles.data(), particles.size());
    state.SetItemsProcessed(state.iterations() * particles.size());
}
BENCHMARK(BM_PlainDisruptor)->Iterations(crackle_frames);

// One effect's frame as its node drives it: the emitter's tick (births and
// moves) and its display through the draw.
void EffectFrames(benchmark::State& state, KcParticleEmitter& emitter)
{
    SetCamera();
    // The effect stands 200 in front of the camera, on its axis and within the clip distances, so
    // it is in view when drawn. Ten frames run first, so that buffers taken on first use do not
    // count as allocations.
    emitter.SetTransform(tVector(0, 0, 200), KcGenericMatrix3x3<float>(KIdentity), tVector(1, 1, 1), tVector(KZero));
    for (int i = 0; i < 10; ++i) {
        emitter.OnTick();
        emitter.OnDisplay();
    }
    const unsigned long before = g_allocations.load();
    for (auto _ : state) {
        emitter.OnTick();
        emitter.OnDisplay();
        benchmark::ClobberMemory();
    }
    CountAllocations(state, before);
    state.counters["particles"] = static_cast<double>(emitter.Dynamics()->ActiveParticles());
}

void BM_SwarmFrame(benchmark::State& state)
{
    KSRand(1);
    const auto swarm = FullSwarm();
    swarm->SetDraw(new qcAlienSwarmDraw());
    EffectFrames(state, *swarm);
}
BENCHMARK(BM_SwarmFrame);

void BM_DisruptorFrame(benchmark::State& state)
{
    KSRand(1);
    // 156 particles are two full blocks of 78, or 52 bolts.
    const auto crackle = Crackle(156);
    if (!crackle->Dynamics()) {
        state.SkipWithError("no disruptor");
        return;
    }
    auto* draw = new KcParticleDrawBillBoard();
    SetProperties(*draw, {{"motion_blurred", KcValue(true)}, {"white_centre_size_ratio", KcValue(0.3f)}});
    crackle->SetDraw(draw);
    SetProperties(*crackle->Dynamics(), {{"min_death_age", KcValue(0.1f)}, {"max_death_age", KcValue(0.3f)}});
    EffectFrames(state, *crackle);
}
BENCHMARK(BM_DisruptorFrame);
}  // namespace
