/*
 * Drives a list box through clicks, control focus messages and changes to its entries, and checks
 * selection, focused entry, layout and script calls. The handlers are called directly, without
 * running frames, after the test has placed the pointer or the focus. MakeList builds the list and
 * keeps its entry windows in m_entries, in list order, so that the helpers can compare the list's
 * answers with the windows themselves. Choosing an entry calls the script function
 * "guitest.Chosen", whose recorded calls are compared with the text made by Chosen.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/gui/Button.h"
#include "engine/gui/ControlsTesting.h"
#include "engine/gui/ListBox.h"

namespace
{
typedef KcListBox L;

// The entry pointers do not own their windows: the list deletes the entries it holds, and an entry
// taken out with RemoveEntry is the test's to delete.
class ListBoxTest : public ControlsTest
{
protected:
    // Entries 100 wide of the given heights, in a list box at (10, 10).
    KcListBox* MakeList(const std::vector<int>& heights, L::eSelectionType type,
                        const KcRect<int>& rect = {10, 10, 210, 410})
    {
        // The entries start without a parent and reach the list by ID; Set looks the windows up
        // and adopts them.
        KcList<unsigned> ids;
        m_entries.clear();
        for (const int height : heights) {
            auto* entry = new KcWindow(&m_manager);
            entry->Set(nullptr, {0, 0, 100, height});
            ids.AddTail(entry->ID());
            m_entries.push_back(entry);
        }
        auto* list = new KcListBox(&m_manager);
        EXPECT_TRUE(list->Set(m_root, rect, type, ids));
        list->SetSelectFunction("guitest.Chosen");
        return list;
    }
    void ClickEntry(KcListBox* list, unsigned index)
    {
        // The point is 5 pixels in from the list's left edge and 2 below the entry's top. Entry 1
        // of a list with heights of 10 starts at 13, so the pointer goes to y = 25.
        m_pointer.MoveTo(15, 10 + list->EntryOffset(index) + 2);
        list->OnLeftMouseUp();
    }
    std::vector<int> Selected(const KcListBox* list) const
    {
        std::vector<int> selected;
        for (unsigned i = 0; i < list->NumEntries(); ++i) {
            if (list->IsIndexSelected(i)) {
                selected.push_back(static_cast<int>(i));
            }
            // Checks along the way that each entry window's own flag agrees with the list. This
            // needs m_entries to match the list index for index, so a test that replaces the
            // entries must replace m_entries too.
            EXPECT_EQ(m_entries[i]->Selected(), list->SelectionType() != L::SELECT_NONE && list->IsIndexSelected(i));
        }
        return selected;
    }
    std::string Chosen(const KcListBox* list, int index) const
    {
        // The recorder writes the native's name, the argument count 2, then the list's ID and the
        // entry index.
        return "Chosen 2 " + std::to_string(list->ID()) + " " + std::to_string(index);
    }

    std::vector<KcWindow*> m_entries;
};
}  // namespace

TEST_F(ListBoxTest, ClicksSelectByTheSelectionTypeAndAlwaysCallTheSelectFunction)
{
    const struct
    {
        L::eSelectionType type;
        std::vector<unsigned> clicks;
        std::vector<int> selected;
    } cases[] = {
        {L::SELECT_SINGLE, {0, 1, 1}, {1}},
        {L::SELECT_MULTIPLE, {0, 1, 2, 0}, {1, 2}},
        {L::SELECT_NONE, {0, 1}, {}},
    };
    for (const auto& c : cases) {
        ScriptCalls().clear();
        KcListBox* list = MakeList({10, 10, 10}, c.type);
        tCalls expected;
        for (const unsigned index : c.clicks) {
            ClickEntry(list, index);
            expected.push_back(Chosen(list, static_cast<int>(index)));
        }
        EXPECT_EQ(Selected(list), c.selected) << c.type;
        EXPECT_EQ(ScriptCalls(), expected) << c.type;
        // Starting from 7 shows that SelectedIndex writes 0 even when it returns false.
        int index = 7;
        unsigned id = 7;
        EXPECT_EQ(list->SelectedIndex(index), !c.selected.empty());
        EXPECT_EQ(list->SelectedEntry(id), !c.selected.empty());
        EXPECT_EQ(index, c.selected.empty() ? 0 : c.selected[0]) << "none answers 0";
        KcList<int> indexes;
        EXPECT_EQ(list->SelectedIndexes(indexes), c.selected.size());
        delete list;
    }
    // A click between entries or below them selects and calls nothing.
    ScriptCalls().clear();
    KcListBox* list = MakeList({10, 10}, L::SELECT_SINGLE);
    // The entries cover 0 to 10 and 13 to 23, so 11 falls in the gap between them.
    m_pointer.MoveTo(15, 10 + 11);
    list->OnLeftMouseUp();
    m_pointer.MoveTo(15, 10 + 300);
    list->OnLeftMouseUp();
    EXPECT_EQ(ScriptCalls(), tCalls{});
}

TEST_F(ListBoxTest, SelectWithNoFocusedEntryPlaysCue3AndPassesMinusOne)
{
    KcListBox* list = MakeList({10, 10}, L::SELECT_SINGLE);
    list->OnControlFocusSelect();
    EXPECT_EQ(Played(), tCues{3});
    EXPECT_EQ(ScriptCalls(), tCalls{Chosen(list, -1)});
    list->SetFocusedEntry(1);
    list->OnControlFocusSelect();
    EXPECT_EQ(Selected(list), std::vector<int>{1});
    EXPECT_EQ(ScriptCalls().back(), Chosen(list, 1));
    // Select on an entry window goes to its list box.
    ScriptCalls().clear();
    // The focus goes to the entry window itself here, not to the list, and the list's focused
    // entry follows it both when it arrives and when it is dropped.
    m_manager.SetFocus(m_entries[0]);
    EXPECT_EQ(list->FocusedEntry(), 0) << "an entry taking the focus becomes the focused entry";
    KcWindowManager::DeliverInputMessage(*m_entries[0], KcWindowManager::IM_ControlFocusSelect);
    EXPECT_EQ(ScriptCalls(), tCalls{Chosen(list, 0)});
    m_manager.SetFocus(nullptr);
    EXPECT_EQ(list->FocusedEntry(), -1);
}

TEST_F(ListBoxTest, UpAndDownLeaveTheListWhenANeighbourIsSetAndWrapOtherwise)
{
    const struct
    {
        bool down, neighbour;
        int from, focused;
    } cases[] = {
        {false, true, 0, -1}, {false, false, 0, 2}, {false, true, -1, -1}, {false, false, 2, 1},
        {true, true, 2, -1},  {true, false, 2, 0},  {true, true, -1, 0},   {true, false, 0, 1},
    };
    for (const auto& c : cases) {
        KcListBox* list = MakeList({10, 10, 10}, L::SELECT_SINGLE);
        auto* button = new KcButton(&m_manager);
        button->Set(m_root, {300, 10, 400, 30});
        if (c.neighbour) {
            (c.down ? list->SetNextControlFocus(button->ID()) : list->SetPreviousControlFocus(button->ID()));
        }
        m_manager.SetFocus(list);
        list->SetFocusedEntry(c.from);
        c.down ? list->OnControlFocusDown() : list->OnControlFocusUp();
        const std::string name = std::string(c.down ? "down" : "up") + " from " + std::to_string(c.from);
        EXPECT_EQ(list->FocusedEntry(), c.focused) << name;
        // A focused entry of -1 must go together with the focus having moved to the button.
        EXPECT_EQ(m_manager.Focus() == button, c.focused == -1) << name;
        delete button;
        delete list;
    }
}

TEST_F(ListBoxTest, UpFromAWindowWhosePreviousControlIsAListBoxFocusesItsLastEntry)
{
    KcListBox* list = MakeList({10, 10, 10}, L::SELECT_SINGLE);
    auto* below = new KcButton(&m_manager);
    below->Set(m_root, {300, 10, 400, 30});
    below->SetPreviousControlFocus(list->ID());
    // Both directions lead to the same list, so the two halves of the test differ only in the way
    // in: up picks the last entry, down keeps the one already focused.
    below->SetNextControlFocus(list->ID());
    m_manager.SetFocus(below);
    below->OnControlFocusUp();
    EXPECT_EQ(m_manager.Focus(), list);
    EXPECT_EQ(list->FocusedEntry(), 2);
    EXPECT_TRUE(m_entries[2]->Focused());
    // Down through the next control focus leaves the focused entry alone.
    list->SetFocusedEntry(1);
    m_manager.SetFocus(below);
    below->OnControlFocusDown();
    EXPECT_EQ(m_manager.Focus(), list);
    EXPECT_EQ(list->FocusedEntry(), 1);
}

TEST_F(ListBoxTest, EntriesOfDifferentHeightsStackThreePixelsApartAndGrowTheCanvas)
{
    KcListBox* list = MakeList({10, 20, 5}, L::SELECT_SINGLE, {10, 10, 110, 30});
    EXPECT_EQ(list->EntryOffset(0), 0);
    EXPECT_EQ(list->EntryOffset(1), 13);
    // Each top is the previous top plus height and gap: 0 + 10 + 3 = 13, then 13 + 20 + 3 = 36.
    // The canvas ends at 36 + 5 + 3 = 44, so the gap after the last entry counts as well.
    EXPECT_EQ(list->EntryOffset(2), 36);
    EXPECT_EQ(m_entries[2]->OffsetIntoParent(), KcPoint<int>(0, 36));
    EXPECT_EQ(list->Canvas(), KcRect<int>(0, 0, 100, 44));
    list->SetVerticalEntryGap(0);
    EXPECT_EQ(list->EntryOffset(2), 30);
    EXPECT_EQ(list->Entry(3), 0u);
    EXPECT_EQ(list->Entry(1), m_entries[1]->ID());
}

TEST_F(ListBoxTest, RemovingAnEntryKeepsTheFocusRules)
{
    const struct
    {
        const char* name;
        unsigned entries;
        int focused, removed, focused_after;
        int focused_window;  // index among the original entries, -1 for none
    } cases[] = {
        {"the focused last entry", 3, 2, 2, 1, 1},
        {"the focused first entry", 3, 0, 0, 0, 1},
        {"an entry before the focused one", 3, 2, 0, 1, 2},
        {"an entry after the focused one", 3, 0, 2, 0, 0},
        {"the only entry", 1, 0, 0, -1, -1},
    };
    for (const auto& c : cases) {
        KcListBox* list = MakeList(std::vector<int>(c.entries, 10), L::SELECT_SINGLE);
        list->SetFocusedEntry(c.focused);
        KcWindow* removed = list->RemoveEntry(c.removed);
        ASSERT_EQ(removed, m_entries[c.removed]) << c.name;
        EXPECT_EQ(removed->ParentWindow(), nullptr) << c.name;
        EXPECT_EQ(list->NumEntries(), c.entries - 1) << c.name;
        EXPECT_EQ(list->FocusedEntry(), c.focused_after) << c.name;
        if (c.focused_window >= 0) {
            EXPECT_EQ(list->Entry(c.focused_after), m_entries[c.focused_window]->ID()) << c.name;
        }
        EXPECT_EQ(list->EntryOffset(0), 0) << c.name;
        // An index one past the end or below 0 removes nothing and gives null.
        EXPECT_EQ(list->RemoveEntry(static_cast<int>(list->NumEntries())), nullptr);
        EXPECT_EQ(list->RemoveEntry(-1), nullptr);
        delete removed;
        delete list;
    }
}

TEST_F(ListBoxTest, NewEntriesLeaveNoFocusedEntryAndSkipIdsOfNoWindow)
{
    KcListBox* list = MakeList({10, 10, 10}, L::SELECT_MULTIPLE);
    list->SetFocusedEntry(2);
    list->SelectIndex(1);
    auto* fresh = new KcWindow(&m_manager);
    fresh->Set(nullptr, {0, 0, 50, 10});
    KcList<unsigned> ids;
    ids.AddTail(fresh->ID());
    ids.AddTail(123456789u);
    // The list itself and its parent are real windows, but neither can become an entry of the
    // list, so these IDs are skipped like the unknown one.
    ids.AddTail(list->ID());
    ids.AddTail(m_root->ID());
    list->SetEntries(ids);
    // The old windows are gone after SetEntries, so the stale pointers must be dropped before
    // Selected reads them.
    m_entries = {fresh};
    EXPECT_EQ(list->NumEntries(), 1u);
    EXPECT_EQ(list->FocusedEntry(), -1);
    EXPECT_EQ(list->FirstChild(), fresh) << "the old entries are deleted";
    list->OnControlFocusSelect();
    EXPECT_EQ(ScriptCalls(), tCalls{Chosen(list, -1)});
    EXPECT_EQ(Selected(list), std::vector<int>{});
}

TEST_F(ListBoxTest, CancelOnAnEntryPassesOverItsListBox)
{
    auto* outer = new KcButton(&m_manager);
    outer->Set(m_root, {0, 0, 400, 400});
    outer->SetClientArea(outer->ViewAreaAtOrigin());
    KcListBox* list = MakeList({10}, L::SELECT_SINGLE);
    // MakeList put the list in the root; this moves it into the button, making the chain entry,
    // list, button.
    list->Set(outer, {10, 10, 210, 110});
    m_manager.SetFocus(m_entries[0]);
    m_entries[0]->OnControlFocusCancel();
    EXPECT_EQ(m_manager.Focus(), outer);
}

TEST_F(ListBoxTest, AddedEntriesChainTheControlFocusBackToTheFirst)
{
    auto* list = new KcListBox(&m_manager);
    list->Set(m_root, {10, 10, 210, 410});
    std::vector<KcWindow*> windows;
    for (int i = 0; i < 3; ++i) {
        windows.push_back(new KcWindow(&m_manager));
        windows.back()->Set(nullptr, {0, 0, 100, 10});
        list->AddEntry(windows.back()->ID());
    }
    list->AddEntry(987654321u);
    ASSERT_EQ(list->NumEntries(), 3u);
    EXPECT_EQ(windows[0]->NextControlFocus(), windows[1]);
    EXPECT_EQ(windows[1]->PreviousControlFocus(), windows[0]);
    // The last entry leads back to the first, so the chain is a ring that AddEntry has to close
    // again with each new entry.
    EXPECT_EQ(windows[2]->NextControlFocus(), windows[0]);
    EXPECT_EQ(windows[2]->ParentWindow(), list);
    EXPECT_TRUE(windows[2]->BeepOnGainFocus());
    EXPECT_EQ(list->EntryOffset(2), 26);
}
