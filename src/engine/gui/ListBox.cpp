/*
 * Keeps a vector of window ids with their selected flags and vertical offsets, and turns clicks
 * and control-focus moves into changes of it. Windows are looked up by id when needed, so an entry
 * whose window is no longer found is passed over. The focused entry is an index into the same
 * vector, -1 for none, and has to be corrected whenever entries go. Setting, adding or removing
 * entries and changing the gap all end in SetEntryOffsets, whose offsets the mouse hit test reads.
 * Clicks and "select" change the flags through MarkEntry first and call the script function last.
 */
#include "engine/gui/ListBox.h"

#include "engine/gui/Geometry.h"
#include "engine/gui/WindowManager.h"
#include "engine/script/Args.h"
#include "engine/script/ScriptEngine.h"

using namespace KnWindowGeometry;

KM_DEFINE_CLASS(KcListBox, KcWindow);
KM_DEFINE_CLASS(KcListBoxAvatar, KcWindowAvatar);
KM_REGISTER_WINDOW_AVATAR(KcListBox, KcListBoxAvatar);

KcListBox::KcListBox()
{
    SetAcceptFocus(true);
}

KcListBox::KcListBox(KcWindowManager* manager) : KcWindow(manager)
{
    SetAcceptFocus(true);
}

KcListBox* KcListBox::Clone() const
{
    return new KcListBox(*this);
}

// The client area is set to the whole canvas before the entries come, because SetEntryOffsets
// measures against both and enlarges them as needed. Returns false, with type and entries
// untouched, when the window or its client area cannot be set.
bool KcListBox::Set(KcWindow* parent, const KcRect<int>& rect, eSelectionType type, const KcList<unsigned>& ids)
{
    if (!KcWindow::Set(parent, rect) || !SetClientArea(Canvas())) {
        return false;
    }
    SetSelectionType(type);
    SetEntries(ids);
    return true;
}

// The window by id, unless it is none or would hold the list box itself.
KcWindow* KcListBox::Adoptable(unsigned id)
{
    KcWindow* window = FindWindow(id);
    // The walk starts at the list box itself, so that is refused along with every ancestor.
    // Adopting one of them would close the parent chain into a loop.
    for (const KcWindow* up = this; window && up; up = up->ParentWindow()) {
        if (up == window) {
            return nullptr;
        }
    }
    return window;
}

KcWindow* KcListBox::EntryWindow(unsigned index) const
{
    // A negative index turned unsigned is larger than the number of entries, so it gives null too.
    return index < NumEntries() ? FindWindow(m_entries[index].m_id) : nullptr;
}

void KcListBox::SetEntries(const KcList<unsigned>& ids)
{
    // The first child is asked for anew each time, so the loop depends on a deleted window leaving
    // its parent's child list.
    while (KcWindow* child = KcWindow::Cast(FirstChild())) {
        delete child;
    }
    m_entries.clear();
    // Cleared directly rather than through SetFocusedEntry, since the window that had the focus is
    // already deleted.
    m_focused_entry = -1;
    for (const unsigned id : ids) {
        KcWindow* window = Adoptable(id);
        if (!window) {
            continue;
        }
        m_entries.push_back({id, false, 0});
        window->SetParent(this);
        window->Deselect();
        window->OnLostFocus();
        window->SetAcceptFocus(true);
    }
    SetViewOffset({0, 0});
    SetEntryOffsets();
}

void KcListBox::AddEntry(unsigned id)
{
    KcWindow* window = Adoptable(id);
    if (!window) {
        return;
    }
    window->SetBeepOnGainFocus(true);
    // Joins the new entry to the last one in both directions. Adding 7 and then 9 makes 9 follow 7
    // and 7 precede 9.
    if (!m_entries.empty()) {
        const unsigned last = m_entries.back().m_id;
        if (KcWindow* previous = FindWindow(last)) {
            previous->SetNextControlFocus(id);
        }
        window->SetPreviousControlFocus(last);
    }
    m_entries.push_back({id, false, 0});
    // This must come after the push: a first entry then finds itself at the front and follows
    // itself, and a later one leads back to the first.
    window->SetNextControlFocus(m_entries.front().m_id);
    window->SetParent(this);
    window->SetAcceptFocus(true);
    SetEntryOffsets();
}

