#include "platform/raster/VectorSpan.h"

#include "platform/raster/Geometry.h"
#include "platform/raster/Inline.h"
#include "platform/raster/Rasterizer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace raster
{
namespace
{

std::atomic<bool> g_portable{false};

// DXT1 levels of at most this many blocks have their palettes worked out as a
// draw begins: 16 KB of them, a few microseconds.
constexpr size_t kPaletteBlocks = 256;

bool PowerOfTwo(int side)
{
    return (side & (side - 1)) == 0;
}

// Whether the lanes can read a level: DXT1 blocks or any uncompressed colour
// format, wrapping only by a mask.
bool TakesLevel(const Stage& stage, const Image* level)
{
    if (!level || level->Width() <= 0 || level->Height() <= 0) {
        return false;
    }
    if ((stage.addressU == Address::Wrap && !PowerOfTwo(level->Width())) ||
        (stage.addressV == Address::Wrap && !PowerOfTwo(level->Height()))) {
        return false;
    }
    switch (level->PixelFormat()) {
    case Format::XRGB8888:
    case Format::ARGB8888:
    case Format::DXT1:
    case Format::RGB565:
    case Format::RGB555:
    case Format::ARGB4444:
    case Format::RGB888: return true;
    default: return false;
    }
}

// Whether a stage's operation gives 0 wherever its texture's channel is 0
// (the other argument is a saturated colour, so finite).
bool ZeroFromTexture(StageOp op, StageArg arg1, StageArg arg2)
{
    switch (op) {
    case StageOp::Modulate:
    case StageOp::Modulate2x: return arg1 == StageArg::Texture || arg2 == StageArg::Texture;
    case StageOp::SelectArg1: return arg1 == StageArg::Texture;
    case StageOp::SelectArg2: return arg2 == StageArg::Texture;
    case StageOp::Disable: break;
    }
    return false;
}

// The bits of a texel of the format that hold alpha, or colour.
uint32_t AlphaBits(Format format)
{
    switch (format) {
    case Format::ARGB4444: return 0xF000;
    case Format::ARGB8888: return 0xFF000000;
    default: return 0;
    }
}

uint32_t ColourBits(Format format)
{
    switch (format) {
    case Format::RGB555: return 0x7FFF;
    case Format::RGB565: return 0xFFFF;
    case Format::ARGB4444: return 0x0FFF;
    default: return 0xFFFFFF;
    }
}

// The texel bits of a one-stage draw without which a pixel leaves the target
// as it is, or 0. A texel mix of zero alpha is zero, and so is the stage's
// alpha: the alpha test then drops the pixel, or a blend by source alpha onto
// the target keeps the target. Likewise zero colour added onto a target
// without alpha. Either way the depth must not be written.
uint32_t InkOf(const State& state, Format target, Format level, bool depthWritten, bool* dropped)
{
    const Stage& stage = state.stages[0];
    const bool alphaZero = AlphaBits(level) != 0 && ZeroFromTexture(stage.alphaOp, stage.alphaArg1, stage.alphaArg2);
    *dropped = state.alphaTest && !Passes(state.alphaCompare, 0, state.alphaReference);
    const bool byAlpha =
        state.blend && state.sourceBlend == BlendFactor::SourceAlpha &&
        (state.targetBlend == BlendFactor::InverseSourceAlpha || state.targetBlend == BlendFactor::One);
    if (alphaZero && (*dropped || (byAlpha && !depthWritten))) {
        return AlphaBits(level);
    }
    *dropped = false;
    const bool added = state.blend && state.targetBlend == BlendFactor::One &&
                       (state.sourceBlend == BlendFactor::One || state.sourceBlend == BlendFactor::SourceAlpha);
    const bool colourZero = ZeroFromTexture(stage.colourOp, stage.colourArg1, stage.colourArg2);
    if (colourZero && added && !depthWritten && !state.alphaTest && state.fog == FogMode::Off &&
        target != Format::ARGB8888) {
        return ColourBits(level);
    }
    return 0;
}

}

bool VectorLanes()
{
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has && !g_portable.load(std::memory_order_relaxed);
}

void UsePortableSpans(bool portable)
{
    g_portable.store(portable, std::memory_order_relaxed);
}

VectorSpans::VectorSpans(const State& state, Image& colour, Image* depth, double wFar, const Sampler* samplers,
                         const int* values, int valueCount)
    : m_state(state), m_colour(colour), m_depth(depth), m_wFar(wFar),
      m_depthMax(depth ? DepthMax(depth->PixelFormat()) : 0), m_samplers(samplers), m_values(values),
      m_valueCount(valueCount)
{
    while (m_stages < kMaxStages && state.stages[m_stages].colourOp != StageOp::Disable) {
        m_textured[m_stages] = state.stages[m_stages].texture.count > 0;
        ++m_stages;
    }
    m_usable = Takes(state);
    m_modulated = m_usable && Modulates(state);
    for (int s = 0; s < m_stages && m_usable; ++s) {
        const TextureLevels& levels = state.stages[s].texture;
        for (int l = 0; l < std::min(levels.count, kMaxLevels); ++l) {
            const Image& image = *levels.level[l];
            const auto mask = [](int side) { return PowerOfTwo(side) ? side - 1 : -1; };
            // The lanes read four bytes around a texel; a level of fewer is read from a copy.
            const uint8_t* bits = image.Bits();
            if (image.ByteSize() < sizeof m_small[s][l]) {
                std::memcpy(m_small[s][l], bits, image.ByteSize());
                bits = m_small[s][l];
            }
            m_textures[s][l] = {bits,          image.PixelFormat(), image.Width(),       image.Height(),
                                image.Pitch(), mask(image.Width()), mask(image.Height())};
        }
    }
    if (m_usable) {
        MakePalettes();
        FindUniformStages();
        MapInk();
    }
}

void VectorSpans::MapInk()
{
    const Stage& stage = m_state.stages[0];
    if (m_stages != 1 || !m_textured[0] || m_uniform[0] || stage.addressU == Address::Border ||
        stage.addressV == Address::Border) {
        return;
    }
    const Image& level = *stage.texture.level[0];
    const uint32_t ink =
        InkOf(m_state, m_colour.PixelFormat(), level.PixelFormat(), m_depth && m_state.depthWrite, &m_blankDropped);
    if (ink != 0 && m_ink.Map(level, ink)) {
        const Format target = m_colour.PixelFormat();
        m_channelBits = target == Format::XRGB8888 ? 0xFFFFFF : target == Format::RGB555 ? 0x7FFF : ~0u;
    }
}

void VectorSpans::MakePalettes()
{
    const auto bytes = [](const Texture& t) {
        return static_cast<size_t>(t.pitch) * static_cast<size_t>((t.height + 3) / 4);
    };
    const auto small = [&](const Texture& t) { return t.format == Format::DXT1 && bytes(t) / 8 <= kPaletteBlocks; };
    size_t floats = 0;
    for (int s = 0; s < m_stages; ++s) {
        for (const Texture& t : m_textures[s]) {
            floats += small(t) ? 2 * bytes(t) : 0;
        }
    }
    m_palettes.resize(floats);
    float* next = m_palettes.data();
    for (int s = 0; s < m_stages; ++s) {
        for (Texture& t : m_textures[s]) {
            if (!small(t)) {
                continue;
            }
            t.palettes = next;
            for (size_t block = 0; block < bytes(t); block += 8) {
                Colour palette[4];
                Dxt1Palette(t.bits + block, palette);
                for (const Colour& c : palette) {
                    const float channels[4] = {c.r, c.g, c.b, c.a};
                    next = std::copy(channels, channels + 4, next);
                }
            }
        }
    }
}

bool VectorSpans::Takes(const State& state) const
{
    if (!VectorLanes()) {
        return false;
    }
    for (int s = 0; s < m_stages; ++s) {
        const TextureLevels& levels = state.stages[s].texture;
        for (int l = 0; l < std::min(levels.count, kMaxLevels); ++l) {
            if (!TakesLevel(state.stages[s], levels.level[l])) {
                return false;
            }
        }
    }
    return true;
}

bool VectorSpans::Modulates(const State& state) const
{
    const Stage& stage = state.stages[0];
    // At the first stage the current colour is the diffuse one.
    const auto diffuse = [](StageArg argument) { return argument != StageArg::Texture; };
    const bool modulated = m_stages == 1 && m_textured[0] && stage.colourOp == StageOp::Modulate &&
                           ((stage.colourArg1 == StageArg::Texture && diffuse(stage.colourArg2)) ||
                            (stage.colourArg2 == StageArg::Texture && diffuse(stage.colourArg1)));
    // Alpha reaches the target only through the alpha test, a target that
    // keeps it, or a blend factor made of it.
    const auto ofAlpha = [](BlendFactor factor) {
        return factor == BlendFactor::SourceAlpha || factor == BlendFactor::InverseSourceAlpha ||
               factor == BlendFactor::SourceAlphaSaturated;
    };
    const bool alphaRead = state.alphaTest || m_colour.PixelFormat() == Format::ARGB8888 ||
                           (state.blend && (ofAlpha(state.sourceBlend) || ofAlpha(state.targetBlend)));
    return modulated && !alphaRead;
}

// From here to the end of the lanes every function is compiled for AVX2 and
// FMA; they run only where the processor has both.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

namespace
{

// A colour in each of eight lanes.
struct Lanes
{
    __m256 r, g, b, a;
};

// The values of one plane at eight pixels: the first four lanes on a row
// with the step down to it `rowLo`, the last four on one with `rowHi`.
struct Plane
{
    __m256d base, dx, rowLo, rowHi;
};

RASTER_INLINE __m256 Splat(float v)
{
    return _mm256_set1_ps(v);
}

// Saturate lane by lane: max gives its second operand, 0, for a NaN.
RASTER_INLINE __m256 Saturate8(__m256 v)
{
    return _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), Splat(1.0f));
}

// Eight doubles in two halves rounded to floats.
RASTER_INLINE __m256 Narrow(__m256d lo, __m256d hi)
{
    return _mm256_set_m128(_mm256_cvtpd_ps(hi), _mm256_cvtpd_ps(lo));
}

