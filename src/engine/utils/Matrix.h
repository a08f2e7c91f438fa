/*
 * Provides the 3x3 and 4x4 matrices and the operators that apply them to vectors. Setters and
 * products build a complete temporary and then assign it, so an operand may be the matrix being
 * written. A 3x3 is made from a quaternion or an axis and angle, then combined with a translation
 * by the 4x4 Set; Rotation takes it out again. Points go through the 4x4 operator, while
 * directions need the 3x3 one, which adds no translation, as KcLine::Transform does.
 */
#pragma once

#include "engine/utils/Maths.h"
#include "engine/utils/Quaternion.h"
#include "engine/utils/Vector.h"

#include <cmath>
#include <utility>

// Row-vector convention throughout: p' = p·M, so applying A and then B is
// A·B, and the rows of an orientation are the local axes (row 2 forward).

// A rotation and scale, stored row by row.
template<typename T>
class KcGenericMatrix3x3
{
public:
    T m00, m01, m02;
    T m10, m11, m12;
    T m20, m21, m22;

    // A matrix declared without an initialiser has indeterminate elements; use KIdentity or a
    // setter before reading it.
    KcGenericMatrix3x3() = default;
    constexpr KcGenericMatrix3x3(T a00, T a01, T a02, T a10, T a11, T a12, T a20, T a21, T a22)
        : m00(a00), m01(a01), m02(a02), m10(a10), m11(a11), m12(a12), m20(a20), m21(a21), m22(a22)
    {}
    constexpr explicit KcGenericMatrix3x3(eIdentityTag) : KcGenericMatrix3x3(1, 0, 0, 0, 1, 0, 0, 0, 1) {}
    explicit KcGenericMatrix3x3(const KcGenericUnitQuaternion<T>& q) { SetRotation(q); }

    void SetZero() { *this = KcGenericMatrix3x3(0, 0, 0, 0, 0, 0, 0, 0, 0); }
    void SetIdentity() { *this = KcGenericMatrix3x3(KIdentity); }

    // The transpose of the usual column-vector matrix, so that p·M turns p
    // as q·p·q* does.
    void SetRotation(const KcGenericUnitQuaternion<T>& q)
    {
        // The formula holds for a unit quaternion only. A quarter turn about z has w = z = 0.7071,
        // so 2wz = 1 and row 0 becomes (0, 1, 0): the local x axis now points along y.
        const T w = q.w, x = q.x, y = q.y, z = q.z;
        *this = KcGenericMatrix3x3(1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y,
                                   2 * x * y - 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * w * x,
                                   2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, 1 - 2 * x * x - 2 * y * y);
    }

    // The same rotation as the unit quaternion of that axis and angle; an axis
    // too short to give a direction turns nothing.
    void SetAxisAngle(KcGenericVector<T> axis, T angle)
    {
        if (axis.Length() < KMathTolerance<T>) {
            SetIdentity();
            return;
        }
        // The terms below assume a unit axis. The parameter is a copy, so the caller's vector
        // keeps its length.
        axis.Normalise();
        const T x = axis.x, y = axis.y, z = axis.z;
        // For axis (0, 0, 2) and a quarter turn, the axis becomes (0, 0, 1) with c = 0, s = 1 and
        // g = 1, and row 0 comes out as (0, 1, 0), just as from SetRotation.
        const T c = std::cos(angle), s = std::sin(angle), g = 1 - c;
        *this =
            KcGenericMatrix3x3(c + g * x * x, g * x * y + s * z, g * x * z - s * y, g * x * y - s * z, c + g * y * y,
                               g * y * z + s * x, g * x * z + s * y, g * y * z - s * x, c + g * z * z);
    }

    // For a pure rotation this is also the inverse, at far less cost; with scale in the matrix it
    // is not.
    void Transpose()
    {
        std::swap(m01, m10);
        std::swap(m02, m20);
        std::swap(m12, m21);
    }

