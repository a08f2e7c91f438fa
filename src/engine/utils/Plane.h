#pragma once

#include "engine/utils/Matrix.h"
#include "engine/utils/Vector.h"

// A plane normal·p + d = 0; normal·p + d is the signed distance of p when
// the normal has unit length.
template<typename T>
class KcGenericPlane
{
public:
    KcGenericVector<T> normal;
    T d;

    KcGenericPlane() = default;
    constexpr KcGenericPlane(const KcGenericVector<T>& normal_, T d_) : normal(normal_), d(d_) {}

    T Evaluate(const KcGenericVector<T>& p) const { return normal.Dot(p) + d; }

    // The normal is not renormalised: a scaling matrix leaves it scaled.
    void Transform(const KcGenericMatrix4x4<T>& m)
    {
        normal *= m.Rotation();
        d -= normal.Dot(KcGenericVector<T>(m.m30, m.m31, m.m32));
    }

    bool operator==(const KcGenericPlane&) const = default;
};

template<typename A, typename B>
inline void KMathChangePrecision(const KcGenericPlane<A>& from, KcGenericPlane<B>& to)
{
    KMathChangePrecision(from.normal, to.normal);
    to.d = static_cast<B>(from.d);
}
