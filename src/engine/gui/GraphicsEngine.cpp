// The text half of the graphics engine's 2D drawing: it reads fonts, which the
// GUI toolkit owns, so it is defined here rather than beside the rest.
#include "engine/render/GraphicsEngine.h"

#include "engine/gui/Font.h"

namespace
{
constexpr float text_depth = 0.1f;
}  // namespace

void KcGraphicsEngine::DrawText(const KcPoint<float>& point, const KcString& text, KcFont* font,
                                eTextAlignment alignment)
{
    if (text.IsEmpty() || !font) {
        return;
    }
    float width, height;
    font->GetTextSize(text, width, height);
    float x = point.x;
    if (alignment == AL_Centre) {
        x -= width / 2;
    } else if (alignment == AL_Right) {
        x -= width;
    }
    const float baseline = point.y + static_cast<float>(font->Ascent());
    Begin(PT_TriangleList);
    const unsigned n = text.Length();
    if (const KcGlyph* first = font->GetGlyph(text.GetAt(0))) {
        x -= static_cast<float>(first->BlackBox().left - first->CharacterCell().left);
    }
    for (unsigned i = 0; i < n; ++i) {
        const char c = text.GetAt(i);
        const KcGlyph* glyph = font->GetGlyph(c);
        if (!glyph) {
            continue;
        }
        const KcRect<int>& box = glyph->BlackBox();
        const KcRect<float>& area = glyph->TextureArea();
        const float x0 = x + static_cast<float>(box.left), x1 = x + static_cast<float>(box.right);
        const float y0 = baseline + static_cast<float>(box.top), y1 = baseline + static_cast<float>(box.bottom);
        const sVertexState& s = m_requested.m_vertex;
        auto corner = [&](float px, float py, float u, float v) {
            AddVertex(sVertex{px, py, text_depth, sVertexState{s.m_r, s.m_g, s.m_b, s.m_alpha, u, v}});
        };
        corner(x0, y1, area.left, area.bottom);
        corner(x0, y0, area.left, area.top);
        corner(x1, y1, area.right, area.bottom);
        corner(x1, y1, area.right, area.bottom);
        corner(x0, y0, area.left, area.top);
        corner(x1, y0, area.right, area.top);
        const char next = i + 1 < n ? text.GetAt(i + 1) : '\0';
        x += static_cast<float>(glyph->CharacterCell().Width() + font->Kern(c, next));
    }
    End();
    SetTextureImage(nullptr);
}
