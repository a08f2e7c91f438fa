// The maths templates against the same arithmetic written as plain loops over
// arrays: with everything inline the two should run at the same speed.

#include "engine/utils/Vector.h"
#include "engine/utils/Line.h"
#include "engine/utils/Matrix.h"
#include "engine/utils/Quaternion.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
using Vector = KcGenericVector<float>;
using Matrix3 = KcGenericMatrix3x3<float>;
using Matrix4 = KcGenericMatrix4x4<float>;
using Quaternion = KcGenericUnitQuaternion<float>;

// Sets the input size and the items counted per iteration. It is even, so SegmentDistanceToSegment
// can pair off every point: 1024 points make 512 lines.
constexpr int kCount = 1024;

// Inputs come from the index alone, so every run gets the same points. The ByHand loops repeat
// these three formulas on flat arrays; change them together or the pairs stop comparing like with
// like.
std::vector<Vector> Points()
{
    std::vector<Vector> points(kCount);
    for (int i = 0; i < kCount; ++i)
        points[i].Set(std::sin(float(i)), std::cos(float(i) * 0.7f), float(i) * 0.01f);
    return points;
}

// The axis is not unit length, but its fixed x and z keep it from ever being zero. Angles run from
// 0 to 10.23, past a full turn.
std::vector<Quaternion> Rotations()
{
    std::vector<Quaternion> rotations(kCount);
    for (int i = 0; i < kCount; ++i)
        rotations[i].FromAxisAngle(Vector(1, float(i % 7), 2), float(i) * 0.01f);
    return rotations;
}

Matrix4 SomeAffine()
{
    Matrix3 rotation;
    rotation.SetAxisAngle(Vector(1, 2, 3), 0.7f);
    Matrix4 m;
    m.Set(Vector(10, -20, 30), rotation);
    return m;
}

