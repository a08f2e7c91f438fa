/*
 * Checks how a font looks up glyphs, derives their texture areas, kerns pairs and measures text.
 * The fixture gives the font the range 'A' to 'E' on a 100 by 50 texture, and the tests fill it
 * through Add. Cell widths steer the kerning: while they are equal the pair table is left out, so
 * tests that need it add a wider glyph.
 */
#include <memory>

#include <gtest/gtest.h>

#include "engine/gui/Font.h"
#include "engine/utils/String.h"

namespace
{
// Glyphs for 'A' to 'E' with cells 10 wide unless given otherwise.
class FontTest : public ::testing::Test
{
protected:
    FontTest()
    {
        m_font.SetFirstChar('A');
        m_font.SetLastChar('E');
        m_font.SetDefaultChar('B');
        m_font.SetTextureWidth(100);
        m_font.SetTextureHeight(50);
    }

    // The font takes over the glyph and frees it when the code lies below the range, so the
    // returned pointer must not be used then. Cell and box are set before AddGlyph, which works
    // the texture area out from the box.
    KcGlyph* Add(unsigned code, const KcRect<int>& cell = KcRect<int>(0, -10, 10, 0),
                 const KcRect<int>& box = KcRect<int>(0, -10, 10, 0))
    {
        auto* glyph = new KcGlyph(&m_font);
        glyph->SetCharacterCell(cell);
        glyph->SetBlackBox(box);
        m_font.AddGlyph(glyph, code);
        return glyph;
    }

    KcFont m_font;
};
}  // namespace

TEST_F(FontTest, GlyphLookupFallsBackToTheDefaultCharacter)
{
    KcGlyph* a = Add('A');
    KcGlyph* b = Add('B');
    KcGlyph* d = Add('D');
    EXPECT_EQ(m_font.NumGlyphs(), 3u);
    EXPECT_EQ(m_font.GetGlyph('A'), a);
    EXPECT_EQ(m_font.GetGlyph('D'), d);
    EXPECT_EQ(m_font.GetGlyph('C'), b) << "empty slot";
    EXPECT_EQ(m_font.GetGlyph('Z'), b) << "above the last character";
    EXPECT_EQ(m_font.GetGlyph('0'), b) << "below the first character";
    // 'E' is within the range, but the array reaches only to 'D', the highest glyph added. This
    // case gives null instead of the default glyph.
    EXPECT_EQ(m_font.GetGlyph('E'), nullptr) << "beyond the glyph array";
    EXPECT_EQ(m_font.DefaultGlyph(), b);

    m_font.SetDefaultChar('C');
    EXPECT_EQ(m_font.GetGlyph('Z'), nullptr) << "the default slot is empty";
    m_font.SetDefaultChar(' ');
    EXPECT_EQ(m_font.GetGlyph('Z'), nullptr) << "the default lies outside the font";
}

TEST_F(FontTest, AddingAGlyphWorksOutItsTextureAreaAndReplacesTheOldOne)
{
    auto* glyph = new KcGlyph(&m_font);
    glyph->SetBlackBox(KcRect<int>(1, -8, 6, 2));
    glyph->SetOffsetX(20);
    glyph->SetOffsetY(10);
    m_font.AddGlyph(glyph, 'C');
    // The box is 5 by 10 pixels and sits at (20, 10) in the texture, which gives 20/100, 10/50,
    // 25/100 and 20/50.
    EXPECT_EQ(glyph->TextureArea(), KcRect<float>(0.2f, 0.2f, 0.25f, 0.4f));
    EXPECT_EQ(glyph->Font(), &m_font);
    Add('C');
    EXPECT_EQ(m_font.NumGlyphs(), 1u);
    Add('0');  // below the first character: no slot, and the glyph is freed
    EXPECT_EQ(m_font.NumGlyphs(), 1u);
}

TEST_F(FontTest, FixedWidthFontKernsByTheAdditionalKerningOnly)
{
    Add('A');
    Add('B');
    m_font.SetItalic(true);
    m_font.SetAdditionalFontKern(2);
    EXPECT_TRUE(m_font.FixedWidth());
    EXPECT_EQ(m_font.Kern('A', 'B'), 2);
    EXPECT_EQ(m_font.Kern('A', '\0'), 0);
    Add('C', KcRect<int>(0, -10, 12, 0));
    EXPECT_FALSE(m_font.FixedWidth());
    EXPECT_EQ(m_font.Kern('A', 'B'), 2 - 1) << "A B is an italic pair of -1";
}

TEST_F(FontTest, ItalicKerningPairs)
{
    Add('A');
    // The 12 wide cell keeps the font from being fixed width, which would leave the pair values
    // out of Kern.
    Add('B', KcRect<int>(0, -10, 12, 0));
    struct sCase
    {
        char a, b;
        int italic, regular;
    } cases[] = {
        {'a', 'c', 0, 0},  {'a', 'x', -3, 0}, {'a', ' ', 0, 0},     {'C', 'a', -5, 0},
        {'t', '?', -2, 0}, {'?', '"', -1, 0}, {'\x84', 'i', -2, 0}, {'\x8e', 'z', -2, 0},
        {'t', '\'', 0, 0}, {'x', 'a', -3, 0}, {'\0', 'a', 0, 0},
    };
    for (const sCase& c : cases) {
        m_font.SetItalic(true);
        EXPECT_EQ(m_font.Kern(c.a, c.b), c.italic) << c.a << c.b;
        m_font.SetItalic(false);
        EXPECT_EQ(m_font.Kern(c.a, c.b), c.regular) << c.a << c.b;
    }
}

TEST_F(FontTest, TextSizeTakesTheBearingsOffTheEndsAndAddsKerning)
{
    // Cell 0..12, black box 2..9: bearings 2 on the left and 3 on the right.
    Add('A', KcRect<int>(0, -10, 12, 2), KcRect<int>(2, -9, 9, 1));
    Add('B', KcRect<int>(0, -10, 10, 0), KcRect<int>(0, -7, 10, 3));
    float width, height, ascent, descent;
    m_font.GetTextSize("A", width, height);
    // The cell width 12 less the bearings 2 and 3. The height is that of the black box, from -9 to
    // 1.
    EXPECT_FLOAT_EQ(width, 7);
    EXPECT_FLOAT_EQ(height, 10);

    m_font.GetTextSize("AB", width, ascent, descent);
    // Only A's left bearing comes off, since its right one lies inside the text and B's box fills
    // its cell. The ascent 9 comes from A and the descent 3 from B.
    EXPECT_FLOAT_EQ(width, 12 - 2 + 10);
    EXPECT_FLOAT_EQ(ascent, 9);
    EXPECT_FLOAT_EQ(descent, 3);

    m_font.SetItalic(true);  // A B is an italic pair of -1
    m_font.GetTextSize("AB", width, height);
    EXPECT_FLOAT_EQ(width, 12 - 2 + 10 - 1);
    EXPECT_FLOAT_EQ(height, 12);

    m_font.GetTextSize("", width, height);
    EXPECT_FLOAT_EQ(width, 0);
    EXPECT_FLOAT_EQ(height, 0);
}
