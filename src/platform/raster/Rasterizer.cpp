#include "platform/raster/Rasterizer.h"

#include "platform/raster/Sampler.h"
#include "platform/raster/VectorSpan.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace raster
{
namespace
{

constexpr int64_t kOne = 1 << kSubPixelBits;
// Position, depth, 1/w and the attributes: the values a triangle interpolates.
constexpr int kValues = 4 + kAttributes;
// Triangles of fewer rows than this fetch the start of each row ahead.
constexpr int kPrefetchRows = 8;

bool IsColourTarget(Format format)
{
    return format == Format::RGB565 || format == Format::RGB555 || format == Format::XRGB8888 ||
           format == Format::ARGB8888;
}

// A blend factor's four channels for a source and a target colour.
[[gnu::always_inline]] inline Colour FactorOf(BlendFactor factor, const Colour& s, const Colour& t)
{
    switch (factor) {
    case BlendFactor::Zero: return {0.0f, 0.0f, 0.0f, 0.0f};
    case BlendFactor::One: return {1.0f, 1.0f, 1.0f, 1.0f};
    case BlendFactor::SourceColour: return s;
    case BlendFactor::InverseSourceColour: return {1.0f - s.r, 1.0f - s.g, 1.0f - s.b, 1.0f - s.a};
    case BlendFactor::SourceAlpha: return {s.a, s.a, s.a, s.a};
    case BlendFactor::InverseSourceAlpha: {
        const float f = 1.0f - s.a;
        return {f, f, f, f};
    }
    case BlendFactor::TargetAlpha: return {t.a, t.a, t.a, t.a};
    case BlendFactor::InverseTargetAlpha: {
        const float f = 1.0f - t.a;
        return {f, f, f, f};
    }
    case BlendFactor::TargetColour: return t;
    case BlendFactor::InverseTargetColour: return {1.0f - t.r, 1.0f - t.g, 1.0f - t.b, 1.0f - t.a};
    case BlendFactor::SourceAlphaSaturated: {
        const float f = std::min(s.a, 1.0f - t.a);
        return {f, f, f, 1.0f};
    }
    }
    return {};
}

[[gnu::always_inline]] inline Colour Argument(StageArg argument, const Colour& diffuse, const Colour& current,
                                              const Colour& texel)
{
    switch (argument) {
    case StageArg::Diffuse: return diffuse;
    case StageArg::Current: return current;
    case StageArg::Texture: return texel;
    }
    return current;
}

[[gnu::always_inline]] inline float Operate(StageOp op, float a, float b)
{
    switch (op) {
    case StageOp::SelectArg1: return a;
    case StageOp::SelectArg2: return b;
    case StageOp::Modulate: return a * b;
    case StageOp::Modulate2x: return Saturate(2.0f * a * b);
    case StageOp::Disable: break;
    }
    return b;
}

// The stages' result for a pixel of the given diffuse colour and stage coordinates.
[[gnu::always_inline]] inline Colour CombineStages(const State& state, Sampler* samplers, const Colour& diffuse,
                                                   const float* coords, const float* lod)
{
    Colour current = diffuse;
    for (int s = 0; s < kMaxStages; ++s) {
        const Stage& stage = state.stages[s];
        if (stage.colourOp == StageOp::Disable) {
            break;
        }
        const Colour texel = samplers[s].Sample(coords[2 * s], coords[2 * s + 1], lod[s]);
        const Colour a = Argument(stage.colourArg1, diffuse, current, texel);
        const Colour b = Argument(stage.colourArg2, diffuse, current, texel);
        Colour out{Operate(stage.colourOp, a.r, b.r), Operate(stage.colourOp, a.g, b.g),
                   Operate(stage.colourOp, a.b, b.b), current.a};
        if (stage.alphaOp != StageOp::Disable) {
            out.a = Operate(stage.alphaOp, Argument(stage.alphaArg1, diffuse, current, texel).a,
                            Argument(stage.alphaArg2, diffuse, current, texel).a);
        }
        current = out;
    }
    return current;
}

// Blends a source colour with a target colour by the state's factors.
[[gnu::always_inline]] inline Colour Blend(const State& state, const Colour& source, const Colour& target)
{
    const Colour fs = FactorOf(state.sourceBlend, source, target);
    const Colour ft = FactorOf(state.targetBlend, source, target);
    return {Saturate(source.r * fs.r + target.r * ft.r), Saturate(source.g * fs.g + target.g * ft.g),
            Saturate(source.b * fs.b + target.b * ft.b), Saturate(source.a * fs.a + target.a * ft.a)};
}

// Which attributes a draw needs per pixel.
struct Needs
{
    bool fog = false;
    bool stage[kMaxStages] = {};
    // The interpolated values (indices into a vertex) triangles work out.
    int values[kValues] = {};
    int count = 0;
};

class Context
{
public:
    Context(const State& state, Image& colour, Image* depth);

    // A primitive's corners on screen, `count` of them (a clipped polygon's may be many).
    void DrawCorners(const ClipVertex* const* corners, int count, Primitive primitive);

private:
    void Triangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c);
    void Line(const ClipVertex& a, const ClipVertex& b);
    void Point(const ClipVertex& a);
    // Shades one pixel from its screen-linear values (attributes still times 1/w).
    void Pixel(int x, int y, double z, double rhw, const double* linear, const float* lod);
    // A pixel's colour from its values, false where the alpha test drops it.
    bool Shade(double rhw, const double* linear, const float* lod, Colour* colour);
    // A shaded colour blended into the target and its depth written.
    void Put(int x, int y, const Colour& colour, uint32_t depthValue);
    // Whether every value a line's pixels read but depth is the same at both
    // ends, and so all along it.
    bool Uniform(const ClipVertex& a, const ClipVertex& b) const;
    // Runs the depth test; the value to store comes back in `value`.
    bool DepthPasses(int x, int y, double z, double rhw, uint32_t* value) const;
    // The depth buffer's value for a pixel at depth z and 1/w.
    uint32_t DepthValue(double z, double rhw) const;
    // Pixels lo to hi of row y of a flat triangle: the colour where the depth
    // test passes (planes as Triangle builds them).
    void FlatSpan(int y, int lo, int hi, uint32_t raw, const double* base, const double* ddx, const double* ddy);
    // Pixels lo to hi of row y of any other triangle, each shaded pixel by pixel
    // where the lanes do not take the draw; the stages in the mask `lodStages`
    // work out their level of detail per pixel.
    void ShadedSpan(int y, int lo, int hi, unsigned lodStages, const double* base, const double* ddx,
                    const double* ddy);
    // Whether every pixel of a triangle with corners (cx, cy) samples stage s's
    // top level magnified, whatever level of detail it would work out.
    bool Magnified(int s, const double* base, const double* ddx, const double* ddy, const double* cx,
                   const double* cy) const;
    template<size_t ColourBytes, size_t DepthBytes>
    void DepthTestedSpan(int y, int lo, int hi, uint32_t raw, const double* base, const double* ddx, const double* ddy);
    // Fetches pixels lo to hi of row y of the targets while the row above is
    // shaded: a tall triangle's pixels would otherwise mostly wait on memory.
    void PrefetchRow(int y, int lo, int hi) const;
    // A triangle of one colour everywhere, without texture, fog or blending, needs
    // only its depth per pixel: the raw colour, or false when each pixel must be shaded.
    bool FlatColour(const ClipVertex* const v[3], uint32_t* raw, bool* visible);

    const State& m_state;
    Image& m_colour;
    Image* m_depth;
    Needs m_needs;
    Sampler m_samplers[kMaxStages];
    double m_wFar = 1.0;
    int m_left, m_top, m_right, m_bottom;  // scissor, right and bottom exclusive
    uint32_t m_depthMax = 0;  // the depth buffer's largest value
    // Whether flat spans test their depths eight at a time, from the depth of
    // each column of the triangle lately begun.
    bool m_zOctets = false;
    std::vector<double> m_columns;
    // The planes of the triangle being drawn. Each triangle sets the values its
    // spans read (a flat one depth and 1/w only); values no triangle of the draw
    // reads stay 0 throughout.
    double m_base[kValues] = {}, m_ddx[kValues] = {}, m_ddy[kValues] = {};
    // Shaded spans eight pixels at a time, where the draw's state allows.
    std::optional<VectorSpans> m_vector;
};

Context::Context(const State& state, Image& colour, Image* depth)
    : m_state(state), m_colour(colour),
      m_depth(depth), m_samplers{Sampler(state.stages[0]), Sampler(state.stages[1]), Sampler(state.stages[2])}
{
    if (state.depth == DepthMode::Off) {
        m_depth = nullptr;
    }
    m_needs.fog = state.fog == FogMode::Vertex;
    for (int s = 0; s < kMaxStages; ++s) {
        m_needs.stage[s] = SamplesTexture(state, s);
    }
    // Depth, 1/w and the colour always; fog and coordinates as the draw reads them.
    for (int i = 2; i < 4 + kFog; ++i) {
        m_needs.values[m_needs.count++] = i;
    }
    if (m_needs.fog) {
        m_needs.values[m_needs.count++] = 4 + kFog;
    }
    for (int s = 0; s < kMaxStages; ++s) {
        if (m_needs.stage[s]) {
            m_needs.values[m_needs.count++] = 4 + kCoords + 2 * s;
            m_needs.values[m_needs.count++] = 4 + kCoords + 2 * s + 1;
        }
    }
    // The far distance of the projection scales w into the depth range.
    const double m22 = state.projection.m[2][2], m32 = state.projection.m[3][2];
    const double far = m32 / (1.0 - m22);
    m_wFar = std::isfinite(far) && far > 0 ? far : 1.0;
    const Viewport& v = state.viewport;
    m_left = std::clamp(v.x, 0, colour.Width());
    m_top = std::clamp(v.y, 0, colour.Height());
    m_right = std::clamp(v.x + std::max(v.width, 0), m_left, colour.Width());
    m_bottom = std::clamp(v.y + std::max(v.height, 0), m_top, colour.Height());
    m_depthMax = m_depth ? DepthMax(m_depth->PixelFormat()) : 0;
    m_zOctets = m_depth && state.depth == DepthMode::Z && m_depthMax < 0x80000000u && VectorLanes();
    m_vector.emplace(state, colour, m_depth, m_wFar, m_samplers, m_needs.values, m_needs.count);
}

void Context::DrawCorners(const ClipVertex* const* corners, int count, Primitive primitive)
{
    if (count == 1) {
        Point(*corners[0]);
        return;
    }
    if (primitive == Primitive::Lines || primitive == Primitive::LineStrip) {
        Line(*corners[0], *corners[1]);
        return;
    }
    // Orientation of the whole clipped polygon decides culling; y runs downwards.
    double area = 0;
    for (int i = 0; i < count; ++i) {
        const double* p = corners[i]->v;
        const double* q = corners[i + 1 < count ? i + 1 : 0]->v;
        area += p[0] * q[1] - q[0] * p[1];
    }
    if (area == 0 || (m_state.cull == Cull::Clockwise && area > 0) ||
        (m_state.cull == Cull::CounterClockwise && area < 0)) {
        return;
    }
    switch (m_state.fill) {
    case Fill::Point:
        for (int i = 0; i < count; ++i) {
            Point(*corners[i]);
        }
        break;
    case Fill::Wireframe:
        for (int i = 0; i < count; ++i) {
            Line(*corners[i], *corners[(i + 1) % count]);
        }
        break;
    case Fill::Solid:
        for (int i = 1; i + 1 < count; ++i) {
            Triangle(*corners[0], *corners[i], *corners[i + 1]);
        }
        break;
    }
}

// Rounds to the sub-pixel grid, halves away from zero. Positions come from a
// projected polygon inside the guard band, so the scaled value is far below
// 2^52: its truncation and the remainder are exact.
int64_t Snap(double v)
{
    const double scaled = v * static_cast<double>(kOne);
    const int64_t whole = static_cast<int64_t>(scaled);
    const double rest = scaled - static_cast<double>(whole);
    return whole + (rest >= 0.5) - (rest <= -0.5);
}

// n = q d + m with 0 <= m < d, for d > 0. Edge values inside the guard band
// stay below 2^50, so both are exact as doubles and their quotient, truncated,
// lies within a unit of the floor, which the remainder settles: far cheaper
// than a 64-bit division.
void Split(int64_t n, int64_t d, int64_t* q, int64_t* m)
{
    int64_t whole = static_cast<int64_t>(static_cast<double>(n) / static_cast<double>(d));
    int64_t rest = n - whole * d;
    if (rest < 0) {
        --whole;
        rest += d;
    } else if (rest >= d) {
        ++whole;
        rest -= d;
    }
    *q = whole;
    *m = rest;
}

// An edge's bound on the steps t of each row in turn, where its value r + s t
// is not negative: from ceil(-r / s) on where s > 0, up to floor(r / -s) where
// s < 0. The quotient and its remainder move by fixed amounts from row to row.
class EdgeWalk
{
public:
    EdgeWalk() = default;
    EdgeWalk(int64_t r, int64_t s, int64_t rowStep) : m_r(r), m_s(s), m_rowStep(rowStep)
    {
        if (s != 0) {
            m_d = s > 0 ? s : -s;
            Split(s > 0 ? -r + s - 1 : r, m_d, &m_q, &m_m);
            Split(s > 0 ? -rowStep : rowStep, m_d, &m_dq, &m_dm);
        }
    }

    // Narrows [first, last] to the current row's steps inside the edge, then
    // moves on to the next row.
    void Narrow(int64_t* first, int64_t* last)
    {
        // Selections and a carry, not branches: which way they go follows the
        // edge's slope from row to row, which no predictor learns.
        if (m_s > 0) {
            *first = m_r < 0 ? std::max(*first, m_q) : *first;
        } else {
            *last = m_r < 0 ? -1 : m_s < 0 ? std::min(*last, m_q) : *last;
        }
        m_r += m_rowStep;
        m_m += m_dm;
        const int64_t carry = m_m >= m_d;
        m_m -= m_d & -carry;
        m_q += m_dq + carry;
    }

private:
    int64_t m_r = 0, m_s = 0, m_rowStep = 0;
    // The quotient and remainder by d of -r + s - 1 (s > 0) or r (s < 0), and
    // of their step from row to row.
    int64_t m_d = 1, m_q = 0, m_m = 0, m_dq = 0, m_dm = 0;
};

void Context::Triangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c)
{
    const ClipVertex* v[3] = {&a, &b, &c};
    int64_t x[3], y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = Snap(v[i]->v[0]);
        y[i] = Snap(v[i]->v[1]);
    }
    int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    if (area == 0) {
        return;
    }
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(x[1], x[2]);
        std::swap(y[1], y[2]);
        area = -area;
    }
    // Pixel centres lie on whole pixel coordinates.
    const auto ceilPixel = [](int64_t f) { return static_cast<int>((f + kOne - 1) >> kSubPixelBits); };
    const auto floorPixel = [](int64_t f) { return static_cast<int>(f >> kSubPixelBits); };
    const int x0 = std::max(m_left, ceilPixel(std::min({x[0], x[1], x[2]})));
    const int x1 = std::min(m_right - 1, floorPixel(std::max({x[0], x[1], x[2]})));
    const int y0 = std::max(m_top, ceilPixel(std::min({y[0], y[1], y[2]})));
    const int y1 = std::min(m_bottom - 1, floorPixel(std::max({y[0], y[1], y[2]})));
    if (x0 > x1 || y0 > y1) {
        return;
    }
    // A small triangle's rows are likely far from the last one's: their first
    // pixels are fetched while the set-up below runs.
    if (y1 - y0 < kPrefetchRows) {
        for (int py = y0; py <= y1; ++py) {
            __builtin_prefetch(m_colour.At(x0, py), 1);
            if (m_depth) {
                __builtin_prefetch(m_depth->At(x0, py), 1);
            }
        }
    }
    // Edge k runs from vertex k to k + 1 with the inside positive; a pixel centre
    // on an edge belongs to the triangle only on a top or a left edge.
    EdgeWalk edges[3];
    for (int k = 0; k < 3; ++k) {
        const int n = (k + 1) % 3;
        const int64_t dx = x[n] - x[k], dy = y[n] - y[k];
        const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
        edges[k] =
            EdgeWalk(dx * (y0 * kOne - y[k]) - dy * (x0 * kOne - x[k]) - (topLeft ? 0 : 1), -dy * kOne, dx * kOne);
    }
    // Planes of the screen-linear values over the snapped positions.
    const double ex1 = static_cast<double>(x[1] - x[0]) / kOne, ey1 = static_cast<double>(y[1] - y[0]) / kOne;
    const double ex2 = static_cast<double>(x[2] - x[0]) / kOne, ey2 = static_cast<double>(y[2] - y[0]) / kOne;
    const double inverse = 1.0 / (ex1 * ey2 - ex2 * ey1);
    const double ox = static_cast<double>(x[0]) / kOne, oy = static_cast<double>(y[0]) / kOne;
    uint32_t flatRaw = 0;
    bool visible = true;
    const bool flat = FlatColour(v, &flatRaw, &visible);
    if (!visible) {
        return;
    }
    // A flat triangle's spans read only the first two values, depth and 1/w.
    const int planes = flat ? 2 : m_needs.count;
    double* const base = m_base;
    double* const ddx = m_ddx;
    double* const ddy = m_ddy;
    for (int n = 0; n < planes; ++n) {
        const int i = m_needs.values[n];
        const double q0 = v[0]->v[i], q1 = v[1]->v[i] - q0, q2 = v[2]->v[i] - q0;
        ddx[i] = (q1 * ey2 - q2 * ey1) * inverse;
        ddy[i] = (q2 * ex1 - q1 * ex2) * inverse;
        base[i] = q0 - ddx[i] * ox - ddy[i] * oy;
    }
    if (flat && m_zOctets) {
        m_columns.resize(std::max(m_columns.size(), static_cast<size_t>(x1) + 1));
        for (int x = x0; x <= x1; ++x) {
            m_columns[x] = base[2] + ddx[2] * x;
        }
    }
    const double cx[3] = {ox, ox + ex1, ox + ex2}, cy[3] = {oy, oy + ey1, oy + ey2};
    unsigned lodStages = 0;
    for (int s = 0; s < kMaxStages; ++s) {
        if (m_needs.stage[s] && m_samplers[s].NeedsLod() && !Magnified(s, base, ddx, ddy, cx, cy)) {
            lodStages |= 1u << s;
        }
    }
    const bool lanes = !flat && m_vector->Usable();
    if (lanes) {
        m_vector->Begin(base, ddx, ddy);
    }
    // Each row's covered pixels follow from the edges at once. The lanes take
    // rows of up to eight pixels in pieces, which may wait for the next row:
    // the triangle covers each pixel once, so the order they are shaded in
    // changes nothing.
    for (int py = y0; py <= y1; ++py) {
        int64_t first = 0, last = x1 - x0;
        for (EdgeWalk& edge : edges) {
            edge.Narrow(&first, &last);
        }
        if (first > last) {
            continue;
        }
        const int lo = x0 + static_cast<int>(first), hi = x0 + static_cast<int>(last);
        if (py < y1 && y1 - y0 >= kPrefetchRows) {
            PrefetchRow(py + 1, lo, hi);
        }
        if (flat) {
            FlatSpan(py, lo, hi, flatRaw, base, ddx, ddy);
        } else if (lanes && hi - lo < 8) {
            m_vector->ShortSpan(py, lo, hi, lodStages);
        } else if (lanes) {
            m_vector->Span(py, lo, hi, lodStages);
        } else {
            ShadedSpan(py, lo, hi, lodStages, base, ddx, ddy);
        }
    }
    if (lanes) {
        m_vector->Flush(lodStages);
    }
}

