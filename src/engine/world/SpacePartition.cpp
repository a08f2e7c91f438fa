#include "engine/world/SpacePartition.h"

#include <vector>

#include "engine/utils/BoundingCylinder.h"
#include "engine/utils/Transform.h"
#include "engine/world/TriangleMesh.h"

KM_DEFINE_CLASS(KcSpacePartition, KcTree);

namespace
{
using tSpheres = KcSpacePartition::tSpheres;
using tIndices = KcSpacePartition::tIndices;
using tPairs = KcSpacePartition::tPairs;

// Octant numbers: 4 for high z, 2 for high x, 1 for high y. Children are
// added in this order and each goes to the front of the chain.
constexpr unsigned octant_count = 8;
constexpr unsigned octant_order[octant_count] = {5, 4, 7, 6, 1, 0, 3, 2};

// A centre on the split coordinate counts as high.
unsigned OctantOf(const KcGenericVector<float>& centre, const KcGenericVector<float>& split)
{
    return (centre.z < split.z ? 0u : 4u) | (centre.x < split.x ? 0u : 2u) | (centre.y < split.y ? 0u : 1u);
}

bool LeafMeets(const KcBoundingSphere& query, const KcBoundingSphere& triangle)
{
    return triangle.IsIntersecting(query);
}

bool LeafMeets(const KcBoundingCylinder& query, const KcBoundingSphere& triangle)
{
    return query.IsIntersecting(triangle);
}

bool NodeMeets(const KcBoundingSphere& query, const KcBoundingSphere& node)
{
    return node.IsIntersecting(query);
}

// The leaf test bounds the squared distance by the sum of the squared radii,
// which a node's sphere around its triangles does not carry over to: a node
// passes whenever the capsule really reaches its sphere, so that no triangle
// the leaf test accepts is cut off above it.
bool NodeMeets(const KcBoundingCylinder& query, const KcBoundingSphere& node)
{
    const float reach = query.Radius() + node.Radius();
    return query.Line().SegmentDistanceToPoint(node.Position()) <= reach * reach;
}

// A node or a single triangle of one tree, placed in the other tree's
// coordinates when its frontier is the transformed one.
struct sEntry
{
    const KcSpacePartition* m_p_node = nullptr;
    KcBoundingSphere m_sphere;
    KcBounds m_bounds;
    unsigned m_triangle = 0;
    bool m_single = false;
};

bool Overlap(const sEntry& a, const sEntry& b)
{
    return a.m_sphere.IsIntersecting(b.m_sphere) && a.m_bounds.IsIntersecting(b.m_bounds);
}

bool OverlapsAny(const sEntry& entry, const std::vector<sEntry>& entries)
{
    for (const sEntry& other : entries)
        if (Overlap(entry, other))
            return true;
    return false;
}

// The entries of one tree still alive in a descent of two trees together.
// The untransformed frontier belongs to the first tree, whose triangle index
// comes first in every pair.
class cFrontier
{
public:
    void Start(const tSpheres& spheres, const KcTransform* transform, cFrontier& other, tPairs& pairs)
    {
        m_nodes.clear();
        m_triangles.clear();
        m_p_spheres = &spheres;
        m_p_transform = transform;
        m_p_other = &other;
        m_p_pairs = &pairs;
    }

    bool HasNodes() const { return !m_nodes.empty(); }
    unsigned TriangleCount() const { return m_p_spheres->Count(); }

    void Seed(const KcSpacePartition& root) { m_nodes.push_back(NodeEntry(root)); }
    void Offer(const KcSpacePartition& node) { Offer(NodeEntry(node)); }

    void Expand()
    {
        const KcSpacePartition* node = m_nodes.front().m_p_node;
        m_nodes.front() = m_nodes.back();
        m_nodes.pop_back();
        // A leaf root is expanded into its own triangles, or a hull of one
        // or two triangles could never meet another.
        if (node->IsLeaf())
            OfferTriangles(*node);
        for (const KcTree* child = node->FirstChild(); child; child = child->NextSibling())
            OfferChild(static_cast<const KcSpacePartition&>(*child));
        if (m_p_other->HasNodes())
            Prune();
    }

private:
    static sEntry NodeEntry(const KcSpacePartition& node)
    {
        sEntry entry;
        entry.m_p_node = &node;
        entry.m_sphere = node.BoundingSphere();
        entry.m_bounds = node.Bounds();
        return entry;
    }

    void OfferChild(const KcSpacePartition& child)
    {
        if (child.IsLeaf())
            OfferTriangles(child);
        else
            Offer(NodeEntry(child));
    }

    void OfferTriangles(const KcSpacePartition& leaf)
    {
        const tIndices& triangles = leaf.Triangles();
        for (unsigned i = 0; i < triangles.Count(); ++i) {
            sEntry entry;
            entry.m_sphere = (*m_p_spheres)[triangles[i]];
            entry.m_bounds = KcBounds(entry.m_sphere);
            entry.m_triangle = triangles[i];
            entry.m_single = true;
            Offer(entry);
        }
    }

    void Offer(sEntry entry)
    {
        if (m_p_transform) {
            entry.m_sphere.Transform(*m_p_transform);
            entry.m_bounds.Transform(*m_p_transform);
        }
        if (entry.m_single) {
            if (PairWithOther(entry))
                m_triangles.push_back(entry);
        } else if (m_p_other->Overlaps(entry)) {
            m_nodes.push_back(entry);
        }
    }

    // Records a pair for every triangle of the other frontier that the
    // triangle entry overlaps; true when it overlaps anything there.
    bool PairWithOther(const sEntry& entry)
    {
        bool overlapped = OverlapsAny(entry, m_p_other->m_nodes);
        for (const sEntry& other : m_p_other->m_triangles) {
            if (!Overlap(entry, other))
                continue;
            overlapped = true;
            if (m_p_transform)
                m_p_pairs->Add({other.m_triangle, entry.m_triangle});
            else
                m_p_pairs->Add({entry.m_triangle, other.m_triangle});
        }
        return overlapped;
    }

