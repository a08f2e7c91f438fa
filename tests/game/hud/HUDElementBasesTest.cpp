// The element bases: block sizes, positions and frames, and the scrolling
// list panel.
#include "HUDTesting.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;
typedef KcGraphicsEngine E;
typedef qcHUD H;

// Returns copies in the order they were recorded, so the result outlives a later Forget() of the
// device.
std::vector<tPrimitive> OfType(const KcRecordingGraphicsDevice& device, E::ePrimitiveType type)
{
    std::vector<tPrimitive> found;
    for (const tPrimitive& primitive : device.Primitives()) {
        if (primitive.m_type == type) {
            found.push_back(primitive);
        }
    }
    return found;
}
}  // namespace

TEST(HUDBlockElement, SizesRoundUpToCellsAndHeightZeroKeepsTheWidth)
{
    // Each side goes up to the next multiple of 16 and is at least 16: 17 x 33 becomes 32 x 48, 16
    // stays 16, and a width of 0 or -8 gives 16. A height of exactly 0 turns the rounding off for
    // both sides, so 40.5 x 0 is kept as it is.
    const struct
    {
        float m_width, m_height;
        float m_expected_width, m_expected_height;
    } cases[] = {{20, 1, 32, 16},  {0, 5, 16, 16},       {16, 16, 16, 16},
                 {17, 33, 32, 48}, {40.5f, 0, 40.5f, 0}, {-8, 2, 16, 16}};
    for (const auto& c : cases) {
        qcTestHUDBlock block(qiHUDBlockElement::A_TopLeft, c.m_width, c.m_height);
        EXPECT_EQ(block.Width(), c.m_expected_width) << c.m_width << " x " << c.m_height;
        EXPECT_EQ(block.Height(), c.m_expected_height) << c.m_width << " x " << c.m_height;
    }
    // Anchors 0 and 2 put the block 8 pixels to the right of the x asked for, 1 and 3 exactly on
    // it; y is taken unchanged for all four.
    for (int anchor = 0; anchor < 4; ++anchor) {
        qcTestHUDBlock block(anchor);
        block.SetPosition(100, 50);
        EXPECT_EQ(block.X(), anchor == 0 || anchor == 2 ? 108 : 100) << anchor;
        EXPECT_EQ(block.Y(), 50) << anchor;
        EXPECT_EQ(block.VisibilityMask(), 1u);
        EXPECT_EQ(block.Owner(), nullptr);
        EXPECT_TRUE(block.TargetChanged());
        EXPECT_TRUE(block.SubTargetChanged());
    }
}

