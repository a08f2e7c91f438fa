#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Rect.h"

class KcFont;
class KcString;

// One character of a bitmap font. Cell and black box are relative to the pen
// position and the baseline, y growing downwards; the cell's width is the
// advance.
class KcGlyph
{
public:
    explicit KcGlyph(KcFont* font);

    const KcRect<int>& CharacterCell() const { return m_cell; }
    const KcRect<int>& BlackBox() const { return m_black_box; }
    const KcRect<float>& TextureArea() const { return m_texture_area; }
    unsigned OffsetX() const { return m_offset_x; }
    unsigned OffsetY() const { return m_offset_y; }
    KcFont* Font() const { return m_p_font; }

    void SetCharacterCell(const KcRect<int>& cell) { m_cell = cell; }
    void SetBlackBox(const KcRect<int>& box) { m_black_box = box; }
    void SetTextureArea(const KcRect<float>& area) { m_texture_area = area; }
    void SetOffsetX(unsigned x) { m_offset_x = x; }
    void SetOffsetY(unsigned y) { m_offset_y = y; }

private:
    KcRect<int> m_cell{0, -10, 10, 0};
    KcRect<int> m_black_box{0, -10, 10, 0};
    KcRect<float> m_texture_area;
    unsigned m_offset_x = 0;
    unsigned m_offset_y = 0;
    KcFont* m_p_font;
};

// A bitmap font: glyphs cut from one texture page, with the metrics and
// kerning that place them.
class KcFont
{
public:
    KcFont();
    ~KcFont();
    KcFont(const KcFont&) = delete;
    KcFont& operator=(const KcFont&) = delete;

    unsigned FirstChar() const { return m_first_char; }
    unsigned LastChar() const { return m_last_char; }
    unsigned DefaultChar() const { return m_default_char; }
    void SetFirstChar(unsigned c) { m_first_char = c; }
    void SetLastChar(unsigned c) { m_last_char = c; }
    void SetDefaultChar(unsigned c) { m_default_char = c; }

    unsigned Ascent() const { return m_ascent; }
    unsigned Descent() const { return m_descent; }
    void SetAscent(unsigned ascent) { m_ascent = ascent; }
    void SetDescent(unsigned descent) { m_descent = descent; }
    unsigned FontHeight() const { return m_ascent + m_descent; }

    bool Italic() const { return m_italic; }
    void SetItalic(bool italic) { m_italic = italic; }
    bool FixedWidth() const { return m_fixed_width; }
    int AdditionalFontKern() const { return m_additional_kern; }
    void SetAdditionalFontKern(int kern) { m_additional_kern = kern; }

    void SetTextureWidth(unsigned width) { m_texture_width = width; }
    void SetTextureHeight(unsigned height) { m_texture_height = height; }

    // Takes the glyph, works out its texture area and puts it in the slot of
    // the code, replacing a glyph already there.
    void AddGlyph(KcGlyph* glyph, unsigned code);
    unsigned NumGlyphs() const { return m_num_glyphs; }

    // Codes outside the font, and empty slots, give the default character's
    // glyph; null when there is none.
    KcGlyph* GetGlyph(char c) const;
    KcGlyph* DefaultGlyph() const { return GetGlyph(static_cast<char>(m_default_char)); }

    int Kern(char a, char b) const;

    void GetTextSize(const KcString& text, float& width, float& ascent_extent, float& descent_extent) const;
    void GetTextSize(const KcString& text, float& width, float& height) const;

private:
    KcGlyph* Slot(unsigned code) const;
    void UpdateFixedWidth();

    unsigned m_first_char = 0;
    unsigned m_last_char = 0;
    unsigned m_default_char = 0;
    unsigned m_ascent = 0;
    unsigned m_descent = 0;
    bool m_italic = false;
    bool m_fixed_width = false;
    int m_additional_kern = 0;
    unsigned m_texture_width = 0;
    unsigned m_texture_height = 0;
    KcArray<KcGlyph*> m_glyphs;
    unsigned m_num_glyphs = 0;
};
