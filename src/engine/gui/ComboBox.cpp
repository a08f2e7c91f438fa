/*
 * Shows one string out of several and opens a list to choose another. A click on the button, or on
 * an edit box that is not editable, leads to CreateListBox, which hangs the list, its border and
 * sometimes a scroll bar under the root window and gives the list the focus. The open list then
 * takes the mouse events, hands on those meant for the combo box's own parts, and reports a chosen
 * line through SetEntry. The pointers to the list, the scroll bar and the border are cleared
 * together. DestroyDropDownListBox can run inside the list's own handlers, which must return
 * afterwards without using any member.
 */
#include "engine/gui/ComboBox.h"

#include "engine/gui/Border.h"
#include "engine/gui/Button.h"
#include "engine/gui/EditBox.h"
#include "engine/gui/Geometry.h"
#include "engine/gui/Scrollbar.h"
#include "engine/gui/WindowManager.h"
#include "engine/utils/Debug.h"

#include <algorithm>

using namespace KnWindowGeometry;

KM_DEFINE_CLASS(KcDropDownListBox, KcWindow);
KM_DEFINE_CLASS(KcComboBox, KcWindow);
KM_DEFINE_CLASS(KcDropDownListBoxAvatar, KcWindowAvatar);
KM_DEFINE_CLASS(KcComboBoxAvatar, KcWindowAvatar);
KM_REGISTER_WINDOW_AVATAR(KcDropDownListBox, KcDropDownListBoxAvatar);
KM_REGISTER_WINDOW_AVATAR(KcComboBox, KcComboBoxAvatar);

namespace
{
const int button_width = 10;
const unsigned most_lines_without_scrollbar = 4;
}  // namespace

// ---- the drop-down list ----

KcDropDownListBox::KcDropDownListBox()
{
    SetLockingFocus(true);
    SetAcceptFocus(true);
}

KcDropDownListBox::KcDropDownListBox(KcWindowManager* manager) : KcWindow(manager)
{
    SetLockingFocus(true);
    SetAcceptFocus(true);
}

KcDropDownListBox::~KcDropDownListBox()
{
    // A list deleted by other hands must clear the combo box's pointers, or DestroyDropDownListBox
    // would delete it a second time.
    if (m_p_combo_box) {
        m_p_combo_box->ForgetDropDownListBox(this);
    }
}

KcDropDownListBox* KcDropDownListBox::Clone() const
{
    return new KcDropDownListBox(*this);
}

void KcDropDownListBox::SetEntries(const KcList<KcString>& strings)
{
    m_strings = strings;
    m_entries.RemoveAll();
    for (const KcString& text : strings) {
        // The offset of 0 is provisional; the layout below gives each entry its place.
        m_entries.AddTail({text, false, 0});
    }
    SetEntries();
}

void KcDropDownListBox::SetEntries()
{
    const int line = LineHeight();
    const int bottom = static_cast<int>(m_entries.Count()) * line;
    // The canvas and the view only grow here. With lines of 12 pixels, six entries need a bottom
    // of 72 and get the offsets 0, 12, 24 and so on up to 60; a canvas already that tall is kept.
    if (Canvas().bottom < bottom) {
        const KcRect<int> canvas{Canvas().left, Canvas().top, Canvas().right, bottom};
        SetCanvas(canvas);
        SetViewArea(canvas);
    }
    int offset = 0;
    for (sEntry& entry : m_entries) {
        entry.m_offset = offset;
        offset += line;
    }
}

void KcDropDownListBox::SetWindowManager(KcWindowManager* manager)
{
    KcWindow::SetWindowManager(manager);
    // Goes through the SetFont override, so the lines are laid out again for the manager's font.
    if (manager && !manager->DefaultFontRequest().IsEmpty()) {
        SetFont(manager->DefaultFontRequest());
    }
}

void KcDropDownListBox::SetFont(const KcString& request)
{
    KcWindow::SetFont(request);
    // The offsets are multiples of the line height, which depends on the font.
    SetEntries();
}

bool KcDropDownListBox::ChooseLineAt(const KcPoint<int>& p)
{
    const int line = LineHeight();
    unsigned index = 0;
    for (const sEntry& entry : m_entries) {
        // With lines of 12 pixels, y = 30 lies between 24 and 36 and picks index 2.
        if (entry.m_offset < p.y && entry.m_offset + line > p.y) {
            const KcString text = entry.m_text;
            SetLockingFocus(false);
            if (WindowManager()) {
                WindowManager()->SetFocus(nullptr);
            }
            if (m_p_combo_box) {
                // The index goes along with the text, so that choosing the second of two equal
                // strings is not taken for the first.
                m_p_combo_box->SetEntry(text, index);
            }
            return true;
        }
        ++index;
    }
    return false;
}