void Context::PrefetchRow(int y, int lo, int hi) const
{
    constexpr int kLine = 64;
    const auto fetch = [&](const Image& image) {
        const uint8_t* const end = image.At(hi, y);
        for (const uint8_t* at = image.At(lo, y); at < end; at += kLine) {
            __builtin_prefetch(at, 1);
        }
        __builtin_prefetch(end, 1);
    };
    fetch(m_colour);
    if (m_depth) {
        fetch(*m_depth);
    }
}

bool Context::Magnified(int s, const double* base, const double* ddx, const double* ddy, const double* cx,
                        const double* cy) const
{
    // A pixel inside takes values between the corners' and the span loop's
    // rounding moves them by a few units in the last place of their terms: an
    // upper bound of the rho it works out, below 1/4, keeps its level of detail
    // under 0 with room for the rounding of the bound itself.
    double extentX = 0, extentY = 0;
    for (int i = 0; i < 3; ++i) {
        extentX = std::max(extentX, std::fabs(cx[i]));
        extentY = std::max(extentY, std::fabs(cy[i]));
    }
    // The largest magnitude a value takes at a covered pixel, and for k = 3 the smallest.
    const auto bounds = [&](int k, double* smallest, double* largest) {
        const double slack = 16 * std::numeric_limits<double>::epsilon() *
                             (std::fabs(base[k]) + std::fabs(ddx[k]) * extentX + std::fabs(ddy[k]) * extentY);
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (int i = 0; i < 3; ++i) {
            const double at = base[k] + ddx[k] * cx[i] + ddy[k] * cy[i];
            lo = std::min(lo, at);
            hi = std::max(hi, at);
        }
        *smallest = lo - slack;
        *largest = std::max(std::fabs(lo), std::fabs(hi)) + slack;
    };
    double r = 0, unused = 0, u = 0, v = 0;
    bounds(3, &r, &unused);
    if (!(r > 0)) {
        return false;
    }
    const int iu = 4 + kCoords + 2 * s, iv = iu + 1;
    bounds(iu, &unused, &u);
    bounds(iv, &unused, &v);
    u /= r;
    v /= r;
    const Image& top = *m_state.stages[s].texture.level[0];
    // The squared derivative along x or y, as ShadedSpan works it out, at most.
    const auto along = [&](const double* d) {
        const double du = (std::fabs(d[iu]) + u * std::fabs(d[3])) / r * top.Width();
        const double dv = (std::fabs(d[iv]) + v * std::fabs(d[3])) / r * top.Height();
        return du * du + dv * dv;
    };
    return along(ddx) < 0.25 && along(ddy) < 0.25;
}