void Matrix3Loop(benchmark::State& state)
{
    std::vector<Vector> points = Points();
    Matrix3 m;
    m.SetAxisAngle(Vector(1, 2, 3), 0.7f);
    for (auto _ : state) {
        // The points are transformed in place and not reset, so each pass starts from the output
        // of the one before.
        for (Vector& p : points)
            p *= m;
        // Makes the compiler assume the array is read after each pass; without this pair it could
        // drop the stores and time an empty loop.
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(Matrix3Loop);

void Matrix3LoopByHand(benchmark::State& state)
{
    // Three consecutive floats per point, so point i starts at 3 * i.
    std::vector<float> points(3 * kCount);
    for (int i = 0; i < kCount; ++i) {
        points[3 * i] = std::sin(float(i));
        points[3 * i + 1] = std::cos(float(i) * 0.7f);
        points[3 * i + 2] = float(i) * 0.01f;
    }
    Matrix3 source;
    source.SetAxisAngle(Vector(1, 2, 3), 0.7f);
    // The first index picks the input component and the second the output one, as for a row vector
    // times a matrix.
    const float m[3][3] = {{source.m00, source.m01, source.m02},
                           {source.m10, source.m11, source.m12},
                           {source.m20, source.m21, source.m22}};
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            float* p = &points[3 * i];
            // Holds the result until all three components are done; writing p[0] at once would
            // feed the new x into y and z.
            float out[3];
            for (int c = 0; c < 3; ++c)
                out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c];
            for (int c = 0; c < 3; ++c)
                p[c] = out[c];
        }
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(Matrix3LoopByHand);

void Matrix4Loop(benchmark::State& state)
{
    std::vector<Vector> points = Points();
    const Matrix4 m = SomeAffine();
    for (auto _ : state) {
        for (Vector& p : points)
            p *= m;
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(Matrix4Loop);

void Matrix4LoopByHand(benchmark::State& state)
{
    std::vector<float> points(3 * kCount);
    for (int i = 0; i < kCount; ++i) {
        points[3 * i] = std::sin(float(i));
        points[3 * i + 1] = std::cos(float(i) * 0.7f);
        points[3 * i + 2] = float(i) * 0.01f;
    }
    const Matrix4 s = SomeAffine();
    // Row 3 is the translation, added unscaled as if w were 1, so the origin maps to (m30, m31,
    // m32). The fourth column is left out, which suits an affine matrix.
    const float m[4][3] = {{s.m00, s.m01, s.m02}, {s.m10, s.m11, s.m12}, {s.m20, s.m21, s.m22}, {s.m30, s.m31, s.m32}};
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            float* p = &points[3 * i];
            float out[3];
            for (int c = 0; c < 3; ++c)
                out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
            for (int c = 0; c < 3; ++c)
                p[c] = out[c];
        }
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(Matrix4LoopByHand);

void Matrix4Product(benchmark::State& state)
{
    const Matrix4 a = SomeAffine();
    Matrix4 m(KIdentity);
    for (auto _ : state) {
        // Each product needs the last one's result, so this times a dependent chain. One iteration
        // is one product, hence no item count.
        m = m * a;
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(Matrix4Product);

void Matrix4ProductByHand(benchmark::State& state)
{
    const Matrix4 s = SomeAffine();
    const float a[4][4] = {{s.m00, s.m01, s.m02, s.m03},
                           {s.m10, s.m11, s.m12, s.m13},
                           {s.m20, s.m21, s.m22, s.m23},
                           {s.m30, s.m31, s.m32, s.m33}};
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (auto _ : state) {
        // Every entry of row i needs all four old values of that row, so m is overwritten only
        // after r is complete.
        float r[4][4];
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                r[i][j] = m[i][0] * a[0][j] + m[i][1] * a[1][j] + m[i][2] * a[2][j] + m[i][3] * a[3][j];
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                m[i][j] = r[i][j];
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(Matrix4ProductByHand);

void QuaternionProduct(benchmark::State& state)
{
    const std::vector<Quaternion> rotations = Rotations();
    for (auto _ : state) {
        // Restarting from the identity gives every iteration the same chain of 1024 products.
        Quaternion q(1, 0, 0, 0);
        for (const Quaternion& r : rotations)
            q = q * r;
        benchmark::DoNotOptimize(q);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(QuaternionProduct);

void QuaternionProductByHand(benchmark::State& state)
{
    const std::vector<Quaternion> source = Rotations();
    // Flattened to w, x, y, z before timing starts, so growing the vector is not measured.
    std::vector<float> rotations;
    for (const Quaternion& r : source)
        rotations.insert(rotations.end(), {r.w, r.x, r.y, r.z});
    for (auto _ : state) {
        float q[4] = {1, 0, 0, 0};
        for (int i = 0; i < kCount; ++i) {
            const float* b = &rotations[4 * i];
            // The Hamilton product q * b with w at index 0. For q = (0, 1, 0, 0) and b = (0, 0, 1,
            // 0) only q[1] * b[2] survives, giving (0, 0, 0, 1); swapping the operands would flip
            // the sign.
            const float r[4] = {q[0] * b[0] - q[1] * b[1] - q[2] * b[2] - q[3] * b[3],
                                q[0] * b[1] + q[1] * b[0] + q[2] * b[3] - q[3] * b[2],
                                q[0] * b[2] - q[1] * b[3] + q[2] * b[0] + q[3] * b[1],
                                q[0] * b[3] + q[1] * b[2] - q[2] * b[1] + q[3] * b[0]};
            for (int c = 0; c < 4; ++c)
                q[c] = r[c];
        }
        benchmark::DoNotOptimize(q);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(QuaternionProductByHand);

void Slerp(benchmark::State& state)
{
    const std::vector<Quaternion> rotations = Rotations();
    for (auto _ : state) {
        // Blends each rotation with its predecessor, so it starts at 1 and makes 1023 calls,
        // matching the item count.
        for (int i = 1; i < kCount; ++i)
            benchmark::DoNotOptimize(KSlerp(rotations[i - 1], rotations[i], 0.3f));
    }
    state.SetItemsProcessed(state.iterations() * (kCount - 1));
}
BENCHMARK(Slerp);

void SegmentDistanceToSegment(benchmark::State& state)
{
    const std::vector<Vector> points = Points();
    std::vector<KcLine> lines(kCount / 2);
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i].Set(points[2 * i] * 10.0f, points[2 * i + 1] * -10.0f);
    for (auto _ : state) {
        float s, t;
        for (size_t i = 1; i < lines.size(); ++i)
            benchmark::DoNotOptimize(lines[i - 1].SegmentDistanceToSegment(lines[i], s, t));
    }
    // Neighbouring lines are compared, so 512 lines give 511 distances per iteration.
    state.SetItemsProcessed(state.iterations() * (lines.size() - 1));
}
BENCHMARK(SegmentDistanceToSegment);

}  // namespace
