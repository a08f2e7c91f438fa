// The hull searches and the two-hull pair search of the collision tests,
// each against the plain scan over every triangle (or every pair) that it
// replaces. The hulls are tessellated balls, as ship hulls are closed
// surfaces.

#include "engine/resources/MemoryFile.h"
#include "engine/utils/BoundingCylinder.h"
#include "engine/utils/Transform.h"
#include "engine/world/HullMesh.h"

#include "BallObject.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using Vector = KcGenericVector<float>;

constexpr float ball_radius = 10;
// A power of two, so q++ % query_count keeps its cycle unbroken even when the unsigned counter
// wraps round to zero.
constexpr unsigned query_count = 256;

// The file reads straight from the bytes in memory, so they have to outlive it; being declared
// first, they are destroyed last.
void LoadBall(KcHullMesh& hull, unsigned rings, unsigned segments)
{
    const std::string bytes = BallObject(rings, segments, ball_radius);
    KcMemoryFile input;
    input.Open(const_cast<char*>(bytes.data()), KiFile::mode_read, static_cast<unsigned>(bytes.size()), false);
    hull.Load(&input);
}

const KcHullMesh& LargeBall()
{
    static KcHullMesh hull;
    // The triangle count doubles as the mark of a loaded hull, so the ball is built on the first
    // call alone. The benchmarks call this ahead of their loops, which keeps loading out of the
    // timing.
    if (!hull.Mesh().TriangleCount())
        LoadBall(hull, 48, 48);
    return hull;
}

// Coarser than the large ball because BM_BrutePairs tests every pair, and its cost grows with the
// square of the triangle count.
const KcHullMesh& SmallBall()
{
    static KcHullMesh hull;
    if (!hull.Mesh().TriangleCount())
        LoadBall(hull, 20, 26);
    return hull;
}

Vector NearSurface(std::mt19937& rng)
{
    // Three independent normal values, normalised, give directions spread evenly over the sphere,
    // without the crowding at corners that a uniform cube would give.
    std::normal_distribution<float> normal;
    Vector v(normal(rng), normal(rng), normal(rng));
    v.Normalise();
    return v * ball_radius;
}

std::vector<KcBoundingSphere> SphereQueries()
{
    // The fixed seed gives the search and the scan the same queries, so their times can be
    // compared directly.
    std::mt19937 rng(1);
    std::vector<KcBoundingSphere> queries(query_count);
    for (KcBoundingSphere& query : queries) {
        query.SetPosition(NearSurface(rng));
        query.SetRadius(1);
    }
    return queries;
}

// Swept spheres: a step of two units ending near the surface.
std::vector<KcBoundingCylinder> CylinderQueries()
{
    std::mt19937 rng(2);
    std::vector<KcBoundingCylinder> queries(query_count);
    for (KcBoundingCylinder& query : queries) {
        const Vector end = NearSurface(rng);
        KcLine axis;
        // Starts 12 from the centre and ends at 10, moving straight inwards.
        axis.Set(end * 1.2f, end);
        query.SetLine(axis);
        query.SetRadius(1);
    }
    return queries;
}

void BM_SearchSphere(benchmark::State& state)
{
    const KcHullMesh& hull = LargeBall();
    const auto queries = SphereQueries();
    unsigned q = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(hull.Search(queries[q++ % query_count]).Count());
    state.counters["triangles"] = hull.Mesh().TriangleCount();
}
BENCHMARK(BM_SearchSphere);

void BM_ScanSphere(benchmark::State& state)
{
    const KcHullMesh& hull = LargeBall();
    const auto queries = SphereQueries();
    KcHullMesh::tIndices found;
    unsigned q = 0;
    for (auto _ : state) {
        found.Clear(false);
        const KcBoundingSphere& query = queries[q++ % query_count];
        // The spheres are indexed by triangle, so the indices gathered are triangle numbers.
        for (unsigned i = 0; i < hull.BoundingSpheres().Count(); ++i)
            if (hull.BoundingSpheres()[i].IsIntersecting(query))
                found.Add(i);
        benchmark::DoNotOptimize(found.Count());
    }
}
BENCHMARK(BM_ScanSphere);

