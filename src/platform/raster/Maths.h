#pragma once

#include <cmath>
#include <cstdint>

namespace raster
{

struct Colour
{
    float r = 0, g = 0, b = 0, a = 0;
};

struct Vec3
{
    float x = 0, y = 0, z = 0;
};

struct Vec4
{
    float x = 0, y = 0, z = 0, w = 0;
};

// Row vectors times matrices, rows of m[row][column], as the layer's callers lay them out.
struct Matrix
{
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

inline Vec4 Transform(const Vec4& v, const Matrix& t)
{
    Vec4 out;
    out.x = v.x * t.m[0][0] + v.y * t.m[1][0] + v.z * t.m[2][0] + v.w * t.m[3][0];
    out.y = v.x * t.m[0][1] + v.y * t.m[1][1] + v.z * t.m[2][1] + v.w * t.m[3][1];
    out.z = v.x * t.m[0][2] + v.y * t.m[1][2] + v.z * t.m[2][2] + v.w * t.m[3][2];
    out.w = v.x * t.m[0][3] + v.y * t.m[1][3] + v.z * t.m[2][3] + v.w * t.m[3][3];
    return out;
}

// Direction through the upper 3x3 only.
inline Vec3 TransformDirection(const Vec3& v, const Matrix& t)
{
    return {v.x * t.m[0][0] + v.y * t.m[1][0] + v.z * t.m[2][0], v.x * t.m[0][1] + v.y * t.m[1][1] + v.z * t.m[2][1],
            v.x * t.m[0][2] + v.y * t.m[1][2] + v.z * t.m[2][2]};
}

Matrix Multiply(const Matrix& a, const Matrix& b);
// Transpose of the inverse of the upper 3x3 (for normals); identity when singular.
Matrix NormalMatrix(const Matrix& t);

inline float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Sub(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 Scale(const Vec3& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
Vec3 Normalise(const Vec3& v);

// Clamps to [0, 1]; NaN becomes 0, so nothing non-finite reaches an integer.
inline float Saturate(float v)
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// Floor of a float as an int, with NaN and magnitudes past the limit pinned first.
inline int32_t SafeFloor(float v, float limit = 1048576.0f)
{
    if (!(v > -limit)) {
        return static_cast<int32_t>(-limit);
    }
    if (!(v < limit)) {
        return static_cast<int32_t>(limit);
    }
    // Truncation, one lower for a negative fraction: exact below the limit.
    const int32_t toward = static_cast<int32_t>(v);
    return toward - (static_cast<float>(toward) > v);
}

inline Colour Unpack(uint32_t argb)
{
    constexpr float k = 1.0f / 255.0f;
    return {((argb >> 16) & 0xFF) * k, ((argb >> 8) & 0xFF) * k, (argb & 0xFF) * k, (argb >> 24) * k};
}

inline uint32_t ToByte(float v)
{
    return static_cast<uint32_t>(Saturate(v) * 255.0f + 0.5f);
}

inline uint32_t Pack(const Colour& c)
{
    return ToByte(c.a) << 24 | ToByte(c.r) << 16 | ToByte(c.g) << 8 | ToByte(c.b);
}

}