void Context::ShadedSpan(int y, int lo, int hi, unsigned lodStages, const double* base, const double* ddx,
                         const double* ddy)
{
    double linear[kValues] = {}, row[kValues] = {};
    float lod[kMaxStages] = {};
    for (int n = 0; n < m_needs.count; ++n) {
        const int i = m_needs.values[n];
        row[i] = ddy[i] * y;
    }
    for (int x = lo; x <= hi; ++x) {
        for (int n = 0; n < m_needs.count; ++n) {
            const int i = m_needs.values[n];
            linear[i] = base[i] + ddx[i] * x + row[i];
        }
        for (int s = 0; s < kMaxStages; ++s) {
            if (!(lodStages >> s & 1)) {
                continue;
            }
            // Screen derivatives of u and v: d(q/r) = (dq - (q/r) dr) / r.
            const int iu = 4 + kCoords + 2 * s, iv = iu + 1;
            const double r = linear[3], u = linear[iu] / r, vv = linear[iv] / r;
            const Image& top = *m_state.stages[s].texture.level[0];
            const double dux = (ddx[iu] - u * ddx[3]) / r * top.Width();
            const double dvx = (ddx[iv] - vv * ddx[3]) / r * top.Height();
            const double duy = (ddy[iu] - u * ddy[3]) / r * top.Width();
            const double dvy = (ddy[iv] - vv * ddy[3]) / r * top.Height();
            const double rho = std::max(dux * dux + dvx * dvx, duy * duy + dvy * dvy);
            lod[s] = m_samplers[s].Lod(rho);
        }
        Pixel(x, y, linear[2], linear[3], linear, lod);
    }
}

