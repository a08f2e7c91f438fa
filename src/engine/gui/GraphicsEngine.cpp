// The text half of the graphics engine's 2D drawing: it reads fonts, which the
// GUI toolkit owns, so it is defined here rather than beside the rest.
#include "engine/render/GraphicsEngine.h"

#include "engine/gui/Font.h"

namespace
{
constexpr float text_depth = 0.1f;

// A glyph's quad on screen and its texture area.
struct sGlyphQuad
{
    KcRect<float> m_rect;
    KcRect<float> m_area;
};

sGlyphQuad GlyphQuad(const KcGlyph& glyph, float x, float baseline)
{
    const KcRect<int>& box = glyph.BlackBox();
    return sGlyphQuad{KcRect<float>(x + static_cast<float>(box.left), baseline + static_cast<float>(box.top),
                                    x + static_cast<float>(box.right), baseline + static_cast<float>(box.bottom)),
                      glyph.TextureArea()};
}

// Moves one clipped edge of the quad to the clip's, and its texture
// coordinate in proportion.
void CutEdge(float& edge, float& coordinate, float clip_edge, float extent, float texture_extent)
{
    coordinate += (clip_edge - edge) / extent * texture_extent;
    edge = clip_edge;
}

// The visible part of the quad, with its texture area cut to match; false
// when nothing of it is visible.
bool Clip(sGlyphQuad& quad, const KcRect<float>& clip)
{
    KcRect<float>& r = quad.m_rect;
    KcRect<float>& a = quad.m_area;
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

bool HasArea(const KcRect<float>& r)
{
    return r.left < r.right && r.top < r.bottom;
}

// Two triangles of the text's list, in the current colour and alpha.
void AddGlyphTriangles(KcGraphicsEngine& engine, const sGlyphQuad& quad)
{
    const KcGraphicsEngine::sVertexState& s = engine.State().m_vertex;
    const KcRect<float>& r = quad.m_rect;
    const KcRect<float>& a = quad.m_area;
    const KcGraphicsEngine::sVertex corners[] = {
        {r.left, r.bottom, text_depth, {s.m_r, s.m_g, s.m_b, s.m_alpha, a.left, a.bottom}},
        {r.left, r.top, text_depth, {s.m_r, s.m_g, s.m_b, s.m_alpha, a.left, a.top}},
        {r.right, r.bottom, text_depth, {s.m_r, s.m_g, s.m_b, s.m_alpha, a.right, a.bottom}},
        {r.right, r.bottom, text_depth, {s.m_r, s.m_g, s.m_b, s.m_alpha, a.right, a.bottom}},
        {r.left, r.top, text_depth, {s.m_r, s.m_g, s.m_b, s.m_alpha, a.left, a.top}},
        {r.right, r.top, text_depth, {s.m_r, s.m_g, s.m_b, s.m_alpha, a.right, a.top}},
    };
    engine.AddVertices(corners, 6);
}

// Draws the text as one triangle list; with a clip rectangle each glyph is
// cut to it.
void DrawGlyphs(KcGraphicsEngine& engine, const KcPoint<float>& point, const KcString& text, KcFont* font,
                const KcRect<float>* clip, KcGraphicsEngine::eTextAlignment alignment)
{
    if (text.IsEmpty() || !font) {
        return;
    }
    float x = point.x;
    if (alignment != KcGraphicsEngine::AL_Left) {
        float width, height;
        font->GetTextSize(text, width, height);
        x -= alignment == KcGraphicsEngine::AL_Centre ? width / 2 : width;
    }
    const float baseline = point.y + static_cast<float>(font->Ascent());
    engine.SetTexture(font->Texture());
    engine.Begin(KcGraphicsEngine::PT_TriangleList);
    const unsigned n = text.Length();
    const char* const s = text.CString();
    if (const KcGlyph* first = font->GetGlyph(s[0])) {
        x -= static_cast<float>(first->BlackBox().left - first->CharacterCell().left);
    }
    for (unsigned i = 0; i < n; ++i) {
        const char c = s[i];
        const KcGlyph* glyph = font->GetGlyph(c);
        if (!glyph) {
            continue;
        }
        sGlyphQuad quad = GlyphQuad(*glyph, x, baseline);
        if (!clip || (Clip(quad, *clip) && HasArea(quad.m_rect))) {
            AddGlyphTriangles(engine, quad);
        }
        const char next = s[i + 1];
        x += static_cast<float>(glyph->CharacterCell().Width() + font->Kern(c, next));
    }
    engine.End();
    engine.SetTextureImage(nullptr);
}

// The glyph of c as a billboard, cut to the clip rectangle when there is one.
void DrawGlyph(KcGraphicsEngine& engine, const KcPoint<float>& point, char c, KcFont* font, const KcRect<float>* clip)
{
    const KcGlyph* glyph = font ? font->GetGlyph(c) : nullptr;
    if (!glyph) {
        return;
    }
    sGlyphQuad quad = GlyphQuad(*glyph, point.x, point.y + static_cast<float>(font->Ascent()));
    if (clip && !Clip(quad, *clip)) {
        return;
    }
    const KcRect<float>& r = quad.m_rect;
    engine.BillBoard(r.left, r.top, text_depth, r.right - r.left, r.bottom - r.top, font->Texture().Image(),
                     quad.m_area);
}
}  // namespace

void KcGraphicsEngine::DrawCharacter(const KcPoint<float>& point, char c, KcFont* font)
{
    DrawGlyph(*this, point, c, font, nullptr);
}

void KcGraphicsEngine::DrawCharacter(const KcPoint<float>& point, char c, KcFont* font, const KcRect<float>& clip)
{
    DrawGlyph(*this, point, c, font, &clip);
}

void KcGraphicsEngine::DrawText(const KcPoint<float>& point, const KcString& text, KcFont* font,
                                eTextAlignment alignment)
{
    DrawGlyphs(*this, point, text, font, nullptr, alignment);
}

void KcGraphicsEngine::DrawText(const KcPoint<float>& point, const KcString& text, KcFont* font,
                                const KcRect<float>& clip, eTextAlignment alignment)
{
    DrawGlyphs(*this, point, text, font, &clip, alignment);
}
