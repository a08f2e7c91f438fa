/*
 * Checks the global generator behind KRand, the KcRandom class with its own state, and the
 * KnRandom helpers that shape global draws. Small reference generators are written out here and
 * run from the same seed as the engine's, so the tests compare draw by draw. The number and order
 * of draws are part of what is tested: one draw more or less would shift everything after it.
 * Where a rare value is needed, a seed that produces it is computed rather than searched for.
 */
#include "engine/utils/Random.h"

#include "engine/utils/Colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace
{
// The classic 15-bit generator, written out independently of the engine.
class ClassicRand
{
public:
    explicit ClassicRand(uint32_t seed) : m_state(seed) {}
    int Next()
    {
        // The unsigned arithmetic wraps modulo 2^32, which the generator relies on. From seed 1
        // the state becomes 2745024, and its bits 16 to 30 give 41.
        m_state = m_state * 214013u + 2531011u;
        return int((m_state >> 16) & 0x7FFF);
    }

private:
    uint32_t m_state;
};

TEST(Rand, ReplaysTheClassicSequence)
{
    KSRand(1);
    EXPECT_EQ(KRand(), 41);
    EXPECT_EQ(KRand(), 18467);
    EXPECT_EQ(KRand(), 6334);

    for (uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
        KSRand(seed);
        ClassicRand reference(seed);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(KRand(), reference.Next()) << "seed " << seed << " draw " << i;
    }
}

// Each range draw is one step of the classic sequence scaled from its first
// bound towards its second, so either order is a mirror of the other.
TEST(Rand, RangeDrawsScaleOneStepFromTheFirstBound)
{
    struct sCase
    {
        float a;
        float b;
        int draw;
        float expected;
    };
    // The third column holds the first four draws from seed 1. The divisor is 32767, the largest
    // draw, so the second bound can be reached. In the second row 18467 / 32767 is about 0.5636,
    // which gives 4 - 1.127 = 2.873.
    const sCase cases[] = {
        {2.0f, 4.0f, 41, 2.0f + 2.0f * (41.0f / 32767.0f)},
        {4.0f, 2.0f, 18467, 4.0f - 2.0f * (18467.0f / 32767.0f)},
        {-1.0f, 1.0f, 6334, -1.0f + 2.0f * (6334.0f / 32767.0f)},
        {3.5f, 3.5f, 26500, 3.5f},
    };
    KSRand(1);
    for (const sCase& c : cases)
        EXPECT_FLOAT_EQ(KRandomRange(c.a, c.b), c.expected) << c.a << " to " << c.b;
    // Replays the same seed to prove the draws listed in the table. The row with equal bounds must
    // have used up a draw as well.
    KSRand(1);
    for (const sCase& c : cases)
        EXPECT_EQ(KRand(), c.draw);
}

// The 48-bit generator written out on a 64-bit integer: the top 31 bits of
// each new state.
class Reference48
{
public:
    explicit Reference48(uint32_t seed) : m_state((uint64_t(seed) << 16) | 0x330E) {}
    uint32_t Next()
    {
        // The product may overflow 64 bits, but this does not disturb the low 48 bits that the
        // mask keeps.
        m_state = (m_state * 0x7DEDEE44Dull + 11) & ((1ull << 48) - 1);
        return uint32_t(m_state >> 17);
    }

private:
    uint64_t m_state;
};

// Scales a 31-bit value by roughly 2^-31. The product is formed in double and rounded to float
// once at the end, and the exact comparisons depend on that rounding.
float ToFloat(uint32_t v)
{
    return float(double(v) * 4.656612873e-10);
}

TEST(Random, StartsItsKnownSequences)
{
    // A default-constructed generator gives the sequence of seed 0, as the reference at the end
    // confirms.
    KcRandom zero;
    EXPECT_EQ(zero.Float(), ToFloat(1223314389u));
    EXPECT_NEAR(ToFloat(1223314389u), 0.5696502f, 1e-7f);
    EXPECT_EQ(zero.Float(), ToFloat(1098947481u));
    EXPECT_EQ(zero.Float(), ToFloat(237575741u));

    KcRandom seeded(12345);
    EXPECT_EQ(seeded.Float(), ToFloat(2116152936u));
    EXPECT_EQ(seeded.Float(), ToFloat(1444019113u));

    Reference48 reference(0);
    EXPECT_EQ(reference.Next(), 1223314389u);
}

TEST(Random, FollowsThe48BitGeneratorForAnySeed)
{
    // The last two seeds have their top bit set, so a seed treated as signed on its way into the
    // state would give a different sequence.
    for (uint32_t seed : {0u, 1u, 12345u, 0x8000FFFFu, 0xFFFFFFFFu}) {
        KcRandom random(seed);
        Reference48 reference(seed);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(random.Float(), ToFloat(reference.Next())) << "seed " << seed << " draw " << i;
    }
}

TEST(Random, SetSeedRestartsAndCopiesKeepTheirOwnState)
{
    KcRandom random(99);
    const float first = random.Float();
    random.Float();
    random.SetSeed(99);
    EXPECT_EQ(random.Float(), first);

    // The copy takes over the state at this point. The original then draws twice, and the copy
    // must still return the first of those values.
    KcRandom copy(random);
    const float next = random.Float();
    random.Float();
    EXPECT_EQ(copy.Float(), next);
}

// The seed whose first draw leaves the top 31 bits of the state at v: the
// state after seeding is seed * 2^16 + 0x330E, and the multiplier is odd, so
// the seed is found with its inverse modulo 2^32.
uint32_t SeedGiving(uint32_t v)
{
    const uint64_t mask = (1ull << 48) - 1;
    // The state after one step from seed 0. A seed adds seed * multiplier * 2^16 to it, so the low
    // 16 bits are the same for every seed.
    const uint64_t base = (0x330Eull * 0x7DEDEE44Dull + 11) & mask;
    const uint64_t wanted = uint64_t(v) << 17;
    // Rounds the distance up to whole steps of 2^16. The state then lies less than 2^16 above
    // wanted, while v covers 2^17 states, so the top 31 bits are still v.
    const uint32_t steps = uint32_t(((wanted - base + 0xFFFF) & mask) >> 16);
    const uint32_t a = uint32_t(0x7DEDEE44Dull);
    // Newton's iteration for the inverse of an odd number. Starting from a itself, 3 bits are
    // right, and each round doubles that: 6, 12, 24, 48. Five rounds are thus more than enough for
    // 32 bits.
    uint32_t inverse = a;
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - a * inverse;
    const uint32_t seed = steps * inverse;
    EXPECT_EQ(Reference48(seed).Next(), v);
    return seed;
}

TEST(Random, FloatReachesOneOnlyForTheLargestStates)
{
    const uint32_t top = 0x7FFFFFFFu;
    // Near 1 a float rounds up from about 1 - 2^-25, which is 64 steps below 2^31. The value top -
    // 62 is 63 steps below and becomes 1, but top - 63 does not. Float() can therefore return 1
    // itself, and callers must allow for it.
    for (uint32_t v : {top, top - 62}) {
        KcRandom random(SeedGiving(v));
        EXPECT_EQ(random.Float(), 1.0f) << v;
    }
    KcRandom below(SeedGiving(top - 63));
    EXPECT_LT(below.Float(), 1.0f);
}

TEST(Random, FloatInARangeWeighsItsEnds)
{
    // Two generators with one seed: the reference shows the raw draw that the other one turned
    // into a range value.
    KcRandom random(7), reference(7);
    for (int i = 0; i < 100; ++i) {
        const float x = reference.Float();
        EXPECT_EQ(random.Float(-2.0f, 6.0f), (1.0f - x) * -2.0f + x * 6.0f);
    }
}

TEST(Random, IntRoundsToTheNearestWithHalvesGoingDown)
{
    KcRandom random(3), reference(3);
    for (int i = 0; i < 1000; ++i) {
        const float x = reference.Float();
        const int expected = x > 0.5f ? 1 : 0;
        ASSERT_EQ(random.Int(0, 1), expected) << x;
    }

    // 0x40000000 is half of 2^31, so the draw is exactly 0.5f, the tie that has to go down to 0.
    const uint32_t half = SeedGiving(0x40000000u);
    KcRandom at_half(half);
    ASSERT_EQ(KcRandom(half).Float(), 0.5f);
    EXPECT_EQ(at_half.Int(0, 1), 0);

    KcRandom same(11);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(same.Int(3, 3), 3);
}

TEST(Random, IntReachesBothEndsAtHalfTheInnerRate)
{
    // The range -2 to 2 is 4 wide. Rounding gives -2 only the stretch from -2 to -1.5, an eighth,
    // while -1 gets a full unit, a quarter. That makes 25000 and 50000 of the draws, with 2000
    // allowed either way.
    KcRandom random(2024);
    int counts[5] = {};
    const int draws = 200000;
    for (int i = 0; i < draws; ++i) {
        const int n = random.Int(-2, 2);
        ASSERT_GE(n, -2);
        ASSERT_LE(n, 2);
        ++counts[n + 2];
    }
    // Inner values take a quarter of the draws each, the ends an eighth.
    for (int k : {0, 4})
        EXPECT_NEAR(counts[k], draws / 8, draws / 100);
    for (int k : {1, 2, 3})
        EXPECT_NEAR(counts[k], draws / 4, draws / 100);
}

TEST(Random, IntBeyondTheIntRangeStaysDefined)
{
    // This seed draws 1.0f, and 2147483647 becomes 2^31 as a float, one too large for an int. The
    // result is expected to be the smallest int.
    KcRandom random(SeedGiving(0x7FFFFFFFu));
    EXPECT_EQ(random.Int(0, 2147483647), -2147483647 - 1);
}

TEST(Random, ColourDrawsBlueThenGreenThenRed)
{
    KcRandom random(5), reference(5);
    const KcColour c = random.Colour();
    // The reference is drawn in the order blue, green, red; swapping these lines would compare
    // different draws.
    EXPECT_EQ(c.b, reference.Float());
    EXPECT_EQ(c.g, reference.Float());
    EXPECT_EQ(c.r, reference.Float());
}
void ExpectUnitLength(const KcGenericVector<float>& v)
{
    EXPECT_NEAR(v.Length(), 1.0f, 1e-6f) << v.x << ' ' << v.y << ' ' << v.z;
}

void ExpectDirection(const KcGenericVector<float>& v, double x, double y, double z)
{
    const double length = std::sqrt(x * x + y * y + z * z);
    EXPECT_NEAR(v.x, x / length, 1e-6);
    EXPECT_NEAR(v.y, y / length, 1e-6);
    EXPECT_NEAR(v.z, z / length, 1e-6);
}

TEST(Random, UnitVectorNormalisesThreeDrawsFromTheCube)
{
    KcRandom random(31), reference(31);
    for (int i = 0; i < 500; ++i) {
        const KcGenericVector<float> v = random.UnitVector();
        // The three draws stand in separate statements because their order matters. The small
        // offset on y is part of the engine's formula and must be repeated here before
        // normalising.
        const double x = reference.Float(-1.0f, 1.0f);
        const double y = reference.Float(-1.0f, 1.0f) + 0.00001f;
        const double z = reference.Float(-1.0f, 1.0f);
        ExpectUnitLength(v);
        ExpectDirection(v, x, y, z);
    }
}

// Maps a draw to 0 to 1 with both ends included, since 32767 is the largest draw.
double Uniform(ClassicRand& reference)
{
    return float(reference.Next()) / 32767.0f;
}

double Signed(ClassicRand& reference)
{
    return (Uniform(reference) - 0.5) * 2.0;
}

// Seeds the global generator and the reference alike, so a test can follow each helper with the
// same number of reference draws. ExpectInStep() takes one more draw from both, and a miscount
// shows up there.
class GlobalRandom : public ::testing::Test
{
protected:
    static constexpr uint32_t seed = 4242;

    void SetUp() override { KSRand(seed); }

    // The global generator has moved on exactly as far as the reference.
    void ExpectInStep() { EXPECT_EQ(KRand(), reference.Next()); }

    ClassicRand reference{seed};
};

TEST_F(GlobalRandom, SignedFloatAndCentreWeightedShapeOneDraw)
{
    for (int i = 0; i < 500; ++i) {
        EXPECT_NEAR(KnRandom::SignedFloat(), Signed(reference), 1e-6);

        const double r = Uniform(reference);
        // Two parabolas that meet at r = 0.5, pushing values towards the middle. For the range 10
        // to 20, r = 0.25 gives w = 0.125 and 11.25, and r = 0.75 gives 0.875 and 18.75.
        const double w = r < 0.5 ? 2.0 * r * r : 1.0 - 2.0 * (1.0 - r) * (1.0 - r);
        const float value = KnRandom::CentreWeighted(10.0f, 20.0f);
        EXPECT_NEAR(value, 10.0 + 10.0 * w, 1e-5);
        EXPECT_GE(value, 10.0f);
        EXPECT_LE(value, 20.0f);
    }
    ExpectInStep();
}

TEST_F(GlobalRandom, UnitVectorUsesExactlyThreeDraws)
{
    for (int i = 0; i < 500; ++i) {
        const KcGenericVector<float> v = KnRandom::UnitVector();
        // One attempt of three draws per vector: a helper that rejected a draw and tried again
        // would fall out of step.
        const double x = Signed(reference);
        const double y = Signed(reference) + 0.00001f;
        const double z = Signed(reference);
        ExpectUnitLength(v);
        ExpectDirection(v, x, y, z);
    }
    ExpectInStep();
}

// Heading h and pitch p turn the forward axis to (sin h cos p, -sin p, cos h cos p),
// which lies within the cone whose axis is z and whose cosine is cos^2(angle).
TEST_F(GlobalRandom, ConeVectorPitchesThenHeadsTheForwardAxis)
{
    const float angle = 0.3f;
    for (int i = 0; i < 500; ++i) {
        const KcGenericVector<float> v = KnRandom::ConeVector(angle);
        // Heading is drawn before pitch, each between -0.3 and 0.3. With both at their limit, z is
        // cos(0.3) squared, about 0.913, which is the bound checked below.
        const double h = -angle + Uniform(reference) * (2.0 * angle);
        const double p = -angle + Uniform(reference) * (2.0 * angle);
        ExpectUnitLength(v);
        ExpectDirection(v, std::sin(h) * std::cos(p), -std::sin(p), std::cos(h) * std::cos(p));
        EXPECT_GE(v.z, std::cos(angle) * std::cos(angle) - 1e-6);
    }
    ExpectInStep();
}

TEST_F(GlobalRandom, ConeVectorOfNoAngleIsForward)
{
    EXPECT_EQ(KnRandom::ConeVector(0.0f), KcGenericVector<float>(0.0f, 0.0f, 1.0f));
    // Even with no angle to spread over, the heading and pitch draws are still made.
    reference.Next();
    reference.Next();
    ExpectInStep();
}

TEST_F(GlobalRandom, OrientationTurnsForwardOntoARandomUnitVector)
{
    for (int i = 0; i < 200; ++i) {
        KSRand(seed + i);
        const KcGenericVector<float> forward = KnRandom::UnitVector();
        // Seeding again makes Orientation() start from the draws that UnitVector() just used, so
        // the third row, where the forward axis ends up, can be compared with that vector.
        KSRand(seed + i);
        const KcGenericMatrix3x3<float> m = KnRandom::Orientation();
        EXPECT_NEAR(m.m20, forward.x, 1e-5f);
        EXPECT_NEAR(m.m21, forward.y, 1e-5f);
        EXPECT_NEAR(m.m22, forward.z, 1e-5f);

        // The rows must be of unit length and perpendicular to each other: 1 for a row with
        // itself, 0 otherwise.
        const KcGenericVector<float> rows[] = {{m.m00, m.m01, m.m02}, {m.m10, m.m11, m.m12}, {m.m20, m.m21, m.m22}};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                EXPECT_NEAR(rows[a].Dot(rows[b]), a == b ? 1.0f : 0.0f, 1e-5f);
    }
}
}  // namespace
