// The space scenery's hot paths: a starfield frame, the field's generation,
// the planets avatar's prepare pass, the effects manager's requests and a
// frame of the capsule-space tunnel, each against the plain work it replaces.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/render/GraphicsEngine.h"
#include "engine/render/SceneNode.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "engine/world/World.h"
#include "game/core/Ship.h"
#include "game/visuals/CapsuleSpaceAvatar.h"
#include "game/visuals/PlanetsAvatar.h"
#include "game/visuals/StarfieldAvatar.h"
#include "game/visuals/VisualEffects.h"
#include "support/AllocationRecord.h"
#include "support/NullGraphicsDevice.h"

namespace
{
using tVector = KcGraphicsEngine::tVector;

constexpr unsigned bright_stars = 2000;
constexpr unsigned dim_stars = 40000;
constexpr unsigned planet_count = 200;

// The shared engine over the null device at 1024 x 768, looking along +z.
void SetUpEngine()
{
    static const bool made = KiGraphicsDevice::Create("KcNullGraphicsDevice");
    benchmark::DoNotOptimize(made);
    E& engine = E::Instance();
    engine.SetViewportToWindow();
    engine.SetPinholeCamera(tVector(0, 0, 0), tVector(0, 0, 1), tVector(0, 1, 0), 1.0f);
    engine.SetClipPlanes(1, 10000);
    engine.SetIdentityTransform();
}

// The camera turning a little each frame, so the bright stars streak.
void Turn(E& engine, float& angle)
{
    angle += 0.002f;
    engine.SetPinholeCamera(tVector(0, 0, 0), tVector(std::sin(angle), 0, std::cos(angle)), tVector(0, 1, 0), 1.0f);
    engine.SetIdentityTransform();
}

std::unique_ptr<qcStarfieldAvatar> MakeField()
{
    qcStarfieldAvatar::m_bright_star_count = bright_stars;
    qcStarfieldAvatar::m_dim_star_count = dim_stars;
    qcStarfieldAvatar::m_high_quality = true;
    auto field = std::make_unique<qcStarfieldAvatar>();
    field->OnPropertiesChanged();
    return field;
}

void BM_StarfieldFrame(benchmark::State& state)
{
    SetUpEngine();
    auto field = MakeField();
    E& engine = E::Instance();
    float angle = 0;
    for (auto _ : state) {
        Turn(engine, angle);
        field->Render(engine);
    }
}
BENCHMARK(BM_StarfieldFrame);

// The reference: every one of the 42,000 stars projected and drawn each frame.
void BM_StarfieldAllStarsEachFrame(benchmark::State& state)
{
    SetUpEngine();
    KSRand(1);
    KcArray<tVector> stars(bright_stars + dim_stars);
    for (unsigned i = 0; i < bright_stars + dim_stars; ++i) {
        stars.Add(KnRandom::UnitVector() * 500.0f);
    }
    KcArray<tVector> projected(stars.Count());
    projected.SetSize(stars.Count());
    E& engine = E::Instance();
    float angle = 0;
    for (auto _ : state) {
        Turn(engine, angle);
        for (unsigned i = 0; i < stars.Count(); ++i) {
            projected[i] = stars[i];
        }
        engine.TransformLocalToViewport(projected);
        engine.SetPixelCamera();
        engine.SetIdentityTransform();
        engine.Begin(E::PT_Points);
        E::sVertex* vertex = engine.AppendVertices(projected.Count());
        for (const tVector& p : projected) {
            *vertex++ = E::sVertex{p.x, p.y, 0.1f, {}};
        }
        engine.End();
    }
}
BENCHMARK(BM_StarfieldAllStarsEachFrame);

void BM_StarfieldGeneration(benchmark::State& state)
{
    SetUpEngine();
    auto field = MakeField();
    for (auto _ : state) {
        field->OnPropertiesChanged();
        benchmark::DoNotOptimize(field->Buckets().Count());
    }
}
BENCHMARK(BM_StarfieldGeneration)->Unit(benchmark::kMillisecond);

// The reference: 40,000 unit vectors, each put in the nearest of 111 directions.
void BM_UnitVectorsInto111Buckets(benchmark::State& state)
{
    std::vector<tVector> directions;
    KSRand(7);
    for (unsigned i = 0; i < qcStarfieldAvatar::bucket_count; ++i) {
        directions.push_back(KnRandom::UnitVector());
    }
    std::vector<unsigned> counts(directions.size());
    for (auto _ : state) {
        for (unsigned i = 0; i < dim_stars; ++i) {
            const tVector v = KnRandom::UnitVector();
            unsigned nearest = 0;
            float best = -2;
            for (unsigned b = 0; b < directions.size(); ++b) {
                const float dot = v.Dot(directions[b]);
                if (dot > best) {
                    best = dot;
                    nearest = b;
                }
            }
            ++counts[nearest];
        }
        benchmark::DoNotOptimize(counts.data());
    }
}
BENCHMARK(BM_UnitVectorsInto111Buckets)->Unit(benchmark::kMillisecond);

// Planets spread before the camera at depths that change a little each frame.
struct sPlanets
{
    sPlanets()
    {
        SetUpEngine();
        avatar = qcPlanetsAvatar::Create();
        KSRand(3);
        for (unsigned i = 0; i < planet_count; ++i) {
            auto node = std::make_unique<KcSceneNode>();
            node->SetPosition(tVector(KRandomRange(-2000, 2000), KRandomRange(-1500, 1500), KRandomRange(100, 9000)));
            node->SetRadius(KRandomRange(10, 100));
            avatar->AddPlanet(node.get());
            nodes.push_back(std::move(node));
        }
    }
    ~sPlanets() { qcPlanetsAvatar::Destroy(); }

