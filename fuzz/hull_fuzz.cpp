// Loads arbitrary bytes as a collision hull, then checks that every triangle
// has its sphere, that a search over everything names each triangle at most
// once, and that the hull's intersection with itself names only its own
// triangles.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "MemoryInput.h"
#include "engine/utils/Transform.h"
#include "engine/world/HullMesh.h"

namespace
{
// Self-intersection can give a pair for every two triangles.
constexpr unsigned max_paired_triangles = 2000;

void CheckSearch(const KcHullMesh& hull)
{
    KcBoundingSphere everything;
    everything.SetRadius(3e18f);
    const KcHullMesh::tIndices& found = hull.Search(everything);
    std::vector<bool> seen(hull.Mesh().TriangleCount());
    for (unsigned i = 0; i < found.Count(); ++i) {
        if (found[i] >= seen.size() || seen[found[i]]) {
            std::abort();
        }
        seen[found[i]] = true;
    }
}

void CheckSelfIntersection(const KcHullMesh& hull)
{
    const unsigned count = hull.Mesh().TriangleCount();
    if (count > max_paired_triangles) {
        return;
    }
    KcTransform identity;
    identity.SetMatrix(KcGenericMatrix4x4<float>(KIdentity));
    const KcHullMesh::tPairs& pairs = hull.Intersection(hull, identity);
    for (unsigned k = 0; k < pairs.Count(); ++k) {
        if (pairs[k].first >= count || pairs[k].second >= count) {
            std::abort();
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KcMemoryFile input;
    if (!KOpenFuzzInput(input, data, size)) {
        return 0;
    }
    KcHullMesh hull;
    hull.Load(&input);
    const unsigned count = hull.Mesh().TriangleCount();
    if (hull.BoundingSpheres().Count() != count || (hull.Partition() == nullptr) != (count == 0)) {
        std::abort();
    }
    CheckSearch(hull);
    CheckSelfIntersection(hull);
    return 0;
}
