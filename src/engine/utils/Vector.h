/*
 * Provides three-component arithmetic for points and directions, with free functions for blending,
 * checking and changing precision. The operators return new vectors, while the compound ones, Set
 * and Normalise change the object in place. World positions stay in double: KPositionSubtract
 * forms an offset in double and narrows it last, and KPositionAdd applies such an offset back to a
 * position.
 */
#pragma once

#include "engine/utils/Maths.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

// A three-component row vector: a point or a direction. World positions are
// double precision, everything relative to them single precision.
template<typename T>
class KcGenericVector
{
public:
    T x, y, z;

    // A plain declaration leaves the components unset; pass KZero or call SetZero where zeros are
    // needed.
    KcGenericVector() = default;
    constexpr KcGenericVector(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    constexpr explicit KcGenericVector(eZeroTag) : x(0), y(0), z(0) {}

    // Any index above 2 reads z: never outside the object.
    T& operator[](unsigned i) { return i == 0 ? x : (i == 1 ? y : z); }
    const T& operator[](unsigned i) const { return i == 0 ? x : (i == 1 ? y : z); }

    void Set(T x_, T y_, T z_)
    {
        x = x_;
        y = y_;
        z = z_;
    }
    void SetZero() { Set(0, 0, 0); }

    static constexpr KcGenericVector Origin() { return KcGenericVector(0, 0, 0); }
    static constexpr KcGenericVector UnitY() { return KcGenericVector(0, 1, 0); }
    static constexpr KcGenericVector UnitZ() { return KcGenericVector(0, 0, 1); }

    KcGenericVector operator+(const KcGenericVector& v) const { return {x + v.x, y + v.y, z + v.z}; }
    KcGenericVector operator-(const KcGenericVector& v) const { return {x - v.x, y - v.y, z - v.z}; }
    KcGenericVector operator-() const { return {-x, -y, -z}; }
    KcGenericVector operator*(T s) const { return {x * s, y * s, z * s}; }
    // Divides once and multiplies three times, so the last bit may differ from dividing each
    // component.
    KcGenericVector operator/(T s) const { return *this * (T(1) / s); }

    KcGenericVector& operator+=(const KcGenericVector& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    KcGenericVector& operator-=(const KcGenericVector& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }

    // Compares components exactly, without a tolerance; a vector holding a NaN is not even equal
    // to itself.
    bool operator==(const KcGenericVector&) const = default;

    T Dot(const KcGenericVector& v) const { return x * v.x + y * v.y + z * v.z; }
    // The order of the operands sets the sign: (1,0,0) cross (0,1,0) gives (0,0,1), and swapping
    // them gives (0,0,-1).
    KcGenericVector Cross(const KcGenericVector& v) const
    {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }

    T LengthSquared() const { return x * x + y * y + z * z; }
    T Length() const { return KSqrt(LengthSquared()); }

    // A vector shorter than the tolerance keeps its value, which avoids dividing by zero, so
    // callers cannot count on unit length afterwards.
    void Normalise()
    {
        const T length = Length();
        if (length < KMathTolerance<T>)
            return;
        x /= length;
        y /= length;
        z /= length;
    }

    // A cheap length estimate without a square root.
    T ApproximateLength() const requires std::is_same_v<T, float>
    {
        const float ax = KAbs(x), ay = KAbs(y), az = KAbs(z);
        return std::max({ax, ay, az}) + 0.34375f * std::min(ay, az) + 0.25f * std::min(std::max(ay, az), ax);
    }
};

// T is deduced from the vector alone, so 2 * v compiles for a float vector with the integer
// converted.
template<typename T>
inline KcGenericVector<T> operator*(std::type_identity_t<T> s, const KcGenericVector<T>& v)
{
    return v * s;
}

// The parameter t is not clamped: 0 gives a, 1 gives b, and 2 runs past b to 2b - a.
template<typename T>
inline KcGenericVector<T> KLerp(const KcGenericVector<T>& a, const KcGenericVector<T>& b, std::type_identity_t<T> t)
{
    return (T(1) - t) * a + t * b;
}

// Compares signed values, not magnitudes: (-5, 1, 2) gives 2.
template<typename T>
inline T KLargestComponent(const KcGenericVector<T>& v)
{
    return std::max({v.x, v.y, v.z});
}

template<typename T>
inline bool KFinite(const KcGenericVector<T>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The single-precision copy of a position or offset.
inline KcGenericVector<float> KNarrowed(const KcGenericVector<double>& v)
{
    return KcGenericVector<float>(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

template<typename A, typename B>
inline void KMathChangePrecision(const KcGenericVector<A>& from, KcGenericVector<B>& to)
{
    to.Set(static_cast<B>(from.x), static_cast<B>(from.y), static_cast<B>(from.z));
}

// The offset between two world positions, formed in double so that it stays
// exact far from the origin, then rounded to single precision.
inline void KPositionSubtract(const KcGenericVector<double>& a, const KcGenericVector<double>& b,
                              KcGenericVector<float>& out)
{
    // For x values 16777217 and 16777216 this gives 1; narrowing first would round both to
    // 16777216 and give 0.
    KMathChangePrecision(a - b, out);
}

inline void KPositionAdd(KcGenericVector<double>& p, const KcGenericVector<float>& offset)
{
    p.x += offset.x;
    p.y += offset.y;
    p.z += offset.z;
}

inline void KPositionAdd(const KcGenericVector<double>& p, const KcGenericVector<float>& offset,
                         KcGenericVector<double>& out)
{
    // Copying first lets out be the same object as p.
    out = p;
    KPositionAdd(out, offset);
}
