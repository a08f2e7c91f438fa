// The space scenery's hot paths: a starfield frame, the field's generation and
// the planets avatar's prepare pass, each against the plain work it replaces.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/render/GraphicsEngine.h"
#include "engine/render/SceneNode.h"
#include "engine/utils/Random.h"
#include "game/visuals/PlanetsAvatar.h"
#include "game/visuals/StarfieldAvatar.h"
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
