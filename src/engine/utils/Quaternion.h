#pragma once

#include "engine/utils/Maths.h"
#include "engine/utils/Vector.h"

#include <cmath>
#include <type_traits>

// A general quaternion, scalar first.
template<typename T>
class KcGenericQuaternion
{
public:
    T w, x, y, z;

    KcGenericQuaternion() = default;
    constexpr KcGenericQuaternion(T w_, T x_, T y_, T z_) : w(w_), x(x_), y(y_), z(z_) {}
    constexpr explicit KcGenericQuaternion(eZeroTag) : w(0), x(0), y(0), z(0) {}

    bool operator==(const KcGenericQuaternion&) const = default;
};

// A rotation, scalar first. a * b is the Hamilton product: b turns first.
template<typename T>
class KcGenericUnitQuaternion
{
public:
    T w, x, y, z;

    KcGenericUnitQuaternion() = default;
    constexpr KcGenericUnitQuaternion(T w_, T x_, T y_, T z_) : w(w_), x(x_), y(y_), z(z_) {}
    constexpr explicit KcGenericUnitQuaternion(eZeroTag) : w(0), x(0), y(0), z(0) {}

    void Set(T w_, T x_, T y_, T z_)
    {
        w = w_;
        x = x_;
        y = y_;
        z = z_;
    }
    void Identity() { Set(1, 0, 0, 0); }
    void Zero() { Set(0, 0, 0, 0); }

    KcGenericUnitQuaternion operator*(const KcGenericUnitQuaternion& b) const
    {
        return {w * b.w - (x * b.x + y * b.y + z * b.z), y * b.z - z * b.y + w * b.x + b.w * x,
                z * b.x - x * b.z + w * b.y + b.w * y, x * b.y - y * b.x + w * b.z + b.w * z};
    }
    KcGenericUnitQuaternion& operator*=(const KcGenericUnitQuaternion& b) { return *this = *this * b; }

    bool operator==(const KcGenericUnitQuaternion&) const = default;

    // The conjugate, which inverts a rotation of unit length.
    KcGenericUnitQuaternion Inverse() const { return {w, -x, -y, -z}; }

    T Dot(const KcGenericUnitQuaternion& q) const { return w * q.w + x * q.x + y * q.y + z * q.z; }
    T LengthSquared() const { return Dot(*this); }

    void Normalise()
    {
        const T length = KSqrt(LengthSquared());
        if (length < KMathTolerance<T>)
            return;
        Set(w / length, x / length, y / length, z / length);
    }

    // An axis too short to give a direction turns nothing: the identity.
    void FromAxisAngle(const KcGenericVector<T>& axis, T angle)
    {
        const T length = axis.Length();
        if (length < KMathTolerance<T>) {
            Identity();
            return;
        }
        const T s = std::sin(angle / 2) / length;
        Set(std::cos(angle / 2), axis.x * s, axis.y * s, axis.z * s);
    }

    // Heading a about y, pitch b about x, roll c about z: roll turns first,
    // then pitch, then heading.
    void FromEuler(T a, T b, T c)
    {
        const T ca = std::cos(a / 2), sa = std::sin(a / 2);
        const T cb = std::cos(b / 2), sb = std::sin(b / 2);
        const T cc = std::cos(c / 2), sc = std::sin(c / 2);
        Set(cb * cc * ca + sb * sc * sa, cc * ca * sb + cb * sc * sa, cb * cc * sa - sc * ca * sb,
            sc * cb * ca - cc * sb * sa);
    }
};

template<typename T>
inline bool KFinite(const KcGenericQuaternion<T>& q)
{
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

template<typename A, typename B>
inline void KMathChangePrecision(const KcGenericQuaternion<A>& from, KcGenericQuaternion<B>& to)
{
    to = {static_cast<B>(from.w), static_cast<B>(from.x), static_cast<B>(from.y), static_cast<B>(from.z)};
}

template<typename A, typename B>
inline void KMathChangePrecision(const KcGenericUnitQuaternion<A>& from, KcGenericUnitQuaternion<B>& to)
{
    to.Set(static_cast<B>(from.w), static_cast<B>(from.x), static_cast<B>(from.y), static_cast<B>(from.z));
}

// The rotation that turns unit vector u onto unit vector v.
template<typename T>
inline KcGenericUnitQuaternion<T> KRotationBetween(const KcGenericVector<T>& u, const KcGenericVector<T>& v)
{
    KcGenericUnitQuaternion<T> q;
    T d = u.Dot(v);
    if (KMathNearlyEqual(d, T(1))) {
        q.Identity();
        return q;
    }
    if (KMathNearlyEqual(d, T(-1))) {
        // A half turn about any axis perpendicular to u turns it round. The up
        // axis is used, made perpendicular to u, so that u need not lie level.
        KcGenericVector<T> axis = KcGenericVector<T>::UnitY() - u * u.y;
        if (axis.Length() < T(0.5))
            axis = KcGenericVector<T>(1, 0, 0) - u * u.x;
        q.FromAxisAngle(axis, T(KMathPi));
        return q;
    }
    KcGenericVector<T> axis = u.Cross(v);
    axis.Normalise();
    KMathClamp(d, T(-1), T(1));
    q.FromAxisAngle(axis, std::acos(d));
    return q;
}

// Spherical interpolation from a (t = 0) to b (t = 1). There is no
// shortest-path flip: with a·b < 0 it turns the long way round.
template<typename T>
inline KcGenericUnitQuaternion<T> KSlerp(const KcGenericUnitQuaternion<T>& a, const KcGenericUnitQuaternion<T>& b,
                                         std::type_identity_t<T> t)
{
    // wa·a + wb·other, component by component.
    const auto blend = [&a](T wa, const KcGenericUnitQuaternion<T>& other, T wb) {
        return KcGenericUnitQuaternion<T>(wa * a.w + wb * other.w, wa * a.x + wb * other.x, wa * a.y + wb * other.y,
                                          wa * a.z + wb * other.z);
    };
    const T d = a.Dot(b);
    if (T(1) + d > KMathTolerance<T>) {
        if (T(1) - d <= KMathTolerance<T>)
            return blend(T(1) - t, b, t);
        const T omega = std::acos(d);
        const T s = std::sin(omega);
        return blend(std::sin((T(1) - t) * omega) / s, b, std::sin(t * omega) / s);
    }
    // Opposite rotations give no plane to turn in: turn through a quaternion
    // perpendicular to a instead.
    const KcGenericUnitQuaternion<T> perpendicular(a.z, -a.y, a.x, -a.w);
    const T halfPi = T(KMathHalfPi);
    return blend(std::sin((T(1) - t) * halfPi), perpendicular, std::sin(t * halfPi));
}
