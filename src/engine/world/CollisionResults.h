#pragma once

#include "engine/utils/Vector.h"

class KiSim;

// The outcome of one collision test: a contact point in world coordinates and
// a contact normal, either written by the test or worked out on demand by the
// function it leaves behind.
class KcCollisionResults
{
public:
    using tVector = KcGenericVector<float>;
    using tPosition = KcGenericVector<double>;
    using tCalculate = void (*)(KcCollisionResults& results, void* data);

    KcCollisionResults();

    bool IsValid() const { return m_valid; }
    void SetValid(bool valid) { m_valid = valid; }

    const tPosition& Point() const { return m_point; }
    void SetPoint(const tPosition& point) { m_point = point; }
    const tVector& Normal() const { return m_normal; }
    void SetNormal(const tVector& normal) { m_normal = normal; }
    void SetNormal(const tPosition& normal) { KMathChangePrecision(normal, m_normal); }
    // Added by a lazy calculation to a point it finds in local coordinates.
    const tPosition& Origin() const { return m_origin; }
    void SetOrigin(const tPosition& origin) { m_origin = origin; }

    void* ColliderData() const { return m_p_collider_data; }
    void SetColliderData(tCalculate calculate, void* data)
    {
        m_calculate = calculate;
        m_p_collider_data = data;
    }

    // Runs the pending calculation, if any, and makes the results final.
    void Calculate();
    void Negate();
    // Turns the normal to point from b towards a unless b has the smaller
    // object id.
    void Normalise(const KiSim& a, const KiSim& b);

private:
    bool m_valid;
    tPosition m_point;
    tVector m_normal;
    tPosition m_origin;
    void* m_p_collider_data;
    tCalculate m_calculate;
};