// The plane's value at the first four pixels, or with `Hi` the last four: the
// sum in the order of the portable loop.
template<bool Hi>
RASTER_INLINE __m256d At(const Plane& plane, __m256d x)
{
    return _mm256_add_pd(_mm256_add_pd(plane.base, _mm256_mul_pd(plane.dx, x)), Hi ? plane.rowHi : plane.rowLo);
}

// A value times w at eight pixels, as floats.
RASTER_INLINE __m256 Projected(const Plane& plane, __m256d xlo, __m256d xhi, __m256d wlo, __m256d whi)
{
    return Narrow(_mm256_mul_pd(At<false>(plane, xlo), wlo), _mm256_mul_pd(At<true>(plane, xhi), whi));
}

RASTER_INLINE __m256 Lerp8(__m256 a, __m256 b, __m256 t)
{
    return _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), t));
}

RASTER_INLINE Lanes Lerp8(const Lanes& a, const Lanes& b, __m256 t)
{
    return {Lerp8(a.r, b.r, t), Lerp8(a.g, b.g, t), Lerp8(a.b, b.b, t), Lerp8(a.a, b.a, t)};
}

// v / (2^bits - 1) as a product with a 12-bit head of the reciprocal, exact
// for every v of up to 12 bits, plus one with the rest: the sum's one rounding
// gives the correctly rounded quotient for every v of the side (the tests go
// through all of them), as the tables of the portable path hold. The exact
// product is added to the other as it is fused, with that same one rounding.
struct UnitScale
{
    float head, tail;
};

constexpr UnitScale ScaleOf(int bits)
{
    const uint32_t largest = (1u << bits) - 1, shift = 1u << (bits + 11);
    const double head = static_cast<double>(shift / largest) / static_cast<double>(shift);
    return {static_cast<float>(head), static_cast<float>(1.0 / largest - head)};
}

template<int Bits>
RASTER_INLINE __m256 Unit8(__m256i v)
{
    constexpr UnitScale scale = ScaleOf(Bits);
    const __m256 f = _mm256_cvtepi32_ps(v);
    return _mm256_fmadd_ps(f, Splat(scale.head), _mm256_mul_ps(f, Splat(scale.tail)));
}

// The channel of Bits bits at Shift, as a fraction of its largest value.
template<int Shift, int Bits>
RASTER_INLINE __m256 Channel(__m256i raw)
{
    if constexpr (Bits == 8) {
        // A whole byte moves down to its lane's lowest in one shuffle.
        constexpr char b = Shift / 8, z = -1;
        const __m256i bytes = _mm256_setr_epi8(b, z, z, z, b + 4, z, z, z, b + 8, z, z, z, b + 12, z, z, z, b, z, z, z,
                                               b + 4, z, z, z, b + 8, z, z, z, b + 12, z, z, z);
        return Unit8<Bits>(_mm256_shuffle_epi8(raw, bytes));
    }
    return Unit8<Bits>(_mm256_and_si256(_mm256_srli_epi32(raw, Shift), _mm256_set1_epi32((1 << Bits) - 1)));
}

RASTER_INLINE Lanes Decode8(Format format, __m256i v)
{
    const __m256 one = Splat(1.0f);
    switch (format) {
    case Format::RGB555: return {Channel<10, 5>(v), Channel<5, 5>(v), Channel<0, 5>(v), one};
    case Format::RGB565: return {Channel<11, 5>(v), Channel<5, 6>(v), Channel<0, 5>(v), one};
    case Format::ARGB4444: return {Channel<8, 4>(v), Channel<4, 4>(v), Channel<0, 4>(v), Channel<12, 4>(v)};
    case Format::ARGB8888: return {Channel<16, 8>(v), Channel<8, 8>(v), Channel<0, 8>(v), Channel<24, 8>(v)};
    default: return {Channel<16, 8>(v), Channel<8, 8>(v), Channel<0, 8>(v), one};
    }
}

// ChannelBits lane by lane.
RASTER_INLINE __m256i Bits8(__m256 v, float largest)
{
    return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(Saturate8(v), Splat(largest)), Splat(0.5f)));
}

template<int Shift>
RASTER_INLINE __m256i Field(__m256 v, float largest)
{
    return _mm256_slli_epi32(Bits8(v, largest), Shift);
}

RASTER_INLINE __m256i Join(__m256i a, __m256i b, __m256i c)
{
    return _mm256_or_si256(_mm256_or_si256(a, b), c);
}

RASTER_INLINE __m256i Encode8(Format format, const Lanes& c)
{
    switch (format) {
    case Format::RGB555: return Join(Field<10>(c.r, 31.0f), Field<5>(c.g, 31.0f), Field<0>(c.b, 31.0f));
    case Format::RGB565: return Join(Field<11>(c.r, 31.0f), Field<5>(c.g, 63.0f), Field<0>(c.b, 31.0f));
    case Format::ARGB8888:
        return _mm256_or_si256(Field<24>(c.a, 255.0f),
                               Join(Field<16>(c.r, 255.0f), Field<8>(c.g, 255.0f), Field<0>(c.b, 255.0f)));
    default: return Join(Field<16>(c.r, 255.0f), Field<8>(c.g, 255.0f), Field<0>(c.b, 255.0f));
    }
}

// SafeFloor lane by lane, as an integer: NaN and values past the limit pinned,
// the rest floored exactly.
RASTER_INLINE __m256i Floor8(__m256 v)
{
    // max gives its second operand, the low limit, for a NaN.
    const __m256 pinned = _mm256_min_ps(_mm256_max_ps(v, Splat(-1048576.0f)), Splat(1048576.0f));
    return _mm256_cvttps_epi32(_mm256_floor_ps(pinned));
}

// Address1 lane by lane; lanes past a border come back as 0 and are marked in `outside`.
RASTER_INLINE __m256i Address8(Address mode, __m256i i, int size, int mask, __m256i* outside)
{
    const __m256i last = _mm256_set1_epi32(size - 1);
    switch (mode) {
    case Address::Wrap: return _mm256_and_si256(i, _mm256_set1_epi32(mask));
    case Address::Clamp: return _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), last);
    case Address::Border: break;
    }
    const __m256i out = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), i), _mm256_cmpgt_epi32(i, last));
    *outside = _mm256_or_si256(*outside, out);
    return _mm256_andnot_si256(out, i);
}

// The raw texels at (tx, ty), all inside a level of uncompressed format F.
template<Format F>
RASTER_INLINE __m256i Raw8(const VectorSpans::Texture& t, __m256i tx, __m256i ty)
{
    const int* bits = reinterpret_cast<const int*>(t.bits);
    constexpr int bytes = BytesPerUnit(F);
    // A picture drawn texel for pixel reads eight texels side by side in a
    // row, which one load fetches.
    if constexpr (bytes != 3) {
        const __m256i firstX = _mm256_permutevar8x32_epi32(tx, _mm256_setzero_si256());
        const __m256i firstY = _mm256_permutevar8x32_epi32(ty, _mm256_setzero_si256());
        const __m256i along = _mm256_add_epi32(firstX, _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256i same = _mm256_and_si256(_mm256_cmpeq_epi32(tx, along), _mm256_cmpeq_epi32(ty, firstY));
        if (_mm256_movemask_ps(_mm256_castsi256_ps(same)) == 0xFF) {
            const uint8_t* at = t.bits + static_cast<size_t>(_mm256_cvtsi256_si32(firstY)) * t.pitch +
                                static_cast<size_t>(_mm256_cvtsi256_si32(firstX)) * bytes;
            return bytes == 4 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at))
                              : _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
        }
    }
    const __m256i row = _mm256_mullo_epi32(ty, _mm256_set1_epi32(t.pitch));
    if (bytes == 4) {
        return _mm256_i32gather_epi32(bits, _mm256_add_epi32(row, _mm256_slli_epi32(tx, 2)), 1);
    }
    const __m256i offset =
        _mm256_add_epi32(row, bytes == 2 ? _mm256_slli_epi32(tx, 1) : _mm256_add_epi32(_mm256_slli_epi32(tx, 1), tx));
    // A narrower texel is the high end of the four bytes ending with it, or
    // the first the low end of the first four, so no read passes either end.
    const __m256i back =
        _mm256_andnot_si256(_mm256_cmpeq_epi32(offset, _mm256_setzero_si256()), _mm256_set1_epi32(4 - bytes));
    const __m256i word = _mm256_i32gather_epi32(bits, _mm256_sub_epi32(offset, back), 1);
    const __m256i low = _mm256_set1_epi32(bytes == 2 ? 0xFFFF : 0xFFFFFF);
    return _mm256_and_si256(_mm256_srlv_epi32(word, _mm256_slli_epi32(back, 3)), low);
}

RASTER_INLINE __m256 Select(__m256 no, __m256 yes, __m256i mask)
{
    return _mm256_blendv_ps(no, yes, _mm256_castsi256_ps(mask));
}

RASTER_INLINE Lanes Select(const Lanes& no, const Lanes& yes, __m256i mask)
{
    return {Select(no.r, yes.r, mask), Select(no.g, yes.g, mask), Select(no.b, yes.b, mask), Select(no.a, yes.a, mask)};
}

// A channel of Bits bits widened to 8 by repeating its top bits.
template<int Bits>
RASTER_INLINE __m256i Widen(__m256i v)
{
    return _mm256_or_si256(_mm256_slli_epi32(v, 8 - Bits), _mm256_srli_epi32(v, 2 * Bits - 8));
}

// A block's end point of 565 bits widened to 8 bits a channel, as fractions.
RASTER_INLINE Lanes EndPoint(__m256i c)
{
    const __m256i r = _mm256_srli_epi32(c, 11), g = _mm256_and_si256(_mm256_srli_epi32(c, 5), _mm256_set1_epi32(63));
    const __m256i b = _mm256_and_si256(c, _mm256_set1_epi32(31));
    return {Unit8<8>(Widen<5>(r)), Unit8<8>(Widen<6>(g)), Unit8<8>(Widen<5>(b)), Splat(1.0f)};
}

