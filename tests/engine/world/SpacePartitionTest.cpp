/*
 * Builds partition trees over known triangles and compares their shape and search results with
 * answers worked out by hand or by scanning whole lists. sScene keeps a mesh and its spheres in
 * step, so one index names both a triangle and its sphere, and the tree holds and reports such
 * indices. Small scenes pin down leaves, child order and touching limits. Random scenes check
 * enclosure, copying and searches, the fixture's tests reaching the tree through KcHullMesh. A
 * fixed seed repeats the same scene on each run.
 */
#include "engine/world/SpacePartition.h"

#include "engine/utils/BoundingCylinder.h"
#include "engine/utils/Transform.h"
#include "engine/world/HullMesh.h"
#include "engine/world/TriangleMesh.h"

#include "support/HullTesting.h"
#include "support/MathsTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace
{
using Vector = KcGenericVector<float>;
using Indices = KcSpacePartition::tIndices;
using Spheres = KcSpacePartition::tSpheres;
using PairSet = std::set<std::pair<unsigned, unsigned>>;

// Small triangles around given sphere centres, with spheres placed exactly
// where the test wants them.
struct sScene
{
    KcTriangleMesh mesh;
    Spheres spheres;

    // Each centre c yields three corners at distance radius along +x, +y and +z, so they lie on
    // the surface of the sphere added for it. Triangle i uses vertices 3 * i to 3 * i + 2.
    explicit sScene(const std::vector<Vector>& centres, float radius = 0.1f)
    {
        KcTriangleMesh::tVertices vertices;
        for (const Vector& c : centres) {
            vertices.Add(c + Vector(radius, 0, 0));
            vertices.Add(c + Vector(0, radius, 0));
            vertices.Add(c + Vector(0, 0, radius));
        }
        mesh.AddVertices(vertices);
        // Room has to be set before the loop, because a mesh refuses triangles beyond its maximum.
        mesh.SetMaxTriangles(static_cast<unsigned>(centres.size()));
        for (unsigned i = 0; i < centres.size(); ++i) {
            // Corners in another order keep coinciding triangles apart.
            static const unsigned orders[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
            // The mesh takes a triangle with the same corner positions in the same order only
            // once, yet still returns true, which would leave more spheres than triangles.
            // Triangle 1 uses order {1, 2, 0} and so gets vertices 4, 5 and 3. The pattern repeats
            // after six triangles.
            const unsigned* order = orders[i % 6];
            EXPECT_TRUE(mesh.AddTriangle(3 * i + order[0], 3 * i + order[1], 3 * i + order[2]));
            KcBoundingSphere sphere;
            sphere.SetPosition(centres[i]);
            sphere.SetRadius(radius);
            spheres.Add(sphere);
        }
    }

    // Starts the partition from the full index list. The caller owns the tree, which is null for
    // an empty scene. The scene may be a temporary: tests read the tree after it is gone, and
    // Search is handed the spheres again.
    std::unique_ptr<KcSpacePartition> Build() const
    {
        Indices all;
        for (unsigned i = 0; i < spheres.Count(); ++i)
            all.Add(i);
        return std::unique_ptr<KcSpacePartition>(KcSpacePartition::Build(all, mesh, spheres));
    }
};

// Follows the sibling chain, so the result keeps the order in which the tree links its children.
// The cast relies on the children of a partition being partitions too.
std::vector<const KcSpacePartition*> Children(const KcSpacePartition& node)
{
    std::vector<const KcSpacePartition*> children;
    for (const KcTree* child = node.FirstChild(); child; child = child->NextSibling())
        children.push_back(static_cast<const KcSpacePartition*>(child));
    return children;
}

// Copies the node's own list, without its children's, into a vector that can be compared with ==.
std::vector<unsigned> Held(const KcSpacePartition& node)
{
    std::vector<unsigned> held;
    for (unsigned i = 0; i < node.Triangles().Count(); ++i)
        held.push_back(node.Triangles()[i]);
    return held;
}

// Drops the order of a search result so it can be compared with a set. A failed insert means the
// search reported an index twice, which counts as an error here.
std::set<unsigned> AsSet(const Indices& indices)
{
    std::set<unsigned> set;
    for (unsigned i = 0; i < indices.Count(); ++i)
        EXPECT_TRUE(set.insert(indices[i]).second) << "triangle " << indices[i] << " found twice";
    return set;
}

TEST(SpacePartitionTest, FewTrianglesOrOneCentreMakeALeafRoot)
{
    EXPECT_EQ(sScene({}).Build(), nullptr);
    // One and two triangles fit in a leaf. The last case has four, but their centres coincide, so
    // no split could part them and the root must hold all four.
    const std::vector<std::vector<Vector>> cases = {
        {{1, 2, 3}}, {{1, 2, 3}, {-4, 0, 9}}, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}};
    for (const auto& centres : cases) {
        const auto root = sScene(centres).Build();
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(root->IsLeaf());
        EXPECT_EQ(root->Triangles().Count(), centres.size());
        // Only a node that is split has a split point.
        EXPECT_EQ(root->SplitPoint(), Vector(0, 0, 0));
    }
}

// One triangle per octant, listed in a scrambled order: the chain runs from
// (low z, high x, low y) to (high z, low x, high y).
TEST(SpacePartitionTest, ChildrenFollowTheOctantOrder)
{
    // The centres are symmetric about the origin, which puts the split point at (0, 0, 0) and one
    // centre in each octant.
    const std::vector<Vector> centres = {{-1, 1, 1}, {1, -1, -1}, {1, 1, 1},  {-1, -1, -1},
                                         {1, -1, 1}, {-1, 1, -1}, {1, 1, -1}, {-1, -1, 1}};
    const auto root = sScene(centres).Build();
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->IsLeaf());
    EXPECT_EQ(root->Triangles().Count(), 0u);
    EXPECT_EQ(root->SplitPoint(), Vector(0, 0, 0));
    // z changes slowest with low first, then x with high first, and y changes fastest with low
    // first.
    const std::vector<Vector> expected = {{1, -1, -1}, {1, 1, -1}, {-1, -1, -1}, {-1, 1, -1},
                                          {1, -1, 1},  {1, 1, 1},  {-1, -1, 1},  {-1, 1, 1}};
    const auto children = Children(*root);
    ASSERT_EQ(children.size(), expected.size());
    for (unsigned k = 0; k < children.size(); ++k) {
        ASSERT_EQ(Held(*children[k]).size(), 1u) << k;
        // Held gives an index into the scrambled list, so it is mapped back to its centre before
        // comparing.
        EXPECT_EQ(centres[Held(*children[k])[0]], expected[k]) << k;
    }
}