void BM_SearchCylinder(benchmark::State& state)
{
    const KcHullMesh& hull = LargeBall();
    const auto queries = CylinderQueries();
    unsigned q = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(hull.Search(queries[q++ % query_count]).Count());
}
BENCHMARK(BM_SearchCylinder);

void BM_ScanCylinder(benchmark::State& state)
{
    const KcHullMesh& hull = LargeBall();
    const auto queries = CylinderQueries();
    KcHullMesh::tIndices found;
    unsigned q = 0;
    for (auto _ : state) {
        found.Clear(false);
        const KcBoundingCylinder& query = queries[q++ % query_count];
        for (unsigned i = 0; i < hull.BoundingSpheres().Count(); ++i)
            if (query.IsIntersecting(hull.BoundingSpheres()[i]))
                found.Add(i);
        benchmark::DoNotOptimize(found.Count());
    }
}
BENCHMARK(BM_ScanCylinder);

// The second ball overlaps the first by a cap of a quarter of its radius.
KcTransform Overlapping()
{
    KcGenericMatrix4x4<float> spin;
    spin.SetRotationY(0.3f);
    KcGenericMatrix4x4<float> m;
    // The centres are 17.5 apart and the radii add up to 20, so the balls overlap by 2.5. The turn
    // of 0.3 about y keeps the second ball's triangles from lining up with the first's.
    m.Set(Vector(ball_radius * 1.75f, 0, 0), spin.Rotation());
    KcTransform t;
    t.SetMatrix(m);
    return t;
}

void BM_Intersection(benchmark::State& state)
{
    const KcHullMesh& hull = SmallBall();
    const KcTransform t = Overlapping();
    for (auto _ : state)
        benchmark::DoNotOptimize(hull.Intersection(hull, t).Count());
    state.counters["triangles"] = hull.Mesh().TriangleCount();
    // Found by one more search outside the timed loop, to be set beside the pairs counter of
    // BM_BrutePairs.
    state.counters["pairs"] = hull.Intersection(hull, t).Count();
}
BENCHMARK(BM_Intersection);

// Every pair, with the second hull's spheres and boxes moved once per test
// as the tree search moves its entries.
void BM_BrutePairs(benchmark::State& state)
{
    const KcHullMesh& hull = SmallBall();
    const KcTransform t = Overlapping();
    const KcArray<KcBoundingSphere>& spheres = hull.BoundingSpheres();
    std::vector<KcBoundingSphere> moved(spheres.Count());
    std::vector<KcBounds> boxes(spheres.Count()), movedBoxes(spheres.Count());
    for (unsigned i = 0; i < spheres.Count(); ++i)
        boxes[i] = KcBounds(spheres[i]);
    KcSpacePartition::tPairs pairs;
    for (auto _ : state) {
        pairs.Clear(false);
        for (unsigned j = 0; j < spheres.Count(); ++j) {
            // Transform works in place, so each sphere and box is copied afresh first; otherwise
            // the movement would add up from one iteration to the next.
            moved[j] = spheres[j];
            moved[j].Transform(t);
            movedBoxes[j] = boxes[j];
            movedBoxes[j].Transform(t);
        }
        for (unsigned i = 0; i < spheres.Count(); ++i)
            for (unsigned j = 0; j < spheres.Count(); ++j)
                if (spheres[i].IsIntersecting(moved[j]) && boxes[i].IsIntersecting(movedBoxes[j]))
                    pairs.Add({i, j});
        benchmark::DoNotOptimize(pairs.Count());
    }
    state.counters["pairs"] = pairs.Count();
}
BENCHMARK(BM_BrutePairs);
}  // namespace