// Texels of DXT1 blocks, from their two end points and two bits each: the
// palette the portable path builds per block, lane by lane.
RASTER_INLINE Lanes Dxt1Texels(const VectorSpans::Texture& t, __m256i tx, __m256i ty)
{
    const int* bits = reinterpret_cast<const int*>(t.bits);
    const __m256i block = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(ty, 2), _mm256_set1_epi32(t.pitch)),
                                           _mm256_slli_epi32(_mm256_srli_epi32(tx, 2), 3));
    const __m256i ends = _mm256_i32gather_epi32(bits, block, 1);
    const __m256i rows = _mm256_i32gather_epi32(bits, _mm256_add_epi32(block, _mm256_set1_epi32(4)), 1);
    const __m256i three = _mm256_set1_epi32(3);
    const __m256i shift = _mm256_add_epi32(_mm256_slli_epi32(_mm256_and_si256(ty, three), 3),
                                           _mm256_slli_epi32(_mm256_and_si256(tx, three), 1));
    const __m256i index = _mm256_and_si256(_mm256_srlv_epi32(rows, shift), three);
    const __m256i c0 = _mm256_and_si256(ends, _mm256_set1_epi32(0xFFFF)), c1 = _mm256_srli_epi32(ends, 16);
    const Lanes e0 = EndPoint(c0), e1 = EndPoint(c1);
    // Four colours where c0 > c1, else three and transparent black.
    const __m256i four = _mm256_cmpgt_epi32(c0, c1);
    const __m256i is2 = _mm256_cmpeq_epi32(index, _mm256_set1_epi32(2)), is3 = _mm256_cmpeq_epi32(index, three);
    const __m256 between = Select(Splat(0.5f), Splat(1.0f / 3.0f), four);
    const Lanes mixed = Lerp8(e0, e1, Select(between, Splat(2.0f / 3.0f), is3));
    const Lanes opaque{mixed.r, mixed.g, mixed.b, Splat(1.0f)};
    const __m256 zero = _mm256_setzero_ps();
    const Lanes third = Select(Lanes{zero, zero, zero, zero}, opaque, four);
    const Lanes ends01 = Select(e0, e1, _mm256_cmpeq_epi32(index, _mm256_set1_epi32(1)));
    return Select(Select(ends01, opaque, is2), third, is3);
}

// The channels of the palette entries of lanes Lane and Lane + 4.
template<int Lane>
RASTER_INLINE __m256 PaletteLanes(const float* palettes, __m128i low, __m128i high)
{
    return _mm256_set_m128(_mm_loadu_ps(palettes + _mm_extract_epi32(high, Lane)),
                           _mm_loadu_ps(palettes + _mm_extract_epi32(low, Lane)));
}

// Texels of DXT1 blocks whose palettes the draw worked out, by their two bits.
RASTER_INLINE Lanes PaletteTexels(const VectorSpans::Texture& t, __m256i tx, __m256i ty)
{
    const __m256i block = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(ty, 2), _mm256_set1_epi32(t.pitch)),
                                           _mm256_slli_epi32(_mm256_srli_epi32(tx, 2), 3));
    const __m256i rows = _mm256_i32gather_epi32(reinterpret_cast<const int*>(t.bits + 4), block, 1);
    const __m256i three = _mm256_set1_epi32(3);
    const __m256i shift = _mm256_add_epi32(_mm256_slli_epi32(_mm256_and_si256(ty, three), 3),
                                           _mm256_slli_epi32(_mm256_and_si256(tx, three), 1));
    const __m256i index = _mm256_and_si256(_mm256_srlv_epi32(rows, shift), three);
    const __m256i entry = _mm256_add_epi32(_mm256_slli_epi32(block, 1), _mm256_slli_epi32(index, 2));
    // Each texel's four channels lie side by side: eight loads and a
    // transpose cost far less than a gather per channel. The entries come
    // out of the register: stored and read back, each read would wait on
    // the store.
    const __m128i low = _mm256_castsi256_si128(entry), high = _mm256_extracti128_si256(entry, 1);
    const float* p = t.palettes;
    const __m256 t0 = PaletteLanes<0>(p, low, high), t1 = PaletteLanes<1>(p, low, high),
                 t2 = PaletteLanes<2>(p, low, high), t3 = PaletteLanes<3>(p, low, high);
    const __m256 rg01 = _mm256_unpacklo_ps(t0, t1), rg23 = _mm256_unpacklo_ps(t2, t3);
    const __m256 ba01 = _mm256_unpackhi_ps(t0, t1), ba23 = _mm256_unpackhi_ps(t2, t3);
    return {_mm256_shuffle_ps(rg01, rg23, 0x44), _mm256_shuffle_ps(rg01, rg23, 0xEE),
            _mm256_shuffle_ps(ba01, ba23, 0x44), _mm256_shuffle_ps(ba01, ba23, 0xEE)};
}

// The texels at (x, y) of a level in format F; `Wrapped` where both sides wrap.
template<Format F, bool Wrapped>
RASTER_INLINE Lanes Texel8(const VectorSpans::Texture& t, const Stage& stage, __m256i x, __m256i y)
{
    __m256i outside = _mm256_setzero_si256();
    const Address addressU = Wrapped ? Address::Wrap : stage.addressU;
    const Address addressV = Wrapped ? Address::Wrap : stage.addressV;
    const __m256i tx = Address8(addressU, x, t.width, t.maskU, &outside);
    const __m256i ty = Address8(addressV, y, t.height, t.maskV, &outside);
    const Lanes texel = F != Format::DXT1 ? Decode8(F, Raw8<F>(t, tx, ty))
                        : t.palettes      ? PaletteTexels(t, tx, ty)
                                          : Dxt1Texels(t, tx, ty);
    if (addressU != Address::Border && addressV != Address::Border) {
        return texel;
    }
    const Colour& border = stage.border;
    return Select(texel, Lanes{Splat(border.r), Splat(border.g), Splat(border.b), Splat(border.a)}, outside);
}

// Where eight samples lie along one side of a level: the texel each reads,
// or under a linear filter the two each mixes and the fraction between them.
struct Taps
{
    __m256i first, second;
    __m256 fraction;
};

RASTER_INLINE Taps TapsOf(Filter filter, __m256 coordinate, int side)
{
    const __m256 at = _mm256_mul_ps(coordinate, Splat(static_cast<float>(side)));
    if (filter != Filter::Linear) {
        return {Floor8(at), _mm256_setzero_si256(), _mm256_setzero_ps()};
    }
    const __m256 centred = _mm256_sub_ps(at, Splat(0.5f));
    const __m256i first = Floor8(centred);
    const __m256 fraction = Saturate8(_mm256_sub_ps(centred, _mm256_cvtepi32_ps(first)));
    return {first, _mm256_add_epi32(first, _mm256_set1_epi32(1)), fraction};
}

// A level in format F at (u, v) under a filter; `rowV`, when given, holds the
// taps of v, the same at every pixel of the row.
template<Format F, bool Wrapped>
RASTER_INLINE Lanes SampleAs(const VectorSpans::Texture& t, const Stage& stage, Filter filter, __m256 u, __m256 v,
                             const Taps* rowV)
{
    const Taps x = TapsOf(filter, u, t.width), y = rowV ? *rowV : TapsOf(filter, v, t.height);
    if (filter != Filter::Linear) {
        return Texel8<F, Wrapped>(t, stage, x.first, y.first);
    }
    const Lanes a = Texel8<F, Wrapped>(t, stage, x.first, y.first), b = Texel8<F, Wrapped>(t, stage, x.second, y.first);
    const Lanes c = Texel8<F, Wrapped>(t, stage, x.first, y.second);
    const Lanes d = Texel8<F, Wrapped>(t, stage, x.second, y.second);
    const __m256 fx = x.fraction, fy = y.fraction;
    // Without a border, texels of a format without alpha all have alpha 1,
    // and so has every mix of them: 1 + 0 f with f in [0, 1].
    constexpr bool opaque = F == Format::RGB555 || F == Format::RGB565 || F == Format::RGB888 || F == Format::XRGB8888;
    if (opaque && Wrapped) {
        const __m256 r = Lerp8(Lerp8(a.r, b.r, fx), Lerp8(c.r, d.r, fx), fy);
        const __m256 g = Lerp8(Lerp8(a.g, b.g, fx), Lerp8(c.g, d.g, fx), fy);
        return {r, g, Lerp8(Lerp8(a.b, b.b, fx), Lerp8(c.b, d.b, fx), fy), Splat(1.0f)};
    }
    return Lerp8(Lerp8(a, b, fx), Lerp8(c, d, fx), fy);
}

template<Format F>
RASTER_INLINE Lanes SampleIn(const VectorSpans::Texture& t, const Stage& stage, Filter filter, __m256 u, __m256 v,
                             const Taps* rowV)
{
    if (stage.addressU == Address::Wrap && stage.addressV == Address::Wrap) {
        return SampleAs<F, true>(t, stage, filter, u, v, rowV);
    }
    return SampleAs<F, false>(t, stage, filter, u, v, rowV);
}

// A level at (u, v) under a filter: the texels' format and whether both sides
// wrap are settled once for the whole sample, so its code runs straight.
RASTER_INLINE Lanes Sample8(const VectorSpans::Texture& t, const Stage& stage, Filter filter, __m256 u, __m256 v,
                            const Taps* rowV = nullptr)
{
    switch (t.format) {
    case Format::RGB555: return SampleIn<Format::RGB555>(t, stage, filter, u, v, rowV);
    case Format::RGB565: return SampleIn<Format::RGB565>(t, stage, filter, u, v, rowV);
    case Format::RGB888: return SampleIn<Format::RGB888>(t, stage, filter, u, v, rowV);
    case Format::ARGB4444: return SampleIn<Format::ARGB4444>(t, stage, filter, u, v, rowV);
    case Format::ARGB8888: return SampleIn<Format::ARGB8888>(t, stage, filter, u, v, rowV);
    case Format::DXT1: return SampleIn<Format::DXT1>(t, stage, filter, u, v, rowV);
    default: break;
    }
    return SampleIn<Format::XRGB8888>(t, stage, filter, u, v, rowV);
}

RASTER_INLINE Lanes Argument8(StageArg argument, const Lanes& diffuse, const Lanes& current, const Lanes& texel)
{
    switch (argument) {
    case StageArg::Diffuse: return diffuse;
    case StageArg::Texture: return texel;
    case StageArg::Current: break;
    }
    return current;
}

RASTER_INLINE __m256 Operate8(StageOp op, __m256 a, __m256 b)
{
    switch (op) {
    case StageOp::SelectArg1: return a;
    case StageOp::SelectArg2: return b;
    case StageOp::Modulate: return _mm256_mul_ps(a, b);
    case StageOp::Modulate2x: return Saturate8(_mm256_mul_ps(_mm256_mul_ps(Splat(2.0f), a), b));
    case StageOp::Disable: break;
    }
    return b;
}

