#pragma once

#include "engine/utils/Matrix.h"
#include "engine/utils/Vector.h"

#include <cstdint>

class KcColour;

// The engine's stand-in for the C runtime's global generator: the classic
// 15-bit sequence (results 0 to 32767, state 1 until seeded), so that every
// draw the game makes through it replays identically on any platform.
int KRand();
void KSRand(unsigned int seed);
// Uniform between a and b, given in either order: a + (b - a) x KRand() / 32767.
float KRandomRange(float a, float b);

// A seedable generator whose sequence is reproducible from its seed: a 48-bit
// linear congruential generator kept in three words of 16 bits each.
class KcRandom
{
public:
    KcRandom();
    explicit KcRandom(unsigned int seed);

    void SetSeed(unsigned int seed);

    // In [0, 1]; the largest states round up to exactly 1.
    float Float();
    float Float(float min, float max);
    // Both ends come up, each about half as often as an inner value.
    int Int(int min, int max);
    KcColour Colour();
    // Drawn from the cube, not uniformly over the sphere.
    KcGenericVector<float> UnitVector();

private:
    struct sState
    {
        uint32_t x0;
        uint32_t x1;
        uint32_t x2;
    };

    // Advances the state and returns its top 31 bits.
    uint32_t Step();

    sState m_state;
};

// Draws from the engine's global 15-bit generator, KRand; seeding it is the
// caller's business. Each uniform draw is rand() / 32767, in [0, 1].
class KnRandom
{
public:
    // In [-1, 1].
    static float SignedFloat();
    // Between a and b through an ease curve on one uniform draw. The curve is
    // flat at the ends, so values near a and b come up more often than the
    // middle, whatever the name says.
    static float CentreWeighted(float a, float b);
    // Drawn from the cube, not uniformly over the sphere; three draws.
    static KcGenericVector<float> UnitVector();
    // The forward axis (0, 0, 1) pitched and then headed by two uniform
    // angles in [-angle, angle].
    static KcGenericVector<float> ConeVector(float angle);
    // A rotation whose forward row is a random unit vector.
    static KcGenericMatrix3x3<float> Orientation();
};