KcWindow* KcListBox::RemoveEntry(int index)
{
    if (!ValidIndex(index)) {
        return nullptr;
    }
    // The focus moves on while the old indexes still hold, to the next entry or, at the end, to
    // the one before. Removing the only entry passes -1, which leaves no focus.
    if (index == m_focused_entry) {
        SetFocusedEntry(ValidIndex(index + 1) ? index + 1 : index - 1);
    }
    // Looked up before the erase, after which the index would name the following entry.
    KcWindow* window = EntryWindow(index);
    m_entries.erase(m_entries.begin() + index);
    // Entries behind the removed one move down by one. With three entries and the focus on 1,
    // removing 1 moves the focus to 2, which becomes 1 here.
    if (m_focused_entry > index) {
        --m_focused_entry;
    }
    if (window) {
        window->Set(nullptr, window->ViewAreaAtOrigin());
    }
    SetEntryOffsets();
    return window;
}

void KcListBox::SetVerticalEntryGap(unsigned gap)
{
    m_vertical_entry_gap = gap;
    SetEntryOffsets();
}

// Stacks the windows from y = 0 and enlarges the canvas and client area where they do not fit. The
// gap below the last entry counts towards the size: two entries 20 high with a gap of 3 get
// offsets 0 and 23 and need a height of 46. The canvas is never made smaller here, so it keeps its
// size when entries are removed.
void KcListBox::SetEntryOffsets()
{
    int y = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        KcWindow* window = FindWindow(m_entries[i].m_id);
        // An entry without a window takes no room and keeps its former offset.
        if (!window) {
            continue;
        }
        const int w = window->ViewArea().Width();
        const int h = Height(window->ViewArea());
        const int gap = static_cast<int>(m_vertical_entry_gap);
        // Worked out from the canvas before either area changes, so both receive the same
        // rectangle.
        const KcRect<int> needed{0, 0, std::max(w, Canvas().Width()), std::max(y + h + gap, Height(Canvas()))};
        if (w > Canvas().right || y + h + gap > Canvas().bottom) {
            SetCanvas(needed);
        }
        if (w > ClientArea().right || y + h + gap > ClientArea().bottom) {
            SetClientArea(needed);
        }
        window->SetOffsetIntoParent({0, y});
        m_entries[i].m_offset = y;
        y += h + (i + 1 < m_entries.size() ? gap : 0);
    }
}

// ---- selection ----

void KcListBox::MarkEntry(unsigned index, bool selected)
{
    // The index is not checked here; callers pass one below NumEntries. The flag changes even when
    // the window is not found.
    m_entries[index].m_selected = selected;
    if (KcWindow* window = EntryWindow(index)) {
        if (selected) {
            window->Select();
        } else {
            window->Deselect();
        }
    }
}

void KcListBox::SetSelectionType(eSelectionType type)
{
    m_selection_type = type;
    if (type == SELECT_NONE) {
        CancelSelections();
    } else if (type == SELECT_SINGLE) {
        // The selected entry with the lowest index stays and the rest are cleared: with 1, 3 and 4
        // selected, 1 remains. Changing to SELECT_MULTIPLE leaves every flag as it is.
        bool kept = false;
        for (unsigned i = 0; i < NumEntries(); ++i) {
            if (m_entries[i].m_selected) {
                if (kept) {
                    MarkEntry(i, false);
                }
                kept = true;
            }
        }
    }
}

void KcListBox::SelectIndex(unsigned index)
{
    if (m_selection_type == SELECT_NONE) {
        return;
    }
    // The old selection goes before the index is checked, so in single mode an index outside the
    // entries clears the selection.
    if (m_selection_type == SELECT_SINGLE) {
        CancelSelections();
    }
    if (index < NumEntries()) {
        MarkEntry(index, true);
    }
}

void KcListBox::DeselectIndex(unsigned index)
{
    if (index < NumEntries()) {
        MarkEntry(index, false);
    }
}