    // Adjugate over the determinant. Nothing guards a singular matrix: callers
    // pass rotations and scales.
    KcGenericMatrix3x3 Inverse() const
    {
        // These three cofactors of row 0 serve twice: they give the determinant and, times r, the
        // first column of the result. For a scale of 2, 4, 5 c00 is 20 and the determinant 40, so
        // m00 becomes 20 / 40 = 0.5.
        const T c00 = m11 * m22 - m12 * m21;
        const T c01 = m12 * m20 - m10 * m22;
        const T c02 = m10 * m21 - m11 * m20;
        const T r = 1 / (m00 * c00 + m01 * c01 + m02 * c02);
        return KcGenericMatrix3x3(c00 * r, (m02 * m21 - m01 * m22) * r, (m01 * m12 - m02 * m11) * r, c01 * r,
                                  (m00 * m22 - m02 * m20) * r, (m02 * m10 - m00 * m12) * r, c02 * r,
                                  (m01 * m20 - m00 * m21) * r, (m00 * m11 - m01 * m10) * r);
    }
    void Invert() { *this = Inverse(); }

    KcGenericMatrix3x3 operator*(const KcGenericMatrix3x3& b) const
    {
        return KcGenericMatrix3x3(m00 * b.m00 + m01 * b.m10 + m02 * b.m20, m00 * b.m01 + m01 * b.m11 + m02 * b.m21,
                                  m00 * b.m02 + m01 * b.m12 + m02 * b.m22, m10 * b.m00 + m11 * b.m10 + m12 * b.m20,
                                  m10 * b.m01 + m11 * b.m11 + m12 * b.m21, m10 * b.m02 + m11 * b.m12 + m12 * b.m22,
                                  m20 * b.m00 + m21 * b.m10 + m22 * b.m20, m20 * b.m01 + m21 * b.m11 + m22 * b.m21,
                                  m20 * b.m02 + m21 * b.m12 + m22 * b.m22);
    }
    KcGenericMatrix3x3& operator*=(const KcGenericMatrix3x3& b) { return *this = *this * b; }

    // Exact comparison, element by element with no tolerance: two matrices that differ by rounding
    // are unequal, and one holding a NaN does not equal itself.
    bool operator==(const KcGenericMatrix3x3&) const = default;
};

// An affine transform: the 3x3 part in rows 0-2 with 0 in column 3, the
// translation and 1 in row 3.
template<typename T>
class KcGenericMatrix4x4
{
public:
    T m00, m01, m02, m03;
    T m10, m11, m12, m13;
    T m20, m21, m22, m23;
    T m30, m31, m32, m33;

    KcGenericMatrix4x4() = default;
    constexpr KcGenericMatrix4x4(T a00, T a01, T a02, T a03, T a10, T a11, T a12, T a13, T a20, T a21, T a22, T a23,
                                 T a30, T a31, T a32, T a33)
        : m00(a00), m01(a01), m02(a02), m03(a03), m10(a10), m11(a11), m12(a12), m13(a13), m20(a20), m21(a21), m22(a22),
          m23(a23), m30(a30), m31(a31), m32(a32), m33(a33)
    {}
    constexpr explicit KcGenericMatrix4x4(eIdentityTag)
        : KcGenericMatrix4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)
    {}

    // This clears m33 as well, so the result is not an affine transform until a setter fills it
    // again.
    void SetZero() { *this = KcGenericMatrix4x4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }
    void SetIdentity() { *this = KcGenericMatrix4x4(KIdentity); }

    // Writes all sixteen elements, including the fixed column 3, so the matrix needs no earlier
    // initialisation.
    void Set(const KcGenericVector<T>& translation, const KcGenericMatrix3x3<T>& rotation)
    {
        const KcGenericMatrix3x3<T>& r = rotation;
        *this = KcGenericMatrix4x4(r.m00, r.m01, r.m02, 0, r.m10, r.m11, r.m12, 0, r.m20, r.m21, r.m22, 0,
                                   translation.x, translation.y, translation.z, 1);
    }

    // Returns rows 0-2 without the translation; any scale in them comes along.
    KcGenericMatrix3x3<T> Rotation() const
    {
        return KcGenericMatrix3x3<T>(m00, m01, m02, m10, m11, m12, m20, m21, m22);
    }

    void SetRotationY(T angle)
    {
        // Must come first: only the four elements that mix x and z are written below, and the
        // rest, translation included, have to be those of the identity.
        SetIdentity();
        const T c = std::cos(angle), s = std::sin(angle);
        m00 = c;
        m02 = s;
        m20 = -s;
        m22 = c;
    }

    // Order matters. With A a move by (1, 0, 0) and B a scale by 2, A·B moves and then scales,
    // giving row 3 = (2, 0, 0, 1), while B·A leaves it at (1, 0, 0, 1). Column 3 stays 0, 0, 0, 1
    // when both factors have it.
    KcGenericMatrix4x4 operator*(const KcGenericMatrix4x4& b) const
    {
        return KcGenericMatrix4x4(RowTimes(m00, m01, m02, m03, b), RowTimes(m10, m11, m12, m13, b),
                                  RowTimes(m20, m21, m22, m23, b), RowTimes(m30, m31, m32, m33, b));
    }
    KcGenericMatrix4x4& operator*=(const KcGenericMatrix4x4& b) { return *this = *this * b; }

    bool operator==(const KcGenericMatrix4x4&) const = default;

