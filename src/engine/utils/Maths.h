#pragma once

#include <cmath>

// Scalar helpers and constants shared by the vector, matrix and geometry code.

inline constexpr float KMathEpsilon = 1e-6f;
inline constexpr float KMathPi = 3.1415927f;
inline constexpr float KMathHalfPi = 1.5707964f;
inline constexpr float KMathTwoPi = 6.2831855f;
inline constexpr float KMathDegreesToRadians = KMathPi / 180;
inline constexpr float KMathRadiansToDegrees = 180 / KMathPi;

// Below this length a vector or quaternion is too short to normalise.
template<typename T>
inline constexpr T KMathTolerance = T(1e-6);
template<>
inline constexpr double KMathTolerance<double> = 1e-14;

// Constructor tags: the value types' empty constructors leave them unset.
enum eZeroTag
{
    KZero
};
enum eIdentityTag
{
    KIdentity
};

template<typename T>
inline T KAbs(T x)
{
    return std::abs(x);
}
template<typename T>
inline T KSquare(T x)
{
    return x * x;
}
template<typename T>
inline T KSqrt(T x)
{
    return std::sqrt(x);
}

template<typename T>
inline bool KIsZero(T x)
{
    return KAbs(x) < T(1e-6);
}

template<typename T>
inline bool KMathNearlyEqual(T a, T b)
{
    return KAbs(a - b) < T(1e-6);
}

// Written so that a NaN ends up at the low bound.
template<typename T>
inline void KMathClamp(T& x, T low, T high)
{
    if (!(x >= low))
        x = low;
    if (x > high)
        x = high;
}