// A stage's operations and arguments, held apart from the stage so that the
// lanes keep them in registers.
struct StageOps
{
    StageOp colourOp = StageOp::Disable, alphaOp = StageOp::Disable;
    StageArg colourArg1 = StageArg::Texture, colourArg2 = StageArg::Current;
    StageArg alphaArg1 = StageArg::Texture, alphaArg2 = StageArg::Current;

    StageOps() = default;
    explicit StageOps(const Stage& stage)
        : colourOp(stage.colourOp), alphaOp(stage.alphaOp), colourArg1(stage.colourArg1), colourArg2(stage.colourArg2),
          alphaArg1(stage.alphaArg1), alphaArg2(stage.alphaArg2)
    {}
};

// A stage's colour and alpha operations on its arguments.
RASTER_INLINE Lanes Combine8(const StageOps& stage, const Lanes& diffuse, const Lanes& current, const Lanes& texel)
{
    const Lanes a = Argument8(stage.colourArg1, diffuse, current, texel);
    const Lanes b = Argument8(stage.colourArg2, diffuse, current, texel);
    Lanes out{Operate8(stage.colourOp, a.r, b.r), Operate8(stage.colourOp, a.g, b.g),
              Operate8(stage.colourOp, a.b, b.b), current.a};
    if (stage.alphaOp != StageOp::Disable) {
        out.a = Operate8(stage.alphaOp, Argument8(stage.alphaArg1, diffuse, current, texel).a,
                         Argument8(stage.alphaArg2, diffuse, current, texel).a);
    }
    return out;
}

RASTER_INLINE __m256 Inverse(__m256 v)
{
    return _mm256_sub_ps(Splat(1.0f), v);
}

RASTER_INLINE Lanes Factor8(BlendFactor factor, const Lanes& s, const Lanes& t)
{
    const __m256 one = Splat(1.0f);
    switch (factor) {
    case BlendFactor::Zero: break;
    case BlendFactor::One: return {one, one, one, one};
    case BlendFactor::SourceColour: return s;
    case BlendFactor::InverseSourceColour: return {Inverse(s.r), Inverse(s.g), Inverse(s.b), Inverse(s.a)};
    case BlendFactor::SourceAlpha: return {s.a, s.a, s.a, s.a};
    case BlendFactor::InverseSourceAlpha: {
        const __m256 f = Inverse(s.a);
        return {f, f, f, f};
    }
    case BlendFactor::TargetAlpha: return {t.a, t.a, t.a, t.a};
    case BlendFactor::InverseTargetAlpha: {
        const __m256 f = Inverse(t.a);
        return {f, f, f, f};
    }
    case BlendFactor::TargetColour: return t;
    case BlendFactor::InverseTargetColour: return {Inverse(t.r), Inverse(t.g), Inverse(t.b), Inverse(t.a)};
    case BlendFactor::SourceAlphaSaturated: {
        // std::min(a, b) keeps a unless b is smaller; min_ps(b, a) does the same.
        const __m256 f = _mm256_min_ps(Inverse(t.a), s.a);
        return {f, f, f, one};
    }
    }
    const __m256 zero = _mm256_setzero_ps();
    return {zero, zero, zero, zero};
}

// a fa + b fb.
RASTER_INLINE __m256 Mix(__m256 a, __m256 fa, __m256 b, __m256 fb)
{
    return _mm256_add_ps(_mm256_mul_ps(a, fa), _mm256_mul_ps(b, fb));
}

RASTER_INLINE Lanes Blend8(BlendFactor source, BlendFactor target, const Lanes& s, const Lanes& t)
{
    const Lanes fs = Factor8(source, s, t), ft = Factor8(target, s, t);
    return {Saturate8(Mix(s.r, fs.r, t.r, ft.r)), Saturate8(Mix(s.g, fs.g, t.g, ft.g)),
            Saturate8(Mix(s.b, fs.b, t.b, ft.b)), Saturate8(Mix(s.a, fs.a, t.a, ft.a))};
}

// The lanes whose bits are set in `bits`, as a mask.
RASTER_INLINE __m256i MaskOf(unsigned bits)
{
    const __m256i each = _mm256_set_epi32(128, 64, 32, 16, 8, 4, 2, 1);
    return _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(bits)), each), each);
}

// Pixels are read and written by exactly their own bytes: a read that also
// covers bytes a neighbouring triangle has just written (even under a mask)
// waits until that write has reached the cache.
template<typename T>
RASTER_INLINE int LoadInt(const uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The first n (0 to 4) values of `bytes` (2 or 4) bytes each from p, widened
// to lanes; the others are 0.
RASTER_INLINE __m128i LoadFour(const uint8_t* p, int n, int bytes)
{
    if (bytes == 4) {
        switch (n) {
        case 4: return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        case 3: return _mm_insert_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), LoadInt<int>(p + 8), 2);
        case 2: return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        case 1: return _mm_cvtsi32_si128(LoadInt<int>(p));
        default: return _mm_setzero_si128();
        }
    }
    switch (n) {
    case 4: return _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    case 3:
        return _mm_cvtepu16_epi32(_mm_insert_epi16(_mm_cvtsi32_si128(LoadInt<int>(p)), LoadInt<uint16_t>(p + 4), 2));
    case 2: return _mm_cvtepu16_epi32(_mm_cvtsi32_si128(LoadInt<int>(p)));
    case 1: return _mm_cvtsi32_si128(LoadInt<uint16_t>(p));
    default: return _mm_setzero_si128();
    }
}

// Four lanes from p0 (the first n0 of them) and four from p1 (the first n1).
RASTER_INLINE __m256i LoadHalves(const uint8_t* p0, int n0, const uint8_t* p1, int n1, int bytes)
{
    return _mm256_set_m128i(LoadFour(p1, n1, bytes), LoadFour(p0, n0, bytes));
}

// Stores the four lanes set in `live`, each as `bytes` (2 or 4) bytes.
RASTER_INLINE void StoreFour(uint8_t* p, __m128i values, unsigned live, int bytes)
{
    if (live == 0xF) {
        if (bytes == 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), values);
        } else {
            // Every value fits in 16 bits, so the saturating pack keeps them all.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi32(values, values));
        }
        return;
    }
    if (bytes == 4) {
        const __m128i each = _mm_set_epi32(8, 4, 2, 1);
        const __m128i mask = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int>(live)), each), each);
        _mm_maskstore_epi32(reinterpret_cast<int*>(p), mask, values);
        return;
    }
    alignas(16) uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), values);
    for (unsigned rest = live; rest != 0; rest &= rest - 1) {
        const int i = __builtin_ctz(rest);
        std::memcpy(p + i * bytes, &lanes[i], static_cast<size_t>(bytes));
    }
}

// Stores the lanes set in `live`, the first four from p0 and the last four
// from p1.
RASTER_INLINE void StoreHalves(uint8_t* p0, uint8_t* p1, __m256i values, unsigned live, int bytes)
{
    StoreFour(p0, _mm256_castsi256_si128(values), live & 0xF, bytes);
    StoreFour(p1, _mm256_extracti128_si256(values, 1), live >> 4, bytes);
}

RASTER_INLINE unsigned MaskBits(__m256i mask)
{
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(mask)));
}

// The first n (1 to 8) pixels of `bytes` (2 or 4) bytes each from p, widened
// to lanes: eight in a line move as one.
RASTER_INLINE __m256i LoadGroup(const uint8_t* p, int n, int bytes)
{
    if (n == 8) {
        return bytes == 4 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))
                          : _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    const int n0 = std::min(4, n);
    return LoadHalves(p, n0, p + 4 * bytes, n - n0, bytes);
}

// Stores the lanes set in `live` of a group of n pixels from p.
RASTER_INLINE void StoreGroup(uint8_t* p, int n, __m256i values, unsigned live, int bytes)
{
    if (n == 8 && live == 0xFF && bytes == 4) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), values);
    } else {
        StoreHalves(p, p + 4 * bytes, values, live, bytes);
    }
}

// The texels eight pixels read along each side, as the least and the greatest
// of the first and the second taps: lanes without a pixel read some texels
// of the level too, which only widens the rectangle.
struct Extent
{
    int x0, y0, x1, y1;
};

RASTER_INLINE Extent ExtentOf(__m256i x, __m256i x2, __m256i y, __m256i y2)
{
    // The greatest as the least of the negated, so that one search finds all four.
    const __m256i low = _mm256_min_epi32(_mm256_permute2x128_si256(x, y, 0x20), _mm256_permute2x128_si256(x, y, 0x31));
    const __m256i low2 =
        _mm256_min_epi32(_mm256_permute2x128_si256(x2, y2, 0x20), _mm256_permute2x128_si256(x2, y2, 0x31));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i nx = _mm256_sub_epi32(zero, _mm256_max_epi32(x, x2)),
                  ny = _mm256_sub_epi32(zero, _mm256_max_epi32(y, y2));
    __m256i least = _mm256_min_epi32(low, low2);
    __m256i most = _mm256_min_epi32(_mm256_permute2x128_si256(nx, ny, 0x20), _mm256_permute2x128_si256(nx, ny, 0x31));
    least = _mm256_min_epi32(least, _mm256_shuffle_epi32(least, 0x4E));
    most = _mm256_min_epi32(most, _mm256_shuffle_epi32(most, 0x4E));
    least = _mm256_min_epi32(least, _mm256_shuffle_epi32(least, 0xB1));
    most = _mm256_min_epi32(most, _mm256_shuffle_epi32(most, 0xB1));
    return {_mm256_extract_epi32(least, 0), _mm256_extract_epi32(least, 4), -_mm256_extract_epi32(most, 0),
            -_mm256_extract_epi32(most, 4)};
}

// Passes lane by lane on unsigned values: flipping the top bits orders them as signed.
RASTER_INLINE unsigned Passing(Compare compare, __m256i value, __m256i reference)
{
    const __m256i top = _mm256_set1_epi32(INT32_MIN);
    return MaskBits(PassMask(compare, _mm256_xor_si256(value, top), _mm256_xor_si256(reference, top)));
}