void KcListBox::CancelSelections()
{
    for (unsigned i = 0; i < NumEntries(); ++i) {
        MarkEntry(i, false);
    }
}

bool KcListBox::IsIndexSelected(unsigned index) const
{
    return m_selection_type != SELECT_NONE && index < NumEntries() && m_entries[index].m_selected;
}

bool KcListBox::IsEntrySelected(const unsigned& id) const
{
    if (m_selection_type == SELECT_NONE) {
        return false;
    }
    for (const sEntry& entry : m_entries) {
        if (entry.m_id == id) {
            return entry.m_selected;
        }
    }
    return false;
}

// Appends to the list without emptying it first; the result counts the ids added by this call.
unsigned KcListBox::SelectedEntries(KcList<unsigned>& out) const
{
    unsigned count = 0;
    for (unsigned i = 0; i < NumEntries(); ++i) {
        if (IsIndexSelected(i)) {
            out.AddTail(m_entries[i].m_id);
            ++count;
        }
    }
    return count;
}

unsigned KcListBox::SelectedIndexes(KcList<int>& out) const
{
    unsigned count = 0;
    for (unsigned i = 0; i < NumEntries(); ++i) {
        if (IsIndexSelected(i)) {
            out.AddTail(static_cast<int>(i));
            ++count;
        }
    }
    return count;
}

