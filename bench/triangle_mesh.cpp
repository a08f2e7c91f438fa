// Adding triangles to a collision mesh: a fan over a many-cornered polygon,
// every triangle offered twice as repeated polygons in an object offer it.
// The per-triangle cost must not grow with the triangles held; the complexity
// fit reports it against a linear model.

#include "engine/world/TriangleMesh.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using Vector = KcGenericVector<float>;

KcTriangleMesh::tVertices Circle(unsigned corners)
{
    KcTriangleMesh::tVertices vertices;
    for (unsigned i = 0; i < corners; ++i) {
        const double angle = 6.283185307179586 * i / corners;
        vertices.Add(Vector(static_cast<float>(1000 * std::cos(angle)), static_cast<float>(1000 * std::sin(angle)), 0));
    }
    return vertices;
}

void AddRepeatedFan(benchmark::State& state)
{
    const unsigned corners = static_cast<unsigned>(state.range(0));
    const KcTriangleMesh::tVertices vertices = Circle(corners);
    for (auto _ : state) {
        KcTriangleMesh mesh;
        mesh.AddVertices(vertices);
        mesh.SetMaxTriangles(2 * corners);
        for (unsigned pass = 0; pass < 2; ++pass)
            for (unsigned k = 1; k + 1 < corners; ++k)
                mesh.AddTriangle(0, k, k + 1);
        benchmark::DoNotOptimize(mesh.TriangleCount());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * 2 * (corners - 2));
}
BENCHMARK(AddRepeatedFan)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity(benchmark::oN);

}  // namespace
