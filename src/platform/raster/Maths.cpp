/*
 * Matrix products, normal matrices and vector normalising, with fallbacks for input that has no
 * usable inverse or length.
 */
#include "platform/raster/Maths.h"

namespace raster
{

// With row vectors, the product applies a first, then b.
Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
        }
    }
    return out;
}

// Divides the upper 3x3's cofactors by its determinant. A scale of (2, 1, 1) has determinant 2 and
// gives a diagonal of 0.5, 1, 1; the fourth row and column stay identity.
Matrix NormalMatrix(const Matrix& t)
{
    const float(*m)[4] = t.m;
    const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    Matrix out;
    // The negated comparison is also true for NaN.
    if (!(std::fabs(det) > 1e-20f) || !std::isfinite(det)) {
        return out;
    }
    const float inv = 1.0f / det;
    // Cofactor matrix over the determinant is the inverse transposed.
    out.m[0][0] = c00 * inv;
    out.m[0][1] = c01 * inv;
    out.m[0][2] = c02 * inv;
    out.m[1][0] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inv;
    out.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv;
    out.m[1][2] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inv;
    out.m[2][0] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv;
    out.m[2][1] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inv;
    out.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv;
    return out;
}

Vec3 Normalise(const Vec3& v)
{
    const float length = std::sqrt(Dot(v, v));
    // Lengths near zero or NaN fail the test and give a zero vector.
    return length > 1e-20f ? Scale(v, 1.0f / length) : Vec3{};
}

}
