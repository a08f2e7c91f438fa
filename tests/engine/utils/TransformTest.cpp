/*
 * Pins down how a KcTransform node moves points, lines and vectors, alone and linked to further
 * nodes. Vectors are rows multiplied from the left, so a translation sits in the last matrix row
 * and a chain applies its first node first. Within a node the order is rotation, scale,
 * translation, unless a matrix has been set, which then takes their place. Flags decide which
 * parts move a point, while Matrix() reads the stored parts even after Reset has cleared the
 * flags.
 */
#include "engine/utils/Transform.h"
#include "support/ShapeTesting.h"

#include "support/MathsTesting.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using KnMathsTesting::Near;
using KnMathsTesting::RandomInvertible;
using KnMathsTesting::RandomRotation;
using KnMathsTesting::RandomVector;
using KnMathsTesting::Uniform;
using Vector = KcGenericVector<float>;
using KnMathsTesting::Times;
using KnShapeTesting::Segment;
using Matrix3 = KcGenericMatrix3x3<float>;
using Matrix4 = KcGenericMatrix4x4<float>;

// x -> y, y -> -x.
const Matrix3 quarterZ(0, 1, 0, -1, 0, 0, 0, 0, 1);

TEST(Transform, StartsEmptyWithIdentityParts)
{
    const KcTransform t;
    EXPECT_EQ(t.Flags(), 0u);
    EXPECT_EQ(t.Next(), nullptr);
    EXPECT_EQ(t.Translation(), Vector(0, 0, 0));
    EXPECT_EQ(t.Rotation(), Matrix3(KIdentity));
    EXPECT_EQ(t.Scale(), 1);
    EXPECT_EQ(t.Matrix(), Matrix4(KIdentity));

    Vector p(1, 2, 3);
    t.Transform(p);
    EXPECT_EQ(p, Vector(1, 2, 3));
}

TEST(Transform, SettersRaiseTheirFlagAndKeepTheOthers)
{
    KcTransform t;
    t.SetTranslation(Vector(1, 2, 3));
    // The expected values add up one bit per setter: translation 4, rotation 1, scale 2 and matrix
    // 8, so 4, 5, 7 and 15.
    EXPECT_EQ(t.Flags(), 4u);
    t.SetRotation(quarterZ);
    EXPECT_EQ(t.Flags(), 5u);
    t.SetScale(2);
    EXPECT_EQ(t.Flags(), 7u);
    t.SetMatrix(Matrix4(KIdentity));
    EXPECT_EQ(t.Flags(), 15u);

    KcTransform other;
    t.SetNext(&other);
    t.Reset();
    EXPECT_EQ(t.Flags(), 0u);
    EXPECT_EQ(t.Next(), nullptr);
    // The stored parts outlive the reset; only the scale answers to its flag.
    EXPECT_EQ(t.Translation(), Vector(1, 2, 3));
    EXPECT_EQ(t.Rotation(), quarterZ);
    EXPECT_EQ(t.Scale(), 1);
    t.SetScale(2);
    EXPECT_EQ(t.Scale(), 2);
}

TEST(Transform, MatrixOfATranslationAlone)
{
    KcTransform t;
    t.SetTranslation(Vector(4, 5, 6));
    EXPECT_EQ(t.Matrix(), Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1));
}

TEST(Transform, MatrixIsBuiltFromTheStoredPartsWhateverTheFlags)
{
    KcTransform t;
    t.SetRotation(quarterZ);
    t.SetScale(3);
    t.SetTranslation(Vector(4, 5, 6));
    // The rows of quarterZ times 3. The translation row stays 4, 5, 6 because scaling comes before
    // translation.
    const Matrix4 expected(0, 3, 0, 0, -3, 0, 0, 0, 0, 0, 3, 0, 4, 5, 6, 1);
    EXPECT_EQ(t.Matrix(), expected);
    EXPECT_EQ(t.TransformNoScale(), Matrix4(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1));

    t.Reset();
    EXPECT_EQ(t.Matrix(), expected);

    const Matrix4 held(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 7, 7, 7, 1);
    // A matrix set directly replaces the composed result of Matrix(), but TransformNoScale() still
    // builds from the stored rotation and translation.
    t.SetMatrix(held);
    EXPECT_EQ(t.Matrix(), held);
    EXPECT_EQ(t.TransformNoScale(), Matrix4(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1));
}

