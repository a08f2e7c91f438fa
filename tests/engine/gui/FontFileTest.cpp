/*
 * Tests how fonts are read from and written to files, how their glyph slots are looked up, and how
 * text is drawn with them. A support script writes the sample files once into a folder shared by
 * the suite, which is also a search path of the resource manager. Tests either load through the
 * manager, which puts the default font in place of a file that fails, or through LoadFile, which
 * shows the failure itself. Where texture creation or drawing is checked, a recording device must
 * be in place beforehand. The FontGlyphs tests build their fonts in memory and need no files.
 */
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/gui/Font.h"
#include "engine/render/TextureImage.h"
#include "engine/resources/Bitmap.h"
#include "engine/resources/DiskFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Statistic.h"
#include "support/GraphicsTesting.h"
#include "support/SupportScript.h"
#include "support/TempFolder.h"

namespace
{
typedef KcGraphicsEngine E;

// The folder belongs to the suite, not to a test: files written by one test stay there until the
// suite ends.
class FontFileTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        m_p_folder = new KcTempFolder();
        m_p_folder->MakeFolder("fonts");
        KcResourceManager::Instance().Initialise();
        // The folder's root is the search path, so "font:/fonts/sparse" finds sparse.frf in its
        // "fonts" folder.
        KcResourceManager::Instance().AddSearchPath(m_p_folder->Path("").c_str());
        EXPECT_EQ(RunSupportScript("font_file.py", "write '" + m_p_folder->Path("fonts") + "'"), "");
    }
    static void TearDownTestSuite()
    {
        delete m_p_folder;
        m_p_folder = nullptr;
    }
    // Drops fonts and textures nobody holds any more, so that a later test loads them again and
    // its device records the texture calls.
    void TearDown() override { KcResourceManager::Instance().PurgeUnreferencedResources(); }

    // Loads the file straight into a fresh font named by the request.
    static std::unique_ptr<KcFont> LoadFile(const std::string& file, const char* request, bool& loaded)
    {
        auto font = std::make_unique<KcFont>();
        // The page's request is built from this name and not from the path on disk, so a font
        // without it could not place its page.
        font->SetName(request);
        KcDiskFile disk;
        EXPECT_TRUE(disk.Open(m_p_folder->Path(file).c_str(), KiFile::mode_read)) << file;
        // The result goes out through the parameter so that the font can be examined after a
        // failed load too.
        loaded = font->Load(&disk);
        return font;
    }

    static KcTempFolder* m_p_folder;
};

KcTempFolder* FontFileTest::m_p_folder = nullptr;

// Expects one glyph of 10 by 10 on a texture of 32 by 32. A failed ASSERT here leaves this helper
// only; the calling test goes on.
void ExpectDefaultFont(const KcFont& font)
{
    EXPECT_EQ(font.Ascent(), 10u);
    EXPECT_EQ(font.Descent(), 0u);
    EXPECT_EQ(font.PointSize(), 10u);
    EXPECT_EQ(font.FirstChar(), 0u);
    EXPECT_EQ(font.LastChar(), 0u);
    EXPECT_EQ(font.DefaultChar(), 0u);
    EXPECT_EQ(font.TextureWidth(), 32u);
    EXPECT_EQ(font.TextureHeight(), 32u);
    ASSERT_EQ(font.NumGlyphs(), 1u);
    // 'x' lies above the last character, 0, so it gives the default glyph, the same one as code 0.
    const KcGlyph* glyph = font.GetGlyph('x');
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph, font.GetGlyph('\0'));
    EXPECT_EQ(glyph->CharacterCell(), KcRect<int>(0, -10, 10, 0));
    EXPECT_EQ(glyph->BlackBox(), KcRect<int>(0, -10, 10, 0));
    EXPECT_EQ(glyph->TextureArea(), KcRect<float>(0, 0, 10.0f / 32, 10.0f / 32));
}

// Two missing glyphs count as the same; one missing glyph is a failure and ends the comparison
// before either is read.
void ExpectSameGlyph(const KcGlyph* a, const KcGlyph* b)
{
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (a) {
        EXPECT_EQ(a->CharacterCell(), b->CharacterCell());
        EXPECT_EQ(a->BlackBox(), b->BlackBox());
        EXPECT_EQ(a->TextureArea(), b->TextureArea());
        EXPECT_EQ(a->OffsetX(), b->OffsetX());
        EXPECT_EQ(a->OffsetY(), b->OffsetY());
    }
}
}  // namespace

