#pragma once

#include "platform/raster/Geometry.h"
#include "platform/raster/Image.h"
#include "platform/raster/InkMap.h"
#include "platform/raster/Sampler.h"
#include "platform/raster/State.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace raster
{

// Whether pixels may be worked eight at a time: the CPU has AVX2 and FMA and
// no test has asked for the portable path.
bool VectorLanes();

// The depth test's outcome for eight values against eight stored ones, all
// below 2^31 so that signed comparisons order them.
__attribute__((target("avx2"))) inline __m256i PassMask(Compare compare, __m256i value, __m256i stored)
{
    const __m256i all = _mm256_set1_epi32(-1);
    switch (compare) {
    case Compare::Never: break;
    case Compare::Less: return _mm256_cmpgt_epi32(stored, value);
    case Compare::Equal: return _mm256_cmpeq_epi32(value, stored);
    case Compare::LessEqual: return _mm256_xor_si256(_mm256_cmpgt_epi32(value, stored), all);
    case Compare::Greater: return _mm256_cmpgt_epi32(value, stored);
    case Compare::NotEqual: return _mm256_xor_si256(_mm256_cmpeq_epi32(value, stored), all);
    case Compare::GreaterEqual: return _mm256_xor_si256(_mm256_cmpgt_epi32(stored, value), all);
    case Compare::Always: return all;
    }
    return _mm256_setzero_si256();
}

// Shades the rows of triangles eight pixels at a time with AVX2, for the draws
// whose state it takes; every byte it stores is the one shading each pixel on
// its own would store, the same operations in the same order lane by lane.
class VectorSpans
{
public:
    // Colour and depth as the draw uses them (depth null when off); wFar
    // scales w into the depth range; the samplers of the draw's stages; the
    // planes the draw's pixels read (indices into a vertex), which must
    // outlive the spans.
    VectorSpans(const State& state, Image& colour, Image* depth, double wFar, const Sampler* samplers,
                const int* values, int valueCount);
    // Levels of fewer than four bytes are read from the object's own copies.
    VectorSpans(const VectorSpans&) = delete;
    VectorSpans& operator=(const VectorSpans&) = delete;

    bool Usable() const { return m_usable; }
    // Takes the planes of the screen-linear values of the triangle whose rows
    // follow (value i at pixel x, y is base[i] + ddx[i] x + ddy[i] y), which
    // must stay as they are until its last row is shaded and Flush called.
    void Begin(const double* base, const double* ddx, const double* ddy);
    // Pixels lo to hi of row y of that triangle; the stages in the mask
    // `lodStages` work out their level of detail per pixel.
    void Span(int y, int lo, int hi, unsigned lodStages) const;
    // Pixels lo to hi, at most eight, of row y of that triangle, as Span
    // shades them but in pieces of up to four, two pieces of any rows in one
    // group of eight lanes, so that the short rows of small triangles fill
    // the lanes. Pieces wait to be shaded together, until a later call or Flush.
    void ShortSpan(int y, int lo, int hi, unsigned lodStages)
    {
        for (int x = lo; x <= hi; x += 4) {
            if (m_pieceCount == kPieces) {
                Flush(lodStages);
            }
            m_pieces[m_pieceCount++] = {y, x, std::min(4, hi - x + 1)};
        }
    }
    // Shades the pieces left waiting, if any.
    void Flush(unsigned lodStages);

    // A level of a stage's texture as the lanes read it.
    struct Texture
    {
        const uint8_t* bits = nullptr;
        Format format = Format::XRGB8888;
        int width = 0, height = 0, pitch = 0;
        int maskU = -1, maskV = -1;
        // For DXT1 levels of few blocks: the four colours of each block,
        // red, green, blue and alpha, 16 floats from twice its byte offset.
        const float* palettes = nullptr;
    };

private:
    // Up to four pixels of a row from x on (any number, alone in Span).
    struct Piece
    {
        int y = 0, x = 0, count = 0;
    };

    bool Takes(const State& state) const;
    // Works out the palettes of the draw's small DXT1 levels.
    void MakePalettes();
    // Finds the stages whose small levels all hold one texel value and are
    // read without a border: every sample of them is that texel.
    __attribute__((target("avx2,fma"))) void FindUniformStages();
    // Works out w and the values of the planes Begin found still.
    __attribute__((target("avx2,fma"))) void SettleStill();
    // Maps the ink of the one stage's top level where a pixel reading none
    // of it leaves the target as it is (see InkOf).
    void MapInk();
    // Whether the draw is one textured stage modulating the diffuse colour,
    // with nothing reading the alpha it works out.
    bool Modulates(const State& state) const;
    // Span's work over one row (`Paired` false: one piece, of any length) or
    // over pieces two at a time (the last may be alone), in the lanes the draw takes.
    template<bool Paired>
    void Shade(const Piece* pieces, int count, unsigned lodStages) const;
    // The same, `Modulated` for the draws Modulates takes, whose stage and
    // alpha work is then settled as the code is compiled, and `Inked` for
    // those MapInk mapped, whose pixels ask whether they read ink.
    template<bool Paired, bool Modulated, bool Inked>
    __attribute__((target("avx2,fma"))) void ShadeAs(const Piece* pieces, int count, unsigned lodStages) const;

    const State& m_state;
    Image& m_colour;
    Image* m_depth;
    double m_wFar;
    uint32_t m_depthMax;
    bool m_usable = false;
    bool m_modulated = false;
    // Stages before the first disabled one, and which of them read a texture.
    int m_stages = 0;
    bool m_textured[kMaxStages] = {};
    // The textured stages FindUniformStages found, and the texel (red, green,
    // blue, alpha) each of them reads.
    bool m_uniform[kMaxStages] = {};
    float m_uniformTexel[kMaxStages][4] = {};
    // Whether a stage reads texels that vary.
    bool m_sampled = false;
    // The ink MapInk found, if any; whether a pixel reading none is dropped
    // by the alpha test (else it is blended back as it was); and the target's
    // bits that hold channels, which such a pixel keeps.
    // (A memo of the tiles the spans have looked at.)
    mutable InkMap m_ink;
    // How many groups of pixels have asked it, and how many read no ink.
    mutable unsigned m_inkAsked = 0, m_inkBlank = 0;
    bool m_blankDropped = false;
    uint32_t m_channelBits = 0;
    const Sampler* m_samplers;
    const int* m_values;
    int m_valueCount;
    Texture m_textures[kMaxStages][kMaxLevels];
    // The planes of the triangle begun (the caller's, read into the lanes as
    // they are used), and which of them (and whether 1/w and the depth) have
    // no step along a row.
    const double* m_base = nullptr;
    const double* m_dx = nullptr;
    const double* m_dy = nullptr;
    bool m_flat[4 + kAttributes] = {};
    bool m_flatW = false, m_flatDepth = false;
    // The same for planes without a step along either side, whose value is
    // one over the whole triangle, and w and those values (times w) there.
    bool m_still[4 + kAttributes] = {};
    bool m_stillW = false, m_stillDepth = false;
    double m_stillWValue = 1;
    float m_stillValue[4 + kAttributes] = {};
    // The pieces waiting: a set-up's worth of groups, shaded in one call.
    static constexpr int kPieces = 16;
    Piece m_pieces[kPieces];
    int m_pieceCount = 0;
    // Copies of levels of fewer than four bytes.
    alignas(4) uint8_t m_small[kMaxStages][kMaxLevels][4] = {};
    std::vector<float> m_palettes;
};

// Eight channel values of 4, 5, 6 or 8 bits as fractions of the largest, as
// the lanes work them out when they read a texel; for tests.
void UnitLanes(const uint32_t values[8], int bits, float out[8]);

}