void Context::Line(const ClipVertex& a, const ClipVertex& b)
{
    const double dx = b.v[0] - a.v[0], dy = b.v[1] - a.v[1];
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const int major = xMajor ? 0 : 1;
    const double start = a.v[major], length = xMajor ? dx : dy;
    if (length == 0) {
        return;
    }
    // The first end's pixel is drawn and the last end's is not, so strips meet without overlap.
    int lo, hi;
    if (length > 0) {
        lo = static_cast<int>(std::ceil(start));
        hi = static_cast<int>(std::ceil(b.v[major]));
    } else {
        lo = static_cast<int>(std::floor(b.v[major])) + 1;
        hi = static_cast<int>(std::floor(start)) + 1;
    }
    lo = std::max(lo, xMajor ? m_left : m_top);
    hi = std::min(hi, xMajor ? m_right : m_bottom);
    // Only the minor position and the values the draw's pixels read move along the line.
    double linear[kValues] = {};
    const float lod[kMaxStages] = {};
    // A line whose pixels differ in depth alone is shaded once.
    const bool uniform = Uniform(a, b);
    Colour shaded;
    if (uniform && !Shade(a.v[3], a.v, lod, &shaded)) {
        return;
    }
    for (int i = lo; i < hi; ++i) {
        const double t = (i - start) / length;
        linear[1 - major] = a.v[1 - major] + (b.v[1 - major] - a.v[1 - major]) * t;
        for (int n = 0; n < (uniform ? 1 : m_needs.count); ++n) {
            const int k = m_needs.values[n];
            linear[k] = a.v[k] + (b.v[k] - a.v[k]) * t;
        }
        const int minor = static_cast<int>(std::floor(linear[1 - major] + 0.5));
        const int px = xMajor ? i : minor, py = xMajor ? minor : i;
        if (px < m_left || px >= m_right || py < m_top || py >= m_bottom) {
            continue;
        }
        uint32_t depthValue = 0;
        if (!uniform) {
            Pixel(px, py, linear[2], linear[3], linear, lod);
        } else if (!m_depth || DepthPasses(px, py, linear[2], a.v[3], &depthValue)) {
            Put(px, py, shaded, depthValue);
        }
    }
}