TEST(Transform, PointsGoThroughRotationScaleTranslationAndTheChain)
{
    // The fixed seed makes a failing round repeatable; the round number is printed with the
    // failure.
    std::mt19937 rng(41);
    for (int n = 0; n < 200; ++n) {
        KcTransform first, second, third;
        first.SetRotation(Matrix3(RandomRotation(rng)));
        first.SetScale(Uniform(rng, 0.5f, 2));
        first.SetTranslation(RandomVector(rng, 50));
        Matrix4 held;
        held.Set(RandomVector(rng, 50), RandomInvertible(rng));
        second.SetMatrix(held);
        second.SetTranslation(RandomVector(rng, 50));  // ignored beside a matrix
        third.SetTranslation(RandomVector(rng, 50));
        first.SetNext(&second);
        second.SetNext(&third);

        const Vector p = RandomVector(rng, 10);
        Vector chained = p;
        first.Transform(chained);
        // Row vectors read left to right: first's matrix, then held, then third's offset. second's
        // own translation must not show up here.
        const Vector expected = Times(p, first.Matrix() * held) + third.Translation();
        EXPECT_TRUE(Near(chained, expected, 1e-3)) << n;
    }
}

TEST(Transform, OnlyTheFlaggedPartsMoveAPoint)
{
    KcTransform t;
    t.SetTranslation(Vector(10, 0, 0));
    t.SetRotation(quarterZ);
    t.SetScale(2);
    // Clears the flags but leaves the translation and rotation stored, so the next SetScale raises
    // the scale flag alone and (1, 2, 3) is merely doubled.
    t.Reset();
    t.SetScale(2);
    Vector p(1, 2, 3);
    t.Transform(p);
    EXPECT_EQ(p, Vector(2, 4, 6));

    // Now rotation counts too: (1, 2, 3) turns to (-2, 1, 3), and the scale of 2 makes it (-4, 2,
    // 6).
    t.SetRotation(quarterZ);
    p.Set(1, 2, 3);
    t.Transform(p);
    // Rotation first, then the scale.
    EXPECT_EQ(p, Vector(-4, 2, 6));
}

TEST(Transform, LinesIgnoreTranslationNodes)
{
    // Runs along x with length 2, which the expectations below start from.
    const KcLine original = Segment(Vector(1, 2, 3), Vector(3, 2, 3));
    KcTransform move;
    move.SetTranslation(Vector(100, 100, 100));
    KcLine line = original;
    move.Transform(line);
    EXPECT_EQ(line, original);

    // A rotation turns the direction only; a scale scales start and length.
    KcTransform turn, grow;
    turn.SetRotation(quarterZ);
    turn.SetTranslation(Vector(100, 100, 100));
    grow.SetScale(3);
    turn.SetNext(&grow);
    line = original;
    turn.Transform(line);
    EXPECT_EQ(line.Direction(), Vector(0, 1, 0));
    // The start is not rotated: (1, 2, 3) times 3 is (3, 6, 9), and the length goes from 2 to 6.
    EXPECT_EQ(line.Start(), Vector(3, 6, 9));
    EXPECT_EQ(line.Length(), 6);

    // A matrix node turns the direction and moves the start as a point.
    KcTransform held;
    Matrix4 m;
    m.Set(Vector(10, 20, 30), quarterZ);
    held.SetMatrix(m);
    line = original;
    held.Transform(line);
    EXPECT_EQ(line.Direction(), Vector(0, 1, 0));
    // Here the start does turn, from (1, 2, 3) to (-2, 1, 3), before (10, 20, 30) is added.
    EXPECT_EQ(line.Start(), Vector(8, 21, 33));
    EXPECT_EQ(line.Length(), 2);
}

TEST(Transform, VectorsTurnAndScaleButDoNotMove)
{
    KcTransform turn, grow, held;
    turn.SetRotation(quarterZ);
    turn.SetTranslation(Vector(100, 100, 100));
    grow.SetScale(3);
    Matrix4 m;
    m.Set(Vector(10, 20, 30), Matrix3(2, 0, 0, 0, 2, 0, 0, 0, 2));
    held.SetMatrix(m);
    turn.SetNext(&grow);
    grow.SetNext(&held);

    Vector v(1, 0, 2);
    turn.TransformVector(v);
    // (1, 0, 2) turns to (0, 1, 2), grows to (0, 3, 6) and is doubled by the matrix; neither
    // translation is added.
    EXPECT_EQ(v, Vector(0, 6, 12));
}

TEST(Transform, AssignmentCopiesTheLink)
{
    KcTransform first, second;
    first.SetScale(2);
    first.SetNext(&second);
    KcTransform copy;
    copy = first;
    // The copy points at the same next node; the chain itself is not duplicated.
    EXPECT_EQ(copy.Next(), &second);
    EXPECT_EQ(copy.Flags(), 2u);
    EXPECT_EQ(copy.Scale(), 2);
}

}  // namespace