// The texels of the lower (or upper) level each live lane picks, each level
// read once for all the lanes that pick it with the same filter. Lanes rarely
// pick more than one level, so this stays out of line: the span code, compiled
// once for each kind of draw, is then half the size.
[[gnu::noinline]] Lanes Picked(const VectorSpans::Texture* levels, const Stage& stage, const Sampler::Choice* choices,
                               unsigned live, bool upper, __m256 u, __m256 v)
{
    Lanes out{};
    for (unsigned pending = live; pending != 0;) {
        const Sampler::Choice& first = choices[__builtin_ctz(pending)];
        const int level = upper ? first.upper : first.lower;
        unsigned group = 0;
        for (unsigned rest = pending; rest != 0; rest &= rest - 1) {
            const Sampler::Choice& c = choices[__builtin_ctz(rest)];
            if ((upper ? c.upper : c.lower) == level && c.filter == first.filter) {
                group |= rest & (0u - rest);
            }
        }
        out = Select(out, Sample8(levels[level], stage, first.filter, u, v), MaskOf(group));
        pending &= ~group;
    }
    return out;
}

// A stage's texels at (u, v) in the live lanes: from the top level under the
// magnification filter without `lod`, else from the levels and filters each
// lane's level of detail picks, each level read once for the lanes that pick it.
RASTER_INLINE Lanes StageSample(const VectorSpans::Texture* levels, const Sampler& sampler, const Stage& stage,
                                const float* lod, unsigned live, __m256 u, __m256 v, const Taps* rowV)
{
    if (!lod) {
        return Sample8(levels[0], stage, stage.magFilter, u, v, rowV);
    }
    Sampler::Choice choices[8];
    unsigned mixed = 0;
    alignas(32) float fraction[8];
    for (int lane = 0; lane < 8; ++lane) {
        choices[lane] = sampler.Choose(lod[lane]);
        mixed |= (choices[lane].mixed ? 1u : 0u) << lane;
        fraction[lane] = choices[lane].fraction;
    }
    const Lanes lower = Picked(levels, stage, choices, live, false, u, v);
    if ((mixed & live) == 0) {
        return lower;
    }
    return Select(lower, Lerp8(lower, Picked(levels, stage, choices, live, true, u, v), _mm256_load_ps(fraction)),
                  MaskOf(mixed));
}

// The screen derivatives of a stage's u and v planes and of 1/w, and the top level's sides.
struct Derivatives
{
    __m256d du[2], dv[2], dr[2];  // along x, then y
    __m256d width, height;
};

// Rho at four pixels from their 1/w (r) and coordinates times 1/w, as the
// portable loop works it out pixel by pixel; or, `Near`, with its quotients by
// r taken as products with w = 1 / r, within 2^-49 of it relative to it (the
// numerators are the same; each product and its factor w round once).
template<bool Near>
RASTER_INLINE __m256d Rho(const Derivatives& d, __m256d r, __m256d w, __m256d u, __m256d v)
{
    const __m256d pu = _mm256_div_pd(u, r), pv = _mm256_div_pd(v, r);
    const auto over = [&](__m256d n) { return Near ? _mm256_mul_pd(n, w) : _mm256_div_pd(n, r); };
    __m256d squares[2];
    for (int k = 0; k < 2; ++k) {
        const __m256d du = _mm256_mul_pd(over(_mm256_sub_pd(d.du[k], _mm256_mul_pd(pu, d.dr[k]))), d.width);
        const __m256d dv = _mm256_mul_pd(over(_mm256_sub_pd(d.dv[k], _mm256_mul_pd(pv, d.dr[k]))), d.height);
        squares[k] = _mm256_add_pd(_mm256_mul_pd(du, du), _mm256_mul_pd(dv, dv));
    }
    // std::max(a, b) keeps a unless b is larger; max_pd(b, a) does the same.
    return _mm256_max_pd(squares[1], squares[0]);
}

// Whether every rho within 2^-48 of each of these, relative to it, is a normal
// number of the same exponent at least the level-of-detail margin plus 2^-46
// from either end of its binade: the sampler then judges its level of detail
// from that exponent alone, the same for all of them.
RASTER_INLINE bool JudgedByExponent(__m256d rho)
{
    const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(rho, _mm256_set1_pd(0x1p-1000), _CMP_GE_OQ),
                                         _mm256_cmp_pd(rho, _mm256_set1_pd(1e299), _CMP_LT_OQ));
    constexpr int64_t kOne = int64_t{1} << 52, kMargin = static_cast<int64_t>(kLodMargin) + (int64_t{1} << 6);
    const __m256i fraction = _mm256_and_si256(_mm256_castpd_si256(rho), _mm256_set1_epi64x(kOne - 1));
    const __m256i near = _mm256_or_si256(_mm256_cmpgt_epi64(_mm256_set1_epi64x(kMargin), fraction),
                                         _mm256_cmpgt_epi64(fraction, _mm256_set1_epi64x(kOne - kMargin)));
    return _mm256_movemask_pd(_mm256_andnot_pd(_mm256_castsi256_pd(near), inside)) == 0xF;
}

RASTER_INLINE __m128i DepthValues(__m128 d, double scale)
{
    const __m256d value = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtps_pd(d), _mm256_set1_pd(scale)), _mm256_set1_pd(0.5));
    const __m128i low = _mm256_cvttpd_epi32(value);
    // Below 2^31 (a scale of at most 2^31 - 1) the plain conversion is exact.
    if (scale < 2147483648.0) {
        return low;
    }
    // From 2^31 the conversion takes value - 2^31, exact there, and sets the top bit.
    const __m256d top = _mm256_set1_pd(2147483648.0);
    const __m128i high = _mm_xor_si128(_mm256_cvttpd_epi32(_mm256_sub_pd(value, top)), _mm_set1_epi32(INT32_MIN));
    // Those are the lanes whose plain conversion overflows to the indefinite integer.
    return _mm_blendv_epi8(low, high, _mm_cmpeq_epi32(low, _mm_set1_epi32(INT32_MIN)));
}

// Whether the live lanes' values, all positive, share one exponent.
RASTER_INLINE bool OneExponent(const double* values, unsigned live)
{
    const auto exponent = [&](int lane) {
        uint64_t bits = 0;
        std::memcpy(&bits, &values[lane], sizeof bits);
        return bits >> 52;
    };
    const uint64_t first = exponent(__builtin_ctz(live));
    for (unsigned rest = live & (live - 1); rest != 0; rest &= rest - 1) {
        if (exponent(__builtin_ctz(rest)) != first) {
            return false;
        }
    }
    return true;
}

// The depth buffer's values from depths in [0, 1]: (float) d * scale + 0.5 in
// double, truncated to 32 bits.
RASTER_INLINE __m256i DepthValues(__m256 d, double scale)
{
    return _mm256_set_m128i(DepthValues(_mm256_extractf128_ps(d, 1), scale),
                            DepthValues(_mm256_castps256_ps128(d), scale));
}

// The texels at (x, y) of a level, whatever its format.
RASTER_INLINE Lanes TexelsAt(const VectorSpans::Texture& t, const Stage& stage, __m256i x, __m256i y)
{
    switch (t.format) {
    case Format::RGB555: return Texel8<Format::RGB555, false>(t, stage, x, y);
    case Format::RGB565: return Texel8<Format::RGB565, false>(t, stage, x, y);
    case Format::RGB888: return Texel8<Format::RGB888, false>(t, stage, x, y);
    case Format::ARGB4444: return Texel8<Format::ARGB4444, false>(t, stage, x, y);
    case Format::ARGB8888: return Texel8<Format::ARGB8888, false>(t, stage, x, y);
    case Format::DXT1: return Texel8<Format::DXT1, false>(t, stage, x, y);
    default: break;
    }
    return Texel8<Format::XRGB8888, false>(t, stage, x, y);
}

// Whether two sets of lanes hold the same bits.
RASTER_INLINE bool SameBits(__m256 a, __m256 b)
{
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_castps_si256(a), _mm256_castps_si256(b))) == -1;
}

RASTER_INLINE bool SameBits(const Lanes& a, const Lanes& b)
{
    return SameBits(a.r, b.r) && SameBits(a.g, b.g) && SameBits(a.b, b.b) && SameBits(a.a, b.a);
}

// A row of one colour without fog: each pixel's result follows from its
// target value alone. Its own small loop keeps the little it needs in
// registers, where the general one spills.
struct ConstantRow
{
    uint8_t* colour = nullptr;  // the row's first pixel
    uint8_t* depth = nullptr;  // null without a depth test
    int depthBytes = 0;
    uint32_t depthMax = 0;
    Compare depthCompare = Compare::Always;
    bool depthWrite = false;  // only with a depth test
    // The depth all along the row, or its plane (depth by z) where it varies.
    bool flatDepth = false;
    __m256i rowDepth{};
    Plane depthPlane{};
    Lanes current{};
    unsigned passes = 0xFF;
    bool blend = false;
    BlendFactor sourceBlend = BlendFactor::One, targetBlend = BlendFactor::Zero;
};

// A comparison's outcome as which of less, equal and greater pass, so that
// a loop tests it without a branch.
static_assert(static_cast<int>(Compare::LessEqual) == 3 && static_cast<int>(Compare::NotEqual) == 5 &&
              static_cast<int>(Compare::GreaterEqual) == 6 && static_cast<int>(Compare::Always) == 7);
struct Comparison
{
    __m256i less, equal, greater;

    // A comparison's value is its passing outcomes as bits: less 1, equal 2, greater 4.
    explicit Comparison(Compare compare) : less(When(compare, 1)), equal(When(compare, 2)), greater(When(compare, 4)) {}
    static __m256i When(Compare compare, int outcome)
    {
        return _mm256_set1_epi32((static_cast<int>(compare) & outcome) != 0 ? -1 : 0);
    }
    // Passing's lanes.
    RASTER_INLINE unsigned operator()(__m256i value, __m256i reference) const
    {
        const __m256i top = _mm256_set1_epi32(INT32_MIN);
        const __m256i v = _mm256_xor_si256(value, top), r = _mm256_xor_si256(reference, top);
        const __m256i below = _mm256_cmpgt_epi32(r, v), above = _mm256_cmpgt_epi32(v, r);
        const __m256i same = _mm256_andnot_si256(_mm256_or_si256(below, above), equal);
        return MaskBits(
            _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(below, less), _mm256_and_si256(above, greater)), same));
    }
};