// Closing the list deletes it: nothing of it is touched after that.
bool KcDropDownListBox::OnLeftMouseDown()
{
    KcPoint<int> p;
    KcWindow* hit = WindowUnderPointer(&p);
    // Kept in a local because closing the list clears m_p_combo_box and deletes this object, while
    // the combo box is still needed for the call.
    KcComboBox* combo_box = m_p_combo_box;
    if (combo_box && hit &&
        (hit == combo_box->Scrollbar() || hit == combo_box->Button() || hit == combo_box->EditBox())) {
        // The list holds the focus, so the combo box's own parts get their presses from here. A
        // press on the edit box may replace this list through EditBoxClicked, hence the return
        // straight after it.
        hit->OnLeftMouseDown();
        return true;
    }
    if (hit == this) {
        ChooseLineAt(p);
        SetEntries();
        if (combo_box) {
            if (WindowManager()) {
                WindowManager()->SetFocus(nullptr);
            }
            combo_box->DestroyDropDownListBox();
        }
        return true;
    }
    // A press outside closes the list and still reaches the window it fell on, so the user need
    // not click twice.
    if (WindowManager()) {
        WindowManager()->SetFocus(hit);
    }
    if (hit) {
        hit->OnLeftMouseDown();
    }
    if (combo_box) {
        combo_box->DestroyDropDownListBox();
    }
    return true;
}

bool KcDropDownListBox::OnLeftMouseUp()
{
    KcPoint<int> p;
    KcWindow* hit = WindowUnderPointer(&p);
    KcComboBox* combo_box = m_p_combo_box;
    if (combo_box && combo_box->Scrollbar() && hit == combo_box->Scrollbar()) {
        hit->OnLeftMouseUp();
    }
    if (!combo_box) {
        return true;
    }
    KcWindow* button = combo_box->Button();
    KcWindow* edit_box = combo_box->EditBox();
    // The button took the lock when its press was handed on, and now needs the release to complete
    // the click. That click runs ButtonClicked, which deletes this list, so nothing of it is used
    // afterwards.
    if (button && button->LockingFocus()) {
        button->OnLeftMouseUp();
    } else if (edit_box && edit_box->LockingFocus()) {
        edit_box->OnLeftMouseUp();
        // Ends a press that began on the edit box: dragged onto a line and released, it chooses
        // that line. The list closes whether or not a line was hit.
        if (hit == this) {
            ChooseLineAt(p);
            SetEntries();
        }
        if (WindowManager()) {
            WindowManager()->SetFocus(nullptr);
        }
        combo_box->DestroyDropDownListBox();
    }
    return true;
}

bool KcDropDownListBox::OnLeftMouseDownHeld()
{
    KcWindow* hit = WindowUnderPointer();
    if (m_p_combo_box && hit && hit == m_p_combo_box->Scrollbar()) {
        hit->OnLeftMouseDownHeld();
    }
    return true;
}

// ---- the combo box ----

KcComboBox::KcComboBox()
    : m_p_edit_box(new KcEditBox()), m_p_button(new KcButton()), m_border_width(KcBorder::DefaultWidth())
{
    m_p_edit_box->SetComboBox(this);
    m_p_edit_box->SetParent(this);
    m_p_button->SetParent(this);
}

KcComboBox::KcComboBox(KcWindowManager* manager)
    : KcWindow(manager), m_p_edit_box(new KcEditBox(manager, false)), m_p_button(new KcButton(manager)),
      m_border_width(KcBorder::DefaultWidth())
{
    m_p_edit_box->SetParent(this);
    m_p_edit_box->SetComboBox(this);
    m_p_button->SetParent(this);
    m_p_button->SetExecutionFunction(&ButtonClickedStatic);
    // The callback carries the plain address of this combo box, so a copied button still names the
    // original until AdoptParts sets it anew.
    m_p_button->SetExecutionArgument(this);
    SetAcceptFocus(true);
}

// The window copy copies the subtree, the parts among it; a copy made inside
// a larger tree gets its children only after this constructor, so the parts
// are found on first use.
KcComboBox::KcComboBox(const KcComboBox& other)
    : KcWindow(other), m_entries(other.m_entries), m_index(other.m_index), m_border_width(other.m_border_width)
{}

KcComboBox::~KcComboBox()
{
    // The open list hangs under the root window, not under this one, so deleting the children
    // would not reach it.
    DestroyDropDownListBox();
}

KcComboBox* KcComboBox::Clone() const
{
    return new KcComboBox(*this);
}

