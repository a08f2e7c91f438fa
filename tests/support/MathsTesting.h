/*
 * Gives maths tests a Near overload for vectors, quaternions and matrices, and random inputs to
 * feed them. Each Near compares element by element against an absolute tolerance and, on the first
 * miss, returns a failure whose text shows the values. The random helpers build on one another,
 * from Uniform through vectors and directions to rotations and invertible matrices. They keep no
 * state of their own: everything is drawn from the generator the caller passes, which each call
 * advances.
 */
#pragma once

// Tolerant comparisons and seeded random inputs for the maths tests.

#include "engine/utils/Matrix.h"
#include "engine/utils/Quaternion.h"
#include "engine/utils/Vector.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

namespace KnMathsTesting
{

// The vector transformed by the matrix, as *= does it.
template<typename T, typename M>
KcGenericVector<T> Times(KcGenericVector<T> p, const M& m)
{
    // The vector came in by value, so the caller's own is left as it was.
    p *= m;
    return p;
}

template<typename T>
::testing::AssertionResult Near(const KcGenericVector<T>& actual, const KcGenericVector<T>& expected, double tolerance)
{
    // The test is written as not within tolerance, rather than as greater than it, so that a NaN
    // difference fails instead of passing.
    for (unsigned i = 0; i < 3; ++i)
        if (!(std::abs(double(actual[i]) - double(expected[i])) <= tolerance))
            return ::testing::AssertionFailure()
                   << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within " << tolerance
                   << " of (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
    return ::testing::AssertionSuccess();
}

template<typename T>
::testing::AssertionResult Near(const KcGenericUnitQuaternion<T>& actual, const KcGenericUnitQuaternion<T>& expected,
                                double tolerance)
{
    // Components are compared with their signs, so q and -q count as different although they stand
    // for the same rotation.
    const double a[] = {actual.w, actual.x, actual.y, actual.z};
    const double e[] = {expected.w, expected.x, expected.y, expected.z};
    for (unsigned i = 0; i < 4; ++i)
        if (!(std::abs(a[i] - e[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "(" << a[0] << ", " << a[1] << ", " << a[2] << ", " << a[3] << ") is not within " << tolerance
                   << " of (" << e[0] << ", " << e[1] << ", " << e[2] << ", " << e[3] << ")";
    return ::testing::AssertionSuccess();
}

template<typename T>
::testing::AssertionResult Near(const KcGenericMatrix3x3<T>& actual, const KcGenericMatrix3x3<T>& expected,
                                double tolerance)
{
    const KcGenericVector<T> rows[] = {{actual.m00, actual.m01, actual.m02},
                                       {actual.m10, actual.m11, actual.m12},
                                       {actual.m20, actual.m21, actual.m22}};
    const KcGenericVector<T> expectedRows[] = {{expected.m00, expected.m01, expected.m02},
                                               {expected.m10, expected.m11, expected.m12},
                                               {expected.m20, expected.m21, expected.m22}};
    for (unsigned i = 0; i < 3; ++i) {
        ::testing::AssertionResult row = Near(rows[i], expectedRows[i], tolerance);
        // A failing row already carries the vector message; only the row index is added to it.
        if (!row)
            return row << " in row " << i;
    }
    return ::testing::AssertionSuccess();
}

template<typename T>
::testing::AssertionResult Near(const KcGenericMatrix4x4<T>& actual, const KcGenericMatrix4x4<T>& expected,
                                double tolerance)
{
    const auto elements = [](const KcGenericMatrix4x4<T>& m) {
        // Row by row, so that the index splits back into row and column: element 6 is 6 / 4 = 1, 6
        // % 4 = 2, which is m12.
        return std::array<T, 16>{m.m00, m.m01, m.m02, m.m03, m.m10, m.m11, m.m12, m.m13,
                                 m.m20, m.m21, m.m22, m.m23, m.m30, m.m31, m.m32, m.m33};
    };
    const std::array<T, 16> a = elements(actual), e = elements(expected);
    for (unsigned i = 0; i < 16; ++i)
        if (!(std::abs(double(a[i]) - double(e[i])) <= tolerance))
            return ::testing::AssertionFailure() << "element " << i / 4 << "," << i % 4 << " is " << a[i]
                                                 << ", expected " << e[i] << " within " << tolerance;
    return ::testing::AssertionSuccess();
}

inline float Uniform(std::mt19937& rng, float low, float high)
{
    return std::uniform_real_distribution<float>(low, high)(rng);
}

inline KcGenericVector<float> RandomVector(std::mt19937& rng, float range)
{
    // Braces evaluate their items from left to right, so x, y and z take their draws in that
    // order.
    return {Uniform(rng, -range, range), Uniform(rng, -range, range), Uniform(rng, -range, range)};
}

// Uniform over the sphere's surface, away from the degenerate origin.
inline KcGenericVector<float> RandomDirection(std::mt19937& rng)
{
    // Points are drawn in a cube and kept only inside the unit ball, since scaling the cube's
    // corners down would crowd directions towards them. (0.9, 0.9, 0.9) has length 1.56 and is
    // drawn again; (0.3, 0, 0.4) has length 0.5 and gives (0.6, 0, 0.8). About half the draws are
    // kept.
    for (;;) {
        KcGenericVector<float> v = RandomVector(rng, 1.0f);
        const float length = v.Length();
        if (length > 0.1f && length <= 1.0f)
            return v / length;
    }
}

inline KcGenericUnitQuaternion<float> RandomRotation(std::mt19937& rng)
{
    KcGenericUnitQuaternion<float> q;
    // A half turn either way about any axis reaches every rotation. The angle is what is spread
    // evenly here, not the set of rotations.
    q.FromAxisAngle(RandomDirection(rng), Uniform(rng, -KMathPi, KMathPi));
    return q;
}

// Random but well conditioned: a rotation scaled per axis by 0.5 to 2.
inline KcGenericMatrix3x3<float> RandomInvertible(std::mt19937& rng)
{
    const KcGenericMatrix3x3<float> scale(Uniform(rng, 0.5f, 2.0f), 0, 0, 0, Uniform(rng, 0.5f, 2.0f), 0, 0, 0,
                                          Uniform(rng, 0.5f, 2.0f));
    // Rotations have determinant 1, so the product's determinant is that of the scale alone,
    // between 0.125 and 8, and never near zero.
    return scale * KcGenericMatrix3x3<float>(RandomRotation(rng)) * KcGenericMatrix3x3<float>(RandomRotation(rng));
}

}  // namespace KnMathsTesting
