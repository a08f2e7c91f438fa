#pragma once

#include <climits>

// Float to integer truncation toward zero, as the x86 conversion does it: NaN
// and values whose truncation does not fit an int give INT_MIN (0x80000000),
// so every caller sees defined behaviour whatever the input.
inline int KTruncateToInt(double x)
{
    if (x > -2147483649.0 && x < 2147483648.0)
        return static_cast<int>(x);
    return INT_MIN;
}
