#include "engine/utils/Approx.h"

#include "engine/utils/Maths.h"
#include "engine/utils/Truncate.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace
{
constexpr unsigned trig_entries = 2048;
constexpr unsigned trig_mask = trig_entries - 1;
constexpr unsigned sqrt_entries = 1024;

struct sTables
{
    float sine[trig_entries];
    float cosine[trig_entries];
    float index_scale;
    uint32_t sqrt_mantissa[sqrt_entries];

    sTables()
    {
        BuildTrig();
        BuildSqrt();
    }

    // The argument advances by a single-precision step, so its error
    // accumulates along the table; the entries depend on that.
    void BuildTrig()
    {
        const float step = (KMathTwoPi - 0.0f) / float(trig_entries - 1);
        float argument = 0.0f;
        for (unsigned k = 0; k < trig_entries; ++k) {
            sine[k] = float(std::sin(double(argument)));
            cosine[k] = float(std::cos(double(argument)));
            argument += step;
        }
        index_scale = float(trig_entries) / KMathTwoPi;
    }

    // Entry k: the square root of the number in [0.5, 2) whose lowest exponent
    // bit is bit 9 of k and whose top nine mantissa bits are bits 0-8 of k.
    void BuildSqrt()
    {
        for (uint32_t k = 0; k < sqrt_entries; ++k) {
            const uint32_t exponent = 126 + ((k >> 9) & 1);
            const float x = std::bit_cast<float>((exponent << 23) | ((k & 0x1FF) << 14));
            const float root = float(std::sqrt(double(x)));
            sqrt_mantissa[k] = std::bit_cast<uint32_t>(root) & 0x007FE000;
        }
    }
};

// Built on first use, which the initialiser below makes the library's load,
// so no caller pays for it inside a frame.
const sTables& Tables()
{
    static const sTables tables;
    return tables;
}

const sTables& g_tables_at_load = Tables();

// Index of the mirrored entry, 2pi - angle, used for every index except 0 and
// 2^28; unsigned arithmetic keeps negative indices well defined.
unsigned MirrorIndex(int i)
{
    return (2047u - unsigned(i)) & trig_mask;
}

bool UsesDirectEntry(int i)
{
    return (unsigned(i) & 0xEFFFFFFFu) == 0;
}

int TrigIndex(const sTables& tables, float x)
{
    return KTruncateToInt(x * tables.index_scale);
}
}  // namespace

float KApproxSin(float x)
{
    const sTables& tables = Tables();
    const int i = TrigIndex(tables, x);
    if (UsesDirectEntry(i))
        return tables.sine[unsigned(i) & trig_mask];
    return -tables.sine[MirrorIndex(i)];
}

float KApproxCos(float x)
{
    const sTables& tables = Tables();
    const int i = TrigIndex(tables, x);
    if (UsesDirectEntry(i))
        return tables.cosine[unsigned(i) & trig_mask];
    return tables.cosine[MirrorIndex(i)];
}

// The exponent is halved directly and the mantissa comes from the table; one
// Newton step then brings the estimate to full single precision.
float KApproxSqrt(float x)
{
    if (x == 0.0f)
        return 0.0f;
    const uint32_t b = std::bit_cast<uint32_t>(x);
    const uint32_t exponent = (((b & 0x7F800000u) + 0x3F800000u) >> 1) & 0x7F800000u;
    const float y = std::bit_cast<float>(exponent | Tables().sqrt_mantissa[(b >> 14) & 0x3FF]);
    return y * (3.0f - y * y / x) * 0.5f;
}