// A centre on the split coordinate counts as high, and each octant keeps the
// order of its parent's list.
TEST(SpacePartitionTest, CentresOnTheSplitGoHigh)
{
    // Three triangles are one too many for a leaf, so the root splits at x = 0. Triangles 0 and 2,
    // at x = 1 and x = 0, go to the high side, which comes first; triangle 1 is left for the low
    // side.
    const auto root = sScene({{1, 0, 0}, {-1, 0, 0}, {0, 0, 0}}).Build();
    ASSERT_NE(root, nullptr);
    const auto children = Children(*root);
    // y and z are 0 for all three centres, so those coordinates separate nothing. Octants without
    // triangles get no child.
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(Held(*children[0]), (std::vector<unsigned>{0, 2}));
    EXPECT_EQ(Held(*children[1]), (std::vector<unsigned>{1}));
}

// A sphere lies inside another when the distance between centres plus the inner radius does not
// exceed the outer radius. The relative and the fixed slack absorb float rounding for large and
// for tiny spheres.
bool Encloses(const KcBoundingSphere& outer, const KcBoundingSphere& inner)
{
    const float gap = (inner.Position() - outer.Position()).Length();
    return gap + inner.Radius() <= outer.Radius() * 1.0001f + 1e-5f;
}

// Every node's sphere and box hold the sphere and the corners of each
// triangle below it; returns those triangles.
std::vector<unsigned> ExpectEnclosing(const KcSpacePartition& node, const sScene& scene)
{
    // Starts with the node's own triangles and later gains those of its children, so the checks at
    // the end cover the whole subtree. A triangle is thereby tested against its leaf and against
    // each ancestor.
    std::vector<unsigned> below = Held(node);
    // No two random centres coincide, so no leaf holds more than two.
    EXPECT_EQ(node.IsLeaf(), !below.empty());
    EXPECT_LE(below.size(), 2u);
    // The children are added only after the leaf checks above, which need the node's own triangles
    // alone.
    for (const KcSpacePartition* child : Children(node)) {
        const std::vector<unsigned> inChild = ExpectEnclosing(*child, scene);
        below.insert(below.end(), inChild.begin(), inChild.end());
    }
    for (unsigned i : below) {
        EXPECT_TRUE(Encloses(node.BoundingSphere(), scene.spheres[i]));
        const KcBounds box(scene.mesh.Triangle(i));
        // With both extreme corners inside the node's box, the whole box of the triangle is inside
        // as well.
        EXPECT_TRUE(node.Bounds().IsIntersecting(box.Min()) && node.Bounds().IsIntersecting(box.Max()));
    }
    return below;
}

