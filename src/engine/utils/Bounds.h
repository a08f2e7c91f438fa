#pragma once

#include "engine/utils/Matrix.h"
#include "engine/utils/Rect.h"
#include "engine/utils/Vector.h"

#include <algorithm>

class KcBoundingSphere;
class KcTransform;
class KcTriangle;

// An axis-aligned box. While the valid flag is down the box is empty and its
// extents mean nothing; the intersection tests do not look at the flag.
class KcBounds
{
public:
    using tVector = KcGenericVector<float>;

    KcBounds() : m_min(KZero), m_max(KZero), m_valid(false) {}
    KcBounds(const tVector& min, const tVector& max) : KcBounds() { Set(min, max); }
    explicit KcBounds(const KcBoundingSphere& sphere);
    explicit KcBounds(const KcTriangle& triangle);
    KcBounds(const KcBounds& other) : KcBounds() { *this = other; }

    // The extents of an empty box are not worth copying.
    KcBounds& operator=(const KcBounds& other)
    {
        m_valid = other.m_valid;
        if (other.m_valid) {
            m_min = other.m_min;
            m_max = other.m_max;
        }
        return *this;
    }

    // A minimum above its maximum empties the box and leaves the extents.
    void Set(const tVector& min, const tVector& max)
    {
        if (min.x > max.x || min.y > max.y || min.z > max.z) {
            m_valid = false;
            return;
        }
        m_min = min;
        m_max = max;
        m_valid = true;
    }
    void Set(float xmin, float ymin, float zmin, float xmax, float ymax, float zmax)
    {
        Set(tVector(xmin, ymin, zmin), tVector(xmax, ymax, zmax));
    }

    void AddPoint(const tVector& p)
    {
        if (!m_valid) {
            m_min = m_max = p;
            m_valid = true;
            return;
        }
        m_min.Set(std::min(m_min.x, p.x), std::min(m_min.y, p.y), std::min(m_min.z, p.z));
        m_max.Set(std::max(m_max.x, p.x), std::max(m_max.y, p.y), std::max(m_max.z, p.z));
    }
    void AddPoint(float x, float y, float z) { AddPoint(tVector(x, y, z)); }

    void Add(const KcBounds& other)
    {
        if (!other.m_valid)
            return;
        if (!m_valid) {
            *this = other;
            return;
        }
        AddPoint(other.m_min);
        AddPoint(other.m_max);
    }
    KcBounds& operator+=(const KcBounds& other)
    {
        Add(other);
        return *this;
    }

    void SetInvalid() { m_valid = false; }
    bool IsValid() const { return m_valid; }

    const tVector& Min() const { return m_min; }
    const tVector& Max() const { return m_max; }
    float XMin() const { return m_min.x; }
    float YMin() const { return m_min.y; }
    float ZMin() const { return m_min.z; }
    float XMax() const { return m_max.x; }
    float YMax() const { return m_max.y; }
    float ZMax() const { return m_max.z; }
    float XSize() const { return m_max.x - m_min.x; }
    float YSize() const { return m_max.y - m_min.y; }
    float ZSize() const { return m_max.z - m_min.z; }
    tVector Middle() const { return m_min + (m_max - m_min) * 0.5f; }

    // Inclusive: a point on a face is inside.
    bool IsIntersecting(const tVector& p) const
    {
        return m_min.x <= p.x && p.x <= m_max.x && m_min.y <= p.y && p.y <= m_max.y && m_min.z <= p.z && p.z <= m_max.z;
    }
    // Boxes that only touch intersect.
    bool IsIntersecting(const KcBounds& other) const
    {
        for (unsigned i = 0; i < 3; ++i)
            if (m_min[i] > other.m_max[i] || !(m_max[i] >= other.m_min[i]))
                return false;
        return true;
    }
    bool IsIntersecting(const KcBoundingSphere& sphere) const;

    // The tight box of the transformed box's eight corners; an empty box stays
    // as it is.
    void Transform(const KcGenericMatrix4x4<float>& m);
    // Only the first node of the chain counts.
    void Transform(const KcTransform& t);

    // The viewport rectangle around the eight corners as the graphics
    // engine's world-to-screen transform projects them; an empty box gives
    // the rectangle from the largest float to its negative.
    KcRect<float> GetScreenBounds() const;

private:
    tVector m_min;
    tVector m_max;
    bool m_valid;
};
