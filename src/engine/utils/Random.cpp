/*
 * Produces random numbers, colours, directions and rotations from two separate generators. KRand,
 * KRandomRange and KnRandom advance one global state, so each draw shifts those after it, whereas
 * a KcRandom object steps a state of its own. Results repeat only while the number and order of
 * draws stay the same.
 */
#include "engine/utils/Random.h"

#include "engine/utils/Colour.h"
#include "engine/utils/Truncate.h"

#include <cmath>

namespace
{
uint32_t g_rand_state = 1;

constexpr uint64_t multiplier = 0x7DEDEE44Dull;
constexpr uint64_t increment = 11;
constexpr uint64_t state_mask = (1ull << 48) - 1;

float UniformDraw()
{
    return float(KRand()) / 32767.0f;
}

// The nudge to y keeps a draw of all zeros from staying a null vector.
KcGenericVector<float> DirectionFrom(float x, float y, float z)
{
    KcGenericVector<float> v(x, y + 0.00001f, z);
    v.Normalise();
    return v;
}
}  // namespace

float KRandomRange(float a, float b)
{
    return a + (b - a) * UniformDraw();
}

int KRand()
{
    // Unsigned arithmetic wraps at 32 bits; from state 1 this gives 2745024, whose bits 16 to 30
    // return 41.
    g_rand_state = g_rand_state * 214013u + 2531011u;
    return int((g_rand_state >> 16) & 0x7FFF);
}

void KSRand(unsigned int seed)
{
    g_rand_state = seed;
}

KcRandom::KcRandom()
{
    SetSeed(0);
}

KcRandom::KcRandom(unsigned int seed)
{
    SetSeed(seed);
}

void KcRandom::SetSeed(unsigned int seed)
{
    // The seed fills the upper 32 of the 48 bits: 0x00012345 gives x1 = 0x2345 and x2 = 1.
    m_state.x0 = 0x330E;
    m_state.x1 = seed & 0xFFFF;
    m_state.x2 = seed >> 16;
}

uint32_t KcRandom::Step()
{
    uint64_t x = (uint64_t(m_state.x2) << 32) | (uint64_t(m_state.x1) << 16) | m_state.x0;
    // The product may overflow 64 bits, but the wrap leaves the low 48 bits kept here intact.
    x = (x * multiplier + increment) & state_mask;
    m_state.x0 = uint32_t(x & 0xFFFF);
    m_state.x1 = uint32_t((x >> 16) & 0xFFFF);
    m_state.x2 = uint32_t(x >> 32);
    return uint32_t(x >> 17);
}

// The constant is a little below 2^-31, and the product is rounded to single
// precision only at the end: the 63 largest states give exactly 1.
float KcRandom::Float()
{
    return float(double(Step()) * 4.656612873e-10);
}

float KcRandom::Float(float min, float max)
{
    const float x = Float();
    return (1.0f - x) * min + x * max;
}

// A fraction of exactly one half rounds down.
int KcRandom::Int(int min, int max)
{
    // With min 0 and max 3, a draw of 2.5 gives 2 and 2.6 gives 3.
    const float f = Float(float(min), float(max));
    const float whole = std::floor(f);
    return KTruncateToInt(f - whole > 0.5f ? std::ceil(f) : whole);
}

KcColour KcRandom::Colour()
{
    // Separate statements fix the draw order, which constructor arguments would leave unspecified.
    const float blue = Float();
    const float green = Float();
    const float red = Float();
    return KcColour(red, green, blue);
}

KcGenericVector<float> KcRandom::UnitVector()
{
    const float x = Float(-1.0f, 1.0f);
    const float y = Float(-1.0f, 1.0f);
    const float z = Float(-1.0f, 1.0f);
    return DirectionFrom(x, y, z);
}

float KnRandom::SignedFloat()
{
    return (UniformDraw() - 0.5f) * 2.0f;
}

float KnRandom::CentreWeighted(float a, float b)
{
    const float r = UniformDraw();
    // With a = 0 and b = 8, r = 0.25 gives w = 0.125 and returns 1; r = 0.75 returns 7.
    const float w = r < 0.5f ? 2.0f * r * r : 1.0f - 2.0f * (1.0f - r) * (1.0f - r);
    return w * b + (1.0f - w) * a;
}

KcGenericVector<float> KnRandom::UnitVector()
{
    const float x = SignedFloat();
    const float y = SignedFloat();
    const float z = SignedFloat();
    return DirectionFrom(x, y, z);
}

KcGenericVector<float> KnRandom::ConeVector(float angle)
{
    // Angles are in radians. Both at 0.5 tilt the result about 0.69 from forward, more than either
    // alone.
    const float heading = KRandomRange(-angle, angle);
    const float pitch = KRandomRange(-angle, angle);
    KcGenericUnitQuaternion<float> q;
    q.FromEuler(heading, pitch, 0.0f);
    const KcGenericMatrix3x3<float> m(q);
    return KcGenericVector<float>(m.m20, m.m21, m.m22);
}

KcGenericMatrix3x3<float> KnRandom::Orientation()
{
    const KcGenericVector<float> forward = UnitVector();
    // Only the forward direction is drawn; the twist about it follows from KRotationBetween.
    return KcGenericMatrix3x3<float>(KRotationBetween(KcGenericVector<float>::UnitZ(), forward));
}
