#include "engine/gui/TextLayout.h"

#include "engine/gui/Font.h"
#include "engine/render/VertexWriter.h"

namespace
{
constexpr float layout_depth = 0.1f;

// A glyph's quad on screen and its texture area.
struct sLaidQuad
{
    KcRect<float> m_rect;
    KcRect<float> m_area;
};

// Moves one clipped edge of the quad to the clip's, and its texture
// coordinate in proportion.
void CutEdge(float& edge, float& coordinate, float clip_edge, float extent, float texture_extent)
{
    coordinate += (clip_edge - edge) / extent * texture_extent;
    edge = clip_edge;
}

bool HasArea(const KcRect<float>& r)
{
    return r.left < r.right && r.top < r.bottom;
}

// Two triangles of the text's list, in the current colour and alpha.
void AppendGlyphTriangles(KcGraphicsEngine& engine, const sLaidQuad& quad)
{
    const KcGraphicsEngine::sVertexState& s = engine.State().m_vertex;
    const KcRect<float>& r = quad.m_rect;
    const KcRect<float>& a = quad.m_area;
    // Corners bottom-left, top-left, bottom-right, top-right.
    const __m128 position_red[4] = {
        _mm_setr_ps(r.left, r.bottom, layout_depth, s.m_r), _mm_setr_ps(r.left, r.top, layout_depth, s.m_r),
        _mm_setr_ps(r.right, r.bottom, layout_depth, s.m_r), _mm_setr_ps(r.right, r.top, layout_depth, s.m_r)};
    const __m128 green_to_u[4] = {
        _mm_setr_ps(s.m_g, s.m_b, s.m_alpha, a.left), _mm_setr_ps(s.m_g, s.m_b, s.m_alpha, a.left),
        _mm_setr_ps(s.m_g, s.m_b, s.m_alpha, a.right), _mm_setr_ps(s.m_g, s.m_b, s.m_alpha, a.right)};
    const float v[4] = {a.bottom, a.top, a.bottom, a.top};
    KWriteQuad(engine.AppendVertices(6), position_red, green_to_u, v, {0, 1, 2, 2, 1, 3});
}
}  // namespace

bool KcTextLayout::ClipGlyph(KcRect<float>& r, KcRect<float>& a, const KcRect<float>& clip)
{
    if (clip.left <= r.left && clip.top <= r.top && clip.right >= r.right && clip.bottom >= r.bottom) {
        return true;
    }
    const bool empty = r.left == r.right || r.top == r.bottom || clip.left == clip.right || clip.top == clip.bottom;
    if (empty || r.right <= clip.left || r.left >= clip.right || r.bottom <= clip.top || r.top >= clip.bottom) {
        return false;
    }
    const float width = r.right - r.left, height = r.bottom - r.top;
    const float texture_width = a.right - a.left, texture_height = a.bottom - a.top;
    if (clip.left > r.left) {
        CutEdge(r.left, a.left, clip.left, width, texture_width);
    }
    if (clip.right < r.right) {
        CutEdge(r.right, a.right, clip.right, width, texture_width);
    }
    if (clip.top > r.top) {
        CutEdge(r.top, a.top, clip.top, height, texture_height);
    }
    if (clip.bottom < r.bottom) {
        CutEdge(r.bottom, a.bottom, clip.bottom, height, texture_height);
    }
    return true;
}

void KcTextLayout::Lay(const KcString& text, const KcFont& font, bool measure)
{
    m_empty = text.IsEmpty();
    m_kept.Forget();
    m_glyphs.clear();
    m_lead = 0;
    m_width = m_ascent_extent = m_descent_extent = 0.0f;
    if (measure) {
        font.GetTextSize(text, m_width, m_ascent_extent, m_descent_extent);
    }
    if (m_empty) {
        return;
    }
    const unsigned n = text.Length();
    const char* const s = text.CString();
    if (const KcGlyph* first = font.GetGlyph(s[0])) {
        m_lead = first->BlackBox().left - first->CharacterCell().left;
    }
    for (unsigned i = 0; i < n; ++i) {
        if (const KcGlyph* glyph = font.GetGlyph(s[i])) {
            // The last glyph kerns against the text's terminating zero.
            m_glyphs.push_back(sGlyph{glyph->BlackBox(), glyph->TextureArea(),
                                      glyph->CharacterCell().Width() + font.Kern(s[i], s[i + 1])});
        }
    }
}

void KcTextLayout::Draw(KcGraphicsEngine& engine, const KcPoint<float>& point, const KcFont& font,
                        const KcRect<float>* clip, KcGraphicsEngine::eTextAlignment alignment)
{
    if (m_empty) {
        return;
    }
    const KcGraphicsEngine::sVertexState& s = engine.State().m_vertex;
    sDrawnFor drawn_for{point, KcRect<float>(), clip != nullptr, alignment, s.m_r, s.m_g, s.m_b, s.m_alpha};
    if (clip) {
        drawn_for.m_clip = *clip;
    }
    engine.SetTexture(font.Texture());
    engine.Begin(KcGraphicsEngine::PT_TriangleList);
    m_kept.Add(engine, drawn_for, [&] { MakeVertices(engine, point, font, clip, alignment); });
    engine.End();
    engine.SetTextureImage(nullptr);
}

void KcTextLayout::MakeVertices(KcGraphicsEngine& engine, const KcPoint<float>& point, const KcFont& font,
                                const KcRect<float>* clip, KcGraphicsEngine::eTextAlignment alignment) const
{
    float x = point.x;
    if (alignment != KcGraphicsEngine::AL_Left) {
        x -= alignment == KcGraphicsEngine::AL_Centre ? m_width / 2 : m_width;
    }
    const float baseline = point.y + static_cast<float>(font.Ascent());
    x -= static_cast<float>(m_lead);
    for (const sGlyph& glyph : m_glyphs) {
        const KcRect<int>& box = glyph.m_box;
        sLaidQuad quad{KcRect<float>(x + static_cast<float>(box.left), baseline + static_cast<float>(box.top),
                                     x + static_cast<float>(box.right), baseline + static_cast<float>(box.bottom)),
                       glyph.m_area};
        if (!clip || (ClipGlyph(quad.m_rect, quad.m_area, *clip) && HasArea(quad.m_rect))) {
            AppendGlyphTriangles(engine, quad);
        }
        x += static_cast<float>(glyph.m_advance);
    }
}