TEST(SpacePartitionTest, NodesEncloseTheirSubtreesAndEveryTriangleIsInOneLeaf)
{
    std::mt19937 rng(7);
    std::vector<Vector> centres;
    for (int i = 0; i < 400; ++i)
        centres.push_back(KnMathsTesting::RandomVector(rng, 20));
    const sScene scene(centres, 0.5f);
    const auto root = scene.Build();
    std::vector<unsigned> all = ExpectEnclosing(*root, scene);
    // After sorting, position i must hold index i. Together with the size check this proves that
    // no triangle is lost and none sits in two leaves.
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), centres.size());
    for (unsigned i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i], i);
}

// Walks two trees in step. Nodes must be equal in content but differ in address, since a shared
// node would tie the lifetime of a copy to its source.
void ExpectSameTree(const KcSpacePartition& a, const KcSpacePartition& b)
{
    EXPECT_NE(&a, &b);
    EXPECT_EQ(Held(a), Held(b));
    EXPECT_EQ(a.SplitPoint(), b.SplitPoint());
    EXPECT_EQ(a.BoundingSphere(), b.BoundingSphere());
    const auto ca = Children(a), cb = Children(b);
    // A failed ASSERT leaves this call, so the loop below never indexes past the shorter list.
    ASSERT_EQ(ca.size(), cb.size());
    for (unsigned k = 0; k < ca.size(); ++k) {
        // A copied child must point to its parent in the copy, not to the one in the source tree.
        EXPECT_EQ(cb[k]->Parent(), &b);
        ExpectSameTree(*ca[k], *cb[k]);
    }
}

TEST(SpacePartitionTest, CopiesOwnTheirTree)
{
    std::mt19937 rng(3);
    std::vector<Vector> centres;
    for (int i = 0; i < 60; ++i)
        centres.push_back(KnMathsTesting::RandomVector(rng, 5));
    auto original = sScene(centres).Build();
    // Covers both ways of copying, the copy constructor and Clone, since each has to duplicate the
    // whole tree.
    const KcSpacePartition copy(*original);
    std::unique_ptr<KcSpacePartition> clone(original->Clone());
    ExpectSameTree(*original, copy);
    ExpectSameTree(*original, *clone);
    original.reset();
    // Both still walk whole trees once the source is gone.
    ExpectSameTree(copy, *clone);
}

TEST(SpacePartitionTest, SphereTouchingATriangleSphereFindsIt)
{
    const sScene scene({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}}, 1.0f);
    const auto root = scene.Build();
    KcBoundingSphere query;
    // The centres are 3 apart and the radii add up to 2 + 1 = 3, so touching counts as a hit. The
    // next sphere, at x = 10, is 7 away. With a radius of 1.999 the sum falls to 2.999 and nothing
    // is found.
    query.SetPosition(Vector(3, 0, 0));
    query.SetRadius(2);
    Indices found;
    root->Search(query, scene.spheres, found);
    EXPECT_EQ(AsSet(found), (std::set<unsigned>{0}));
    query.SetRadius(1.999f);
    found.Clear(false);
    root->Search(query, scene.spheres, found);
    EXPECT_TRUE(AsSet(found).empty());
}