bool Context::Uniform(const ClipVertex& a, const ClipVertex& b) const
{
    // The first value is depth. A value the same at both ends keeps it
    // along the line, but for -0, which moving by +0 makes +0.
    for (int n = 1; n < m_needs.count; ++n) {
        const double value = a.v[m_needs.values[n]];
        if (b.v[m_needs.values[n]] != value || (value == 0 && std::signbit(value))) {
            return false;
        }
    }
    return true;
}

void Context::Point(const ClipVertex& a)
{
    const int px = static_cast<int>(std::ceil(a.v[0] - 0.5)), py = static_cast<int>(std::ceil(a.v[1] - 0.5));
    const float lod[kMaxStages] = {};
    if (px >= m_left && px < m_right && py >= m_top && py < m_bottom) {
        Pixel(px, py, a.v[2], a.v[3], a.v, lod);
    }
}

// A depth buffer's value at depth z and 1/w: w over the far distance when
// w-buffering, scaled to the buffer's largest value.
[[gnu::always_inline]] inline uint32_t DepthOf(bool byW, double wFar, double scale, double z, double rhw)
{
    const double d = byW ? 1.0 / rhw / wFar : z;
    return static_cast<uint32_t>(Saturate(static_cast<float>(d)) * scale + 0.5);
}