private:
    // Carries one finished row from RowTimes to the private constructor, so the product can be
    // written as four rows.
    struct tRow
    {
        T c0, c1, c2, c3;
    };

    constexpr KcGenericMatrix4x4(const tRow& r0, const tRow& r1, const tRow& r2, const tRow& r3)
        : KcGenericMatrix4x4(r0.c0, r0.c1, r0.c2, r0.c3, r1.c0, r1.c1, r1.c2, r1.c3, r2.c0, r2.c1, r2.c2, r2.c3, r3.c0,
                             r3.c1, r3.c2, r3.c3)
    {}

    // One row of a product: the row (a0, a1, a2, a3) times b.
    static tRow RowTimes(T a0, T a1, T a2, T a3, const KcGenericMatrix4x4& b)
    {
        return {a0 * b.m00 + a1 * b.m10 + a2 * b.m20 + a3 * b.m30, a0 * b.m01 + a1 * b.m11 + a2 * b.m21 + a3 * b.m31,
                a0 * b.m02 + a1 * b.m12 + a2 * b.m22 + a3 * b.m32, a0 * b.m03 + a1 * b.m13 + a2 * b.m23 + a3 * b.m33};
    }
};

// p = p·M.
template<typename T>
inline KcGenericVector<T>& operator*=(KcGenericVector<T>& p, const KcGenericMatrix3x3<T>& m)
{
    // The three sums are worked out before Set is called, so each one uses the old x, y and z.
    p.Set(p.x * m.m00 + p.y * m.m10 + p.z * m.m20, p.x * m.m01 + p.y * m.m11 + p.z * m.m21,
          p.x * m.m02 + p.y * m.m12 + p.z * m.m22);
    return p;
}

// p = p·M3x3 + row 3: p is a point.
template<typename T>
inline KcGenericVector<T>& operator*=(KcGenericVector<T>& p, const KcGenericMatrix4x4<T>& m)
{
    // Column 3 is not read and nothing is divided by a fourth component, so m must be affine. With
    // no rotation and a translation of (10, 0, 0), the point (1, 2, 3) becomes (11, 2, 3).
    p.Set(p.x * m.m00 + p.y * m.m10 + p.z * m.m20 + m.m30, p.x * m.m01 + p.y * m.m11 + p.z * m.m21 + m.m31,
          p.x * m.m02 + p.y * m.m12 + p.z * m.m22 + m.m32);
    return p;
}

// Converts element by element, with both types deduced from the arguments. Going from double to
// float rounds each element separately, so a rotation stays orthonormal only to float precision.
template<typename A, typename B>
inline void KMathChangePrecision(const KcGenericMatrix3x3<A>& from, KcGenericMatrix3x3<B>& to)
{
    const KcGenericMatrix3x3<A>& f = from;
    to =
        KcGenericMatrix3x3<B>(B(f.m00), B(f.m01), B(f.m02), B(f.m10), B(f.m11), B(f.m12), B(f.m20), B(f.m21), B(f.m22));
}

template<typename A, typename B>
inline void KMathChangePrecision(const KcGenericMatrix4x4<A>& from, KcGenericMatrix4x4<B>& to)
{
    const KcGenericMatrix4x4<A>& f = from;
    // The translation row is rounded too: as a float, a large coordinate keeps fewer digits after
    // the point than a small one.
    to = KcGenericMatrix4x4<B>(B(f.m00), B(f.m01), B(f.m02), B(f.m03), B(f.m10), B(f.m11), B(f.m12), B(f.m13), B(f.m20),
                               B(f.m21), B(f.m22), B(f.m23), B(f.m30), B(f.m31), B(f.m32), B(f.m33));
}