// 64 x 48 blocks: the outline cuts the corner away from the block's own.
TEST(HUDBlockElement, TheFrameOutlineCutsTheInnerCornerPerAnchor)
{
    KcRecordingDeviceScope device;
    E& engine = E::Instance();
    const float w = 64, h = 48;
    const struct
    {
        int m_anchor;
        // Five corners in local pixels, y growing downwards. With w = 64 and h = 48, anchors 0 and
        // 2 lose the bottom right corner along (48, 47) to (64, 31), anchor 1 the bottom left
        // along (16, 48) to (0, 32), and anchor 3 the top left along (17, 0) to (1, 16).
        float m_outline[5][2];
        bool m_header;
    } cases[] = {{0, {{0, 0}, {0, h}, {w - 16, h - 1}, {w, h - 17}, {w, 0}}, true},
                 {1, {{w, 0}, {w, h}, {16, h}, {0, h - 16}, {0, 0}}, true},
                 {2, {{0, 0}, {0, h}, {w - 16, h - 1}, {w, h - 17}, {w, 0}}, false},
                 {3, {{w, h}, {w, 0}, {17, 0}, {1, 16}, {0, h}}, false}};
    for (const auto& c : cases) {
        qcTestHUDBlock block(c.m_anchor, w, h);
        block.SetPosition(100, 200);
        // Dropping what the previous anchor drew keeps the counts below per block; otherwise the
        // second pass would find two strips.
        device->Forget();
        // A global alpha other than 1 shows that the frame multiplies it in: 0.1 x 0.5 = 0.05 for
        // the outline and 0.5 x 0.5 = 0.25 for the fill. The engine is a shared instance, so the
        // alpha goes back to 1 after the drawing.
        engine.SetGlobalAlpha(0.5f);
        block.BeginDraw();
        EXPECT_EQ(engine.LocalToWorld().m30, block.X()) << "local pixels from the block's top left";
        EXPECT_EQ(engine.LocalToWorld().m31, 200);
        block.EndDraw();
        EXPECT_EQ(engine.LocalToWorld().m30, 0) << "the transform comes back";
        engine.SetGlobalAlpha(1);

        const std::vector<tPrimitive> strips = OfType(*device, E::PT_LineStrip);
        ASSERT_EQ(strips.size(), 1u) << c.m_anchor;
        ASSERT_EQ(strips[0].m_vertices.size(), 6u) << "closed";
        // The sixth vertex repeats the first, which i % 5 maps back to corner 0.
        for (unsigned i = 0; i < 6; ++i) {
            const E::sVertex& v = strips[0].m_vertices[i];
            EXPECT_EQ(v.m_x, c.m_outline[i % 5][0]) << c.m_anchor << " " << i;
            EXPECT_EQ(v.m_y, c.m_outline[i % 5][1]) << c.m_anchor << " " << i;
            EXPECT_NEAR(v.m_state.m_alpha, 0.05f, 1e-6f) << "0.1 of the global alpha";
        }

        const std::vector<tPrimitive> fills = OfType(*device, E::PT_TriangleList);
        ASSERT_GE(fills.size(), 1u);
        const std::vector<E::sVertex>& fill = fills[0].m_vertices;
        ASSERT_EQ(fill.size(), 16u * 3) << "a fan of three and a rim of thirteen";
        EXPECT_EQ(fill[0].m_x, c.m_outline[0][0]);
        EXPECT_NEAR(fill[0].m_state.m_alpha, 0.25f, 1e-6f);
        EXPECT_NEAR(fill[0].m_state.m_g, 0.15f, 1e-6f) << "the HUD colour dimmed";
        // Both extremes start at 0, so least_x changes only if a vertex lies left of the block's
        // own edge.
        float least_x = 0, most_y = 0;
        unsigned clear = 0;
        for (const E::sVertex& v : fill) {
            least_x = std::min(least_x, v.m_x);
            most_y = std::max(most_y, v.m_y);
            clear += v.m_state.m_alpha == 0 ? 1 : 0;
        }
        EXPECT_EQ(least_x, -4) << "the rim runs 4 pixels outside";
        EXPECT_EQ(most_y, h + 4);
        // Of the 48 vertices 27 are left with some alpha: the fan's 9 and 18 on the rim's inner
        // side.
        EXPECT_EQ(clear, 21u) << "the rim's outer points are clear";

        const std::vector<tPrimitive> grids = OfType(*device, E::PT_LineList);
        ASSERT_EQ(grids.size(), 1u);
        // A width of 64 has verticals at 16, 32 and 48, a height of 48 horizontals at 16 and 32:
        // five lines of two points, 10 vertices.
        EXPECT_EQ(grids[0].m_vertices.size(), (3u + 2u) * 2) << "inner lines every 16 pixels";
        EXPECT_EQ(device->Primitives().size(), c.m_header ? 4u : 3u) << "a header band on top blocks " << c.m_anchor;
    }
}

// ---- Lists ----

class HUDListTest : public HUDTest
{
protected:
    HUDListTest()
    {
        m_list = new qcTestHUDList(0, 3, true);
        // The element is handed to the HUD; the fixture keeps a plain pointer for the tests and
        // does not delete it.
        HUD().AddElement(m_list);
        // The HUD takes the screen's size when it draws.
        Frame();
        for (int i = 0; i < 40; ++i) {
            m_list->m_lines.push_back("line " + std::to_string(i));
        }
        m_list->m_prefix = "7";
        // Opened once the lines are in, because opening picks the selection from the lines present
        // at that moment.
        m_list->Open();
    }
    void Input(unsigned command) { m_list->Input(command); }

    qcTestHUDList* m_list;
};

TEST_F(HUDListTest, OpeningSelectsTheLastLineAndFitsTheScreen)
{
    // Font 0 is 8 high: lines 12 apart, floor((480 - 106) / 12) + 1 of them.
    EXPECT_EQ(m_list->LinePitch(), 12);
    EXPECT_EQ(m_list->VisibleLines(), 32u);
    EXPECT_EQ(m_list->TextX(), 3 * 6 + 48);
    EXPECT_EQ(m_list->Selection(), 39u);
    EXPECT_EQ(m_list->FirstVisible(), 31u) << "opening starts the view at V - 1";
    EXPECT_STREQ(m_list->Detail().Text().CString(), "line 39");
    EXPECT_EQ(m_list->Detail().Width(), 640 - 66 - 48);
    EXPECT_STREQ(m_list->Name().CString(), "TestList");

    m_list->m_lines.resize(5);
    m_list->Open();
    EXPECT_EQ(m_list->Selection(), 4u);
    EXPECT_EQ(m_list->FirstVisible(), 0u) << "a short list does not scroll";
    m_list->m_lines.clear();
    m_list->Open();
    // With no lines there is no last index to select, so the selection rests at 0 and the detail
    // text is empty.
    EXPECT_EQ(m_list->Selection(), 0u);
    EXPECT_STREQ(m_list->Detail().Text().CString(), "");
}