void KcComboBox::AdoptParts() const
{
    // Once both parts are known the search is over; until then each call looks again, since the
    // children may arrive later.
    if (m_p_edit_box && m_p_button) {
        return;
    }
    auto* self = const_cast<KcComboBox*>(this);
    for (KcTree* child = FirstChild(); child; child = child->NextSibling()) {
        // The first child of exactly each class is taken. A copied part still refers to the combo
        // box it was copied from, so its back pointer or callback argument is replaced along with
        // the adoption.
        if (!m_p_edit_box && child->ClassID() == KcEditBox::StaticClassID()) {
            m_p_edit_box = static_cast<KcEditBox*>(child);
            m_p_edit_box->SetComboBox(self);
        } else if (!m_p_button && child->ClassID() == KcButton::StaticClassID()) {
            m_p_button = static_cast<KcButton*>(child);
            m_p_button->SetExecutionFunction(&ButtonClickedStatic);
            m_p_button->SetExecutionArgument(self);
        }
    }
}

KcEditBox* KcComboBox::Edit() const
{
    AdoptParts();
    return m_p_edit_box;
}

KcButton* KcComboBox::Knob() const
{
    AdoptParts();
    return m_p_button;
}

KcWindow* KcComboBox::EditBox() const
{
    return Edit();
}

KcWindow* KcComboBox::Button() const
{
    return Knob();
}

bool KcComboBox::Set(KcWindow* parent, KcRect<int> rect, bool editable, KcList<KcString> entries, const KcString& entry)
{
    if (!KcWindow::Set(parent, rect)) {
        return false;
    }
    const KcRect<int> client = ClientArea();
    if (KcEditBox* edit_box = Edit()) {
        // With a client area from 0 to 100 the edit box gets 0 to 90 and the button 90 to 100. The
        // SetClientArea call at the end lays both out again.
        edit_box->Set(this, {client.left, client.top, client.right - button_width, client.bottom}, false, KcString());
    }
    if (KcButton* button = Knob()) {
        button->Set(this, {client.right - button_width, client.top, client.right, client.bottom}, &ButtonClickedStatic,
                    this);
    }
    SetEditable(editable);
    // The entries go in before the text, because SetEntry searches them for the index.
    SetEntries(entries);
    SetEntry(entry);
    SetClientArea({0, 0, rect.Width(), Height(rect)});
    return true;
}

bool KcComboBox::SetClientArea(const KcRect<int>& rect)
{
    if (!KcWindow::SetClientArea(rect)) {
        return false;
    }
    KcRect<int> canvas = Canvas();
    const int line = LineHeight();
    // The canvas is at least one line of text tall, whatever height was asked for.
    if (canvas.bottom < line) {
        canvas.bottom = line;
        SetCanvas(canvas);
    }
    if (canvas.right - 11 < canvas.left || canvas.bottom < canvas.top) {
        KDebugSignalError(error_window_combo_box_too_narrow);
        return false;
    }
    if (KcEditBox* edit_box = Edit()) {
        // With a canvas from 0 to 100 the edit box's view ends at 89 and the button starts at 90.
        edit_box->SetViewArea({canvas.left, canvas.top, canvas.right - 11, canvas.bottom});
        // Laid out again at its new size.
        edit_box->SetText(edit_box->Text());
    }
    if (KcButton* button = Knob()) {
        button->SetOffsetIntoParent({canvas.right - button_width, canvas.top});
        button->SetViewArea({0, 0, button_width, canvas.bottom - canvas.top});
    }
    return true;
}

void KcComboBox::SetEntries(const KcList<KcString>& entries)
{
    // Entries() hands out m_entries itself, so a caller may pass the same list back. The shown
    // text and the index stay as they are.
    if (&entries != &m_entries) {
        m_entries = entries;
    }
}

void KcComboBox::SetEntry(const KcString& text)
{
    if (KcEditBox* edit_box = Edit()) {
        edit_box->SetText(text);
    }
    int index = 0;
    for (const KcString& entry : m_entries) {
        // The first match wins: "A" among A, B, A gives 0.
        if (entry == text) {
            m_index = index;
            return;
        }
        ++index;
    }
}

void KcComboBox::SetEntry(const KcString& text, unsigned index)
{
    if (KcEditBox* edit_box = Edit()) {
        edit_box->SetText(text);
    }
    // The index is taken as given, without a check against the entries.
    m_index = static_cast<int>(index);
}

bool KcComboBox::Index(unsigned& index) const
{
    // The value -1 stands for no choice, and the caller's variable is then left untouched.
    if (m_index == -1) {
        return false;
    }
    index = static_cast<unsigned>(m_index);
    return true;
}

void KcComboBox::SetEditable(bool editable)
{
    if (KcEditBox* edit_box = Edit()) {
        edit_box->SetEditable(editable);
    }
}

bool KcComboBox::Editable() const
{
    const KcEditBox* edit_box = Edit();
    return edit_box && edit_box->Editable();
}

void KcComboBox::ClearFocus()
{
    if (WindowManager()) {
        WindowManager()->SetFocus(nullptr);
    }
}

void KcComboBox::ButtonClickedStatic(void* combo_box)
{
    static_cast<KcComboBox*>(combo_box)->ButtonClicked();
}

