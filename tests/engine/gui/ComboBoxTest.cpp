/*
 * Drives the combo box through its parts, by direct calls and by simulated mouse clicks. The edit
 * box and button exist from the start, while the drop-down list, its border and, for long lists, a
 * scroll bar are made on opening and destroyed on closing. A null DropDownListBox therefore means
 * that the list is closed. Positions are checked in exact pixels, so the rectangles used here and
 * the expected numbers belong together.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/gui/Button.h"
#include "engine/gui/ComboBox.h"
#include "engine/gui/ControlsTesting.h"
#include "engine/gui/EditBox.h"
#include "engine/gui/Geometry.h"
#include "engine/gui/Scrollbar.h"
#include "engine/utils/Debug.h"

namespace
{
typedef KcRect<int> R;

class ComboBoxTest : public ControlsTest
{
protected:
    // There are six names, so count must not exceed 6.
    static KcList<KcString> Strings(unsigned count)
    {
        static const char* const names[] = {"red", "green", "blue", "cyan", "magenta", "yellow"};
        KcList<KcString> strings;
        for (unsigned i = 0; i < count; ++i) {
            strings.AddTail(names[i]);
        }
        return strings;
    }
    KcComboBox* Make(unsigned entries, const R& rect = {100, 100, 210, 120}, bool editable = false)
    {
        auto* combo = new KcComboBox(&m_manager);
        EXPECT_TRUE(combo->Set(m_root, rect, editable, Strings(entries), ""));
        return combo;
    }
    static std::string Text(const KcComboBox* combo)
    {
        return static_cast<KcEditBox*>(combo->EditBox())->Text().CString();
    }
    // Each change of the pointer gets its own step, so that move, press and release are seen one
    // after the other.
    void Click(int x, int y)
    {
        m_pointer.MoveTo(x, y);
        Step();
        m_pointer.Press();
        Step();
        m_pointer.Release();
        Step();
    }
};
}  // namespace

TEST_F(ComboBoxTest, ThePartsShareTheBoxTheButtonTakingTheRightTenPixels)
{
    KcComboBox* combo = Make(3);
    // The box is 110 wide. The button takes the last 10, starting at 100, and the edit box ends at
    // 99, leaving one pixel between them.
    EXPECT_EQ(combo->EditBox()->ViewArea(), R(0, 0, 99, 20));
    EXPECT_EQ(combo->Button()->OffsetIntoParent(), KcPoint<int>(100, 0));
    EXPECT_EQ(combo->Button()->ViewArea(), R(0, 0, 10, 20));
    EXPECT_EQ(combo->EditBox()->ParentWindow(), combo);
    EXPECT_FALSE(combo->Editable());
    auto* narrow = new KcComboBox(&m_manager);
    KDebugLastError();
    // Ten pixels leave no room beside the button. Set still succeeds and reports the error, while
    // SetClientArea below refuses the same width.
    EXPECT_TRUE(narrow->Set(m_root, {300, 100, 310, 120}, true, Strings(2), ""));
    EXPECT_EQ(KDebugLastError(), unsigned(error_window_combo_box_too_narrow));
    EXPECT_FALSE(narrow->SetClientArea({0, 0, 10, 20}));
    EXPECT_EQ(KDebugLastError(), unsigned(error_window_combo_box_too_narrow));
    EXPECT_TRUE(narrow->Editable());
    auto* enough = new KcComboBox(&m_manager);
    // Eleven is the smallest width accepted, and it leaves the edit box 0 pixels wide.
    EXPECT_TRUE(enough->Set(m_root, {300, 200, 311, 220}, true, Strings(2), ""));
    EXPECT_EQ(KDebugLastError(), 0u);
    EXPECT_EQ(enough->EditBox()->ViewArea(), R(0, 0, 0, 20));
}

TEST_F(ComboBoxTest, TheOpenListShowsUpToFourLinesAndAScrollBarBeyond)
{
    // A line is 10 pixels high. An empty list still gets one line, and from five entries on the
    // height stays at 40 and a scroll bar appears.
    const struct
    {
        unsigned entries;
        int height;
        bool scrollbar;
    } cases[] = {{0, 10, false}, {1, 10, false}, {4, 40, false}, {5, 40, true}, {6, 40, true}};
    for (const auto& c : cases) {
        KcComboBox* combo = Make(c.entries);
        combo->ButtonClicked();
        KcDropDownListBox* list = combo->DropDownListBox();
        ASSERT_NE(list, nullptr) << c.entries;
        EXPECT_EQ(KnWindowGeometry::Height(list->ViewArea()), c.height) << c.entries;
        EXPECT_EQ(list->Entries().Count(), c.entries);
        EXPECT_EQ(combo->Scrollbar() != nullptr, c.scrollbar) << c.entries;
        // The scroll bar, when there is one, sits between the border and the list.
        EXPECT_EQ(list->ParentWindow(), c.scrollbar ? combo->Scrollbar() : combo->Border());
        EXPECT_EQ(m_root->FirstChild(), combo->Border()) << "drawn on top, hit first";
        EXPECT_EQ(m_manager.Focus(), list);
        EXPECT_EQ(list->GetDrawingOffset(), KcPoint<int>(100, 129)) << "below, past the border";
        combo->ButtonClicked();
        EXPECT_EQ(combo->DropDownListBox(), nullptr);
        EXPECT_EQ(combo->Border(), nullptr);
        // The next case uses the same place and expects its border to be the root's first child.
        delete combo;
    }
}

TEST_F(ComboBoxTest, AListThatDoesNotFitBelowOpensAboveAndOneThatFitsNowhereNot)
{
    KcComboBox* low = Make(4, {100, 440, 210, 460});
    low->ButtonClicked();
    ASSERT_NE(low->DropDownListBox(), nullptr);
    // The list is 40 high and so ends at 415, above the box's top at 440.
    EXPECT_EQ(low->DropDownListBox()->GetDrawingOffset(), KcPoint<int>(100, 375));
    low->DestroyDropDownListBox();
    // The bottom edge is the same as before, where nothing fitted below, and above the box there
    // are only 20 pixels for a list of 40.
    KcComboBox* tall = Make(4, {100, 20, 210, 460});
    KDebugLastError();
    tall->ButtonClicked();
    EXPECT_EQ(tall->DropDownListBox(), nullptr);
    EXPECT_EQ(tall->Border(), nullptr);
    EXPECT_EQ(KDebugLastError(), unsigned(error_window_drop_down_no_room));
}

TEST_F(ComboBoxTest, ChoosingALineByMouseSetsTheTextAndIndexAndCloses)
{
    m_manager.SetInputMode(KcWindowManager::IM_Mouse);
    KcComboBox* combo = Make(5);
    // 99 is no index of an entry, so a value written by mistake would show.
    unsigned index = 99;
    EXPECT_FALSE(combo->Index(index));
    // The button covers x from 200 to 210, so this hits it and not the edit box.
    Click(205, 110);
    KcDropDownListBox* list = combo->DropDownListBox();
    ASSERT_NE(list, nullptr);
    // Line 2 of the list, which starts at (100, 129) on the screen.
    Click(110, 129 + 25);
    EXPECT_EQ(combo->DropDownListBox(), nullptr);
    EXPECT_EQ(Text(combo), "blue");
    ASSERT_TRUE(combo->Index(index));
    EXPECT_EQ(index, 2u);
    // The edit box of a combo box that cannot be edited opens the list too.
    Click(130, 110);
    ASSERT_NE(combo->DropDownListBox(), nullptr);
    // A click outside closes it and reaches the window clicked.
    auto* button = new KcButton(&m_manager);
    button->Set(m_root, {400, 400, 500, 420});
    button->SetExecutionFunction("guitest.Select");
    Click(450, 410);
    EXPECT_EQ(combo->DropDownListBox(), nullptr);
    EXPECT_EQ(m_manager.Focus(), button);
    EXPECT_EQ(ScriptCalls(), tCalls{"Select 0"});
}

TEST_F(ComboBoxTest, SetEntryKeepsTheIndexForATextNotAmongTheEntries)
{
    KcComboBox* combo = Make(3);
    unsigned index = 99;
    combo->SetEntry("green");
    ASSERT_TRUE(combo->Index(index));
    EXPECT_EQ(index, 1u);
    combo->SetEntry("purple");
    EXPECT_EQ(Text(combo), "purple");
    ASSERT_TRUE(combo->Index(index));
    EXPECT_EQ(index, 1u);
    // An index passed along with the text is taken as it is: 7 is kept although there are three
    // entries.
    combo->SetEntry("anything", 7);
    ASSERT_TRUE(combo->Index(index));
    EXPECT_EQ(index, 7u);
}

TEST_F(ComboBoxTest, ACopyOwnsItsOwnPartsAndOpensItsOwnList)
{
    KcComboBox* combo = Make(3);
    combo->SetEntry("red");
    auto* copy = static_cast<KcComboBox*>(combo->Clone());
    ASSERT_NE(copy->EditBox(), nullptr);
    EXPECT_NE(copy->EditBox(), combo->EditBox());
    EXPECT_NE(copy->Button(), combo->Button());
    EXPECT_EQ(copy->EditBox()->ParentWindow(), copy);
    EXPECT_EQ(Text(copy), "red");
    // The copy's button opens the copy's list.
    copy->Button()->OnControlFocusSelect();
    EXPECT_NE(copy->DropDownListBox(), nullptr);
    EXPECT_EQ(combo->DropDownListBox(), nullptr);
    // Deleting a combo box with its list open takes the list along.
    delete copy;
    // Had the copy left its border behind, that would still be the root's first child.
    EXPECT_EQ(m_root->FirstChild(), combo);
    combo->ButtonClicked();
    // A copy of the open list is no part of the combo box.
    delete combo->DropDownListBox()->Clone();
    EXPECT_NE(combo->Border(), nullptr);
    // Deleting the list's border by other hands leaves the combo box closed.
    delete combo->Border();
    EXPECT_EQ(combo->DropDownListBox(), nullptr);
    combo->ButtonClicked();
    EXPECT_NE(combo->DropDownListBox(), nullptr) << "left open for the frame's deletion";
}
