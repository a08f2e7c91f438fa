#pragma once

#include "engine/utils/Plane.h"
#include "engine/utils/Vector.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

// A planar polygon owning its vertices. Its plane keeps d = normal·(first
// vertex), the opposite sign to the plane convention of triangles.
template<typename T>
class KcGenericPolygon
{
public:
    using tVertex = KcGenericVector<T>;

    KcGenericPolygon() : m_plane(tVertex(KZero), 0) {}
    KcGenericPolygon(const KcGenericPolygon& other) : KcGenericPolygon() { *this = other; }
    KcGenericPolygon(KcGenericPolygon&& other) noexcept : KcGenericPolygon() { *this = std::move(other); }

    KcGenericPolygon& operator=(const KcGenericPolygon& other)
    {
        if (this != &other)
            SetVertices(other.m_count, other.m_vertices.get());
        return *this;
    }
    KcGenericPolygon& operator=(KcGenericPolygon&& other) noexcept
    {
        if (this == &other)
            return *this;
        m_plane = other.m_plane;
        m_count = other.m_count;
        m_vertices = std::move(other.m_vertices);
        other.Clear();
        return *this;
    }

    const KcGenericPlane<T>& Plane() const { return m_plane; }
    uint32_t VertexCount() const { return m_count; }
    // i must be below VertexCount().
    const tVertex& Vertex(uint32_t i) const { return m_vertices[i]; }

    // Copies count vertices and determines the plane. The vertices may lie in
    // this polygon's own array. False, leaving the polygon cleared, when the
    // copy cannot be allocated or count > 0 comes without vertices.
    bool SetVertices(uint32_t count, const tVertex* vertices)
    {
        std::unique_ptr<tVertex[]> copy;
        if (count > 0) {
            if (vertices != nullptr)
                copy.reset(new (std::nothrow) tVertex[count]);
            if (!copy) {
                Clear();
                return false;
            }
            std::copy(vertices, vertices + count, copy.get());
        }
        m_vertices = std::move(copy);
        m_count = count;
        DeterminePlaneEquation();
        return true;
    }

    void Clear()
    {
        m_vertices.reset();
        m_count = 0;
        m_plane = KcGenericPlane<T>(tVertex(KZero), 0);
    }

    // From the first three vertices only, whatever the count.
    void DeterminePlaneEquation()
    {
        if (m_count < 3) {
            m_plane = KcGenericPlane<T>(tVertex(KZero), 0);
            return;
        }
        const tVertex& p0 = m_vertices[0];
        const tVertex& p1 = m_vertices[1];
        const tVertex& p2 = m_vertices[2];
        tVertex normal = (p1 - p0).Cross(p2 - p1);
        normal.Normalise();
        m_plane = KcGenericPlane<T>(normal, normal.Dot(p0));
    }

private:
    KcGenericPlane<T> m_plane;
    uint32_t m_count = 0;
    std::unique_ptr<tVertex[]> m_vertices;
};

// The target's plane comes from its converted vertices, not from the source plane.
template<typename A, typename B>
inline bool KMathChangePrecision(const KcGenericPolygon<A>& from, KcGenericPolygon<B>& to)
{
    const uint32_t count = from.VertexCount();
    if (count == 0) {
        to.Clear();
        return true;
    }
    std::unique_ptr<KcGenericVector<B>[]> converted(new (std::nothrow) KcGenericVector<B>[count]);
    if (!converted) {
        to.Clear();
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
        KMathChangePrecision(from.Vertex(i), converted[i]);
    return to.SetVertices(count, converted.get());
}