    bool Overlaps(const sEntry& entry) const { return OverlapsAny(entry, m_nodes) || OverlapsAny(entry, m_triangles); }

    void Prune()
    {
        std::erase_if(m_nodes, [this](const sEntry& entry) { return !m_p_other->Overlaps(entry); });
    }

    std::vector<sEntry> m_nodes;
    std::vector<sEntry> m_triangles;
    const tSpheres* m_p_spheres = nullptr;
    const KcTransform* m_p_transform = nullptr;
    cFrontier* m_p_other = nullptr;
    tPairs* m_p_pairs = nullptr;
};

tPairs intersection_pairs;
cFrontier frontier_a;
cFrontier frontier_b;

void ExpandUntilEmpty(cFrontier& frontier)
{
    while (frontier.HasNodes())
        frontier.Expand();
}

// Alternates between the trees so that neither frontier runs far ahead;
// the larger tree leads.
void Descend(cFrontier& larger, cFrontier& smaller)
{
    for (;;) {
        if (larger.HasNodes())
            larger.Expand();
        else
            ExpandUntilEmpty(smaller);
        if (!smaller.HasNodes())
            break;
        smaller.Expand();
    }
    ExpandUntilEmpty(larger);
}
}  // namespace

KcSpacePartition::KcSpacePartition() : m_split_point(KZero) {}

KcSpacePartition::KcSpacePartition(const KcSpacePartition& other)
    : KcTree(other), m_split_point(other.m_split_point), m_triangles(other.m_triangles), m_sphere(other.m_sphere),
      m_bounds(other.m_bounds)
{}

KcSpacePartition::~KcSpacePartition() = default;

KcSpacePartition* KcSpacePartition::Clone() const
{
    return new KcSpacePartition(*this);
}

KcSpacePartition* KcSpacePartition::Build(const tIndices& triangles, const KcTriangleMesh& mesh,
                                          const tSpheres& spheres)
{
    if (!triangles.Count())
        return nullptr;
    auto* root = new KcSpacePartition();
    root->Fill(triangles, mesh, spheres);
    return root;
}

void KcSpacePartition::Fill(const tIndices& triangles, const KcTriangleMesh& mesh, const tSpheres& spheres)
{
    m_sphere = spheres[triangles[0]];
    for (unsigned i = 0; i < triangles.Count(); ++i) {
        if (i)
            m_sphere.Add(spheres[triangles[i]]);
        m_bounds.Add(KcBounds(mesh.Triangle(triangles[i])));
    }
    if (triangles.Count() < 3)
        m_triangles = triangles;
    else
        Split(triangles, mesh, spheres);
}

void KcSpacePartition::Split(const tIndices& triangles, const KcTriangleMesh& mesh, const tSpheres& spheres)
{
    tVector sum(KZero);
    for (unsigned i = 0; i < triangles.Count(); ++i)
        sum += spheres[triangles[i]].Position();
    const tVector split = sum * (1.0f / static_cast<float>(triangles.Count()));

    tIndices octants[octant_count];
    for (unsigned i = 0; i < triangles.Count(); ++i)
        octants[OctantOf(spheres[triangles[i]].Position(), split)].Add(triangles[i]);
    // Coinciding centres cannot be told apart: the node stays a leaf.
    for (const tIndices& octant : octants) {
        if (octant.Count() == triangles.Count()) {
            m_triangles = triangles;
            return;
        }
    }
    m_split_point = split;
    for (unsigned octant : octant_order) {
        if (!octants[octant].Count())
            continue;
        auto* child = new KcSpacePartition();
        child->Fill(octants[octant], mesh, spheres);
        AddChild(child);
    }
}

template<class tQuery>
void KcSpacePartition::SearchNode(const tQuery& query, const tSpheres& spheres, tIndices& result) const
{
    if (IsLeaf()) {
        for (unsigned i = 0; i < m_triangles.Count(); ++i)
            if (LeafMeets(query, spheres[m_triangles[i]]))
                result.Add(m_triangles[i]);
        return;
    }
    for (const KcTree* node = FirstChild(); node; node = node->NextSibling()) {
        const auto& child = static_cast<const KcSpacePartition&>(*node);
        if (child.IsLeaf() || NodeMeets(query, child.m_sphere))
            child.SearchNode(query, spheres, result);
    }
}

void KcSpacePartition::Search(const KcBoundingSphere& sphere, const tSpheres& spheres, tIndices& result) const
{
    SearchNode(sphere, spheres, result);
}

void KcSpacePartition::Search(const KcBoundingCylinder& cylinder, const tSpheres& spheres, tIndices& result) const
{
    SearchNode(cylinder, spheres, result);
}

const tPairs& KcSpacePartition::Intersection(const KcSpacePartition* a, const tSpheres& a_spheres,
                                             const KcSpacePartition* b, const tSpheres& b_spheres, const KcTransform& t)
{
    intersection_pairs.Clear(false);
    if (!a || !b)
        return intersection_pairs;
    frontier_a.Start(a_spheres, nullptr, frontier_b, intersection_pairs);
    frontier_b.Start(b_spheres, &t, frontier_a, intersection_pairs);
    frontier_a.Seed(*a);
    frontier_b.Offer(*b);
    if (!frontier_b.HasNodes())
        return intersection_pairs;
    if (frontier_a.TriangleCount() > frontier_b.TriangleCount())
        Descend(frontier_a, frontier_b);
    else
        Descend(frontier_b, frontier_a);
    return intersection_pairs;
}