uint32_t Context::DepthValue(double z, double rhw) const
{
    return DepthOf(m_state.depth == DepthMode::W, m_wFar, m_depthMax, z, rhw);
}

[[gnu::always_inline]] inline bool Context::DepthPasses(int x, int y, double z, double rhw, uint32_t* value) const
{
    *value = DepthValue(z, rhw);
    return Passes(m_state.depthCompare, *value, m_depth->ReadRaw(x, y) & m_depthMax);
}

void Context::FlatSpan(int y, int lo, int hi, uint32_t raw, const double* base, const double* ddx, const double* ddy)
{
    if (!m_depth || m_state.depthCompare == Compare::Never) {
        if (!m_depth) {
            m_colour.Fill(lo, y, hi + 1, y + 1, raw);
        }
        return;
    }
    // A depth that does not change along the row, always passing: two fills.
    if (m_state.depthCompare == Compare::Always && m_state.depth == DepthMode::Z && ddx[2] == 0) {
        m_colour.Fill(lo, y, hi + 1, y + 1, raw);
        if (m_state.depthWrite) {
            m_depth->Fill(lo, y, hi + 1, y + 1, DepthValue(base[2] + ddy[2] * y, base[3] + ddy[3] * y));
        }
        return;
    }
    // Colour targets and depth buffers hold 2 or 4 bytes a pixel.
    const bool wideColour = BytesPerUnit(m_colour.PixelFormat()) == 4;
    const bool wideDepth = BytesPerUnit(m_depth->PixelFormat()) == 4;
    if (wideColour && wideDepth) {
        DepthTestedSpan<4, 4>(y, lo, hi, raw, base, ddx, ddy);
    } else if (wideColour) {
        DepthTestedSpan<4, 2>(y, lo, hi, raw, base, ddx, ddy);
    } else if (wideDepth) {
        DepthTestedSpan<2, 4>(y, lo, hi, raw, base, ddx, ddy);
    } else {
        DepthTestedSpan<2, 2>(y, lo, hi, raw, base, ddx, ddy);
    }
}

// Pixels x to hi of a z-buffered flat span eight at a time while eight remain,
// for depth buffers of at most 24 bits: the same double arithmetic as DepthOf,
// lane by lane, so every stored value is the one the plain loop stores. Columns
// hold each x's sum of the plane's first two terms, to which the row's is added.
// The first pixel left for the plain loop comes back.
template<size_t ColourBytes, size_t DepthBytes, Compare compare>
__attribute__((target("avx2"))) int ZTestedOctets(uint8_t* colour, uint8_t* depth, int x, int hi, uint32_t raw,
                                                  const double* columns, double rowTerm, uint32_t max, bool write)
{
    const __m256d row = _mm256_set1_pd(rowTerm);
    const __m256d scale = _mm256_set1_pd(max), half = _mm256_set1_pd(0.5);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m256i mask = _mm256_set1_epi32(static_cast<int>(max)), colours = _mm256_set1_epi32(static_cast<int>(raw));
    for (; x <= hi - 7; x += 8) {
        __m128i half_values[2];
        for (int h = 0; h < 2; ++h) {
            const __m256d z = _mm256_add_pd(_mm256_loadu_pd(columns + x + 4 * h), row);
            // Saturate's upper end; a NaN stays one, converting to the integer
            // indefinite, which like every negative result is raised to 0 below.
            const __m128 clamped = _mm_min_ps(one, _mm256_cvtpd_ps(z));
            half_values[h] = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(_mm256_cvtps_pd(clamped), scale), half));
        }
        const __m256i value =
            _mm256_max_epi32(_mm256_set_m128i(half_values[1], half_values[0]), _mm256_setzero_si256());
        uint8_t* const depth_at = depth + static_cast<size_t>(x) * DepthBytes;
        uint8_t* const colour_at = colour + static_cast<size_t>(x) * ColourBytes;
        const __m256i stored = DepthBytes == 4
                                   ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(depth_at))
                                   : _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(depth_at)));
        const __m256i pass = PassMask(compare, value, _mm256_and_si256(stored, mask));
        const unsigned passed = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(pass)));
        if (ColourBytes == 4 && DepthBytes == 4) {
            if (passed == 0xFF) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(colour_at), colours);
                if (write) {
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(depth_at), value);
                }
            } else if (passed != 0) {
                _mm256_maskstore_epi32(reinterpret_cast<int*>(colour_at), pass, colours);
                if (write) {
                    _mm256_maskstore_epi32(reinterpret_cast<int*>(depth_at), pass, value);
                }
            }
            continue;
        }
        alignas(32) uint32_t values[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(values), value);
        for (int lane = 0; lane < 8; ++lane) {
            if (passed & (1u << lane)) {
                std::memcpy(colour_at + lane * ColourBytes, &raw, ColourBytes);
                if (write) {
                    std::memcpy(depth_at + lane * DepthBytes, &values[lane], DepthBytes);
                }
            }
        }
    }
    return x;
}

