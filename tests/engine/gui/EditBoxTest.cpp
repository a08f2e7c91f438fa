/*
 * Exercises the edit box through typed characters, held keys, clicks, focus changes and rendering,
 * and checks its text, caret, layout and script calls. Make puts a box under the fixture's root
 * window, and OnControlFocusSelect then works as a toggle: the first call begins the edit, the
 * next one ends it. Input set on the scripted device or pointer takes effect in the following
 * Step, while mouse and focus handlers called directly on the box act at once. Expected positions
 * follow from the fixed font, 6 pixels a character and 10 a line.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/gui/ControlsTesting.h"
#include "engine/gui/EditBox.h"
#include "engine/gui/Geometry.h"
#include "engine/render/GraphicsEngine.h"

namespace
{
const unsigned key_up = 92, key_down = 93, key_left = 94;

class EditBoxTest : public ControlsTest
{
protected:
    // The multi_line argument is a request: a numeric box stays on a single line even when it is
    // true.
    KcEditBox* Make(const KcRect<int>& rect, bool multi_line, const KcString& text, bool numeric = false)
    {
        auto* box = new KcEditBox(&m_manager, numeric);
        EXPECT_TRUE(box->Set(m_root, rect, multi_line, text));
        return box;
    }
    // The ticks, from the press on, in which holding the key moved the caret.
    std::vector<unsigned> HeldMoves(KcEditBox* box, unsigned key, unsigned ticks)
    {
        std::vector<unsigned> moves;
        // The press is taken by the first Step of the loop, so a move in that step is recorded as
        // 0.
        m_device->Frame().Key(key, true);
        for (unsigned tick = 0; tick < ticks; ++tick) {
            const KcPoint<int> before = box->CursorOffset();
            const int index = box->CursorIndex();
            Step(16);
            // Either change counts as a move, in the caret's place on the canvas or in its index
            // in the text.
            if (!(box->CursorOffset() == before) || box->CursorIndex() != index) {
                moves.push_back(tick * 16);
            }
        }
        // The release needs a Step of its own, or the key would still be down when the next check
        // begins.
        m_device->Frame().Key(key, false);
        Step();
        return moves;
    }
};
}  // namespace

TEST_F(EditBoxTest, TypedCharactersFollowTheBoxsRules)
{
    // One short of the limit, so of the typed "bc" the b fits as character 512 and the c is
    // dropped.
    const std::string long_text(511, 'a');
    std::string words;
    // 120 times 5 gives 600 characters, well past the limit of a single line.
    for (int i = 0; i < 120; ++i) {
        words += "abcd ";
    }
    const struct
    {
        const char* name;
        bool multi_line, numeric;
        std::string text, typed, expected;
    } cases[] = {
        {"plain", false, false, "ab", "cd", "abcd"},
        {"single line stops at 512", false, false, long_text, "bc", long_text + "b"},
        {"multi-line has no limit", true, false, words, "bc", words + "bc"},
        {"numeric refuses letters", false, true, "1", "2x3", "123"},
        {"return inserts nothing on one line", false, false, "ab", "\r", "ab"},
        {"return breaks a multi-line text", true, false, "ab", "\rc", "ab\nc"},
        {"backspace removes before the caret", false, false, "abc", "\b\bx", "ax"},
        {"backspace on nothing", false, false, "", "\b", ""},
        {"tab is ignored", false, false, "a", "\t", "a"},
        {"the default character and one the font lacks", false, false, "a", "?\xC8", "a"},
    };
    for (const auto& c : cases) {
        // The box is 3990 pixels wide and the longest text takes 602 * 6 = 3612, so no line feed
        // from wrapping gets into the expected text.
        KcEditBox* box = Make({10, 10, 4000, 30}, c.multi_line, c.text.c_str(), c.numeric);
        box->OnControlFocusSelect();
        ASSERT_TRUE(box->Editing()) << c.name;
        Type(c.typed);
        EXPECT_EQ(std::string(box->Text()), c.expected) << c.name;
        delete box;
    }
}

TEST_F(EditBoxTest, SetTextWithALetterEmptiesANumericBoxAndKeepsItSingleLine)
{
    // One letter rejects the whole text; the digits before it are not kept.
    KcEditBox* box = Make({10, 10, 110, 60}, true, "12a", true);
    EXPECT_EQ(box->Text(), KcString());
    EXPECT_FALSE(box->MultiLine());
    // The digits are kept as characters, so leading zeros survive.
    box->SetText("0042");
    EXPECT_EQ(box->Text(), KcString("0042"));
}

TEST_F(EditBoxTest, ALineFeedEndsASingleLineLayout)
{
    KcEditBox* box = Make({10, 10, 110, 30}, false, "ab\ncd");
    ASSERT_EQ(box->EditableText().size(), 3u) << "a, b and the blank for the line feed";
    // The single line is centred: (20 - 10) / 2.
    EXPECT_EQ(box->EditableText()[0].m_y, 5);
    // Two characters of 6 pixels stand before the blank.
    EXPECT_EQ(box->EditableText()[2].m_x, 12);
}

TEST_F(EditBoxTest, AWordWiderThanAMultiLineBoxBreaksWithTheCaretKeptInPlace)
{
    // 100 pixels hold 16 characters.
    KcEditBox* box = Make({10, 10, 110, 60}, true, "");
    box->OnControlFocusSelect();
    // The 17th letter would end at 17 * 6 = 102, past the 100 pixels, so a line feed goes into the
    // text itself before the q. The caret index becomes 16 letters + the feed + q = 18, and the
    // caret shows one character into the second line.
    Type("abcdefghijklmnopq");
    EXPECT_EQ(box->Text(), KcString("abcdefghijklmnop\nq"));
    EXPECT_EQ(box->CursorIndex(), 18);
    EXPECT_EQ(box->CursorOffset(), KcPoint<int>(6, 10));
    Type("r");
    EXPECT_EQ(box->Text(), KcString("abcdefghijklmnop\nqr")) << "typing goes on where the caret shows";
    // Words wrap whole at their blank.
    box->SetText("abcdef ghijklmn opq");
    // 6 + 1 + 8 + 1 + 3 characters: wrapping at a blank adds no entry. The blank at index 15 still
    // ends at 96 and stays on the first line, while "opq" would reach 114 and so starts the second
    // at x 0.
    ASSERT_EQ(box->EditableText().size(), 19u);
    EXPECT_EQ(box->EditableText()[15].m_y, 0);
    EXPECT_EQ(box->EditableText()[16].m_y, 10);
    EXPECT_EQ(box->EditableText()[16].m_x, 0);
    EXPECT_GE(box->Canvas().bottom, 20);
}

TEST_F(EditBoxTest, ALongSingleLineWidensTheCanvasAndTheViewFollowsTheCaret)
{
    // 16 characters, 96 pixels, in a box 60 wide.
    KcEditBox* box = Make({10, 10, 70, 30}, false, "abcdefghijklmnop");
    EXPECT_EQ(box->Canvas().right, 99) << "the word plus 3";
    EXPECT_EQ(box->ViewOffset().x, 0);
    box->OnControlFocusSelect();
    EXPECT_EQ(box->CursorOffset().x, 96);
    // Centring would give 96 - 60 / 2 = 66, but the view stops at the canvas width less the box
    // width, 99 - 60 = 39.
    EXPECT_EQ(box->ViewOffset().x, 39) << "centred on the caret, within the canvas";
    box->OnControlFocusSelect();
    EXPECT_EQ(box->ViewOffset().x, 0) << "ending the edit puts the view back";
    EXPECT_EQ(box->CursorIndex(), 0);
}

TEST_F(EditBoxTest, LeftRepeatsAfter256MsThenEvery64AndDownEvery256)
{
    KcEditBox* box = Make({10, 10, 4000, 200}, true, "abcdefghijklmnopqrstuvwxyz");
    box->OnControlFocusSelect();
    // A repeat comes in the first 16 ms step beyond the delay, not on it: 272 is the first
    // multiple of 16 above 256, and the following moves are 80 apart, the first multiple above 64.
    // The 30 steps end at 464, before the next move would be due at 512.
    EXPECT_EQ(HeldMoves(box, key_left, 30), (std::vector<unsigned>{0, 272, 352, 432}));
    box->SetText("a\nb\nc\nd\ne\nf\ng\nh");
    // One pixel inside the box's corner, so the click puts the caret before the first character
    // and leaves Down enough lines to pass.
    m_pointer.MoveTo(11, 11);
    box->OnLeftMouseDown();
    ASSERT_EQ(box->CursorIndex(), 0);
    EXPECT_EQ(HeldMoves(box, key_down, 40), (std::vector<unsigned>{0, 272, 544}));
    // Three moves of one line, 10 pixels each.
    EXPECT_EQ(box->CursorOffset().y, 30);
    m_device->Frame().Key(key_up, true);
    Step();
    EXPECT_EQ(box->CursorOffset().y, 20);
}

TEST_F(EditBoxTest, CancelRestoresTheTextAndLosingTheFocusKeepsIt)
{
    KcEditBox* box = Make({10, 10, 110, 30}, false, "old");
    // The names are given in the order begin, cancel, end.
    box->SetOverrides("guitest.Begin", "guitest.Cancel", "guitest.End");
    box->OnControlFocusSelect();
    Type("er");
    EXPECT_EQ(box->Text(), KcString("older"));
    box->OnControlFocusCancel();
    EXPECT_EQ(box->Text(), KcString("old"));
    EXPECT_FALSE(box->Editing());
    // A cancelled edit calls Cancel in place of End.
    EXPECT_EQ(ScriptCalls(), (tCalls{"Begin 0", "Cancel 0"}));
    ScriptCalls().clear();
    box->OnControlFocusSelect();
    Type("!");
    m_manager.SetFocus(nullptr);
    EXPECT_EQ(box->Text(), KcString("old!"));
    EXPECT_FALSE(box->Editing());
    EXPECT_EQ(ScriptCalls(), (tCalls{"Begin 0"})) << "losing the focus calls nothing";
    Type("x");
    EXPECT_EQ(box->Text(), KcString("old!")) << "no key is taken when not editing";
    box->OnControlFocusSelect();
    box->OnControlFocusSelect();
    // The first Begin is left from the edit that lost the focus, since the list was not cleared
    // after it.
    EXPECT_EQ(ScriptCalls(), (tCalls{"Begin 0", "Begin 0", "End 0"}));
}

// Being editable governs the text alone: the box still takes the focus and enters and leaves the
// editing state.
TEST_F(EditBoxTest, ANonEditableBoxBeginsAndEndsButTakesNoKey)
{
    KcEditBox* box = Make({10, 10, 110, 30}, false, "fixed");
    box->SetEditable(false);
    box->OnControlFocusSelect();
    EXPECT_TRUE(box->Editing());
    EXPECT_EQ(m_manager.Focus(), box);
    Type("x\b");
    EXPECT_EQ(box->Text(), KcString("fixed"));
    box->OnControlFocusSelect();
    EXPECT_FALSE(box->Editing());
}

TEST_F(EditBoxTest, AClickPlacesTheCaretByTheNearerHalfOfAGlyph)
{
    // Proportional: 'a' is 5 wide, 'b' 6; a single line 20 high sits at y 4.
    KcEditBox* box = Make({10, 10, 110, 30}, false, "ab");
    // A new font lays the text out again: the b moves from x 6 to 5.
    box->SetFont("font:/fonts/controls_proportional");
    ASSERT_EQ(box->EditableText().size(), 2u);
    ASSERT_EQ(box->EditableText()[1].m_x, 5);
    box->OnControlFocusSelect();
    // Points relative to the box's corner. The a covers 0 to 5 with its middle at 2.5, so 2 falls
    // before it and 3 after it. The b covers 5 to 11 with its middle at 8, and 8 itself still
    // counts as before it.
    const struct
    {
        int x, y, index;
    } cases[] = {
        {0, 10, 0},
        {2, 10, 0},
        {3, 10, 1},
        {5, 10, 1},
        {8, 10, 1},
        {9, 10, 2},
        {60, 10, 2},
        // Above the first line: before the first character, whatever the x.
        {9, 1, 0},
    };
    for (const auto& c : cases) {
        m_pointer.MoveTo(10 + c.x, 10 + c.y);
        // The handler reads the pointer's place, so the pointer must be moved first.
        box->OnLeftMouseDown();
        EXPECT_TRUE(box->Editing());
        EXPECT_EQ(box->CursorIndex(), c.index) << c.x << ", " << c.y;
    }
}

TEST_F(EditBoxTest, AClickElsewhereEndsTheEditAndReachesTheWindowClicked)
{
    KcEditBox* first = Make({10, 10, 110, 30}, false, "one");
    KcEditBox* second = Make({10, 50, 110, 70}, false, "two");
    first->SetOverrides("", "", "guitest.End");
    first->OnControlFocusSelect();
    m_pointer.MoveTo(20, 60);
    // The press goes through the manager's Step and not straight to a box, so this covers both
    // ending the first edit and handing the click on.
    m_pointer.Press();
    Step();
    EXPECT_FALSE(first->Editing());
    EXPECT_TRUE(second->Editing());
    EXPECT_EQ(ScriptCalls(), tCalls{"End 0"});
}

TEST_F(EditBoxTest, TheAvatarDrawsTheTextAndWhileEditingTheCaret)
{
    KcRecordingDeviceScope device;
    KcEditBox* box = Make({10, 10, 110, 30}, false, "ab");
    // Clears what was recorded so far, so the count covers this one frame.
    device->Forget();
    m_manager.Render();
    ASSERT_EQ(device->Primitives().size(), 2u);
    EXPECT_EQ(KTextOrigin(device->Primitives()[1]), KcPoint<float>(16, 15));
    EXPECT_EQ(device->Primitives()[0].m_blend, KcGraphicsEngine::B_OnePlusOne);
    box->OnControlFocusSelect();
    device->Forget();
    m_manager.Render();
    // The caret is the third primitive and appears only while editing. It stands after two
    // characters, at 10 + 2 * 6 = 22, and spans the centred line from 15 to 25.
    ASSERT_EQ(device->Primitives().size(), 3u);
    const KcRect<float> caret = KBoundsOf(device->Primitives()[2]);
    EXPECT_NEAR((caret.left + caret.right) / 2, 22.0f, 0.01f);
    EXPECT_NEAR(caret.top, 15.0f, 1.0f);
    EXPECT_NEAR(caret.bottom, 25.0f, 1.0f);
}