template<Format F>
void ShadeConstantRow(const ConstantRow& row, int lo, int hi)
{
    constexpr int bytes = BytesPerUnit(F);
    // Locals, not the row's fields: the stores below might change those as
    // far as the compiler knows, and each group would read them again.
    uint8_t* const colour = row.colour;
    uint8_t* const depthRow = row.depth;
    const int depthBytes = row.depthBytes;
    const bool flatDepth = row.flatDepth, depthWrite = row.depthWrite, blend = row.blend;
    const unsigned passes = row.passes;
    const Plane depthPlane = row.depthPlane;
    const __m256i rowDepth = row.rowDepth;
    const double depthMax = row.depthMax;
    const Comparison passing(row.depthCompare);
    const BlendFactor sourceBlend = row.sourceBlend, targetBlend = row.targetBlend;
    const Lanes current = row.current;
    const __m256i depthMask = _mm256_set1_epi32(static_cast<int>(row.depthMax));
    const __m256d steps = _mm256_set_pd(3, 2, 1, 0), four = _mm256_set1_pd(4);
    const __m256i opaque = Encode8(F, current);
    // A group whose pixels all hold what the last group's last pixel held
    // takes that pixel's result.
    __m256i seen = _mm256_setzero_si256(), became = seen;
    bool known = false, unchanged = false;
    const auto group = [&](int x, int n) RASTER_LAMBDA_INLINE {
        unsigned live = (1u << n) - 1;
        uint8_t* const colourAt = colour + static_cast<size_t>(x) * bytes;
        uint8_t* const depthAt = depthRow ? depthRow + static_cast<size_t>(x) * depthBytes : nullptr;
        __m256i depth = rowDepth;
        if (depthAt) {
            if (!flatDepth) {
                const __m256d xlo = _mm256_add_pd(_mm256_set1_pd(x), steps), xhi = _mm256_add_pd(xlo, four);
                depth = DepthValues(Saturate8(Narrow(At<false>(depthPlane, xlo), At<true>(depthPlane, xhi))), depthMax);
            }
            live &= passing(depth, _mm256_and_si256(LoadGroup(depthAt, n, depthBytes), depthMask));
        }
        live &= passes;
        if (live == 0) {
            return;
        }
        if (!blend) {
            StoreGroup(colourAt, n, opaque, live, bytes);
        } else {
            const __m256i raw = LoadGroup(colourAt, n, bytes);
            if (!known || (MaskBits(_mm256_cmpeq_epi32(raw, seen)) & live) != live) {
                const __m256i blended = Encode8(F, Blend8(sourceBlend, targetBlend, current, Decode8(F, raw)));
                StoreGroup(colourAt, n, blended, live, bytes);
                // The group's last pixel, as the likeliest to go on into the next.
                const __m256i last = _mm256_set1_epi32(31 - __builtin_clz(live));
                seen = _mm256_permutevar8x32_epi32(raw, last);
                became = _mm256_permutevar8x32_epi32(blended, last);
                unchanged = (MaskBits(_mm256_cmpeq_epi32(seen, became)) & 1) != 0;
                known = true;
            } else if (!unchanged) {
                StoreGroup(colourAt, n, became, live, bytes);
            }
        }
        if (depthWrite) {
            StoreGroup(depthAt, n, depth, live, depthBytes);
        }
    };
    // Whole groups first, each as one line of eight, then the rest.
    int x = lo;
    for (; x + 7 <= hi; x += 8) {
        group(x, 8);
    }
    if (x <= hi) {
        group(x, hi - x + 1);
    }
}

void ShadeConstantRow(Format format, const ConstantRow& row, int lo, int hi)
{
    switch (format) {
    case Format::RGB555: return ShadeConstantRow<Format::RGB555>(row, lo, hi);
    case Format::RGB565: return ShadeConstantRow<Format::RGB565>(row, lo, hi);
    case Format::ARGB8888: return ShadeConstantRow<Format::ARGB8888>(row, lo, hi);
    default: return ShadeConstantRow<Format::XRGB8888>(row, lo, hi);
    }
}

// Rows at least this long make a texel row: it costs about three groups of lanes.
constexpr int kTexelRowLeast = 32;

// The shaded colour and the alpha test's outcome of each texel of one row of
// a level at most kWidest texels across, and past its border (entry kWidest),
// looked up lane by lane by the column each pixel reads.
struct TexelRow
{
    static constexpr int kWidest = 16;
    alignas(32) float channel[4][kWidest + 8];
    alignas(32) float pass[kWidest + 8];

    void Store(int at, const Lanes& c, __m256i passes)
    {
        _mm256_store_ps(channel[0] + at, c.r);
        _mm256_store_ps(channel[1] + at, c.g);
        _mm256_store_ps(channel[2] + at, c.b);
        _mm256_store_ps(channel[3] + at, c.a);
        _mm256_store_ps(pass + at, _mm256_castsi256_ps(passes));
    }
    static __m256 Look(const float* table, __m256i column, __m256i outside)
    {
        const __m256 lo = _mm256_permutevar8x32_ps(_mm256_load_ps(table), column);
        const __m256 hi = _mm256_permutevar8x32_ps(_mm256_load_ps(table + 8), column);
        const __m256i upper = _mm256_cmpgt_epi32(column, _mm256_set1_epi32(7));
        return Select(Select(lo, hi, upper), _mm256_broadcast_ss(table + kWidest), outside);
    }
    Lanes Look(__m256i column, __m256i outside) const
    {
        return {Look(channel[0], column, outside), Look(channel[1], column, outside), Look(channel[2], column, outside),
                Look(channel[3], column, outside)};
    }
};

}

// A draw goes on asking whether its pixels read ink after this many groups
// of them only while at least a quarter read none.
constexpr unsigned kInkTrial = 64;

// Levels of at most this many texels are looked through for one value as a
// draw begins; a larger one is taken to vary.
constexpr int kUniformTexels = 256;

void VectorSpans::FindUniformStages()
{
    for (int s = 0; s < m_stages; ++s) {
        const Stage& stage = m_state.stages[s];
        const int levels = std::min(stage.texture.count, kMaxLevels);
        if (!m_textured[s] || stage.addressU == Address::Border || stage.addressV == Address::Border ||
            m_textures[s][0].width * m_textures[s][0].height > kUniformTexels) {
            continue;
        }
        const Lanes first = TexelsAt(m_textures[s][0], stage, _mm256_setzero_si256(), _mm256_setzero_si256());
        bool uniform = true;
        for (int l = 0; l < levels && uniform; ++l) {
            const Texture& t = m_textures[s][l];
            const __m256i last = _mm256_set1_epi32(t.width - 1);
            for (int y = 0; y < t.height && uniform; ++y) {
                for (int x = 0; x < t.width && uniform; x += 8) {
                    const __m256i columns = _mm256_min_epi32(
                        _mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)), last);
                    uniform = SameBits(TexelsAt(t, stage, columns, _mm256_set1_epi32(y)), first);
                }
            }
        }
        m_uniform[s] = uniform;
        const __m256 channels[4] = {first.r, first.g, first.b, first.a};
        for (int c = 0; c < 4; ++c) {
            m_uniformTexel[s][c] = _mm256_cvtss_f32(channels[c]);
        }
    }
    for (int s = 0; s < m_stages; ++s) {
        m_sampled = m_sampled || (m_textured[s] && !m_uniform[s]);
    }
}

void VectorSpans::Begin(const double* base, const double* ddx, const double* ddy)
{
    // A plane without a step along a row has one value all along it (x is
    // never negative, so the step times x is a zero of one sign).
    m_flatW = ddx[3] == 0;
    m_flatDepth = m_depth && (m_state.depth == DepthMode::W ? m_flatW : ddx[2] == 0);
    m_base = base;
    m_dx = ddx;
    m_dy = ddy;
    // Without a step down either (y is never negative either), the value is
    // one over the triangle: pieces of two rows take it from there.
    m_stillW = m_flatW && ddy[3] == 0;
    m_stillDepth = m_depth && (m_state.depth == DepthMode::W ? m_stillW : ddx[2] == 0 && ddy[2] == 0);
    for (int n = 0; n < m_valueCount; ++n) {
        const int i = m_values[n];
        m_flat[i] = m_flatW && i >= 4 && ddx[i] == 0;
        m_still[i] = m_stillW && m_flat[i] && ddy[i] == 0;
    }
    if (m_stillW) {
        SettleStill();
    }
}

void VectorSpans::SettleStill()
{
    // At pixel (0, 0), as the lanes work a value out at any pixel.
    const __m256d zero = _mm256_setzero_pd();
    const auto plane = [&](int i) -> Plane {
        const __m256d row = _mm256_mul_pd(_mm256_set1_pd(m_dy[i]), zero);
        return {_mm256_set1_pd(m_base[i]), _mm256_set1_pd(m_dx[i]), row, row};
    };
    const __m256d w = _mm256_div_pd(_mm256_set1_pd(1.0), At<false>(plane(3), zero));
    m_stillWValue = _mm256_cvtsd_f64(w);
    for (int n = 0; n < m_valueCount; ++n) {
        const int i = m_values[n];
        if (m_still[i]) {
            m_stillValue[i] = _mm256_cvtss_f32(Projected(plane(i), zero, zero, w, w));
        }
    }
}

template<bool Paired>
void VectorSpans::Shade(const Piece* pieces, int count, unsigned lodStages) const
{
    if (m_modulated) {
        m_ink.Mapped() ? ShadeAs<Paired, true, true>(pieces, count, lodStages)
                       : ShadeAs<Paired, true, false>(pieces, count, lodStages);
    } else {
        m_ink.Mapped() ? ShadeAs<Paired, false, true>(pieces, count, lodStages)
                       : ShadeAs<Paired, false, false>(pieces, count, lodStages);
    }
}

void VectorSpans::Span(int y, int lo, int hi, unsigned lodStages) const
{
    const Piece row{y, lo, hi - lo + 1};
    Shade<false>(&row, 1, lodStages);
}

void VectorSpans::Flush(unsigned lodStages)
{
    if (m_pieceCount > 0) {
        Shade<true>(m_pieces, m_pieceCount, lodStages);
        m_pieceCount = 0;
    }
}

