// The hull collision tests against the plain scans they replace: two hulls
// of about a thousand triangles each against every triangle pair, and a
// sphere against a hull against every triangle. The hulls are tessellated
// balls loaded through the resource manager, as colliders load them.

#include "engine/resources/ResourceManager.h"
#include "engine/utils/BoundingSphere.h"
#include "engine/utils/Bounds.h"
#include "engine/world/ColliderUtils.h"
#include "engine/world/CollisionResults.h"
#include "engine/world/HullCollider.h"
#include "engine/world/HullMesh.h"
#include "engine/world/Sim.h"
#include "engine/world/SphereCollider.h"
#include "engine/world/Triangle.h"

#include "BallObject.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace
{
using Vector = KcGenericVector<float>;
using Position = KcGenericVector<double>;

constexpr float ball_radius = 10;
constexpr unsigned query_count = 256;

class cBenchSim : public KiSim
{
public:
    using KiSim::m_position;
};

// The ball written into a fresh folder that becomes the working directory,
// where the resource manager finds it.
KcString BallURL()
{
    static const KcString url = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tarn_bench_hull_collision";
        std::filesystem::create_directories(folder / "hulls");
        std::ofstream(folder / "hulls" / "ball.lwo", std::ios::binary) << BallObject(24, 22, ball_radius);
        std::filesystem::current_path(folder);
        KcResourceManager::Instance().Initialise();
        KcResourceManager::Instance().OnPropertiesChanged();
        return KcString("collision_hull:/hulls/ball");
    }();
    return url;
}

struct sHullSim
{
    cBenchSim sim;
    KcHullCollider* collider;

    sHullSim(const Position& position, float turn)
    {
        sim.SetRadius(ball_radius);
        collider = new KcHullCollider(&sim, BallURL());
        sim.AttachCollider(collider);
        KcGenericUnitQuaternion<float> q;
        q.FromAxisAngle(Vector(0, 1, 0), turn);
        sim.SetOrientation(q);
        sim.SetPosition(position);
        collider->Update(0);
    }
};

// The second ball overlaps the first by a cap of a quarter of its radius.
struct sOverlappingHulls
{
    sHullSim first{Position(5000, 0, 0), 0};
    sHullSim second{Position(5000 + ball_radius * 1.75, 0, 0), 0.3f};
};

void BM_CheckHullHull(benchmark::State& state)
{
    sOverlappingHulls hulls;
    for (auto _ : state) {
        KcCollisionResults results;
        benchmark::DoNotOptimize(KcColliderUtils::CheckHullHull(hulls.first.collider, hulls.second.collider, results));
    }
    state.counters["triangles"] = hulls.first.collider->Mesh()->Mesh().TriangleCount();
}
BENCHMARK(BM_CheckHullHull);

// Every triangle of the second hull taken into the first one's frame, then
// every pair tested.
void BM_ScanHullHull(benchmark::State& state)
{
    sOverlappingHulls hulls;
    const KcTriangleMesh& a = hulls.first.collider->Mesh()->Mesh();
    const KcTriangleMesh& b = hulls.second.collider->Mesh()->Mesh();
    Vector offset;
    KPositionSubtract(hulls.second.sim.Position(), hulls.first.sim.Position(), offset);
    KcGenericMatrix3x3<float> back = hulls.first.sim.OrientationMatrix();
    back.Transpose();
    KcGenericMatrix4x4<float> place, unturn;
    place.Set(offset, hulls.second.sim.OrientationMatrix());
    unturn.Set(Vector(KZero), back);
    const KcGenericMatrix4x4<float> m = place * unturn;
    std::vector<KcTriangle> moved(b.TriangleCount());
    for (auto _ : state) {
        for (unsigned j = 0; j < b.TriangleCount(); ++j) {
            const KcTriangle original = b.Triangle(j);
            moved[j] = original.Transform(m);
        }
        unsigned contacts = 0;
        for (unsigned i = 0; i < a.TriangleCount(); ++i) {
            const KcTriangle ta = a.Triangle(i);
            for (const KcTriangle& tb : moved)
                contacts += KcTriangle::CalculateIntersection(ta, tb);
        }
        benchmark::DoNotOptimize(contacts);
    }
}
BENCHMARK(BM_ScanHullHull);

// Spheres of radius 1 about the surface of a ball, in the ball's frame.
std::vector<Vector> SphereCentres()
{
    std::mt19937 rng(1);
    std::normal_distribution<float> normal;
    std::vector<Vector> centres(query_count);
    for (Vector& centre : centres) {
        centre.Set(normal(rng), normal(rng), normal(rng));
        centre.Normalise();
        centre = centre * ball_radius;
    }
    return centres;
}

void BM_CheckSphereHull(benchmark::State& state)
{
    sHullSim hull(Position(-300, 20, 0), 0);
    cBenchSim mover;
    mover.SetRadius(1);
    auto* sphere = new KcSphereCollider(1.0f);
    mover.AttachCollider(sphere);
    std::vector<Position> positions;
    for (const Vector& centre : SphereCentres()) {
        Position p = hull.sim.Position();
        KPositionAdd(p, centre);
        positions.push_back(p);
    }
    unsigned q = 0;
    for (auto _ : state) {
        // Placed without a step, so the static test runs.
        mover.m_position = positions[q++ % query_count];
        KcCollisionResults results;
        benchmark::DoNotOptimize(KcColliderUtils::CheckSphereHull(sphere, hull.collider, results));
    }
}
BENCHMARK(BM_CheckSphereHull);

void BM_ScanSphereHull(benchmark::State& state)
{
    sHullSim hull(Position(-300, 20, 0), 0);
    const KcHullMesh& mesh = *hull.collider->Mesh();
    const auto centres = SphereCentres();
    KcHullMesh::tIndices found;
    unsigned q = 0;
    for (auto _ : state) {
        KcBoundingSphere query;
        query.SetPosition(centres[q++ % query_count]);
        query.SetRadius(1);
        // The same candidates as the search, from every triangle.
        found.Clear(false);
        for (unsigned i = 0; i < mesh.Mesh().TriangleCount(); ++i)
            if (mesh.BoundingSpheres()[i].IsIntersecting(query))
                found.Add(i);
        const KcBounds box(query);
        bool hit = false;
        for (unsigned k = 0; k < found.Count() && !hit; ++k)
            hit = KcBounds(mesh.Mesh().Triangle(found[k])).IsIntersecting(box);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_ScanSphereHull);

}  // namespace