// A capsule whose reach to a triangle passes the leaf test, while the node
// around that triangle lies farther than the sum of squared radii allows.
TEST(SpacePartitionTest, CylinderSearchKeepsNodesThatAnyLeafCouldMatch)
{
    // Triangles 0 to 2 lie close together, so a node holds them jointly. As an example, a sphere
    // at x = 2 with radius 1.01 covers triangles 0 and 1. Its squared distance of 4 exceeds 1 +
    // 1.02, though triangle 0 itself passes with 1 against 1 + 0.0001. Pruning nodes by that sum
    // would lose triangle 0.
    const sScene scene({{1, 0, 0}, {3, 0, 0}, {3, 0.01f, 0}, {-5, 5, 5}, {-5, -5, 5}, {5, 5, -5}}, 0.01f);
    const auto root = scene.Build();
    KcLine axis;
    axis.Set(Vector(0, 0, 0), Vector(0, 0, 0.001f));
    KcBoundingCylinder cylinder;
    cylinder.SetLine(axis);
    cylinder.SetRadius(1);
    Indices found;
    root->Search(cylinder, scene.spheres, found);
    EXPECT_EQ(AsSet(found), (std::set<unsigned>{0}));
}

class SpacePartitionRandomTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(KnHullTesting::Load(m_hull, KnHullTesting::Soup(m_rng, 500, 10, 0.8f)));
        // The scans count on the full set, so a triangle dropped while loading fails here rather
        // than in a test.
        ASSERT_EQ(m_hull.Mesh().TriangleCount(), 500u);
    }

    // Each test gets a new fixture and thus the same hull, whichever tests ran before. Tests go on
    // drawing from this generator after SetUp.
    std::mt19937 m_rng{11};
    KcHullMesh m_hull;
};

TEST_F(SpacePartitionRandomTest, SearchesFindWhatAScanFinds)
{
    const Spheres& spheres = m_hull.BoundingSpheres();
    std::uniform_real_distribution<float> radius(0, 4);
    for (int round = 0; round < 200; ++round) {
        KcBoundingSphere sphere;
        sphere.SetPosition(KnMathsTesting::RandomVector(m_rng, 12));
        sphere.SetRadius(radius(m_rng));
        KcLine axis;
        axis.Set(KnMathsTesting::RandomVector(m_rng, 12), KnMathsTesting::RandomVector(m_rng, 12));
        KcBoundingCylinder cylinder;
        cylinder.SetLine(axis);
        cylinder.SetRadius(radius(m_rng) * 0.5f);
        // The scan applies the intersection test to each sphere without a tree, giving the exact
        // answer. A wrongly pruned node would show as a missing index, a skipped leaf test as an
        // extra one.
        std::set<unsigned> bySphere, byCylinder;
        for (unsigned i = 0; i < spheres.Count(); ++i) {
            if (spheres[i].IsIntersecting(sphere))
                bySphere.insert(i);
            if (cylinder.IsIntersecting(spheres[i]))
                byCylinder.insert(i);
        }
        EXPECT_EQ(AsSet(m_hull.Search(sphere)), bySphere) << round;
        EXPECT_EQ(AsSet(m_hull.Search(cylinder)), byCylinder) << round;
    }
}

KcTransform Placement(const KcGenericMatrix3x3<float>& rotation, const Vector& offset)
{
    KcGenericMatrix4x4<float> m;
    m.Set(offset, rotation);
    KcTransform t;
    t.SetMatrix(m);
    return t;
}

KcTransform RandomPlacement(std::mt19937& rng, float range)
{
    return Placement(KcGenericMatrix3x3<float>(KnMathsTesting::RandomRotation(rng)),
                     KnMathsTesting::RandomVector(rng, range));
}