// The octet loop with the depth test's comparison made fixed.
template<size_t ColourBytes, size_t DepthBytes>
auto ZTestedOctetsFor(Compare compare)
{
    switch (compare) {
    case Compare::Never: return ZTestedOctets<ColourBytes, DepthBytes, Compare::Never>;
    case Compare::Less: return ZTestedOctets<ColourBytes, DepthBytes, Compare::Less>;
    case Compare::Equal: return ZTestedOctets<ColourBytes, DepthBytes, Compare::Equal>;
    case Compare::LessEqual: return ZTestedOctets<ColourBytes, DepthBytes, Compare::LessEqual>;
    case Compare::Greater: return ZTestedOctets<ColourBytes, DepthBytes, Compare::Greater>;
    case Compare::NotEqual: return ZTestedOctets<ColourBytes, DepthBytes, Compare::NotEqual>;
    case Compare::GreaterEqual: return ZTestedOctets<ColourBytes, DepthBytes, Compare::GreaterEqual>;
    case Compare::Always: break;
    }
    return ZTestedOctets<ColourBytes, DepthBytes, Compare::Always>;
}

template<size_t ColourBytes, size_t DepthBytes>
void Context::DepthTestedSpan(int y, int lo, int hi, uint32_t raw, const double* base, const double* ddx,
                              const double* ddy)
{
    uint8_t* colour = m_colour.Bits() + static_cast<size_t>(y) * m_colour.Pitch();
    uint8_t* depth = m_depth->Bits() + static_cast<size_t>(y) * m_depth->Pitch();
    const uint32_t max = m_depthMax;
    const double scale = max, wFar = m_wFar;
    const Compare compare = m_state.depthCompare;
    const bool write = m_state.depthWrite, byW = m_state.depth == DepthMode::W;
    int x = lo;
    if (m_zOctets) {
        x = ZTestedOctetsFor<ColourBytes, DepthBytes>(compare)(colour, depth, lo, hi, raw, m_columns.data(), ddy[2] * y,
                                                               max, write);
    }
    for (; x <= hi; ++x) {
        const uint32_t value =
            DepthOf(byW, wFar, scale, base[2] + ddx[2] * x + ddy[2] * y, base[3] + ddx[3] * x + ddy[3] * y);
        uint32_t stored = 0;
        std::memcpy(&stored, depth + x * DepthBytes, DepthBytes);
        if (Passes(compare, value, stored & max)) {
            std::memcpy(colour + x * ColourBytes, &raw, ColourBytes);
            if (write) {
                std::memcpy(depth + x * DepthBytes, &value, DepthBytes);
            }
        }
    }
}

bool Context::FlatColour(const ClipVertex* const v[3], uint32_t* raw, bool* visible)
{
    if (m_state.fog != FogMode::Off || m_state.blend) {
        return false;
    }
    for (int s = 0; s < kMaxStages; ++s) {
        if (m_needs.stage[s]) {
            return false;
        }
    }
    // All twelve quotients first, so that they are worked out side by side.
    double quotient[3][4];
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 4; ++k) {
            quotient[i][k] = v[i]->v[4 + kColour + k] / v[i]->v[3];
        }
    }
    float c[4];
    for (int k = 0; k < 4; ++k) {
        const double first = quotient[0][k];
        if (quotient[1][k] != first || quotient[2][k] != first) {
            return false;
        }
        c[k] = Saturate(static_cast<float>(first));
    }
    const float coords[2 * kMaxStages] = {}, lod[kMaxStages] = {};
    const Colour colour = CombineStages(m_state, m_samplers, {c[0], c[1], c[2], c[3]}, coords, lod);
    *visible = !m_state.alphaTest || Passes(m_state.alphaCompare, ToByte(colour.a), m_state.alphaReference);
    *raw = Encode(m_colour.PixelFormat(), colour);
    return true;
}

[[gnu::always_inline]] inline bool Context::Shade(double rhw, const double* linear, const float* lod, Colour* colour)
{
    const double w = 1.0 / rhw;
    const double* attributes = linear + 4;
    const Colour diffuse{Saturate(static_cast<float>(attributes[kColour] * w)),
                         Saturate(static_cast<float>(attributes[kColour + 1] * w)),
                         Saturate(static_cast<float>(attributes[kColour + 2] * w)),
                         Saturate(static_cast<float>(attributes[kColour + 3] * w))};
    float coords[2 * kMaxStages] = {};
    for (int s = 0; s < kMaxStages; ++s) {
        if (m_needs.stage[s]) {
            coords[2 * s] = static_cast<float>(attributes[kCoords + 2 * s] * w);
            coords[2 * s + 1] = static_cast<float>(attributes[kCoords + 2 * s + 1] * w);
        }
    }
    Colour c = CombineStages(m_state, m_samplers, diffuse, coords, lod);
    if (m_state.alphaTest && !Passes(m_state.alphaCompare, ToByte(c.a), m_state.alphaReference)) {
        return false;
    }
    if (m_state.fog != FogMode::Off) {
        const float f = m_state.fog == FogMode::Vertex
                            ? Saturate(static_cast<float>(attributes[kFog] * w))
                            : Saturate(static_cast<float>((m_state.fogEnd - w) / (m_state.fogEnd - m_state.fogStart)));
        const Colour& fog = m_state.fogColour;
        c = {c.r * f + fog.r * (1 - f), c.g * f + fog.g * (1 - f), c.b * f + fog.b * (1 - f), c.a};
    }
    *colour = c;
    return true;
}

[[gnu::always_inline]] inline void Context::Put(int x, int y, const Colour& colour, uint32_t depthValue)
{
    m_colour.Write(x, y, m_state.blend ? Blend(m_state, colour, m_colour.Read(x, y)) : colour);
    if (m_depth && m_state.depthWrite) {
        m_depth->WriteRaw(x, y, depthValue);
    }
}