TEST_F(HUDListTest, UpAndDownMoveAndScrollAndTheEndsPlayTheInvalidCue)
{
    // Each step starts from the state the one before left. Going up from 39 to 38 keeps the view
    // at 31, since 38 is still inside it.
    const struct
    {
        unsigned m_command;
        unsigned m_selection;
        unsigned m_first;
        bool m_valid;
    } steps[] = {{H::CMD_MenuDown, 39, 31, false},
                 {H::CMD_MenuUp, 38, 31, true},
                 {H::CMD_MenuLeft, 38, 31, false},
                 {H::CMD_MenuRight, 38, 31, false},
                 {H::CMD_MenuSelect, 38, 31, false}};
    // Plays() gives the plays since the same cue was last asked for, so these two calls discard
    // whatever opening the list played.
    Plays(K::AC_ValidInput);
    Plays(K::AC_InvalidInput);
    for (const auto& s : steps) {
        Input(s.m_command);
        EXPECT_EQ(m_list->Selection(), s.m_selection) << s.m_command;
        EXPECT_EQ(m_list->FirstVisible(), s.m_first) << s.m_command;
        EXPECT_EQ(Plays(K::AC_ValidInput), s.m_valid ? 1u : 0u) << s.m_command;
        EXPECT_EQ(Plays(K::AC_InvalidInput), s.m_valid ? 0u : 1u) << s.m_command;
    }
    m_list->Select(8);
    Input(H::CMD_MenuUp);
    EXPECT_EQ(m_list->FirstVisible(), 7u) << "moving above the top scrolls";
    m_list->Select(0);
    // Discards the valid cue of the move from 8 to 7, so that the check for 0 below speaks of the
    // first line alone.
    Plays(K::AC_ValidInput);
    Input(H::CMD_MenuUp);
    EXPECT_EQ(m_list->Selection(), 0u);
    EXPECT_EQ(Plays(K::AC_InvalidInput), 1u) << "up on the first line";
    EXPECT_EQ(Plays(K::AC_ValidInput), 0u);
    m_list->Select(1000);
    EXPECT_EQ(m_list->Selection(), 39u);
    // An index past the end is clamped to 39, and the view moves down just far enough to show it
    // in the last of 32 rows: 39 - 31 = 8.
    EXPECT_EQ(m_list->FirstVisible(), 8u);
    Input(H::CMD_MenuCancel);
    EXPECT_EQ(Plays(K::AC_ValidInput), 1u) << "cancel goes back";
}

TEST_F(HUDListTest, TheNewestLineStaysSelectedOnlyWhenItWas)
{
    m_list->RenderPanel();
    m_list->m_lines.push_back("line 40");
    // The lines changed without a new Open(), so rendering itself brings the selection up to date:
    // 39 was the last of 40, hence 40 is selected now.
    m_list->RenderPanel();
    EXPECT_EQ(m_list->Selection(), 40u);
    EXPECT_STREQ(m_list->Detail().Text().CString(), "line 40");
    m_list->Select(10);
    m_list->m_lines.push_back("line 41");
    m_list->RenderPanel();
    EXPECT_EQ(m_list->Selection(), 10u);
    m_list->m_lines.resize(1);
    m_list->RenderPanel();
    EXPECT_EQ(m_list->Selection(), 0u) << "a single line is selected";
}

TEST_F(HUDListTest, LongLinesAreCutWithAnArrowExceptTheSelectedOne)
{
    // 640 - 66 - 32 = 542 pixels hold 90 cells of 6.
    const std::string long_line(100, 'x');
    // Opening selects the last line, so the third stays whole and only the first of the two long
    // ones is cut. The middle one takes 90 x 6 = 540 of the 542 pixels and just fits.
    m_list->m_lines = {long_line, std::string(90, 'y'), long_line};
    m_list->Open();
    m_device->Forget();
    m_list->RenderPanel();
    std::vector<std::string> texts;
    for (const tPrimitive& primitive : m_device->Primitives()) {
        // Text is drawn with a texture and plain shapes without one, which tells the two apart
        // here and in the search for the bar.
        if (!primitive.m_texture.empty()) {
            texts.push_back(KitText(0, primitive));
        }
    }
    const std::string cut = std::string(89, 'x') + ">";
    EXPECT_EQ(std::count(texts.begin(), texts.end(), cut), 1) << "100 x 6 = 600: 11 characters go";
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(90, 'y')), 1) << "a line that fits is whole";
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "7"), 3) << "every line's prefix";

    // The scroll bar appears once the lines outnumber the screen.
    const auto bar = [this]() {
        // Looks for an untextured shape from x = 30 to 42 among what is recorded at the time of
        // the call, so it has to run after a render and before the next Forget().
        for (const tPrimitive& primitive : m_device->Primitives()) {
            const KcRect<float> bounds = KBoundsOf(primitive);
            // Filled shapes reach half a pixel beyond their edges.
            if (primitive.m_texture.empty() && std::fabs(bounds.left - 30) <= 0.5f &&
                std::fabs(bounds.right - 42) <= 0.5f) {
                return true;
            }
        }
        return false;
    };
    EXPECT_FALSE(bar());
    // 64 lines are twice the 32 that fit, where the three lines before left no need to scroll.
    m_list->m_lines.assign(64, "z");
    m_list->Open();
    m_device->Forget();
    m_list->RenderPanel();
    EXPECT_TRUE(bar());
}