template<bool Paired, bool Modulated, bool Inked>
void VectorSpans::ShadeAs(const Piece* pieces, int count, unsigned lodStages) const
{
    constexpr int kValues = 4 + kAttributes;
    const State& state = m_state;
    const Format colourFormat = m_colour.PixelFormat();
    const int colourBytes = BytesPerUnit(colourFormat);
    const int depthBytes = m_depth ? BytesPerUnit(m_depth->PixelFormat()) : 0;
    // The rows of the group's two halves: the second piece's where there is
    // one (its lanes are dead otherwise), and those rows in both targets.
    __m256d rowLo, rowHi;
    uint8_t *colourRow = nullptr, *colourRow1 = nullptr, *depthRow = nullptr, *depthRow1 = nullptr;
    const auto toRows = [&](const Piece& first, const Piece& second) RASTER_LAMBDA_INLINE {
        const int y = first.y, y1 = Paired && second.count > 0 ? second.y : y;
        rowLo = _mm256_set1_pd(y);
        rowHi = _mm256_set1_pd(y1);
        colourRow = m_colour.Bits() + static_cast<size_t>(y) * m_colour.Pitch();
        colourRow1 = m_colour.Bits() + static_cast<size_t>(y1) * m_colour.Pitch();
        if (m_depth) {
            depthRow = m_depth->Bits() + static_cast<size_t>(y) * m_depth->Pitch();
            depthRow1 = m_depth->Bits() + static_cast<size_t>(y1) * m_depth->Pitch();
        }
    };
    toRows(pieces[0], Paired && count > 1 ? pieces[1] : Piece{});
    // A row's steps down serve all its groups of eight; two pieces take theirs as they go.
    __m256d rows[kValues];
    for (int n = 0; n < m_valueCount && !Paired; ++n) {
        const int i = m_values[n];
        rows[i] = _mm256_mul_pd(_mm256_set1_pd(m_dy[i]), rowLo);
    }
    const auto plane = [&](int i) -> Plane {
        if constexpr (Paired) {
            const __m256d dy = _mm256_set1_pd(m_dy[i]);
            return {_mm256_set1_pd(m_base[i]), _mm256_set1_pd(m_dx[i]), _mm256_mul_pd(dy, rowLo),
                    _mm256_mul_pd(dy, rowHi)};
        }
        return {_mm256_set1_pd(m_base[i]), _mm256_set1_pd(m_dx[i]), rows[i], rows[i]};
    };
    const __m256d one = _mm256_set1_pd(1.0), wFar = _mm256_set1_pd(m_wFar);
    const __m256d steps = _mm256_set_pd(3, 2, 1, 0), four = _mm256_set1_pd(4);
    const bool byW = state.depth == DepthMode::W;
    const auto depthAt = [&](__m256d xlo, __m256d xhi, __m256d wlo, __m256d whi) {
        const __m256 d = Saturate8(byW ? Narrow(_mm256_div_pd(wlo, wFar), _mm256_div_pd(whi, wFar))
                                       : Narrow(At<false>(plane(2), xlo), At<true>(plane(2), xhi)));
        return DepthValues(d, m_depthMax);
    };
    // What follows from planes without a step along the row alone is worked
    // out once, at the row's first pixels; pieces of two rows take what
    // follows from planes without a step at all from the triangle's begin.
    const int lo = pieces[0].x, hi = lo + pieces[0].count - 1;
    const __m256d firstLo = _mm256_add_pd(_mm256_set1_pd(lo), steps), firstHi = _mm256_add_pd(firstLo, four);
    const bool flatW = Paired ? m_stillW : m_flatW, flatDepth = Paired ? m_stillDepth : m_flatDepth;
    const bool* const flat = Paired ? m_still : m_flat;
    const __m256d rowWlo = !flatW   ? one
                           : Paired ? _mm256_set1_pd(m_stillWValue)
                                    : _mm256_div_pd(one, At<false>(plane(3), firstLo));
    const __m256d rowWhi = !flatW ? one : Paired ? rowWlo : _mm256_div_pd(one, At<true>(plane(3), firstHi));
    const __m256i rowDepth = flatDepth ? depthAt(firstLo, firstHi, rowWlo, rowWhi) : _mm256_setzero_si256();
    __m256 rowValues[kValues];
    for (int n = 0; n < m_valueCount && flatW; ++n) {
        const int i = m_values[n];
        if (flat[i]) {
            rowValues[i] = Paired ? Splat(m_stillValue[i]) : Projected(plane(i), firstLo, firstHi, rowWlo, rowWhi);
        }
    }
    // A stage reading its top level at a v the same all along the row finds
    // its texels along v once.
    Taps rowTaps[kMaxStages];
    const Taps* rowV[kMaxStages] = {};
    for (int s = 0; s < m_stages; ++s) {
        const int iv = 4 + kCoords + 2 * s + 1;
        if (m_textured[s] && !(lodStages >> s & 1) && flat[iv]) {
            rowTaps[s] = TapsOf(state.stages[s].magFilter, rowValues[iv], m_textures[s][0].height);
            rowV[s] = &rowTaps[s];
        }
    }
    // Alpha is left at one where nothing reads it.
    const __m256 white = Splat(1.0f);
    const auto uniformTexels = [&](int s) RASTER_LAMBDA_INLINE -> Lanes {
        const float* c = m_uniformTexel[s];
        return {Splat(c[0]), Splat(c[1]), Splat(c[2]), Splat(c[3])};
    };
    const auto diffuseOf = [&](auto value) RASTER_LAMBDA_INLINE -> Lanes {
        return {Saturate8(value(4 + kColour)), Saturate8(value(4 + kColour + 1)), Saturate8(value(4 + kColour + 2)),
                Modulated ? white : Saturate8(value(4 + kColour + 3))};
    };
    // What each group asks of the state, in locals: stores to the target might
    // otherwise change it, as far as the compiler knows, and each group would
    // read it again.
    const int stageCount = m_stages;
    StageOps ops[kMaxStages];
    bool textured[kMaxStages] = {}, uniform[kMaxStages] = {};
    for (int s = 0; s < stageCount; ++s) {
        ops[s] = StageOps(state.stages[s]);
        textured[s] = m_textured[s];
        uniform[s] = m_uniform[s];
    }
    const BlendFactor sourceBlend = state.sourceBlend, targetBlend = state.targetBlend;
    const bool depthTested = m_depth != nullptr, depthWritten = depthTested && state.depthWrite;
    const Compare depthCompare = state.depthCompare, alphaCompare = state.alphaCompare;
    const __m256i depthMask = _mm256_set1_epi32(static_cast<int>(m_depthMax));
    const bool alphaTested = !Modulated && state.alphaTest, blend = state.blend;
    const __m256i alphaReference = _mm256_set1_epi32(static_cast<int>(state.alphaReference));
    const FogMode fogMode = state.fog;
    // The stages' colour from the diffuse one and each textured stage's texels.
    const auto combine = [&](const Lanes& diffuse, auto texels) RASTER_LAMBDA_INLINE -> Lanes {
        if constexpr (Modulated) {
            // The product is the same either way round.
            const Lanes texel = texels(0);
            return {_mm256_mul_ps(texel.r, diffuse.r), _mm256_mul_ps(texel.g, diffuse.g),
                    _mm256_mul_ps(texel.b, diffuse.b), white};
        }
        if (stageCount == 0) {
            return diffuse;
        }
        // At the first stage the current colour is the diffuse one.
        const auto stage = [&](int s, const Lanes& current) RASTER_LAMBDA_INLINE {
            return Combine8(ops[s], diffuse, current, textured[s] ? texels(s) : Lanes{white, white, white, white});
        };
        Lanes current = stage(0, diffuse);
        for (int s = 1; s < stageCount; ++s) {
            current = stage(s, current);
        }
        return current;
    };
    const auto alphaPasses = [&](const Lanes& c) RASTER_LAMBDA_INLINE -> unsigned {
        return alphaTested ? Passing(alphaCompare, Bits8(c.a, 255.0f), alphaReference) : 0xFFu;
    };
    // Under a colour the same all along the row, a row without textures
    // shades one colour, and a long row reading one row of a narrow top level
    // unfiltered shades each of its texels once.
    const bool flatColour =
        flat[4 + kColour] && flat[4 + kColour + 1] && flat[4 + kColour + 2] && flat[4 + kColour + 3];
    const bool rowConstant = !Paired && flatColour && !m_sampled;
    Lanes rowCurrent{white, white, white, white};
    unsigned rowPasses = 0xFF;
    if (rowConstant) {
        rowCurrent = combine(diffuseOf([&](int i) { return rowValues[i]; }), uniformTexels);
        rowPasses = alphaPasses(rowCurrent);
        if (fogMode == FogMode::Off) {
            // Without depth the depth fields are never read (the row is null).
            const ConstantRow row{.colour = colourRow,
                                  .depth = depthRow,
                                  .depthBytes = depthBytes,
                                  .depthMax = m_depthMax,
                                  .depthCompare = depthCompare,
                                  .depthWrite = depthWritten,
                                  .flatDepth = flatDepth,
                                  .rowDepth = rowDepth,
                                  .depthPlane = depthTested && !flatDepth ? plane(2) : Plane{},
                                  .current = rowCurrent,
                                  .passes = rowPasses,
                                  .blend = blend,
                                  .sourceBlend = sourceBlend,
                                  .targetBlend = targetBlend};
            ShadeConstantRow(colourFormat, row, lo, hi);
            return;
        }
    }
    const Stage& stage0 = state.stages[0];
    const VectorSpans::Texture& top = m_textures[0][0];
    const bool texelRow = !rowConstant && !Paired && flatColour && m_stages == 1 && rowV[0] &&
                          stage0.magFilter != Filter::Linear && top.width <= TexelRow::kWidest &&
                          hi - lo >= kTexelRowLeast;
    // The pixels of the general path may be found to read no ink, but for a
    // draw that has found too few so far.
    const bool inked = Inked && !rowConstant && !texelRow && !(lodStages & 1) &&
                       (m_inkAsked < kInkTrial || m_inkBlank * 4 >= m_inkAsked);
    TexelRow row;
    if (texelRow) {
        const Lanes diffuse = diffuseOf([&](int i) { return rowValues[i]; });
        const auto fill = [&](int at, __m256i columns) {
            const Lanes c = combine(diffuse, [&](int) { return TexelsAt(top, stage0, columns, rowTaps[0].first); });
            row.Store(at, c, MaskOf(alphaPasses(c)));
        };
        const __m256i last = _mm256_set1_epi32(top.width - 1);
        fill(0, _mm256_min_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), last));
        fill(8, _mm256_min_epi32(_mm256_setr_epi32(8, 9, 10, 11, 12, 13, 14, 15), last));
        // A column past a border reads the border's colour.
        fill(TexelRow::kWidest, _mm256_set1_epi32(-1));
    }
    // A row is one piece; pieces go in pairs, the last maybe alone.
    for (int p = 0; p < count; p += 2) {
        const Piece& first = pieces[p];
        const Piece second = Paired && p + 1 < count ? pieces[p + 1] : Piece{};
        if (Paired && p > 0) {
            toRows(first, second);
        }
        for (int x = Paired ? first.x : lo; x <= (Paired ? first.x : hi); x += 8) {
            // The lanes of each half that hold pixels, and where the second half starts.
            const int n = std::min(8, hi - x + 1);
            const int n0 = Paired ? first.count : std::min(4, n), n1 = Paired ? second.count : n - n0;
            const int x1 = Paired && n1 > 0 ? second.x : x + 4;
            unsigned live = Paired ? ((1u << n0) - 1) | ((1u << n1) - 1) << 4 : (1u << n) - 1;
            const __m256d xlo = _mm256_add_pd(_mm256_set1_pd(x), steps);
            const __m256d xhi = Paired ? _mm256_add_pd(_mm256_set1_pd(x1), steps) : _mm256_add_pd(xlo, four);
            const __m256d wlo = flatW ? rowWlo : _mm256_div_pd(one, At<false>(plane(3), xlo));
            const __m256d whi = flatW ? rowWhi : _mm256_div_pd(one, At<true>(plane(3), xhi));
            // Both halves' pixels in the colour and the depth rows.
            uint8_t* const colourAt = colourRow + static_cast<size_t>(x) * colourBytes;
            uint8_t* const colourAt1 =
                Paired ? colourRow1 + static_cast<size_t>(x1) * colourBytes : colourAt + 4 * colourBytes;
            uint8_t* const storedAt = depthTested ? depthRow + static_cast<size_t>(x) * depthBytes : nullptr;
            uint8_t* const storedAt1 = !depthTested ? nullptr
                                       : Paired     ? depthRow1 + static_cast<size_t>(x1) * depthBytes
                                                    : storedAt + 4 * depthBytes;
            // A group of one row lies in a line; two pieces lie apart.
            const auto load = [&](const uint8_t* at, const uint8_t* at1, int bytes) {
                return Paired ? LoadHalves(at, n0, at1, n1, bytes) : LoadGroup(at, n, bytes);
            };
            const auto store = [&](uint8_t* at, uint8_t* at1, __m256i values, int bytes) {
                Paired ? StoreHalves(at, at1, values, live, bytes) : StoreGroup(at, n, values, live, bytes);
            };
            // A value times w at the eight pixels.
            const auto value = [&](int i) {
                if (flat[i]) {
                    return rowValues[i];
                }
                return Projected(plane(i), xlo, xhi, wlo, whi);
            };
            __m256i depth = _mm256_setzero_si256();
            if (depthTested) {
                depth = flatDepth ? rowDepth : depthAt(xlo, xhi, wlo, whi);
                live &=
                    Passing(depthCompare, depth, _mm256_and_si256(load(storedAt, storedAt1, depthBytes), depthMask));
                if (live == 0) {
                    continue;
                }
            }
            // Stage s's texels at the eight pixels.
            const auto sample = [&](int s) RASTER_LAMBDA_INLINE {
                if (uniform[s]) {
                    return uniformTexels(s);
                }
                const Stage& stage = state.stages[s];
                const int iu = 4 + kCoords + 2 * s;
                alignas(32) float lod[8];
                if (lodStages >> s & 1) {
                    const Derivatives d{{_mm256_set1_pd(m_dx[iu]), _mm256_set1_pd(m_dy[iu])},
                                        {_mm256_set1_pd(m_dx[iu + 1]), _mm256_set1_pd(m_dy[iu + 1])},
                                        {_mm256_set1_pd(m_dx[3]), _mm256_set1_pd(m_dy[3])},
                                        _mm256_set1_pd(m_textures[s][0].width),
                                        _mm256_set1_pd(m_textures[s][0].height)};
                    const __m256d rlo = At<false>(plane(3), xlo), rhi = At<true>(plane(3), xhi);
                    const __m256d ulo = At<false>(plane(iu), xlo), uhi = At<true>(plane(iu), xhi);
                    const __m256d vlo = At<false>(plane(iu + 1), xlo), vhi = At<true>(plane(iu + 1), xhi);
                    // Away from the turning points of the level of detail, a
                    // rho near enough decides it as the exact one does.
                    __m256d nearLo = Rho<true>(d, rlo, wlo, ulo, vlo), nearHi = Rho<true>(d, rhi, whi, uhi, vhi);
                    const bool judged =
                        stage.mipFilter != Filter::Linear && JudgedByExponent(nearLo) && JudgedByExponent(nearHi);
                    if (!judged) {
                        nearLo = Rho<false>(d, rlo, wlo, ulo, vlo);
                        nearHi = Rho<false>(d, rhi, whi, uhi, vhi);
                    }
                    alignas(32) double rho[8];
                    _mm256_store_pd(rho, nearLo);
                    _mm256_store_pd(rho + 4, nearHi);
                    if (judged && OneExponent(rho, live)) {
                        // Every live lane reads one level with one filter; the
                        // others are never stored.
                        const Sampler& sampler = m_samplers[s];
                        const Sampler::Choice choice = sampler.Choose(sampler.Lod(rho[__builtin_ctz(live)]));
                        return Sample8(m_textures[s][choice.lower], stage, choice.filter, value(iu), value(iu + 1));
                    }
                    for (int lane = 0; lane < 8; ++lane) {
                        lod[lane] = m_samplers[s].Lod(rho[lane]);
                    }
                }
                return StageSample(m_textures[s], m_samplers[s], stage, lodStages >> s & 1 ? lod : nullptr, live,
                                   value(iu), value(iu + 1), rowV[s]);
            };
            // Whether every live pixel reads only texels without ink, along one
            // side of the top level and then the other.
            const auto blank = [&]() RASTER_LAMBDA_INLINE {
                __m256i unused = _mm256_setzero_si256();
                const bool linear = stage0.magFilter == Filter::Linear;
                const Taps u = TapsOf(stage0.magFilter, value(4 + kCoords), top.width);
                const Taps v = rowV[0] ? *rowV[0] : TapsOf(stage0.magFilter, value(4 + kCoords + 1), top.height);
                const auto along = [&](const Taps& taps, Address mode, int size, int mask, bool second) {
                    return Address8(mode, second && linear ? taps.second : taps.first, size, mask, &unused);
                };
                const Extent e = ExtentOf(along(u, stage0.addressU, top.width, top.maskU, false),
                                          along(u, stage0.addressU, top.width, top.maskU, true),
                                          along(v, stage0.addressV, top.height, top.maskV, false),
                                          along(v, stage0.addressV, top.height, top.maskV, true));
                ++m_inkAsked;
                const bool none = m_ink.Blank(e.x0, e.y0, e.x1, e.y1);
                m_inkBlank += none;
                return none;
            };
            Lanes current = rowCurrent;
            if (Inked && inked && blank()) {
                // The target as it was, but for bits outside its channels.
                if (!m_blankDropped && m_channelBits != ~0u) {
                    const __m256i raw = load(colourAt, colourAt1, colourBytes);
                    const __m256i kept = _mm256_and_si256(raw, _mm256_set1_epi32(static_cast<int>(m_channelBits)));
                    if ((MaskBits(_mm256_cmpeq_epi32(raw, kept)) & live) != live) {
                        store(colourAt, colourAt1, kept, colourBytes);
                    }
                }
                continue;
            }
            if (rowConstant) {
                live &= rowPasses;
                if (live == 0) {
                    continue;
                }
            } else if (texelRow) {
                __m256i outside = _mm256_setzero_si256();
                const Taps taps = TapsOf(stage0.magFilter, value(4 + kCoords), top.width);
                const __m256i column = Address8(stage0.addressU, taps.first, top.width, top.maskU, &outside);
                current = row.Look(column, outside);
                live &= MaskBits(_mm256_castps_si256(row.Look(row.pass, column, outside)));
            } else {
                current = combine(diffuseOf(value), sample);
                live &= alphaPasses(current);
            }
            if (live == 0) {
                continue;
            }
            if (fogMode != FogMode::Off) {
                __m256 f;
                if (fogMode == FogMode::Vertex) {
                    f = Saturate8(value(4 + kFog));
                } else {
                    const __m256d end = _mm256_set1_pd(state.fogEnd),
                                  range = _mm256_set1_pd(state.fogEnd - state.fogStart);
                    f = Saturate8(Narrow(_mm256_div_pd(_mm256_sub_pd(end, wlo), range),
                                         _mm256_div_pd(_mm256_sub_pd(end, whi), range)));
                }
                const __m256 rest = Inverse(f);
                const Colour& fog = state.fogColour;
                current = {Mix(current.r, f, Splat(fog.r), rest), Mix(current.g, f, Splat(fog.g), rest),
                           Mix(current.b, f, Splat(fog.b), rest), current.a};
            }
            if (blend) {
                current = Blend8(sourceBlend, targetBlend, current,
                                 Decode8(colourFormat, load(colourAt, colourAt1, colourBytes)));
            }
            store(colourAt, colourAt1, Encode8(colourFormat, current), colourBytes);
            if (depthWritten) {
                store(storedAt, storedAt1, depth, depthBytes);
            }
        }
    }
}

void UnitLanes(const uint32_t values[8], int bits, float out[8])
{
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values));
    __m256 units;
    switch (bits) {
    case 4: units = Unit8<4>(v); break;
    case 5: units = Unit8<5>(v); break;
    case 6: units = Unit8<6>(v); break;
    default: units = Unit8<8>(v); break;
    }
    _mm256_storeu_ps(out, units);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

}