TEST_F(FontFileTest, SparseFileFillsThePresentSlotsAndRequestsItsPageBesideIt)
{
    KcRecordingDeviceScope device;
    auto* font = dynamic_cast<KcFont*>(KcResourceManager::Instance().Load("font:/fonts/sparse"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->FontRequest(), "font:/fonts/sparse");
    EXPECT_EQ(font->FontName(), "Sparse");
    EXPECT_EQ(font->TexturePage(), "p.lbm");
    // The request is made of the font's own folder and the page name without its extension.
    EXPECT_EQ(font->TexturePageResourceRequest(), "Texture:/fonts/p");
    EXPECT_EQ(device->Calls().back(), "CreateTextureImage Texture:/fonts/p \"\" 1 1 0");
    ASSERT_NE(font->Texture().Image(), nullptr);
    EXPECT_EQ(font->Texture().Image()->Name(), "texture:/fonts/p");
    // The font holds the sole reference to its page, which the purge at the end of this test
    // depends on.
    EXPECT_EQ(font->Texture().Image()->RefCount(), 1u);
    EXPECT_EQ(font->Texture().m_filter, E::TF_None);
    EXPECT_EQ(font->FirstChar(), unsigned('A'));
    EXPECT_EQ(font->LastChar(), unsigned('D'));
    EXPECT_EQ(font->DefaultChar(), unsigned('B'));
    EXPECT_EQ(font->Ascent(), 8u);
    EXPECT_EQ(font->Descent(), 2u);
    EXPECT_EQ(font->PointSize(), 9u);
    EXPECT_TRUE(font->Bold());
    EXPECT_FALSE(font->Italic());
    EXPECT_FALSE(font->FixedWidth());

    // The range A to D has four slots, counted from the first character, but only B and D are
    // filled.
    EXPECT_EQ(font->NumGlyphs(), 2u);
    const KcGlyph* b = font->GetGlyph('B');
    const KcGlyph* d = font->GetGlyph('D');
    ASSERT_NE(b, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_NE(b, d);
    EXPECT_EQ(font->GetGlyph('A'), b) << "empty slot 0 gives the default glyph";
    EXPECT_EQ(font->GetGlyph('C'), b);
    EXPECT_EQ(font->GetGlyph('Z'), b) << "above the last character";
    // The cell runs from -8 to 2, matching the ascent of 8 and the descent of 2.
    EXPECT_EQ(b->CharacterCell(), KcRect<int>(0, -8, 7, 2));
    EXPECT_EQ(b->BlackBox(), KcRect<int>(1, -7, 6, 1));
    // The area starts at the glyph's offset in the page and has the size of its black box: 8 + 5 =
    // 13 across and 4 + 8 = 12 down, divided by the page size of 64 by 32.
    EXPECT_EQ(b->TextureArea(), KcRect<float>(8.0f / 64, 4.0f / 32, 13.0f / 64, 12.0f / 32));
    EXPECT_EQ(d->OffsetX(), 20u);

    // The page is a picture of the size the header gives.
    auto* page = dynamic_cast<KcBitmap*>(KcResourceManager::Instance().Load("bitmap:/fonts/p"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Width(), font->TextureWidth());
    EXPECT_EQ(page->Height(), font->TextureHeight());
    // The green byte of the last pixel: row 31, column 63, three bytes a pixel.
    EXPECT_EQ(page->Data()[(31 * 64 + 63) * 3 + 1], 248) << "green rises down the page";

    // Going back to the default swaps the texture and gives up the reference to the page, without
    // which the purge below would not succeed.
    font->Default();
    EXPECT_EQ(font->Texture().Image()->Name(), "texture:/default");
    EXPECT_TRUE(KcResourceManager::Instance().PurgeResource("texture:/fonts/p")) << "the page is let go";
}

TEST_F(FontFileTest, LoadIsTimedUnderTheLoadingTimer)
{
    bool loaded = false;
    // The font is dropped at once; the timer stays in the registry and is looked up by name.
    LoadFile("fonts/sparse.frf", "font:/fonts/sparse", loaded);
    ASSERT_TRUE(loaded);
    KcStatistic* root = KcStatisticRegistry::Instance().LoadTimer();
    bool found = false;
    for (unsigned i = 0; i < root->ChildrenCount(); ++i) {
        found = found || std::strcmp(root->NthChild(i)->Name(), "Font load") == 0;
    }
    EXPECT_TRUE(found);
}

TEST_F(FontFileTest, MalformedFilesFailSoTheManagerFallsBackToTheDefault)
{
    const char* const fixtures[] = {
        "first_above_last", "last_above_255",      "slot_beyond_range", "zero_width",
        "zero_height",      "count_beyond_chunks", "short_glyph",       "glyph_past_the_file",
        "short_header",     "huge_cell",           "huge_box"};
    for (const char* fixture : fixtures) {
        // Starts as true, so the false checked below must come from Load.
        bool loaded = true;
        const auto font = LoadFile("fonts/" + std::string(fixture) + ".frf", "font:/fonts/bad", loaded);
        EXPECT_FALSE(loaded) << fixture;
        // A failed load must leave nothing half read behind, neither glyphs nor a texture.
        EXPECT_EQ(font->NumGlyphs(), 0u) << fixture;
        EXPECT_EQ(font->Texture().Image(), nullptr) << fixture;

        // The same file through the manager: the caller still gets a font, with the default's
        // values.
        auto* managed = dynamic_cast<KcFont*>(KcResourceManager::Instance().Load("font:/fonts/" + KcString(fixture)));
        ASSERT_NE(managed, nullptr) << fixture;
        ExpectDefaultFont(*managed);
    }
    KcFont missing;
    // A null file is reported as a failed load.
    EXPECT_FALSE(missing.Load(nullptr));
}

TEST_F(FontFileTest, OverLongStringIsCutAndRecorded)
{
    // Takes any earlier error, so that the one checked below comes from this load.
    KDebugLastError();
    bool loaded = false;
    const auto font = LoadFile("fonts/long_name.frf", "font:/fonts/long_name", loaded);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(KDebugLastError(), unsigned(error_font_string_too_long));
    // The cut is not a failure: the name keeps the greatest length allowed and the font still has
    // both glyphs.
    EXPECT_EQ(font->FontName().Length(), KcFont::max_string_length);
    EXPECT_EQ(font->NumGlyphs(), 2u);
}

TEST_F(FontFileTest, DefaultIsOneGlyphOnTheDefaultTexture)
{
    KcRecordingDeviceScope device;
    KcFont font;
    font.Default();
    ExpectDefaultFont(font);
    EXPECT_EQ(device->Calls().back(), "CreateTextureImage Texture:/default \"\" 0 1 0");
    ASSERT_NE(font.Texture().Image(), nullptr);
    font.Default();
    EXPECT_EQ(font.NumGlyphs(), 1u) << "a second default replaces the first";
    // Still 1 after two calls: the second gave up the reference taken by the first.
    EXPECT_EQ(font.Texture().Image()->RefCount(), 1u);
}

TEST_F(FontFileTest, WrittenFontReadsTheSameInPythonAndLoadsBack)
{
    KcFont font;
    font.SetName("font:/fonts/written");
    // Slots count from the first character, so with a blank as the first, '!' (33) goes to slot 1
    // and '#' (35) to slot 3.
    font.SetFirstChar(' ');
    font.SetLastChar('#');
    font.SetDefaultChar('!');
    font.SetAscent(11);
    font.SetDescent(3);
    font.SetPointSize(12);
    font.SetItalic(true);
    font.SetTextureWidth(128);
    font.SetTextureHeight(64);
    font.SetTexturePage("page.lbm");
    const KcRect<int> cells[] = {{0, -11, 5, 3}, {-1, -11, 8, 3}};
    const KcRect<int> boxes[] = {{0, -9, 4, 0}, {1, -10, 7, 2}};
    for (unsigned i = 0; i < 2; ++i) {
        auto* glyph = new KcGlyph(&font);
        glyph->SetCharacterCell(cells[i]);
        glyph->SetBlackBox(boxes[i]);
        glyph->SetOffsetX(10 * i + 1);
        glyph->SetOffsetY(3);
        font.AddGlyph(glyph, i == 0 ? '!' : '#');
    }
    ASSERT_TRUE(font.WriteToFile(m_p_folder->Path("fonts/written.frf").c_str()));

    // A separate reader checks the layout of the file, since matching mistakes in writing and
    // loading would cancel out in a round trip. It finds four slots, blank to '#', with glyphs in
    // 1 and 3. The name is the resource name, as no font name was set.
    EXPECT_EQ(RunSupportScript("font_file.py", "read '" + m_p_folder->Path("fonts/written.frf") + "'"),
              "first 32\nlast 35\ndefault 33\nascent 11\ndescent 3\ntexture_width 128\ntexture_height 64\n"
              "glyphs 2\npoint_size 12\nbold 0\nitalic 1\npage page.lbm\nname font:/fonts/written\n"
              "glyph 1 0 -11 5 3 0 -9 4 0 1 3\nglyph 3 -1 -11 8 3 1 -10 7 2 11 3\nslots 4\n");

    bool loaded = false;
    const auto back = LoadFile("fonts/written.frf", "font:/fonts/written", loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(back->FontName(), "font:/fonts/written");
    EXPECT_EQ(back->TexturePage(), "page.lbm");
    EXPECT_EQ(back->TexturePageResourceRequest(), "Texture:/fonts/page");
    EXPECT_EQ(back->Texture().Image(), nullptr) << "no device, no page; the font still measures";
    EXPECT_TRUE(back->Italic());
    // Ascent 11 plus descent 3.
    EXPECT_EQ(back->FontHeight(), 14u);
    EXPECT_EQ(back->PointSize(), 12u);
    EXPECT_EQ(back->NumGlyphs(), 2u);
    // Besides the two glyphs this covers the empty slots of the blank and '"', and '$' just past
    // the last character. These must give the default glyph in both fonts.
    for (char c = ' '; c <= '$'; ++c) {
        ExpectSameGlyph(back->GetGlyph(c), font.GetGlyph(c));
    }
    float width, height;
    back->GetTextSize("!#", width, height);
    // The cells are 5 and 8 - (-1) = 9 wide.
    EXPECT_FLOAT_EQ(width, 5 + back->Kern('!', '#') + 9 - 1);
    EXPECT_FLOAT_EQ(height, 12);

    // Drawn untextured: without a page the text still draws.
    KcRecordingDeviceScope device;
    KcGraphicsEngine engine;
    // Leaves only what DrawText records from here on.
    device->Forget();
    engine.DrawText(KcPoint<float>(0, 0), "!#", back.get(), E::AL_Left);
    ASSERT_EQ(device->Primitives().size(), 1u);
    // Six vertices, two triangles, for each of the two characters.
    EXPECT_EQ(device->Primitives()[0].m_vertices.size(), 12u);
    EXPECT_EQ(device->Primitives()[0].m_texture, "");
}

TEST_F(FontFileTest, UnwritableFileFails)
{
    KcFont font;
    font.Default();
    // The folders in the path do not exist; the write reports failure and does not create them.
    EXPECT_FALSE(font.WriteToFile(m_p_folder->Path("no/such/folder/x.frf").c_str()));
}

TEST(FontGlyphs, AppendRemoveAndTheByteRangeOfCodes)
{
    KcFont font;
    font.SetFirstChar('a');
    font.SetTextureWidth(16);
    font.SetTextureHeight(16);
    // Without a code a glyph goes after the last slot. The first becomes 'a' in slot 0, the one
    // for 'd' stretches the slots to 3 and leaves 'b' and 'c' empty, and the third lands in slot 4
    // as 'e'.
    font.AddGlyph(new KcGlyph(&font));
    font.AddGlyph(new KcGlyph(&font), 'd');
    font.AddGlyph(new KcGlyph(&font));
    font.SetLastChar('e');
    EXPECT_EQ(font.NumGlyphs(), 3u);
    EXPECT_NE(font.GetGlyph('e'), nullptr) << "appended after the last slot";
    // 255 is the highest code, so this one is the first beyond the range; neither call changes the
    // count.
    font.AddGlyph(new KcGlyph(&font), 256);
    font.AddGlyph(new KcGlyph(&font), 0xFFFFFFFFu);
    EXPECT_EQ(font.NumGlyphs(), 3u) << "codes are bytes";

    // The default is itself outside the slots, so a lookup that finds nothing gives null instead
    // of a default glyph.
    font.SetDefaultChar('z');
    font.RemoveGlyph('d');
    // Removing a glyph twice, or from a slot that was never filled, changes nothing: the count
    // drops by one only.
    font.RemoveGlyph('d');
    font.RemoveGlyph('b');
    font.RemoveGlyph(0xFFFFFFFFu);
    EXPECT_EQ(font.NumGlyphs(), 2u);
    EXPECT_EQ(font.GetGlyph('d'), nullptr);
    EXPECT_NE(font.GetGlyph('a'), nullptr);
}

TEST(FontGlyphs, ForceMonospaceGivesEveryCellTheWidestWidthAndTallestLine)
{
    KcFont font;
    font.SetFirstChar('a');
    font.SetLastChar('c');
    font.SetTextureWidth(16);
    font.SetTextureHeight(16);
    // Cells 4, 9 and 10 wide, so both an even and an odd difference from the widest are covered.
    const KcRect<int> cells[] = {{0, -8, 4, 1}, {1, -10, 10, 0}, {0, -6, 10, 3}};
    const KcRect<int> boxes[] = {{0, -7, 4, 0}, {2, -9, 9, 0}, {1, -6, 8, 2}};
    for (unsigned i = 0; i < 3; ++i) {
        auto* glyph = new KcGlyph(&font);
        glyph->SetCharacterCell(cells[i]);
        glyph->SetBlackBox(boxes[i]);
        font.AddGlyph(glyph);
    }
    // Copied before the change, to show that widening the cell leaves the part of the texture that
    // is drawn alone.
    const KcRect<float> area = font.GetGlyph('a')->TextureArea();
    font.ForceMonospace();
    // The union with the origin is 0..10 wide and -10..3 tall.
    EXPECT_EQ(font.GetGlyph('a')->CharacterCell(), KcRect<int>(0, -10, 10, 3));
    // The cell grows by 10 - 4 = 6, and half of that moves the box 3 to the right, from 0..4 to
    // 3..7, to keep it centred. Its top and bottom stay.
    EXPECT_EQ(font.GetGlyph('a')->BlackBox(), KcRect<int>(3, -7, 7, 0));
    // The cell keeps its left edge at 1, so a width of 10 ends it at 11.
    EXPECT_EQ(font.GetGlyph('b')->CharacterCell(), KcRect<int>(1, -10, 11, 3));
    EXPECT_EQ(font.GetGlyph('b')->BlackBox(), KcRect<int>(2, -9, 9, 0)) << "one more: half of it is 0";
    EXPECT_EQ(font.GetGlyph('c')->CharacterCell(), KcRect<int>(0, -10, 10, 3));
    EXPECT_EQ(font.GetGlyph('c')->BlackBox(), KcRect<int>(1, -6, 8, 2)) << "already the widest";
    EXPECT_EQ(font.GetGlyph('a')->TextureArea(), area);
}

TEST_F(FontFileTest, TextDrawsWithTheFontsTextureAndKeepsItsAddressesAndFilter)
{
    KcRecordingDeviceScope device;
    auto* font = dynamic_cast<KcFont*>(KcResourceManager::Instance().Load("font:/fonts/sparse"));
    ASSERT_NE(font, nullptr);
    KcGraphicsEngine engine;
    // Set to something other than the font's own addressing, so that the change made by drawing
    // can be seen.
    engine.SetTextureAddress(E::TA_Clamp, E::TA_Wrap);
    device->Forget();
    engine.DrawText(KcPoint<float>(0, 0), "BD", font, E::AL_Left);
    ASSERT_EQ(device->Primitives().size(), 1u);
    EXPECT_EQ(device->Primitives()[0].m_texture, "texture:/fonts/p");
    const E::sTexture& texture = engine.PolygonState().m_texture;
    // After the text is drawn the engine's state no longer holds the page, but the font's filter
    // and addresses remain set.
    EXPECT_EQ(texture.Image(), nullptr);
    EXPECT_EQ(texture.m_filter, E::TF_None);
    EXPECT_EQ(texture.m_address_u, E::TA_Tile);
    EXPECT_EQ(texture.m_address_v, E::TA_Tile);
    // Without this the first primitive would still be the text's and not the single character's.
    device->Forget();
    engine.DrawCharacter(KcPoint<float>(0, 0), 'B', font);
    EXPECT_EQ(device->Primitives().at(0).m_texture, "texture:/fonts/p");
    EXPECT_EQ(engine.PolygonState().m_texture.Image(), nullptr);
}
