/*
 * Drives a text window that lays out simple HTML pages, follows links between them and scrolls,
 * and checks the outcome as text, coordinates, sound cues and recorded drawing. The suite writes
 * fonts, a picture and a key scheme into a temporary folder once; each test then gets its own
 * devices, manager and focused window. A test sets a page from a string, or writes it with Page()
 * and then loads it by its request. It acts through Tap(), Click() or the window's own methods and
 * reads the page back through Lines(), Links(), Character() and Draw().
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/InputMapper.h"
#include "engine/app/SoundDevice.h"
#include "engine/gui/Font.h"
#include "engine/gui/GuiTesting.h"
#include "engine/gui/TextWindow.h"
#include "engine/gui/WindowAvatar.h"
#include "engine/gui/WindowFrame.h"
#include "engine/gui/WindowManager.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/ScriptGlobal.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeTime.h"
#include "support/CostTesting.h"
#include "support/GraphicsTesting.h"
#include "support/RecordingSoundDevice.h"
#include "support/ScriptedInputDevice.h"
#include "support/SupportScript.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"

namespace
{
typedef KcRect<int> R;
typedef std::vector<std::string> Texts;
// Cue numbers in the order they were played. In these tests 1 goes with a move of the focus or the
// view, 2 with following a link or going back, and 3 with a command that could do nothing.
typedef std::vector<int> Cues;
typedef KcGraphicsEngine E;
// Key numbers for Tap(). They belong to the keys that SetUpTestSuite binds in configs/gui.ini, so
// a change to either must be made in both.
const unsigned text_key_up = 30, text_key_down = 47, text_key_left = 18, text_key_select = 45;

// The proportional test font's advance of a character.
int PropWidth(char c)
{
    // Widths run from 3 to 6 pixels: 'c' is 99, which leaves 3 when divided by 4, so it is 6 wide.
    return 3 + c % 4;
}

// The using-declaration makes SetInputMode callable from the tests, which switch between mouse and
// focus commands.
class KcTextTestManager : public KcWindowManager
{
public:
    KcTextTestManager() : KcWindowManager(&m_factory, "Font:/fonts/fixed_9pt", KcColour()) {}
    using KcWindowManager::SetInputMode;

    KcWindowAvatarFactory m_factory;
};

// A text window 120 × 50 (twenty characters of the fixed font, which is 10
// pixels high with 8 above the baseline) at (10, 20) of a 640 × 480 frame.
// The focus commands are keys (up S, down B, left E, select C) of a
// scripted device; cues 0 to 5 have recording sounds. Pages are written
// into "html/", fonts into "fonts/" and a 64 × 32 ILBM picture is
// "pictures/pic.lbm".
class TextWindowTest : public ::testing::Test, public KcGuiSteps
{
protected:
    static void SetUpTestSuite()
    {
        m_p_folder = new KcTempFolder();
        m_p_folder->Enter();
        for (const char* folder : {"fonts", "html", "pictures"}) {
            m_p_folder->MakeFolder(folder);
        }
        // The script has to run before the copies below, which take the font files and the picture
        // it writes. It prints nothing when it succeeds.
        EXPECT_EQ(RunSupportScript("font_file.py", "write '" + m_p_folder->Path("fonts") + "'"), "");
        // The names follow the requests the window builds from face, size and style: a face of
        // prop at 14 points asks for prop_14pt, and bold adds _b. The bold font is a copy of the
        // plain one, so only its request tells the two apart.
        const std::pair<const char*, const char*> copies[] = {{"fonts/fixed.frf", "fonts/fixed_9pt.frf"},
                                                              {"fonts/fixed.frf", "fonts/fixed_9pt_b.frf"},
                                                              {"fonts/prop.frf", "fonts/prop_14pt.frf"},
                                                              {"fonts/p.lbm", "pictures/pic.lbm"}};
        for (const auto& [from, to] : copies) {
            std::filesystem::copy_file(m_p_folder->Path(from), m_p_folder->Path(to));
        }
        m_p_folder->Write("configs/gui.ini",
                          "[GUI.ControlFocusLeft]\r\nKeyboard , E\r\n[GUI.ControlFocusUp]\r\nKeyboard , S\r\n"
                          "[GUI.ControlFocusDown]\r\nKeyboard , B\r\n[GUI.ControlFocusSelect]\r\nKeyboard , C\r\n");
        KcResourceManager::Instance().Initialise();
        // Fonts and pictures are named by their path from the folder's root, as in
        // fonts/fixed_9pt, but pages by their path below html, so that html:/sub/page is the file
        // html/sub/page.html. Hence two search paths.
        KcResourceManager::Instance().AddSearchPath(m_p_folder->Path("").c_str());
        KcResourceManager::Instance().AddSearchPath(m_p_folder->Path("html").c_str());
    }
    static void TearDownTestSuite()
    {
        KcResourceManager::Instance().OnPropertiesChanged();
        delete m_p_folder;
        m_p_folder = nullptr;
    }

    TextWindowTest()
    {
        m_device = KcScriptedInputDevice::Create();
        KcInputMapper::Instance().LoadScheme("configs/gui.ini");
        KcInputMapper::Instance().SetIgnoreKeyboard(false);
        KnTimeWin32::AppTimerStart();
        KStartRecordingCues();
        m_manager = std::make_unique<KcTextTestManager>();
        // The inherited step helpers work on this manager, so it must be set before the first
        // Step() below.
        m_p_driven = m_manager.get();
        m_manager->SetInputMode(KcWindowManager::IM_Control);
        m_root = m_manager->CreateWindowFrame({0, 0, 640, 480})->TopWindow();
        m_manager->EnableInputs();
        m_window = new KcTextWindow(m_manager.get());
        m_window->Set(m_root, {10, 20, 130, 70});
        m_manager->SetFocus(m_window);
        Step();
        // Drops the cues of the set-up. Tests compare Played() with exact lists and must start
        // from an empty one.
        Played();
    }
    ~TextWindowTest() override
    {
        // The manager and its windows go first, while the sound and input devices still exist.
        // Left to the member's own destruction, they would go after this body had destroyed both
        // devices.
        m_manager.reset();
        KcWindow::UnregisterSounds();
        KiSoundDevice::Destroy();
        KiInputDevice::Destroy();
        // The script global outlives a test, so one set by the act test would otherwise hide text
        // in the tests that follow.
        KcScriptGlobal::Instance().Destroy("g_current_act");
        KPurgeTestResources();
    }

    static void Page(const std::string& name, const KcString& html)
    {
        // The folder is shared by the whole suite and pages stay in it until the suite ends. A new
        // page must not use a name that another test expects to be missing, such as gone or
        // nowhere.
        m_p_folder->Write("html/" + name, html.CString());
    }
    // Text in a page's body.
    static KcString Body(const std::string& html) { return ("<html><body>" + html + "</body></html>").c_str(); }

    // The canvas point, clicked on the screen.
    void Click(int x, int y)
    {
        // Turns a canvas point into a screen point by taking off the scroll offset and adding the
        // window's origin of (10, 20). With the view scrolled to 40, canvas y 88 is clicked at 88
        // - 40 + 20 = 68.
        const KcPoint<int> view = m_window->ViewOffset();
        ClickAt(x - view.x + 10, y - view.y + 20);
    }
    // Lets the view reach the offset it is scrolling to.
    void Settle()
    {
        // The limit makes a view that never arrives fail the test's next check instead of hanging
        // it.
        for (int i = 0; i < 100 && !(m_window->ViewOffset() == m_window->DesiredViewOffset()); ++i) {
            Step();
        }
    }
    // Each line of the page: its characters, an image as '#', a rule as "--".
    Texts Lines() const
    {
        Texts lines;
        for (const KcHtmlParagraph& paragraph : m_window->Paragraphs()) {
            for (const KcHtmlLine& line : paragraph.Lines()) {
                std::string text = line.IsHorizontalRule() ? "--" : "";
                for (const auto& entity : line.Entities()) {
                    if (entity->Kind() == kcHtmlEntity::kind_character) {
                        text += static_cast<const kcHtmlCharacter&>(*entity).Character();
                    } else if (entity->Kind() == kcHtmlEntity::kind_image) {
                        text += '#';
                    }
                }
                // Lines without entities, such as the one a final break leaves behind, are
                // skipped. They still take up height, so tests look for them in offsets and canvas
                // sizes, not here.
                if (!line.Empty() || line.IsHorizontalRule()) {
                    lines.push_back(text);
                }
            }
        }
        return lines;
    }
    // The entities of the page in reading order.
    std::vector<const kcHtmlEntity*> Entities() const
    {
        // The pointers lead into the page as it is laid out now and must not be kept over a new
        // text or font.
        std::vector<const kcHtmlEntity*> entities;
        for (const KcHtmlParagraph& paragraph : m_window->Paragraphs()) {
            for (const KcHtmlLine& line : paragraph.Lines()) {
                for (const auto& entity : line.Entities()) {
                    entities.push_back(entity.get());
                }
            }
        }
        return entities;
    }
    // Finds the index-th character from 0, counting blanks but neither images nor flushes, since
    // the count goes up only for characters. In "one two three four five six", 4 is the t of "two"
    // and 19 the f of "five". Returns null when the page has fewer characters, which the callers
    // do not expect.
    const kcHtmlCharacter* Character(unsigned index) const
    {
        unsigned seen = 0;
        for (const kcHtmlEntity* entity : Entities()) {
            if (entity->Kind() == kcHtmlEntity::kind_character && seen++ == index) {
                return static_cast<const kcHtmlCharacter*>(entity);
            }
        }
        return nullptr;
    }
    // One string per hotspot in page order, as the window resolved it. A key link shows up with a
    // leading minus, so tarn_key=k reads "-k".
    Texts Links() const
    {
        Texts links;
        for (const KcHotspot& hotspot : m_window->Hotspots()) {
            links.push_back(hotspot.Link().CString());
        }
        return links;
    }
    // The primitives of one draw of the window's avatar.
    std::vector<KcRecordingGraphicsDevice::sPrimitive> Draw()
    {
        // Forgetting first limits the result to this one draw. Positions in it are on the screen,
        // so canvas points appear moved by (10, 20).
        m_graphics->Forget();
        KcWindowAvatar* avatar = m_window->Avatar();
        avatar->SetVisibleRect(m_window->ViewAreaAtOrigin());
        avatar->Draw();
        return m_graphics->Primitives();
    }
    // The type is enough to tell what was drawn: runs of text are triangle lists, images are
    // triangle strips, and underlines and rules are line lists. The order of drawing is kept.
    static std::vector<KcRecordingGraphicsDevice::sPrimitive>
    OfType(const std::vector<KcRecordingGraphicsDevice::sPrimitive>& primitives, E::ePrimitiveType type)
    {
        std::vector<KcRecordingGraphicsDevice::sPrimitive> found;
        for (const auto& primitive : primitives) {
            if (primitive.m_type == type) {
                found.push_back(primitive);
            }
        }
        return found;
    }

    static KcTempFolder* m_p_folder;
    // Declared before the manager, so that recording starts before any window exists and ends
    // after the last one is gone.
    KcRecordingDeviceScope m_graphics;
    std::unique_ptr<KcTextTestManager> m_manager;
    KcWindow* m_root = nullptr;
    KcTextWindow* m_window = nullptr;
};

KcTempFolder* TextWindowTest::m_p_folder = nullptr;
}  // namespace

// ---- layout ----

TEST_F(TextWindowTest, WordsWrapAtTheCanvasWidthAndLineStartsDropTheirBlank)
{
    // The first line takes 19 characters, 114 of the 120 pixels; "five" would need 24 more and so
    // wraps as a whole.
    m_window->SetText(Body("one two three four five six"));
    EXPECT_EQ(Lines(), (Texts{"one two three four ", "five six"}))
        << "the blank after \"four\" ends its line and counts; the next line starts with no blank";
    EXPECT_EQ(Character(4)->X(), 24);
    EXPECT_EQ(Character(19)->X(), 0) << "f of five";
    // Y() is the baseline, not the top. The fixed font has 8 pixels above it and 2 below, and one
    // pixel separates lines, so lines are 11 apart.
    EXPECT_EQ(Character(19)->Y(), 19) << "8 + 2 + 1 + 8";
    EXPECT_EQ(m_window->Canvas(), R(0, 0, 120, 50)) << "a page shorter than the view keeps the view's canvas";

    // Breaks, paragraphs and a word wider than the window.
    m_window->SetText(Body("a<br>b<p>c abcdefghijklmnopqrstuvwxyz d"));
    EXPECT_EQ(Lines(), (Texts{"a", "b", "c ", "abcdefghijklmnopqrstuvwxyz ", "d"}));
    const auto& paragraphs = m_window->Paragraphs();
    ASSERT_EQ(paragraphs.size(), 2u);
    // The sum is 51: baselines at 8, 19 and 30 for the first paragraph, whose third line is the
    // empty one after the last break, then 3 to the top of the gap, 10 for the gap and 8 down to
    // the new baseline.
    EXPECT_EQ(paragraphs[1].Lines()[0].YOffset(), 19 + 2 + 1 + 8 + 2 + 1 + 10 + 8)
        << "the first paragraph's two lines and its ended third, then the gap";
    m_window->SetText(Body("abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(m_window->Paragraphs()[0].Lines()[0].Entities().size(), 26u)
        << "a word wider than the window on an empty line leaves no empty line before it";

    // 257 is the first length over the limit. The blanks on both sides of the dropped word merge
    // into one.
    const std::string long_word(257, 'w');
    m_window->SetText(Body("x " + long_word + " y"));
    EXPECT_EQ(Lines(), Texts{"x y"}) << "a word over 256 characters is left out";
}

TEST_F(TextWindowTest, AParagraphOfMixedFontsSpacesEveryLineByTheLargest)
{
    // The prop font has 12 pixels above the baseline and 4 below. The second line holds nothing
    // but the fixed font, yet its baseline is at 12 + 4 + 1 + 12 = 29, where its own metrics would
    // put it closer.
    m_window->SetText(Body("ab <font face=prop point-size=14 color=#ff0000>cd</font><br>ef"));
    EXPECT_EQ(Lines(), (Texts{"ab cd", "ef"}));
    const kcHtmlCharacter* c = Character(3);
    EXPECT_EQ(c->FontEntry().Font()->FontRequest(), KcString("font:/fonts/prop_14pt"));
    // Colour channels are divided by 256, so ff comes out just below 1.
    EXPECT_FLOAT_EQ(c->FontEntry().Colour().r, 255.0f / 256);
    EXPECT_EQ(c->X(), 18);
    EXPECT_EQ(Character(4)->X(), 18 + PropWidth('c'));
    EXPECT_EQ(c->Y(), 12) << "the larger ascent";
    EXPECT_EQ(Character(5)->Y(), 12 + 4 + 1 + 12) << "the second line, in the small font, spaced as the first";
    EXPECT_EQ(Character(5)->FontEntry().Font()->FontRequest(), KcString("font:/fonts/fixed_9pt"))
        << "the font stack popped";
    EXPECT_EQ(m_window->Paragraphs()[0].MaxAscent(), 12u);

    // The two closing i tags have no opening one. They must not take away the window's own font,
    // in which z is then set.
    m_window->SetText(Body("<b>x</b>y</i></i>z"));
    EXPECT_EQ(Character(0)->FontEntry().Font()->FontRequest(), KcString("font:/fonts/fixed_9pt_b"))
        << "the face stored in the font, its size, bold";
    EXPECT_EQ(Character(2)->FontEntry().Font()->FontRequest(), KcString("font:/fonts/fixed_9pt"))
        << "the window's font is never popped";
}

TEST_F(TextWindowTest, TitleTabsListItemsRulesAndCentring)
{
    m_window->SetText("<html><head><title>The page</title></head><body>a<tab>b<tab offset=50>c<tab offset=10>d"
                      "<li>e<hr>f<p align=center>gh</body></html>");
    EXPECT_EQ(m_window->Name(), KcString("The page"));
    EXPECT_EQ(Lines(), (Texts{"abc", "de", "--", "f", "gh"}));
    // A plain tab goes to 20 and the next to its offset of 50. The stop at 10 lies left of where c
    // ends, 56, so d begins a new line there. The list item starts at 20, right of d, and stays on
    // that line. "gh" is 12 wide, so centring puts it at (120 - 12) / 2 = 54.
    const std::vector<int> expected_x{0, 20, 50, 10, 20, 0, 60 - 6};
    for (unsigned i = 0; i < expected_x.size(); ++i) {
        EXPECT_EQ(Character(i)->X(), expected_x[i]) << i;
    }
    EXPECT_EQ(Character(7)->X(), 60) << "the last line of the page is centred as any";
    const auto entities = Entities();
    const auto flushes = std::count_if(entities.begin(), entities.end(),
                                       [](const kcHtmlEntity* e) { return e->Kind() == kcHtmlEntity::kind_flush; });
    EXPECT_EQ(flushes, 2) << "a tab to its right starts a new run; a tab to its left a new line";

    // The first tab goes back to 0, left of the end of a, and so starts a line. The second finds
    // b's line just begun and puts c at 0 as well, on top of b.
    m_window->SetText(Body("a<tab offset=-40>b<tab offset=5000>c"));
    EXPECT_EQ(Lines(), (Texts{"a", "bc"}));
    EXPECT_EQ(Character(1)->X(), 0) << "a negative stop is the left edge";
    EXPECT_EQ(Character(2)->X(), 0) << "a stop beyond the canvas is the left edge too, on the same line";
}

TEST_F(TextWindowTest, ImagesStandHangOrCentreOnTheBaselineAndAreCroppedNotScaled)
{
    // The picture is 64 × 32, and a larger size asked for is held to that. Without an alignment an
    // image stands on the baseline, so its whole height is ascent and it pushes the line's
    // baseline down to 32. In the middle it is split, 5 above and 5 below for a height of 10; at
    // the bottom it hangs, with no ascent at all.
    m_window->SetText(Body("<img src=pictures/pic.lbm width=40 height=100>x<br><img src=\"/pictures/pic\" "
                           "align=middle width=200 height=10><br><img src=pictures/pic align=bottom>"
                           "<img src=pictures/pic width=0>"));
    EXPECT_EQ(Lines(), (Texts{"#x", "#", "#"})) << "an image of no width is left out";
    std::vector<const kcHtmlImage*> images;
    for (const kcHtmlEntity* entity : Entities()) {
        if (entity->Kind() == kcHtmlEntity::kind_image) {
            images.push_back(static_cast<const kcHtmlImage*>(entity));
        }
    }
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0]->Width(), 40u);
    EXPECT_EQ(images[0]->Height(), 32u) << "never taller than the picture";
    EXPECT_EQ(images[0]->Ascent(), 32u);
    EXPECT_EQ(Character(0)->X(), 40);
    EXPECT_EQ(images[0]->Y(), 32);
    EXPECT_EQ(images[1]->Width(), 64u) << "never wider than the picture";
    EXPECT_EQ(images[1]->Ascent(), 5u);
    EXPECT_EQ(images[1]->Descent(), 5u);
    EXPECT_EQ(images[2]->Ascent(), 0u);
    EXPECT_EQ(images[2]->Descent(), 32u);

    m_window->SetText(Body("<img src=pictures/pic width=-5 height=-1>"));
    ASSERT_EQ(Entities().size(), 1u);
    EXPECT_EQ(Entities()[0]->Width(), 64u) << "a negative width is none asked for";

    // The first image is drawn at 40 × 32 with 40 / 64 of the page; the text
    // after it is drawn as text is, added to what lies behind.
    m_window->SetText(Body("<img src=pictures/pic.lbm width=40>x"));
    auto quads = OfType(Draw(), E::PT_TriangleStrip);
    EXPECT_EQ(KcGraphicsEngine::Instance().PolygonState().m_blend, E::B_OnePlusOne);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(KBoundsOf(quads[0]), KcRect<float>(10, 20, 50, 52));
    EXPECT_EQ(quads[0].m_texture, "texture:/pictures/pic");
    float u_right = 0;
    for (const auto& v : quads[0].m_vertices) {
        u_right = std::max(u_right, v.m_state.m_u);
    }
    EXPECT_FLOAT_EQ(u_right, 40.0f / 64);

    // Scrolled by 8, the view shows its lower 24 rows and that part of the page.
    m_window->SetCanvas({0, 0, 120, 100});
    m_window->SetViewOffset({0, 8});
    quads = OfType(Draw(), E::PT_TriangleStrip);
    ASSERT_EQ(quads.size(), 1u);
    // Of the 32 rows 8 are above the view. The remaining 24 start at the window's top, 20, and end
    // at 44.
    EXPECT_EQ(KBoundsOf(quads[0]), KcRect<float>(10, 20, 50, 44));
    float v_top = 1;
    for (const auto& v : quads[0].m_vertices) {
        v_top = std::min(v_top, v.m_state.m_v);
    }
    EXPECT_FLOAT_EQ(v_top, 8.0f / 32);
}

// ---- hotspots and drawing ----

TEST_F(TextWindowTest, ALinkBrokenOverLinesIsOneHotspotAndSeparateEqualLinksAreTwo)
{
    // A hotspot has one clickable rectangle per character, blanks included: 13 for "one two
    // three". The link begins after 11 characters, at 11 × 6 = 66, and its last letter is the
    // fifth on the second line, from 24 to 30, whose top is 11.
    m_window->SetText(Body("words here <a href=x>one two three</a> and <a href=x>four</a>"));
    EXPECT_EQ(Lines(), (Texts{"words here one two ", "three and four"}));
    ASSERT_EQ(Links(), (Texts{"x", "x"}));
    const auto& rects = m_window->Hotspots()[0].ClickableRects();
    ASSERT_EQ(rects.size(), 13u);
    EXPECT_EQ(rects.front(), R(66, 0, 72, 10));
    EXPECT_EQ(rects.back(), R(24, 11, 30, 21));
    EXPECT_EQ(m_window->Hotspots()[1].ClickableRects().size(), 4u);
    EXPECT_EQ(m_window->Hotspots()[0].PointInHotspot({72, 10}), KcString("x")) << "edges are inside";
    // The last rectangle ends at y = 21, so 22 is the first row outside the link, and the answer
    // there is an empty link.
    EXPECT_EQ(m_window->Hotspots()[0].PointInHotspot({73, 22}), KcString());
    EXPECT_FALSE(m_window->Hotspots()[0].IsTag());

    m_window->SetText(Body("<a tarn_key=k>key</a><a href=x>a</a><a>b</a>c"));
    ASSERT_EQ(Links(), (Texts{"-k", "x"})) << "an anchor with neither attribute links nothing";
    EXPECT_TRUE(m_window->Hotspots()[0].IsTag());
}

TEST_F(TextWindowTest, LinksAreUnderlinedButKeyLinksAreNot)
{
    // The a of "ab" follows "key ", so its underline starts at canvas x 24. Its y is the baseline
    // of 8 plus 2.
    m_window->SetText(Body("<a tarn_key=k>key</a> <a href=x>ab</a> c<hr>"));
    const auto drawn = Draw();
    const auto lines = OfType(drawn, E::PT_LineList);
    ASSERT_EQ(lines.size(), 3u) << "two underlines, one rule";
    // Underlines: 2 below the baseline, one character cell each.
    EXPECT_EQ(KBoundsOf(lines[0]), KcRect<float>(10 + 24, 20 + 10, 10 + 30, 20 + 10));
    EXPECT_EQ(KBoundsOf(lines[1]), KcRect<float>(10 + 30, 20 + 10, 10 + 36, 20 + 10));
    EXPECT_FLOAT_EQ(lines[0].m_vertices[0].m_state.m_g, 0.749f);
    // The rule lies on its baseline, across the canvas: 8 + 2 + 1 + 2.
    EXPECT_EQ(KBoundsOf(lines[2]), KcRect<float>(10, 20 + 13, 10 + 120, 20 + 13));
    const auto text = OfType(drawn, E::PT_TriangleList);
    // Links do not break up a run: the plain text, the key link and the ordinary link come out as
    // one primitive, and the underline is what marks the link.
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(KDecodeText(text[0]), "key ab c");
    EXPECT_EQ(KTextOrigin(text[0]), KcPoint<float>(10, 20));
    EXPECT_EQ(KcGraphicsEngine::Instance().PolygonState().m_blend, E::B_OnePlusOne) << "text adds to what is behind";
    EXPECT_EQ(KcGraphicsEngine::Instance().PolygonState().m_z_test, E::ZT_None);
}

TEST_F(TextWindowTest, ARunOver255CharactersIsDrawnAsSeveralAndAColourChangeStartsARun)
{
    // The 300 characters need 1800 pixels, so at 2000 wide they stay on one line and the split
    // cannot come from wrapping. The window has no parent, so the test deletes it itself, and it
    // sits at the origin, so drawn positions equal canvas positions.
    auto* wide = new KcTextWindow(m_manager.get());
    wide->Set(nullptr, {0, 0, 2000, 40});
    std::string words;
    for (int i = 0; i < 30; ++i) {
        words += "abcdefghi ";
    }
    wide->SetText(Body(words + "<font color=#808080>z</font>"));
    m_graphics->Forget();
    wide->RenderParagraphs(wide->ViewAreaAtOrigin());
    const auto text = OfType(m_graphics->Primitives(), E::PT_TriangleList);
    // The words are split at 255 characters, leaving 45 for the second run, which continues at 255
    // × 6 = 1530. The z would still fit into that run but has another colour, so it gets a third.
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(KDecodeText(text[0]), words.substr(0, 255));
    EXPECT_EQ(KDecodeText(text[1]), words.substr(255));
    EXPECT_EQ(KTextOrigin(text[1]), KcPoint<float>(255 * 6, 0));
    EXPECT_EQ(KDecodeText(text[2]), "z");
    EXPECT_FLOAT_EQ(text[2].m_vertices[0].m_state.m_r, 128.0f / 256);
    delete wide;
}

TEST_F(TextWindowTest, EachDrawPlacesTextAtTheViewOffsetOfThatDraw)
{
    std::string html;
    for (int i = 0; i < 12; ++i) {
        html += "line" + std::to_string(i) + "<br>";
    }
    m_window->SetText(Body(html));
    // Twelve breaks make thirteen lines of 11 pixels, and the gap after the paragraph adds 10,
    // which gives 153.
    EXPECT_EQ(m_window->Canvas().bottom, 13 * 11 + 10) << "the last break ends a line of its own";
    auto text = OfType(Draw(), E::PT_TriangleList);
    ASSERT_EQ(text.size(), 5u) << "lines 0 to 4 reach into the view of 50";
    EXPECT_EQ(KDecodeText(text[0]), "line0");
    // The text has already been drawn at offset 0, so anything kept from that draw must move with
    // the view.
    m_window->SetViewOffset({0, 33});
    text = OfType(Draw(), E::PT_TriangleList);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(KDecodeText(text[0]), "line3") << "line 2 spans 22 to 32, above the view";
    EXPECT_EQ(KTextOrigin(text[0]), KcPoint<float>(10, 20)) << "line 3's top, 33, at the window's top";
}

// ---- links ----

TEST_F(TextWindowTest, LinksResolveAtTheTopThenBesideThePageWithoutTheirExtension)
{
    // Pages that merely have to be found can be empty.
    Page("top.html", "");
    Page("dir/index.html", "");
    Page("sub/near.html", "");
    Page("sub/both.html", "");
    Page("both.html", "");
    Page("sub/nested/index.html", "");
    // Case and extension do not matter for finding a page. TOP.HTML is found at the top, dir.htm
    // as the index of a folder, near beside this page in sub, and nested as the index of a folder
    // beside it. both exists in both places and the top one wins. gone is found nowhere and keeps
    // its bare name.
    Page("sub/page.html", Body("<a href=TOP.HTML>1</a> <a href=dir.htm>2</a> <a href=near>3</a> "
                               "<a href=both.html>4</a> <a href=nested>5</a> <a href=gone.htm>6</a>"));
    m_window->SetTextResource("html:/sub/page");
    EXPECT_EQ(m_window->CurrentRequest(), KcString("html:/sub/page"));
    EXPECT_EQ(Links(), (Texts{"html:/top", "html:/dir/index", "html:/sub/near", "html:/both", "html:/sub/nested/index",
                              "gone"}));
    // A page from a string has no folder to look beside.
    m_window->SetText(Body("<a href=near>3</a>"));
    EXPECT_EQ(Links(), Texts{"near"});
}

// Every link was looked up on disk (up to four paths) at every layout:
// 80,000 links took 79 s. Each target is found once per page load: a new
// font lays the page out again with what was found, a page with a target
// linked many times costs about what one with as many key links (which are
// never looked up) does, and loading the page again looks anew.
TEST_F(TextWindowTest, LinkTargetsAreFoundOncePerPageLoad)
{
    Page("later/page.html", Body("<a href=soon>1</a>"));
    m_window->SetTextResource("html:/later/page");
    EXPECT_EQ(Links(), Texts{"soon"});
    Page("later/soon.html", "");
    // The target exists by now, but a new font merely lays the page out again and must not look at
    // the disk.
    m_window->SetFont("Font:/fonts/fixed_9pt_b");
    EXPECT_EQ(Links(), Texts{"soon"});
    // Going to no page first makes the next request a real load of the page, which does look
    // again.
    m_window->SetTextResource("");
    m_window->SetTextResource("html:/later/page");
    EXPECT_EQ(Links(), Texts{"html:/later/soon"});

    // The two pages show the same text with the same number of links, so their layout costs about
    // the same and the difference is the looking up.
    std::string linked, plain;
    for (unsigned i = 0; i < 2000; ++i) {
        linked += "<a href=gone.htm>link</a> ";
        plain += "<a tarn_key=k>link</a> ";
    }
    const KcString linked_page = Body(linked), plain_page = Body(plain);
    // Looked up per link, the page would cost hundreds of times as much; the
    // bound leaves room for a loaded machine.
    EXPECT_LT(KCostRatio([&] { m_window->SetText(linked_page); }, [&] { m_window->SetText(plain_page); }), 3.0);
}

TEST_F(TextWindowTest, AMissingPageTriesItsIndexAndIsShownEmpty)
{
    Page("guide/index.html", Body("guide"));
    // There is no guide.html, so the request falls back to the index of the folder, and that is
    // the request the window keeps. When the index is missing too, it still becomes the current
    // request, with an empty page.
    m_window->SetTextResource("html:/guide");
    EXPECT_EQ(m_window->CurrentRequest(), KcString("html:/guide/index"));
    EXPECT_EQ(Lines(), Texts{"guide"});
    m_window->SetTextResource("html:/nowhere");
    EXPECT_EQ(m_window->CurrentRequest(), KcString("html:/nowhere/index"));
    EXPECT_EQ(Lines(), Texts{});
    m_window->SetTextResource("relative");
    EXPECT_EQ(m_window->CurrentRequest(), KcString("html:/nowhere/relative/index"))
        << "a request that is not an html one is taken beside the page before";
    // Leaving a page puts it on the history, newest at the head. The first load left no page
    // behind, so after three loads there are two entries; the empty request then adds the third.
    ASSERT_EQ(m_window->History().Count(), 2u);
    EXPECT_EQ(m_window->History().Head()->m_value, KcString("html:/nowhere/index"));
    m_window->SetTextResource("");
    EXPECT_EQ(m_window->CurrentRequest(), KcString());
    EXPECT_EQ(m_window->History().Count(), 3u);
}

TEST_F(TextWindowTest, AClickedLinkThenBackspaceReturnsToTheScrollPositionWithTheLinkFocused)
{
    m_manager->SetInputMode(KcWindowManager::IM_Mouse);
    std::string html;
    for (int i = 0; i < 8; ++i) {
        html += "line<br>";
    }
    Page("next.html", Body("next <a href=start>back</a>"));
    Page("start.html", Body(html + "<a tarn_key=k>key</a> <a href=next.html>next</a>"));
    m_window->SetTextResource("html:/start");
    ASSERT_EQ(Links(), (Texts{"-k", "html:/next"}));
    m_window->SetViewOffset({0, 40});
    // Copied by value, because following the link replaces the page and its hotspots with it. The
    // link is on the ninth line, after "key ", so this rectangle starts at (24, 88).
    const KcRect<int> link = m_window->Hotspots()[1].ClickableRects()[0];
    // The pointer over a link focuses it with cue 1; leaving the window lets it go.
    m_pointer.MoveTo(link.left + 1 + 10, link.top + 1 - 40 + 20);
    Step();
    EXPECT_EQ(m_window->FocusedHotspot(), &m_window->Hotspots()[1]);
    EXPECT_EQ(Played(), Cues{1});
    m_pointer.MoveTo(600, 400);
    Step();
    EXPECT_EQ(m_window->FocusedHotspot(), nullptr);
    EXPECT_FALSE(m_window->Hotspots()[1].Selected());
    Click(link.left + 1, link.top + 1);
    EXPECT_EQ(m_window->CurrentRequest(), KcString("html:/next"));
    EXPECT_EQ(m_window->ViewOffset(), (KcPoint<int>{0, 0}));
    EXPECT_EQ(Played(), Cues{2});
    // Going back restores more than the page: the history entry also brings back the offset of 40
    // and the focus on the link that was followed, and the entry is used up.
    m_device->Frame().Type("\b");
    Step();
    EXPECT_EQ(m_window->CurrentRequest(), KcString("html:/start"));
    EXPECT_EQ(m_window->ViewOffset(), (KcPoint<int>{0, 40}));
    EXPECT_EQ(m_window->FocusedHotspot(), &m_window->Hotspots()[1]);
    EXPECT_TRUE(m_window->Hotspots()[1].Selected());
    EXPECT_EQ(m_window->History().Count(), 0u);

    // A key link is not followed; the pointer over it focuses it without a cue.
    m_pointer.MoveTo(0, 0);
    Step();
    const KcRect<int> key = m_window->Hotspots()[0].ClickableRects()[0];
    Played();
    Click(key.left + 1, key.top + 1);
    EXPECT_EQ(m_window->CurrentRequest(), KcString("html:/start"));
    EXPECT_EQ(m_window->FocusedHotspot(), &m_window->Hotspots()[0]);
    EXPECT_EQ(Played(), Cues{});
}

TEST_F(TextWindowTest, SelectFollowsTheFocusedLinkAndLeftGoesBack)
{
    Page("two.html", Body("two"));
    // The page is at the top of the pages, so ../two points outside them, although two.html itself
    // exists.
    Page("one.html", Body("<a tarn_key=k>key</a> <a href=two>two</a> <a href=../two>up</a>"));
    m_window->SetTextResource("html:/one");
    Tap(text_key_select);
    EXPECT_EQ(Played(), Cues{3}) << "no hotspot focused";
    Tap(text_key_down);
    ASSERT_EQ(m_window->FocusedHotspot(), &m_window->Hotspots()[0]);
    Tap(text_key_select);
    EXPECT_EQ(Played(), (Cues{1, 3})) << "a key link is never followed";
    Tap(text_key_down);
    Tap(text_key_down);
    ASSERT_EQ(m_window->FocusedHotspot(), &m_window->Hotspots()[2]);
    Played();
    Tap(text_key_select);
    EXPECT_EQ(Played(), Cues{3}) << "a link that climbs out of the pages is not followed";
    EXPECT_EQ(m_window->CurrentRequest(), KcString("html:/one"));
    // Up goes from the third hotspot back to the second, the one link on this page that can be
    // followed.
    Tap(text_key_up);
    Played();
    Tap(text_key_select);
    EXPECT_EQ(m_window->CurrentRequest(), KcString("html:/two"));
    EXPECT_EQ(Played(), Cues{2});
    Tap(text_key_left);
    EXPECT_EQ(m_window->CurrentRequest(), KcString("html:/one"));
    EXPECT_EQ(m_window->FocusedHotspot(), &m_window->Hotspots()[1]);
    EXPECT_EQ(Played(), Cues{2});
    Tap(text_key_left);
    EXPECT_EQ(Played(), Cues{3}) << "no history";
    EXPECT_FALSE(m_window->Back());
}

TEST_F(TextWindowTest, ALinkToThePageItStandsOnCostsNoEarlierPage)
{
    Page("a.html", Body("a"));
    Page("b.html", Body("<a href=b>self</a>"));
    m_window->SetTextResource("html:/a");
    // Two loads put a on the history. Following b's link to itself adds b as a visit of its own,
    // so the first step back stays on b, the second reaches a and a third has nowhere to go.
    m_window->SetTextResource("html:/b");
    m_manager->SetFocus(m_window);
    Tap(text_key_down);
    Tap(text_key_select);
    EXPECT_EQ(m_window->CurrentRequest(), KcString("html:/b"));
    ASSERT_TRUE(m_window->Back());
    EXPECT_EQ(m_window->CurrentRequest(), KcString("html:/b"));
    ASSERT_TRUE(m_window->Back());
    EXPECT_EQ(m_window->CurrentRequest(), KcString("html:/a"));
    EXPECT_FALSE(m_window->Back());
}

// ---- navigation ----

TEST_F(TextWindowTest, UpAndDownMoveBetweenHotspotsOrPageWithCue3AtTheEnd)
{
    // Twelve lines 11 apart, the canvas 142 high; links on lines 0, 1 and 7.
    std::string html = "<a href=a>a</a><br><a href=b>b</a><br>";
    for (int i = 2; i < 7; ++i) {
        html += "x<br>";
    }
    html += "<a href=c>c</a><br>x<br>x<br>x<br>z";
    m_window->SetText(Body(html));
    ASSERT_EQ(m_window->Canvas().bottom, 142);
    const auto& hotspots = m_window->Hotspots();
    ASSERT_EQ(hotspots.size(), 3u);
    // These pointers stay good because the page is not laid out again during the test.
    const KcHotspot* a = &hotspots[0];
    const KcHotspot* b = &hotspots[1];
    const KcHotspot* c = &hotspots[2];
    // The view is 50 high, so its offset ends at 142 - 50 = 92. Paging down from 50 would reach
    // 100 and stops at 92; c, which ends at 87, is then above the view and loses the focus. At
    // either end a further key moves nothing, keeps the focus as it is and plays cue 3. Each step
    // starts from the state the one before left, so their order matters.
    const struct
    {
        unsigned key;
        const KcHotspot* focused;
        int view;
        Cues cues;
    } steps[] = {
        {text_key_down, a, 0, {1}},        {text_key_down, b, 0, {1}},
        {text_key_down, c, 50, {1}},  // c at 77 is within a view below; scrolled by one view at most
        {text_key_down, nullptr, 92, {1}},  // no link after c: a page, to the canvas's end, leaving c above
        {text_key_down, nullptr, 92, {3}},  // nothing moves
        {text_key_up, c, 62, {1}},  // found from the view's bottom right, centred
        {text_key_up, nullptr, 12, {1}},  // b at 11 is beyond a view above: a page up, leaving c below
        {text_key_up, b, 0, {1}},          {text_key_up, a, 0, {1}},
        {text_key_up, a, 0, {3}},
    };
    Played();
    for (unsigned i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
        SCOPED_TRACE(i);
        Tap(steps[i].key);
        // Scrolling is spread over several steps, so the offset can be compared only once the view
        // has arrived.
        Settle();
        EXPECT_EQ(m_window->FocusedHotspot(), steps[i].focused);
        EXPECT_EQ(m_window->ViewOffset().y, steps[i].view);
        EXPECT_EQ(Played(), steps[i].cues);
    }
    EXPECT_TRUE(a->Selected());
    EXPECT_FALSE(b->Selected() || c->Selected());
}

TEST_F(TextWindowTest, PagingPastTheFocusedHotspotLetsItGo)
{
    std::string html = "<a href=a>a</a><br>";
    for (int i = 0; i < 20; ++i) {
        html += "x<br>";
    }
    m_window->SetText(Body(html));
    Tap(text_key_down);
    ASSERT_NE(m_window->FocusedHotspot(), nullptr);
    // The focus is checked before the view has settled: it goes as soon as paging begins, not when
    // the link scrolls out of sight.
    Tap(text_key_down);
    EXPECT_EQ(m_window->FocusedHotspot(), nullptr) << "the hotspot is above the view paged to";
    EXPECT_FALSE(m_window->Hotspots()[0].Selected());
    Settle();
    EXPECT_EQ(m_window->ViewOffset().y, 50);
    Tap(text_key_up);
    Settle();
    EXPECT_EQ(m_window->FocusedHotspot(), &m_window->Hotspots()[0]) << "found from the view's bottom right";
}

TEST_F(TextWindowTest, SeekFocusesAndShowsTheKeyLinkOfATag)
{
    std::string html;
    for (int i = 0; i < 20; ++i) {
        html += "x<br>";
    }
    m_window->SetText(Body(html + "<a tarn_key=target>here</a>"));
    // A key that is not on the page must leave the focus alone, which is why this comes before the
    // search that succeeds.
    EXPECT_FALSE(m_window->Seek("other"));
    EXPECT_EQ(m_window->FocusedTarnTag(), nullptr);
    ASSERT_TRUE(m_window->Seek("target"));
    EXPECT_EQ(m_window->FocusedHotspot(), &m_window->Hotspots()[0]);
    EXPECT_EQ(m_window->FocusedTarnTag(), &m_window->Hotspots()[0]);
    Settle();
    // The key link is on the last of 21 lines, so the view cannot centre it and stops at the end
    // of the canvas, 241 - 50 = 191.
    EXPECT_EQ(m_window->ViewOffset().y, m_window->Canvas().bottom - 50);
    m_window->SetFocusedTarnTag("none");
    EXPECT_EQ(m_window->FocusedTarnTag(), nullptr);
}

TEST_F(TextWindowTest, HiddenActZeroTextShowsUnlessTheCurrentActIs0)
{
    // The hidden part holds a bold letter and a link, to show that skipping it also drops the
    // hotspot and leaves no style behind for the e that follows.
    const KcString html = Body("a <hide_act0>b <b>c</b> <a href=x>d</a> </hide_act0>e");
    struct
    {
        const char* name;
        bool exists;
        int act;
        Texts lines;
    } cases[] = {
        {"no act", false, 0, {"a b c d e"}},
        {"act 0", true, 0, {"a e"}},
        {"act 1", true, 1, {"a b c d e"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KcScriptGlobal::Instance().Destroy("g_current_act");
        // Without the global there is no current act, which counts as a reason to show the text,
        // unlike an act of 0.
        if (c.exists) {
            KcScriptGlobal::Instance().Create("g_current_act", KtQuillValue::FromInt(c.act), KcScriptGlobal::global_int,
                                              KcScriptGlobal::access_writable);
        }
        m_window->SetText(html);
        EXPECT_EQ(Lines(), c.lines);
        // "a e" is 3 characters long, so a longer first line means that the hidden part, and with
        // it its link, is on the page.
        EXPECT_EQ(Links().size(), c.lines[0].size() > 3 ? 1u : 0u);
        EXPECT_EQ(Character(c.lines[0].size() - 1)->FontEntry().Font()->FontRequest(),
                  KcString("font:/fonts/fixed_9pt"));
    }
}

// ---- the window ----

TEST_F(TextWindowTest, TheEngineFactoryGivesTheTextWindowItsAvatarWhichDrawsOverTheChildren)
{
    KcWindowAvatarFactory factory;
    // Made straight from the factory and deleted by the test, apart from the avatar the window
    // draws with in Draw().
    KcWindowAvatar* avatar = factory.CreateAvatar(m_window, KcString());
    ASSERT_NE(avatar, nullptr);
    EXPECT_TRUE(avatar->IsKindOf(KcTextWindowAvatar::StaticClass()));
    delete avatar;
    m_window->SetText(Body("text"));
    m_window->MakeInvisible();
    EXPECT_TRUE(Draw().empty());
    m_window->MakeVisible();
    EXPECT_EQ(OfType(Draw(), E::PT_TriangleList).size(), 1u);
    EXPECT_TRUE(m_window->AcceptFocus());

    const KcHtmlLine& line = m_window->Paragraphs()[0].Lines()[0];
    // The reference leads into the page laid out above and holds until the next SetText; the copy
    // does not depend on that page, since its entities are its own.
    const KcHtmlLine copied_line(line);
    ASSERT_EQ(copied_line.Entities().size(), 4u);
    EXPECT_NE(copied_line.Entities()[0].get(), line.Entities()[0].get()) << "a copied line has entities of its own";
    EXPECT_EQ(static_cast<const kcHtmlCharacter&>(*copied_line.Entities()[3]).Character(), 't');

    m_window->SetText(Body("<a href=x>x</a>"));
    Tap(text_key_down);
    ASSERT_NE(m_window->FocusedHotspot(), nullptr);
    // A clone takes over the font but neither the page nor the focus. A focus copied as a pointer
    // would lead into the hotspots of the first window.
    KcTextWindow* copy = m_window->Clone();
    EXPECT_TRUE(copy->Paragraphs().empty());
    EXPECT_EQ(copy->FocusedHotspot(), nullptr);
    EXPECT_EQ(copy->CurrentFont(), m_window->CurrentFont());
    delete copy;

    m_window->SetFont("Font:/fonts/prop_14pt");
    EXPECT_EQ(Character(0)->FontEntry().Font()->FontRequest(), KcString("font:/fonts/prop_14pt"))
        << "the page is laid out again";
}