// Pairs whose spheres and sphere boxes overlap can be found; those whose
// corner boxes overlap as well must be, since every node around them
// overlaps too.
void ExpectPairsBetweenScans(const KcHullMesh& a, const KcHullMesh& b, const KcTransform& t)
{
    PairSet found;
    // The first index of a pair belongs to a and the second to b. The scan below applies t to b
    // only, leaving a where it is.
    const auto& pairs = a.Intersection(b, t);
    for (unsigned k = 0; k < pairs.Count(); ++k)
        EXPECT_TRUE(found.insert({pairs[k].first, pairs[k].second}).second) << "pair found twice";
    PairSet loose, strict;
    for (unsigned j = 0; j < b.BoundingSpheres().Count(); ++j) {
        KcBoundingSphere moved = b.BoundingSpheres()[j];
        // The box has to be taken before the sphere moves; otherwise t would be applied to it
        // twice.
        KcBounds movedBox(moved);
        moved.Transform(t);
        movedBox.Transform(t);
        KcBounds cornerBox(b.Mesh().Triangle(j));
        cornerBox.Transform(t);
        for (unsigned i = 0; i < a.BoundingSpheres().Count(); ++i) {
            const KcBoundingSphere& sphere = a.BoundingSpheres()[i];
            if (!sphere.IsIntersecting(moved) || !KcBounds(sphere).IsIntersecting(movedBox))
                continue;
            loose.insert({i, j});
            if (KcBounds(a.Mesh().Triangle(i)).IsIntersecting(cornerBox))
                strict.insert({i, j});
        }
    }
    // std::includes needs sorted ranges, which std::set provides. The two checks place the result
    // between the bounds: strict within found, and found within loose.
    EXPECT_TRUE(std::includes(found.begin(), found.end(), strict.begin(), strict.end()));
    EXPECT_TRUE(std::includes(loose.begin(), loose.end(), found.begin(), found.end()));
    // An empty strict set would make the first inclusion true for any result.
    EXPECT_FALSE(strict.empty());
}

TEST_F(SpacePartitionRandomTest, IntersectionFindsThePairsAScanFinds)
{
    KcHullMesh other;
    ASSERT_TRUE(KnHullTesting::Load(other, KnHullTesting::Soup(m_rng, 300, 8, 1.0f)));
    for (int round = 0; round < 10; ++round) {
        const KcTransform t = RandomPlacement(m_rng, 6);
        ExpectPairsBetweenScans(m_hull, other, t);
        // The same t now moves the other hull, so this is a new arrangement and not the mirror of
        // the call before.
        ExpectPairsBetweenScans(other, m_hull, t);
    }
}

// A hull of one triangle has a leaf for its root and still meets others.
TEST_F(SpacePartitionRandomTest, LeafRootMeetsAnotherHull)
{
    KcHullMesh single;
    // The triangle reaches from x = -30 to 30 in the plane z = 0, wide enough to cut through the
    // fixture's triangles and give the strict scan some pairs.
    ASSERT_TRUE(KnHullTesting::Load(
        single, KnHullTesting::Object({{-30, -30, 0}, {30, -30, 0}, {0, 30, 0}}, {{{0, 1, 2}, 1}})));
    ASSERT_TRUE(single.Partition()->IsLeaf());
    const KcTransform identity = Placement(KcGenericMatrix3x3<float>(KIdentity), Vector(0, 0, 0));
    ExpectPairsBetweenScans(m_hull, single, identity);
    ExpectPairsBetweenScans(single, m_hull, identity);
}

TEST_F(SpacePartitionRandomTest, FarApartGivesNoPairs)
{
    const KcGenericMatrix3x3<float> still(KIdentity);
    EXPECT_EQ(m_hull.Intersection(m_hull, Placement(still, Vector(1000, 0, 0))).Count(), 0u);
    // A hull that was never loaded must give an empty list both as the argument and as the caller.
    KcHullMesh empty;
    const KcTransform t = Placement(still, Vector(0, 0, 0));
    EXPECT_EQ(m_hull.Intersection(empty, t).Count(), 0u);
    EXPECT_EQ(empty.Intersection(m_hull, t).Count(), 0u);
}
}  // namespace