    qcPlanetsAvatar* avatar;
    std::vector<std::unique_ptr<KcSceneNode>> nodes;
};

void BM_PlanetsPrepare(benchmark::State& state)
{
    sPlanets planets;
    E& engine = E::Instance();
    float angle = 0;
    for (auto _ : state) {
        Turn(engine, angle);
        planets.avatar->Prepare();
        benchmark::DoNotOptimize(planets.avatar->VisiblePlanets().Count());
    }
}
BENCHMARK(BM_PlanetsPrepare);

// The reference: the same number of depths stable-sorted.
void BM_StableSortOfDepths(benchmark::State& state)
{
    KSRand(3);
    std::vector<float> depths(planet_count);
    for (float& depth : depths) {
        depth = KRandomRange(100, 9000);
    }
    std::vector<float> sorted(planet_count);
    for (auto _ : state) {
        sorted = depths;
        std::stable_sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_StableSortOfDepths);
}  // namespace

namespace
{
// A hull-impact scene of one flip-book movie in a folder of the benchmark's
// own, the manager loaded from it, and a ship with an avatar in the active
// world at the distance given.
struct sEffectsScene
{
    explicit sEffectsScene(double distance)
    {
        SetUpEngine();
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tarn_bench_visuals";
        std::filesystem::create_directories(folder / "sfx");
        std::ofstream(folder / "sfx" / "hull_impact_high_0.lws")
            << "LWSC\n1\n\nFirstFrame 0\nLastFrame 60\nFrameStep 1\nFramesPerSecond 30\n\n"
               "AddNullObject <node class=qcMovieAvatar url=texture:/images/sfx/explosion frame_count=16>\n"
               "ShowObject 6 2\nObjectMotion (unnamed)\n  9\n  1\n  0 0 0 0 0 0 15 15 15\n  0 0 0 0 0\n"
               "EndBehavior 1\n";
        KcResourceManager::Instance().Initialise();
        KcResourceManager::Instance().AddSearchPath(folder.c_str());
        m_effects = std::make_unique<qcVisualEffects>();
        m_world.SetAsActiveWorld();
        m_ship = new qcShip;
        m_world.AddSim(m_ship);
        m_ship->SetPosition(KcGenericVector<double>(0, 0, distance));
        m_ship->AttachAvatar(new KcSceneNode());
    }
    ~sEffectsScene()
    {
        m_world.RemoveSim(m_ship);
        delete m_ship;
        m_effects.reset();
        KcResourceManager::Instance().Terminate();
    }
    sEffectsScene(const sEffectsScene&) = delete;
    sEffectsScene& operator=(const sEffectsScene&) = delete;

