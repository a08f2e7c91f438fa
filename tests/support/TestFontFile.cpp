/*
 * Builds a font in memory glyph by glyph and writes it out, with metrics simple enough to work out
 * by hand in a test.
 */
#include "support/TestFontFile.h"

#include "engine/gui/Font.h"
#include "support/TempFolder.h"

bool KWriteTestFontFile(const std::string& path, const char* request, unsigned ascent, bool proportional)
{
    constexpr unsigned first_code = 32, last_code = 127;
    KcFont font;
    font.SetName(request);
    font.SetFirstChar(first_code);
    font.SetLastChar(last_code);
    font.SetDefaultChar('?');
    font.SetAscent(ascent);
    font.SetDescent(ascent / 4);
    font.SetPointSize(ascent);
    font.SetTextureWidth(2048);
    font.SetTextureHeight(16);
    font.SetTexturePage("p.lbm");
    // Heights are measured down from the baseline, and the division drops the remainder: an ascent
    // of 10 gives a cell from -10 to 2.
    const int top = -static_cast<int>(ascent), bottom = static_cast<int>(ascent / 4);
    for (unsigned code = first_code; code <= last_code; ++code) {
        auto* glyph = new KcGlyph(&font);
        // Proportional 'A' (65) is 2 wide, while a multiple of 7 such as 35 gets width 0.
        const int width = proportional ? static_cast<int>(code % 7) : 6;
        glyph->SetCharacterCell(KcRect<int>(0, top, width, bottom));
        glyph->SetBlackBox(glyph->CharacterCell());
        // No cell is wider than 6, so steps of 8 keep the glyphs apart; the last starts at 1016,
        // well inside the page.
        glyph->SetOffsetX(code * 8);
        font.AddGlyph(glyph, code);
    }
    return font.WriteToFile(path.c_str());
}

std::string KWriteFreshTestFont(const KcTempFolder& folder, const std::string& stem, unsigned ascent, bool proportional)
{
    // Counts up even when the write fails, so a number is not given twice.
    static unsigned written = 0;
    const std::string name = stem + "_" + std::to_string(++written);
    const std::string request = "font:/" + name;
    return KWriteTestFontFile(folder.Path(name + ".frf"), request.c_str(), ascent, proportional) ? request
                                                                                                 : std::string();
}
