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
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/render/BillBoard.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/ParticleDynamics.h"
#include "engine/utils/Bounds.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "engine/world/World.h"
#include "game/visuals/CornflakeDraw.h"
#include "game/visuals/TeleportDynamics.h"
#include "support/AllocationRecord.h"
#include "support/TestClock.h"

namespace
{
typedef KcGenericVector<float> tVector;

const unsigned num_particles = 10062;
const unsigned num_quads = 10000;
const float dt = 1e-4f;

// The game clock moves 10 ms a frame.
KcTestClock& Clock()
{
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

void CountAllocations(benchmark::State& state, unsigned long before)
{
    state.counters["allocations_per_iteration"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
}

void BM_Update(benchmark::State& state)
{
    const unsigned loop = static_cast<unsigned>(state.range(0));
    sEmitter setup(loop, 1e9f, 1e9f, static_cast<int>(num_particles));
    KSRand(1);
    setup.dynamics->Spawn();
    setup.dynamics->End();
    if (setup.dynamics->ActiveParticles() != num_particles || setup.dynamics->UpdateLoop() != loop) {
        state.SkipWithError("the particles were not all spawned");
        return;
    }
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
    bounds.SetInvalid();
    for (std::size_t i = 0; i < particles.size();) {
        KcParticleBasic& p = particles[i];
        p.m_age -= dt;
        if (p.m_age < 0.0f) {
            p = particles.back();
            particles.pop_back();
            continue;
        }
        if (world_relative) {
            p.m_position += shift;
        }
        if (blurred) {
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
    const tLoop loops[8] = {&PlainUpdate<false, false, false>, &PlainUpdate<false, false, true>,
                            &PlainUpdate<false, true, false>,  &PlainUpdate<false, true, true>,
                            &PlainUpdate<true, false, false>,  &PlainUpdate<true, false, true>,
                            &PlainUpdate<true, true, false>,   &PlainUpdate<true, true, true>};
    KcBounds bounds;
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
    sEmitter setup(6, 50000.0f, 0.2f, 20000);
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
            const float depth = p.x * m.m02 + p.y * m.m12 + p.z * m.m22 + m.m32;
            if (depth < 1.0f || depth > 1000.0f) {
                continue;
            }
            const tVector across = (right + up) * quads.m_sizes[i];
            const tVector diagonal = (right - up) * quads.m_sizes[i];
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
        dust.Move(i % 2 ? dust_step : -dust_step);
        dust.dynamics->Update(dt);
    }
    const unsigned particles = dust.dynamics->ActiveParticles();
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
    const float radius = 640 * qcCornflakeDraw::flake_radius * 0.5f;
    KSRand(1);
    std::vector<tVector> positions;
    while (positions.size() < num_particles) {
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
}  // namespace