    KcWorld m_world;
    std::unique_ptr<qcVisualEffects> m_effects;
    qcShip* m_ship = nullptr;
};

// A request near enough to spawn; the copy is taken away again.
void BM_AddEffectSpawned(benchmark::State& state)
{
    sEffectsScene scene(100);
    for (auto _ : state) {
        KiSceneNode* effect = scene.m_effects->AddEffect(qcVisualEffects::VE_BulletHit, *scene.m_ship, tVector(0, 0, 1),
                                                         KcGenericUnitQuaternion<float>(), 1);
        benchmark::DoNotOptimize(effect);
        delete effect;
    }
}
BENCHMARK(BM_AddEffectSpawned);

// A request too far away to be seen.
void BM_AddEffectCulled(benchmark::State& state)
{
    sEffectsScene scene(1e7);
    for (auto _ : state) {
        KiSceneNode* effect = scene.m_effects->AddEffect(qcVisualEffects::VE_BulletHit, *scene.m_ship, tVector(0, 0, 1),
                                                         KcGenericUnitQuaternion<float>(), 1);
        benchmark::DoNotOptimize(effect);
    }
}
BENCHMARK(BM_AddEffectCulled);

// The reference: a bare copy of the same scene, added and taken away.
void BM_CloneEffectScene(benchmark::State& state)
{
    sEffectsScene scene(100);
    const KiSceneNode* scene_template = scene.m_effects->HighTemplate(qcVisualEffects::VE_BulletHit, 0);
    for (auto _ : state) {
        auto* copy = static_cast<KiSceneNode*>(scene_template->Clone());
        scene.m_ship->Avatar()->AddChild(copy);
        benchmark::DoNotOptimize(copy);
        delete copy;
    }
}
BENCHMARK(BM_CloneEffectScene);
}  // namespace

namespace
{
typedef qcCapsuleSpaceAvatar T;

// One prepare and render of the tunnel a frame, with the game clock running
// so that its rings move; the allocations of a warm frame are counted.
void BM_CapsuleTunnelFrame(benchmark::State& state)
{
    SetUpEngine();
    T tunnel;
    E& engine = E::Instance();
    KnTimeWin32::GameTimerStart();
    const auto frame = [&] {
        KnTimeWin32::Tick();
        tunnel.Prepare();
        tunnel.Render(engine);
    };
    frame();
    const unsigned long before = g_allocations.load();
    constexpr unsigned warm_frames = 20;
    for (unsigned i = 0; i < warm_frames; ++i) {
        frame();
    }
    state.counters["allocations_per_frame"] = static_cast<double>(g_allocations.load() - before) / warm_frames;
    for (auto _ : state) {
        frame();
    }
    KnTimeWin32::GameTimerStop();
}
BENCHMARK(BM_CapsuleTunnelFrame);

// The reference: the same 99 × 33 vertices written into the same strips of
// the two wall passes and the six ribbons, in a plain loop.
void BM_TunnelStripsPlainLoop(benchmark::State& state)
{
    SetUpEngine();
    E& engine = E::Instance();
    std::vector<E::sVertex> rings(T::ring_count * T::ring_vertices);
    KSRand(9);
    for (E::sVertex& vertex : rings) {
        vertex = E::sVertex{KRandomRange(-1000, 1000), KRandomRange(-1000, 1000), KRandomRange(-36000, 50000), {}};
    }
    for (auto _ : state) {
        for (unsigned pass = 0; pass < 2; ++pass) {
            for (unsigned k = 0; k + 1 < T::ring_count; ++k) {
                engine.Begin(E::PT_TriangleStrip);
                E::sVertex* out = engine.AppendVertices(2 * (T::ring_vertices + 1));
                for (unsigned step = 0; step <= T::ring_vertices; ++step) {
                    const unsigned j = step % T::ring_vertices;
                    *out++ = rings[k * T::ring_vertices + j];
                    *out++ = rings[(k + 1) * T::ring_vertices + j];
                }
                engine.End();
            }
        }
        for (unsigned ribbon = 0; ribbon < 6; ++ribbon) {
            engine.Begin(E::PT_TriangleStrip);
            E::sVertex* out = engine.AppendVertices(2 * T::ring_count);
            for (unsigned k = 0; k < T::ring_count; ++k) {
                *out++ = rings[k * T::ring_vertices];
                *out++ = rings[k * T::ring_vertices + 1];
            }
            engine.End();
        }
    }
}
BENCHMARK(BM_TunnelStripsPlainLoop);
}  // namespace
