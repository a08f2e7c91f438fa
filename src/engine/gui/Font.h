#pragma once

#include "engine/render/GraphicsEngine.h"
#include "engine/resources/Resource.h"
#include "engine/utils/Array.h"
#include "engine/utils/Colour.h"
#include "engine/utils/Rect.h"
#include "engine/utils/String.h"

class KcFont;
class KcIFFFile;

// Module 0xD: GUI.
enum eFontError : unsigned
{
    error_font_string_too_long = 0xD000B
};

// One character of a bitmap font. Cell and black box are relative to the pen
// position and the baseline, y growing downwards; the cell's width is the
// advance.
class KcGlyph
{
public:
    explicit KcGlyph(KcFont* font);
    // Reads a present glyph's record; the file must hold it whole.
    KcGlyph(KcFont* font, KcIFFFile& file);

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

    bool WriteToFile(KcIFFFile& file) const;

private:
    KcRect<int> m_cell{0, -10, 10, 0};
    KcRect<int> m_black_box{0, -10, 10, 0};
    KcRect<float> m_texture_area;
    unsigned m_offset_x = 0;
    unsigned m_offset_y = 0;
    KcFont* m_p_font;
};

// A bitmap font ("font" resources, ".frf" files): glyphs cut from one texture
// page, with the metrics and kerning that place them. Its name is the request
// it was loaded from.
class KcFont : public KiResource
{
    KM_DECLARE_CLASS(KcFont);

    // Strings in font files are at most this long; longer ones are cut.
    static constexpr unsigned max_string_length = 1023;

    KcFont();
    ~KcFont() override;
    KcFont(const KcFont&) = delete;
    KcFont& operator=(const KcFont&) = delete;

    // False for a file that is missing or not a well-formed font file, which
    // leaves the font empty. A texture page that cannot be had leaves the
    // font untextured.
    bool Load(KiFile* file) override;
    // One 10 × 10 glyph for code 0 on the default texture.
    void Default() override;
    // The font file of this font, with its request as the font name.
    bool WriteToFile(const KcString& file_name) const;

    const KcString& FontRequest() const { return Name(); }
    const KcString& FontName() const { return m_font_name; }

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
    unsigned PointSize() const { return m_point_size; }
    void SetPointSize(unsigned size) { m_point_size = size; }

    bool Bold() const { return m_bold; }
    void SetBold(bool bold) { m_bold = bold; }
    bool Italic() const { return m_italic; }
    void SetItalic(bool italic) { m_italic = italic; }
    bool FixedWidth() const { return m_fixed_width; }
    int AdditionalFontKern() const { return m_additional_kern; }
    void SetAdditionalFontKern(int kern) { m_additional_kern = kern; }

    unsigned TextureWidth() const { return m_texture_width; }
    unsigned TextureHeight() const { return m_texture_height; }
    void SetTextureWidth(unsigned width) { m_texture_width = width; }
    void SetTextureHeight(unsigned height) { m_texture_height = height; }
    const KcString& TexturePage() const { return m_texture_page; }
    void SetTexturePage(const KcString& page) { m_texture_page = page; }
    const KcString& TexturePageResourceRequest() const { return m_texture_page_request; }
    const KcGraphicsEngine::sTexture& Texture() const { return m_texture; }

    const KcColour& Colour() const { return m_colour; }
    void SetColours(const KcColour& colour) { m_colour = colour; }

    // Take the glyph, work out its texture area and put it in the next slot,
    // or in the slot of the code, replacing a glyph already there. Codes are
    // bytes: a code outside the first character to 255 deletes the glyph.
    void AddGlyph(KcGlyph* glyph);
    void AddGlyph(KcGlyph* glyph, unsigned code);
    void RemoveGlyph(unsigned code);
    unsigned NumGlyphs() const { return m_num_glyphs; }

    // Gives every glyph the widest cell and the tallest line, centring the
    // ink of the narrower ones.
    void ForceMonospace();

    // Codes outside the font, and empty slots, give the default character's
    // glyph; null when there is none.
    // Inline: text drawing and measuring look up every character.
    KcGlyph* GetGlyph(char c) const
    {
        unsigned code = static_cast<unsigned char>(c);
        if (code < m_first_char || code > m_last_char) {
            code = m_default_char;
        }
        if (code >= m_first_char && code - m_first_char >= m_glyphs.Count()) {
            return nullptr;
        }
        KcGlyph* glyph = Slot(code);
        return glyph ? glyph : Slot(m_default_char);
    }
    KcGlyph* DefaultGlyph() const { return GetGlyph(static_cast<char>(m_default_char)); }

    // Only italic fonts have pairs of their own; the rest stays inline.
    int Kern(char a, char b) const
    {
        if (a == '\0' || b == '\0') {
            return 0;
        }
        return m_fixed_width || b == ' ' || !m_italic ? m_additional_kern : ItalicKern(a, b);
    }

    void GetTextSize(const KcString& text, float& width, float& ascent_extent, float& descent_extent) const;
    void GetTextSize(const KcString& text, float& width, float& height) const;

private:
    struct sHeader;

    KcGlyph* Slot(unsigned code) const
    {
        const unsigned slot = code - m_first_char;
        return code >= m_first_char && slot < m_glyphs.Count() ? m_glyphs[slot] : nullptr;
    }
    int ItalicKern(char a, char b) const;
    void UpdateFixedWidth();
    void DeleteContents();
    bool ReadGlyphs(KcIFFFile& iff, unsigned count);
    void LoadTexturePage();
    bool Write(KcIFFFile& iff) const;

    unsigned m_first_char = 0;
    unsigned m_last_char = 0;
    unsigned m_default_char = 0;
    unsigned m_ascent = 0;
    unsigned m_descent = 0;
    unsigned m_point_size = 0;
    bool m_bold = false;
    bool m_italic = false;
    bool m_fixed_width = false;
    int m_additional_kern = 0;
    unsigned m_texture_width = 0;
    unsigned m_texture_height = 0;
    KcString m_texture_page;
    KcString m_texture_page_request;
    KcString m_font_name;
    KcGraphicsEngine::sTexture m_texture;
    KcColour m_colour{1.0f, 1.0f, 1.0f};
    KcArray<KcGlyph*> m_glyphs;
    unsigned m_num_glyphs = 0;
};
