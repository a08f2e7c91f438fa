#pragma once

#include "engine/render/GraphicsEngine.h"
#include "engine/render/KeptVertices.h"
#include "engine/utils/Rect.h"

#include <vector>

class KcFont;

// A line of text laid out in one font: each glyph's box, texture area and
// advance, and the line's size. Drawing a layout makes the same triangles as
// drawing the text itself, so a text drawn every frame can be laid out once.
class KcTextLayout
{
public:
    // Unmeasured, the layout has no size and draws only aligned left.
    void Lay(const KcString& text, const KcFont& font, bool measure = true);

    // As KcFont::GetTextSize gives them.
    float Width() const { return m_width; }
    float AscentExtent() const { return m_ascent_extent; }
    float DescentExtent() const { return m_descent_extent; }

    // The point is the top of the line; with a clip rectangle each glyph is
    // cut to it. The font is the one laid out with. Drawn again at the same
    // place, clip, alignment, colour and alpha, the text's vertices are
    // copied from the last drawing rather than made again.
    void Draw(KcGraphicsEngine& engine, const KcPoint<float>& point, const KcFont& font, const KcRect<float>* clip,
              KcGraphicsEngine::eTextAlignment alignment);

    // The visible part of a glyph's screen rectangle, its texture area cut
    // to match; false when nothing of it is visible.
    static bool ClipGlyph(KcRect<float>& rect, KcRect<float>& area, const KcRect<float>& clip);

private:
    struct sGlyph
    {
        KcRect<int> m_box;
        KcRect<float> m_area;
        int m_advance;
    };

    // What the kept vertices were made for; compared bit for bit, so it has
    // no padding.
    struct sDrawnFor
    {
        KcPoint<float> m_point;
        KcRect<float> m_clip;
        int m_clipped;
        int m_alignment;
        float m_r, m_g, m_b, m_alpha;
    };
    static_assert(sizeof(sDrawnFor) == 12 * sizeof(float));

    void MakeVertices(KcGraphicsEngine& engine, const KcPoint<float>& point, const KcFont& font,
                      const KcRect<float>* clip, KcGraphicsEngine::eTextAlignment alignment) const;

    bool m_empty = true;
    // From the first glyph's cell to its black box.
    int m_lead = 0;
    float m_width = 0.0f, m_ascent_extent = 0.0f, m_descent_extent = 0.0f;
    std::vector<sGlyph> m_glyphs;
    KcKeptVertices<sDrawnFor> m_kept;
};
