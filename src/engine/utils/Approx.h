#pragma once

// Table-driven approximations for code that trades accuracy for speed. The
// tables are built once when the library loads and are read-only afterwards.

// Angles in radians, any sign; absolute error below about 0.007.
float KApproxSin(float x);
float KApproxCos(float x);

// x >= 0; relative error below 6e-6.
float KApproxSqrt(float x);
