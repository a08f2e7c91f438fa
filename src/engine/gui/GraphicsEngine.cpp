// The text half of the graphics engine's 2D drawing: it reads fonts, which the
// GUI toolkit owns, so it is defined here rather than beside the rest.
#include "engine/render/GraphicsEngine.h"

#include "engine/gui/Font.h"
#include "engine/gui/TextLayout.h"

namespace
{
constexpr float text_depth = 0.1f;

// Laid out afresh for each text drawn, its room kept. Drawing happens on one
// thread.
KcTextLayout g_text_layout;

void DrawGlyphs(KcGraphicsEngine& engine, const KcPoint<float>& point, const KcString& text, KcFont* font,
                const KcRect<float>* clip, KcGraphicsEngine::eTextAlignment alignment)
{
    if (text.IsEmpty() || !font) {
        return;
    }
    g_text_layout.Lay(text, *font, alignment != KcGraphicsEngine::AL_Left);
    g_text_layout.Draw(engine, point, *font, clip, alignment);
}

// The glyph of c as a billboard, cut to the clip rectangle when there is one.
void DrawGlyph(KcGraphicsEngine& engine, const KcPoint<float>& point, char c, KcFont* font, const KcRect<float>* clip)
{
    const KcGlyph* glyph = font ? font->GetGlyph(c) : nullptr;
    if (!glyph) {
        return;
    }
    const KcRect<int>& box = glyph->BlackBox();
    const float baseline = point.y + static_cast<float>(font->Ascent());
    KcRect<float> r(point.x + static_cast<float>(box.left), baseline + static_cast<float>(box.top),
                    point.x + static_cast<float>(box.right), baseline + static_cast<float>(box.bottom));
    KcRect<float> area = glyph->TextureArea();
    if (clip && !KcTextLayout::ClipGlyph(r, area, *clip)) {
        return;
    }
    engine.BillBoard(r.left, r.top, text_depth, r.right - r.left, r.bottom - r.top, font->Texture().Image(), area);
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
