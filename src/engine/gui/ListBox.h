#pragma once

#include "engine/gui/Window.h"
#include "engine/gui/WindowAvatar.h"
#include "engine/utils/List.h"

#include <vector>

// A vertical list whose entries are windows, given by object id, owned as
// children and stacked from the top with a gap. Each entry has a selected
// flag kept together with its window's; one entry may have the focus. A
// click on an entry or "select" applies the selection type and calls the
// select function with (list box id, entry index).
class KcListBox : public KcWindow
{
    KM_DECLARE_CLASS(KcListBox);

public:
    enum eSelectionType
    {
        SELECT_NONE = 0,
        SELECT_SINGLE = 1,
        SELECT_MULTIPLE = 2
    };

    KcListBox();
    explicit KcListBox(KcWindowManager* manager);
    // The same entry windows by id.
    KcListBox(const KcListBox& other) = default;
    KcListBox& operator=(const KcListBox& other) = default;

    KcListBox* Clone() const override;

    using KcWindow::Set;
    bool Set(KcWindow* parent, const KcRect<int>& rect, eSelectionType type, const KcList<unsigned>& ids);
    // Deletes the present entry windows; ids that name no window, or the
    // list box or one of its ancestors, are skipped. No entry keeps the
    // focus.
    void SetEntries(const KcList<unsigned>& ids);
    // Links the entry into the control-focus chain, the last back to the
    // first.
    void AddEntry(unsigned id);
    // The detached window, the caller's now; null outside the entries.
    KcWindow* RemoveEntry(int index);
    void SetVerticalEntryGap(unsigned gap);
    void SetSelectFunction(const KcString& name) { m_select_function = name; }
    void SetSelectionType(eSelectionType type);
    eSelectionType SelectionType() const { return m_selection_type; }

    void SelectIndex(unsigned index);
    void DeselectIndex(unsigned index);
    void CancelSelections();
    bool IsIndexSelected(unsigned index) const;
    bool IsEntrySelected(const unsigned& id) const;
    unsigned SelectedEntries(KcList<unsigned>& out) const;
    unsigned SelectedIndexes(KcList<int>& out) const;
    // The first selected entry; false with the output unchanged when none is
    // selected, false with 0 when nothing can be.
    bool SelectedEntry(unsigned& id) const;
    bool SelectedIndex(int& index) const;

    KcList<unsigned> Entries() const;
    unsigned Entry(unsigned index) const;
    unsigned NumEntries() const { return static_cast<unsigned>(m_entries.size()); }
    int EntryOffset(unsigned index) const { return index < NumEntries() ? m_entries[index].m_offset : 0; }
    int FocusedEntry() const { return m_focused_entry; }
    void SetFocusedEntry(int index);

    void SetEntryOffsets();
    // The list box holding the window, or one of its ancestors, as an entry,
    // and that entry's index.
    static bool IsWindowInListBox(KcWindow* window, KcListBox*& list_box, int& index);
    // The window as a list box, or null; the focus moves ask this of every
    // ancestor, so it answers at once while no list box exists, and asks
    // the class chain rather than the C++ type otherwise.
    static KcListBox* Cast(KcWindow* window);

    bool OnControlFocusUp() override;
    bool OnControlFocusDown() override;
    bool OnControlFocusSelect() override;
    bool OnLeftMouseUp() override;
    void OnGainedFocus() override;

protected:
    bool EntryHoveredOver(unsigned& index);

private:
    struct sEntry
    {
        unsigned m_id;
        bool m_selected;
        int m_offset;
    };

    bool ValidIndex(int index) const { return index >= 0 && index < static_cast<int>(m_entries.size()); }
    KcWindow* EntryWindow(unsigned index) const;
    KcWindow* Adoptable(unsigned id);
    void MarkEntry(unsigned index, bool selected);
    void CallSelectFunction(int index);
    // Leaves the list through the window's own handler when the neighbour
    // is set, else wraps to the entry given.
    bool LeaveOrWrap(KcWindow* neighbour, int wrap_to, bool up);

    // Counts the list boxes in existence. As the first member it counts the
    // object over the whole span in which its class is a list box, so while
    // the count is 0 no window is one and the class need not be asked.
    struct sLiveCount
    {
        sLiveCount() { ++m_count; }
        sLiveCount(const sLiveCount&) { ++m_count; }
        sLiveCount& operator=(const sLiveCount&) { return *this; }
        ~sLiveCount() { --m_count; }
        static inline unsigned m_count = 0;
    };

    sLiveCount m_live;
    std::vector<sEntry> m_entries;
    eSelectionType m_selection_type = SELECT_SINGLE;
    unsigned m_vertical_entry_gap = 3;
    KcString m_select_function;
    int m_focused_entry = -1;
};

// Draws the children only.
class KcListBoxAvatar : public KcWindowAvatar
{
public:
    KM_DECLARE_WINDOW_AVATAR(KcListBoxAvatar);
};