[[gnu::always_inline]] inline void Context::Pixel(int x, int y, double z, double rhw, const double* linear,
                                                  const float* lod)
{
    uint32_t depthValue = 0;
    Colour colour;
    if ((m_depth && !DepthPasses(x, y, z, rhw, &depthValue)) || !Shade(rhw, linear, lod, &colour)) {
        return;
    }
    Put(x, y, colour, depthValue);
}

// Runs `each` over the vertex numbers of every primitive in the list.
template<typename Each>
void Assemble(Primitive primitive, size_t count, Each each)
{
    switch (primitive) {
    case Primitive::Points:
        for (size_t i = 0; i < count; ++i) {
            each(i, i, i, 1);
        }
        break;
    case Primitive::Lines:
        for (size_t i = 0; i + 1 < count; i += 2) {
            each(i, i + 1, i + 1, 2);
        }
        break;
    case Primitive::LineStrip:
        for (size_t i = 0; i + 1 < count; ++i) {
            each(i, i + 1, i + 1, 2);
        }
        break;
    case Primitive::Triangles:
        for (size_t i = 0; i + 2 < count; i += 3) {
            each(i, i + 1, i + 2, 3);
        }
        break;
    case Primitive::TriangleStrip:
        // Every second triangle swaps its first two corners to keep the winding.
        for (size_t i = 0; i + 2 < count; ++i) {
            if (i % 2) {
                each(i + 1, i, i + 2, 3);
            } else {
                each(i, i + 1, i + 2, 3);
            }
        }
        break;
    case Primitive::TriangleFan:
        for (size_t i = 1; i + 1 < count; ++i) {
            each(0, i, i + 1, 3);
        }
        break;
    }
}

}

bool Passes(Compare compare, uint32_t value, uint32_t reference)
{
    switch (compare) {
    case Compare::Never: return false;
    case Compare::Less: return value < reference;
    case Compare::Equal: return value == reference;
    case Compare::LessEqual: return value <= reference;
    case Compare::Greater: return value > reference;
    case Compare::NotEqual: return value != reference;
    case Compare::GreaterEqual: return value >= reference;
    case Compare::Always: return true;
    }
    return false;
}

DrawResult Draw(const State& state, const VertexLayout& layout, const uint8_t* vertices, size_t vertexCount,
                Primitive primitive, const uint16_t* indices, size_t count, Image& colour, Image* depth)
{
    if (!IsColourTarget(colour.PixelFormat()) || colour.Empty() ||
        (depth &&
         (!IsDepth(depth->PixelFormat()) || depth->Width() < colour.Width() || depth->Height() < colour.Height()))) {
        return DrawResult::BadTarget;
    }
    if (indices) {
        for (size_t i = 0; i < count; ++i) {
            if (indices[i] >= vertexCount) {
                return DrawResult::IndexOutOfRange;
            }
        }
    } else if (count > vertexCount) {
        return DrawResult::IndexOutOfRange;
    }
    const VertexProcessor processor(state, layout);
    const size_t stride = static_cast<size_t>(layout.Stride());
    const bool wraps = std::any_of(std::begin(state.wrap), std::end(state.wrap), [](uint32_t w) { return w != 0; });
    // Each vertex is processed once, on first use; one that passes clipping on
    // its own is projected once too, and the primitives whose corners all do
    // take it as it is. A list without indices uses every vertex once, so its
    // vertices go straight into their primitive; wrapping moves corners by
    // their primitive's first, so such a draw clips every primitive whole.
    const bool shared = indices || primitive == Primitive::LineStrip || primitive == Primitive::TriangleStrip ||
                        primitive == Primitive::TriangleFan;
    enum Seen : uint8_t
    {
        Unseen,
        Processed,
        Alone
    };
    const size_t cached = shared ? vertexCount : 0;
    std::vector<Seen> seen(cached, Unseen);
    const std::unique_ptr<ClipVertex[]> processed(new ClipVertex[cached]), screen(new ClipVertex[wraps ? 0 : cached]);
    const auto process = [&](size_t index) {
        if (seen[index] == Unseen) {
            processor.Process(vertices + index * stride, processed[index]);
            const bool alone =
                !wraps && ProjectAlone(processed[index], layout.transformed, state.viewport, screen[index]);
            seen[index] = alone ? Alone : Processed;
        }
        return seen[index];
    };
    Context context(state, colour, depth);
    Assemble(primitive, count, [&](size_t a, size_t b, size_t c, int corners) {
        const size_t vertex[3] = {indices ? indices[a] : a, indices ? indices[b] : b, indices ? indices[c] : c};
        bool alone = shared;
        for (int i = 0; i < corners && shared; ++i) {
            alone = process(vertex[i]) == Alone && alone;
        }
        if (alone) {
            const ClipVertex* const onScreen[3] = {&screen[vertex[0]], &screen[vertex[1]], &screen[vertex[2]]};
            context.DrawCorners(onScreen, corners, primitive);
            return;
        }
        Polygon polygon;
        polygon.count = corners;
        for (int i = 0; i < corners; ++i) {
            if (shared) {
                polygon.vertex[i] = processed[vertex[i]];
            } else {
                processor.Process(vertices + vertex[i] * stride, polygon.vertex[i]);
            }
        }
        if (wraps) {
            Wrap(polygon, state);
        }
        if (ClipAndProject(polygon, layout.transformed, state.viewport)) {
            const ClipVertex* onScreen[Polygon::kMax];
            for (int i = 0; i < polygon.count; ++i) {
                onScreen[i] = &polygon.vertex[i];
            }
            context.DrawCorners(onScreen, polygon.count, primitive);
        }
    });
    return DrawResult::Ok;
}

}