void KcComboBox::ButtonClicked()
{
    // The button toggles: it opens a closed list and closes an open one.
    if (!m_p_drop_down_list_box) {
        CreateListBox();
        return;
    }
    ClearFocus();
    DestroyDropDownListBox();
}

void KcComboBox::EditBoxClicked()
{
    // An open list is closed first, since CreateListBox overwrites the pointers to it and must
    // find none open.
    if (m_p_drop_down_list_box) {
        ClearFocus();
        DestroyDropDownListBox();
    }
    CreateListBox();
}

void KcComboBox::CreateListBox()
{
    KcEditBox* edit_box = Edit();
    if (!edit_box) {
        return;
    }
    const unsigned count = m_entries.Count();
    // Between one and four lines are shown: no entries give 1, three give 3 and nine give 4.
    const int lines = static_cast<int>(std::min(std::max(count, 1u), most_lines_without_scrollbar));
    const int height = lines * LineHeight();
    // The edit box's view is moved by its drawing offset so that it can be compared with the
    // root's canvas and used to place the list under the root.
    const KcRect<int> edit = Offset(edit_box->ViewArea(), GetDrawingOffset());
    KcWindow* root = RootWindow();
    const int border = static_cast<int>(m_border_width);
    int top = 0;
    KcPoint<int> offset;
    // With a height of 48 and a root bottom of 480, an edit box from 100 to 116 reaches only 164,
    // so the list goes below: top is 117 and, with a border of 2, the offset is 120. One from 440
    // to 456 would reach 504, so the list goes above: top is 391 and the offset 372.
    if (edit.bottom + height < root->Canvas().bottom) {
        top = edit.bottom + 1;
        offset = {edit.left, top + border + 1};
    } else if (edit.top - height < 0) {
        KDebugSignalError(error_window_drop_down_no_room);
        return;
    } else {
        top = edit.top - 1 - height;
        offset = {edit.left, top - border - 17};
    }
    auto* list = new KcDropDownListBox(WindowManager());
    list->SetComboBox(this);
    list->SetParent(root);
    list->SetOffsetIntoParent(offset);
    // The lines first: they grow the view to hold them all, and the view
    // then shows at most four.
    list->SetEntries(m_entries);
    list->SetViewArea({0, 0, edit.Width(), height});
    m_p_drop_down_list_box = list;
    if (WindowManager()) {
        WindowManager()->SetFocus(list);
    }
    KcWindow* wrapped = list;
    // The border goes round the scroll bar when there is one, and otherwise round the list itself.
    if (count > most_lines_without_scrollbar) {
        m_p_scrollbar = new KcVerticalScrollbar(list, 1.0f);
        wrapped = m_p_scrollbar;
    }
    m_p_border = new KcBorder(wrapped, m_border_width);
    // The combo box deletes it; a root deleting its children in any order
    // must not reach it first.
    m_p_border->SetAutoDelete(false);
    m_p_border->BringToFront();
    m_p_border->SetFont(FontRequest());
}

void KcComboBox::DestroyDropDownListBox()
{
    // The pointers are saved before they are cleared, and cleared before anything is deleted. The
    // list's link back is cut first, so its destructor does not call in here. With no list open
    // all three are null and the deletes do nothing.
    KcWindow* parts[] = {m_p_drop_down_list_box, m_p_scrollbar, m_p_border};
    if (m_p_drop_down_list_box) {
        m_p_drop_down_list_box->SetComboBox(nullptr);
    }
    ForgetDropDownListBox(m_p_drop_down_list_box);
    for (KcWindow* part : parts) {
        delete part;
    }
}

void KcComboBox::ForgetDropDownListBox(const KcDropDownListBox* list)
{
    if (list != m_p_drop_down_list_box) {
        return;
    }
    m_p_drop_down_list_box = nullptr;
    m_p_scrollbar = nullptr;
    m_p_border = nullptr;
}

void KcComboBox::SetWindowManager(KcWindowManager* manager)
{
    KcWindow::SetWindowManager(manager);
    // The list, its scroll bar and its border are not in this window's subtree, so they are given
    // the manager one by one, where they exist.
    KcWindow* parts[] = {m_p_edit_box, m_p_scrollbar, m_p_drop_down_list_box, m_p_button, m_p_border};
    for (KcWindow* part : parts) {
        if (part) {
            part->SetWindowManager(manager);
        }
    }
    // The manager's default font is only a fallback; a font already set is kept.
    if (!Font() && manager) {
        SetFont(manager->DefaultFontRequest());
    }
}

void KcComboBox::SetFont(const KcString& request)
{
    KcWindow::SetFont(request);
    if (KcEditBox* edit_box = Edit()) {
        edit_box->SetFont(request);
    }
    if (KcButton* button = Knob()) {
        button->SetFont(request);
    }
}