bool KcListBox::SelectedIndex(int& index) const
{
    if (m_selection_type == SELECT_NONE) {
        index = 0;
        return false;
    }
    // With several selected, the lowest index is the answer.
    for (unsigned i = 0; i < NumEntries(); ++i) {
        if (m_entries[i].m_selected) {
            index = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

bool KcListBox::SelectedEntry(unsigned& id) const
{
    int index = 0;
    const bool found = SelectedIndex(index);
    if (found) {
        id = m_entries[index].m_id;
    } else if (m_selection_type == SELECT_NONE) {
        // SelectedIndex returns false in two cases; the type tells them apart, so the id becomes 0
        // here and otherwise keeps the caller's value.
        id = 0;
    }
    return found;
}

KcList<unsigned> KcListBox::Entries() const
{
    KcList<unsigned> ids;
    for (const sEntry& entry : m_entries) {
        ids.AddTail(entry.m_id);
    }
    return ids;
}

unsigned KcListBox::Entry(unsigned index) const
{
    return index < NumEntries() ? m_entries[index].m_id : 0;
}

// ---- focus ----

void KcListBox::SetFocusedEntry(int index)
{
    // The old entry hears of its loss before the new one gains the focus. The Focused test keeps a
    // window from being told twice.
    if (index != m_focused_entry && ValidIndex(m_focused_entry)) {
        KcWindow* old = EntryWindow(m_focused_entry);
        if (old && old->Focused()) {
            old->OnLostFocus();
        }
    }
    // Any index outside the entries means no focus, which is why callers can pass -1.
    if (!ValidIndex(index)) {
        m_focused_entry = -1;
        return;
    }
    m_focused_entry = index;
    KcWindow* window = EntryWindow(index);
    // This also runs when the index is unchanged, so focusing the same entry again gives its
    // window back a focus it had lost.
    if (window && !window->Focused()) {
        window->OnGainedFocus();
    }
}

KcListBox* KcListBox::Cast(KcWindow* window)
{
    return sLiveCount::m_count != 0 ? KObjectCast<KcListBox>(window) : nullptr;
}

bool KcListBox::IsWindowInListBox(KcWindow* window, KcListBox*& list_box, int& index)
{
    list_box = nullptr;
    index = -1;
    if (sLiveCount::m_count == 0) {
        return false;
    }
    // Climbs with the current window and its parent, since an entry is a direct child of its list
    // box. A list box that does not have the window as an entry is still stored and the climb goes
    // on, so the result can be false with list_box set and index -1.
    for (KcWindow* path = window; path; path = path->ParentWindow()) {
        KcListBox* parent = Cast(path->ParentWindow());
        if (!parent) {
            continue;
        }
        list_box = parent;
        for (unsigned i = 0; i < parent->NumEntries(); ++i) {
            if (parent->m_entries[i].m_id == path->ID()) {
                index = static_cast<int>(i);
                return true;
            }
        }
    }
    return false;
}

bool KcListBox::LeaveOrWrap(KcWindow* neighbour, int wrap_to, bool up)
{
    if (!neighbour) {
        SetFocusedEntry(wrap_to);
        return true;
    }
    // The entry gives up its focus before the window's own handler moves it on.
    SetFocusedEntry(-1);
    return up ? KcWindow::OnControlFocusUp() : KcWindow::OnControlFocusDown();
}

bool KcListBox::OnControlFocusUp()
{
    if (m_entries.empty()) {
        return KcWindow::OnControlFocusUp();
    }
    // Covers the first entry and no focus at all (-1). With three entries and no neighbour, both
    // go to entry 2.
    if (m_focused_entry <= 0) {
        return LeaveOrWrap(PreviousControlFocus(), static_cast<int>(NumEntries()) - 1, true);
    }
    SetFocusedEntry(m_focused_entry - 1);
    return true;
}

bool KcListBox::OnControlFocusDown()
{
    if (m_entries.empty()) {
        return KcWindow::OnControlFocusDown();
    }
    // With no focus, -1 + 1 is 0, so the first move down lands on the first entry.
    if (m_focused_entry + 1 < static_cast<int>(NumEntries())) {
        SetFocusedEntry(m_focused_entry + 1);
        return true;
    }
    return LeaveOrWrap(NextControlFocus(), 0, false);
}

void KcListBox::CallSelectFunction(int index)
{
    if (m_select_function.IsEmpty()) {
        return;
    }
    KcArgs args;
    args.AddInt(static_cast<int>(ID()));
    args.AddInt(index);
    KcScriptEngine::Instance().CallFunction(m_select_function, args);
}

// Unlike a click, this does not clear an entry already selected in multiple mode. Without a
// focused entry the refusal sound plays and the script function still gets the call, with index
// -1.
bool KcListBox::OnControlFocusSelect()
{
    if (ValidIndex(m_focused_entry)) {
        SelectIndex(static_cast<unsigned>(m_focused_entry));
    } else {
        PlaySound(S_Refused, false);
    }
    CallSelectFunction(ValidIndex(m_focused_entry) ? m_focused_entry : -1);
    return true;
}

bool KcListBox::EntryHoveredOver(unsigned& index)
{
    KcPoint<int> p;
    if (!CursorInCanvas(p)) {
        return false;
    }
    for (unsigned i = 0; i < NumEntries(); ++i) {
        const KcWindow* window = EntryWindow(i);
        const int top = m_entries[i].m_offset;
        // Both comparisons are strict, so the edge rows and the gaps belong to no entry: offset 23
        // and height 20 match y from 24 to 42. The x position is not tested.
        if (window && top < p.y && top + Height(window->ViewArea()) > p.y) {
            index = i;
            return true;
        }
    }
    return false;
}

bool KcListBox::OnLeftMouseUp()
{
    unsigned index = 0;
    if (!EntryHoveredOver(index)) {
        return true;
    }
    // A second click clears the entry in multiple mode; in single mode it stays selected.
    if (m_entries[index].m_selected) {
        if (m_selection_type == SELECT_MULTIPLE) {
            MarkEntry(index, false);
        }
    } else if (m_selection_type != SELECT_NONE) {
        if (m_selection_type == SELECT_SINGLE) {
            CancelSelections();
        }
        MarkEntry(index, true);
    }
    // Called after the flags change, so the script sees the new selection. It is called for
    // SELECT_NONE as well, which makes such a list usable for plain clicks.
    CallSelectFunction(static_cast<int>(index));
    return true;
}

void KcListBox::OnGainedFocus()
{
    SetFocused(true);
    // A remembered entry gets the focus back. Otherwise the first entry takes it, but just in
    // control input mode, so with other input no entry is focused until one is chosen.
    if (ValidIndex(m_focused_entry)) {
        if (KcWindow* window = EntryWindow(m_focused_entry)) {
            window->OnGainedFocus();
        }
    } else if (KcWindowManager::InputMode() == KcWindowManager::IM_Control && !m_entries.empty()) {
        SetFocusedEntry(0);
    }
}
