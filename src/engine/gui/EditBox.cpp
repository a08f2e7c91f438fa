/*
 * Lays text out as placed characters, edits it from the keyboard and draws it with a caret.
 * SetText rebuilds the characters, the canvas and the caret's position from the text and
 * m_cursor_index, so Update lets the key handlers change those two and then calls it once.
 * SetCursorFromPoint works the other way and finds the index from a pixel position. BeginEditing
 * locks the focus and saves the text, which CancelEdit puts back and EndEditing leaves as edited.
 * The layout font is set only while one of the two layout directions runs, and character widths
 * count as 0 without it.
 */
#include "engine/gui/EditBox.h"

#include "engine/gui/ComboBox.h"
#include "engine/gui/Font.h"
#include "engine/gui/Geometry.h"
#include "engine/gui/WindowShell.h"
#include "engine/render/GraphicsEngine.h"

#include <algorithm>

using namespace KnWindowGeometry;

KM_DEFINE_CLASS(KcEditBox, KcWindow);
KM_DEFINE_CLASS(KcEditBoxAvatar, KcWindowAvatar);
KM_REGISTER_WINDOW_AVATAR(KcEditBox, KcEditBoxAvatar);

namespace
{
const int far_away = 100000;
// Both delays are in milliseconds, as KeyActs compares them with its timer.
const unsigned first_repeat_delay = 256;
const unsigned repeat_delay = 64;
const char character_backspace = 8;
const char character_tab = 9;
const char character_line_feed = 10;
const char character_return = 13;

// Key numbers of the keyboard.
enum eKey : unsigned
{
    key_up = 92,
    key_down = 93,
    key_left = 94,
    key_right = 95,
    key_home = 96,
    key_end = 97,
    key_delete = 101
};

void FlushKeys()
{
    if (KiWindowShell* shell = KiWindowShell::Instance()) {
        shell->FlushKeys();
    }
}

bool AllDigits(const KcString& text)
{
    // An empty text passes, while a sign, a space or a decimal point fails.
    for (unsigned i = 0; i < text.Length(); ++i) {
        const char c = text.GetAt(i);
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}
}  // namespace

KcEditBox::KcEditBox()
{
    SetAcceptFocus(true);
}

KcEditBox::KcEditBox(KcWindowManager* manager, bool numeric) : KcWindow(manager), m_numeric(numeric)
{
    SetAcceptFocus(true);
}

// The combo box pointer is copied as it stands; a copied combo box points it at itself in
// AdoptParts.
KcEditBox::KcEditBox(const KcEditBox& other)
    : KcWindow(other), m_multi_line(other.m_multi_line), m_editable(other.m_editable), m_text(other.m_text),
      m_editable_text(other.m_editable_text), m_cursor_index(other.m_cursor_index),
      m_cursor_offset(other.m_cursor_offset), m_key_repeat_delay(other.m_key_repeat_delay),
      m_p_combo_box(other.m_p_combo_box), m_numeric(other.m_numeric), m_max_char_length(other.m_max_char_length)
{}

KcEditBox* KcEditBox::Clone() const
{
    return new KcEditBox(*this);
}

void KcEditBox::SetOverrides(const KcString& begin, const KcString& cancel, const KcString& end)
{
    m_begin_edit_function = begin;
    m_cancel_edit_function = cancel;
    m_end_edit_function = end;
}

bool KcEditBox::Set(KcWindow* parent, KcRect<int> rect, bool multi_line, const KcString& text)
{
    if (!KcWindow::Set(parent, rect)) {
        return false;
    }
    // A numeric box has a single line whatever is asked for. The flag is set before SetText, which
    // lays out by it.
    m_multi_line = multi_line && !m_numeric;
    SetText(text);
    return true;
}

void KcEditBox::SetFont(const KcString& request)
{
    KcWindow::SetFont(request);
    // A new font changes the widths and the line height, so the same text is laid out again.
    SetText(Text());
}

void KcEditBox::SetCursorToEnd()
{
    // A point below all the text matches no character, and the search then falls back to the place
    // after the last one.
    SetCursorFromPoint({far_away, far_away});
}

// ---- layout ----

int KcEditBox::Advance(char c) const
{
    // Needs m_p_layout_font set by the caller; a character without a glyph takes no room.
    const KcGlyph* glyph = m_p_layout_font ? m_p_layout_font->GetGlyph(c) : nullptr;
    return glyph ? glyph->CharacterCell().Width() : 0;
}

// Multi-line text starts at the top, and a single line is centred: a canvas of 20 and a line of 12
// give 4.
int KcEditBox::FirstLineY() const
{
    return m_multi_line ? 0 : (Height(Canvas()) - LineHeight()) / 2;
}

void KcEditBox::SetText(const KcString& text)
{
    // One wrong character empties a numeric box altogether: "12a" becomes an empty text, not "12".
    m_text = m_numeric && !AllDigits(text) ? KcString() : text;
    m_editable_text.clear();
    // Marks the caret as not yet placed. If it still stands after the last word, the index lies
    // past the characters laid out, and the caret goes to the pen's final position.
    m_cursor_offset = {-1, -1};
    m_p_layout_font = FontResource();
    m_pen = {0, FirstLineY()};
    // Back to the size of the view, so that a canvas grown for an earlier, longer text shrinks
    // again.
    SetCanvas({0, 0, ViewArea().right, ViewArea().bottom});
    std::string laid(m_text.CString(), m_text.Length());
    if (m_multi_line) {
        BreakUpLongWords(laid);
        // The line feeds put in are kept in m_text too, so that the cursor index means the same
        // place in both.
        m_text = KcString(laid.data(), static_cast<unsigned>(laid.size()));
    }
    m_editable_text.reserve(laid.size());
    std::string word;
    int caret_in_word = -1;
    for (std::size_t i = 0; i < laid.size(); ++i) {
        // Notes where in the current word the caret falls. In "ab cd" with index 4 the word holds
        // only "c" at that moment, so the caret goes before its character 1, the "d".
        if (static_cast<int>(i) == m_cursor_index) {
            caret_in_word = static_cast<int>(word.size());
        }
        const char c = laid[i];
        if (c != ' ' && c != character_line_feed) {
            word += c;
            continue;
        }
        // A space and a line feed both become a laid-out space that ends the word. This keeps one
        // entry for each character read, so an index into m_editable_text is also an index into
        // m_text.
        word += ' ';
        AddWord(word, caret_in_word);
        word.clear();
        caret_in_word = -1;
        if (c == character_line_feed) {
            // A single-line box shows nothing after the first line feed, though m_text keeps it.
            if (!m_multi_line) {
                break;
            }
            EndLine();
        }
    }
    if (!word.empty()) {
        AddWord(word, caret_in_word);
    }
    if (m_cursor_offset == KcPoint<int>{-1, -1}) {
        m_cursor_offset = m_pen;
        ShiftViewOffsetToViewPoint(m_cursor_offset);
    }
    m_p_layout_font = nullptr;
}

// A character wider than the box on its own is left whole: breaking before
// it would only start another line it does not fit either.
void KcEditBox::BreakUpLongWords(std::string& text)
{
    const int right = Canvas().right;
    int width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == character_line_feed) {
            width = 0;
            continue;
        }
        const int advance = Advance(c);
        // With a right edge of 50 and characters 20 wide, two fit at 40; the third would reach 60,
        // so a line feed goes in before it.
        if (width > 0 && width + advance > right) {
            text.insert(i, 1, character_line_feed);
            // A caret after the break moves on with its character: index 5 becomes 6 for a break
            // at 2. An index of exactly 2 stays, before the new line feed.
            if (static_cast<int>(i) < m_cursor_index) {
                ++m_cursor_index;
            }
            // The loop now stands on the line feed, and its next step meets the same character
            // again with an empty line before it.
            width = 0;
            continue;
        }
        width += advance;
    }
}

void KcEditBox::AddWord(const std::string& word, int caret_in_word)
{
    int width = 0;
    for (const char c : word) {
        width += Advance(c);
    }
    // The word moves as a whole. A single-line canvas is widened instead: at pen 40, a word of 20
    // in a canvas of 50 gives 63. This comes before the characters are placed, because the view
    // can only be shifted as far as the canvas reaches.
    if (Canvas().Width() < m_pen.x + width) {
        if (!m_multi_line) {
            SetCanvas({0, 0, m_pen.x + width + 3, Canvas().bottom});
        } else if (m_pen.x > 0) {
            EndLine();
        }
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        AddChar(word[i], static_cast<int>(i) == caret_in_word);
    }
}

void KcEditBox::AddChar(char c, bool caret_before)
{
    // The caret stands in front of its character, so it takes the pen's position before the pen
    // advances.
    if (caret_before) {
        m_cursor_offset = m_pen;
        ShiftViewOffsetToViewPoint(m_cursor_offset);
    }
    m_editable_text.push_back({m_pen.x, m_pen.y, 1.0f, 1.0f, 1.0f, c});
    m_pen.x += Advance(c);
}

void KcEditBox::EndLine()
{
    const int line = LineHeight();
    m_pen = {0, m_pen.y + line};
    // The canvas grows when the new line would not fit: with lines of 12 and a canvas of 20, the
    // second line ends at 24 and the bottom becomes 32.
    if (Canvas().bottom < m_pen.y + line) {
        SetCanvas({0, 0, Canvas().right, Canvas().bottom + line});
    }
}

void KcEditBox::ShiftViewOffsetToViewPoint(const KcPoint<int>& point)
{
    const KcRect<int>& view = ViewArea();
    const int width = view.Width();
    const int height = Height(view);
    KcPoint<int> offset = ViewOffset();
    // The point is centred vertically, within the canvas. For a view 40 high in a canvas of 100, y
    // = 90 gives 60 rather than 70, and y = 10 gives 0. The outer maximum also covers a canvas
    // smaller than the view.
    offset.y = std::max(0, std::min(point.y - height / 2, Canvas().bottom - height));
    // Sideways the view stays put while the point is visible, so the text does not slide at each
    // key press.
    if (point.x < view.left || point.x > view.right) {
        offset.x = std::max(0, std::min(point.x - width / 2, Canvas().right - width));
    }
    SetViewArea(Offset(ViewAreaAtOrigin(), offset));
}

void KcEditBox::SetCursorFromPoint(const KcPoint<int>& point)
{
    m_p_layout_font = FontResource();
    const int line = LineHeight();
    const int count = static_cast<int>(m_editable_text.size());
    // The default is the place after the last character, or the start of the first line when there
    // is no text.
    int index = count;
    KcPoint<int> caret{0, FirstLineY()};
    if (count > 0) {
        const sTextEntry& last = m_editable_text.back();
        caret = {last.m_x + Advance(last.m_character), last.m_y};
    }
    for (int i = 0; i < count; ++i) {
        const sTextEntry& entry = m_editable_text[i];
        const sTextEntry* previous = i > 0 ? &m_editable_text[i - 1] : nullptr;
        if ((!previous || entry.m_y > previous->m_y) && point.y < entry.m_y) {
            const sTextEntry& target = previous ? *previous : entry;
            index = previous ? i - 1 : 0;
            caret = {target.m_x, target.m_y};
            break;
        }
        if (point.y < entry.m_y || point.y > entry.m_y + line) {
            continue;
        }
        const int advance = Advance(entry.m_character);
        // The nearer side of the character wins. For one 10 wide at x = 20, points from 20 to 25
        // put the caret before it and those from 26 to 30 after it.
        if (point.x >= entry.m_x && point.x <= entry.m_x + advance / 2) {
            index = i;
            caret = {entry.m_x, entry.m_y};
            break;
        }
        if (point.x > entry.m_x + advance / 2 && point.x <= entry.m_x + advance) {
            index = i + 1;
            caret = {entry.m_x + advance, entry.m_y};
            break;
        }
    }
    m_p_layout_font = nullptr;
    m_cursor_index = index;
    m_cursor_offset = caret;
    ShiftViewOffsetToViewPoint(caret);
}

// ---- editing ----

void KcEditBox::CallOverrideFunction(const KcString& name)
{
    if (!name.IsEmpty()) {
        CallScriptFunction(name);
    }
}

void KcEditBox::BeginEditing()
{
    // Saved before the script function runs, so cancelling also undoes what that function did to
    // the text.
    m_text_before_edit = m_text;
    CallOverrideFunction(m_begin_edit_function);
    LockFocus();
    SetCursorToEnd();
}

void KcEditBox::EndEditing()
{
    CallOverrideFunction(m_end_edit_function);
    CancelEditing();
}

void KcEditBox::CancelEdit()
{
    // The function runs while the box still holds the edited text; the saved text comes back only
    // afterwards.
    CallOverrideFunction(m_cancel_edit_function);
    SetText(m_text_before_edit);
    CancelEditing();
}

// The common end of editing, with or without saving: it leaves the text alone and returns the
// caret and the view to the start. The view offset is set last, since placing the caret may shift
// it.
void KcEditBox::CancelEditing()
{
    UnlockFocus();
    SetCursorFromPoint({0, 0});
    SetViewOffset({0, 0});
}

bool KcEditBox::Accepts(char c, std::size_t length) const
{
    if (m_numeric && (c < '0' || c > '9')) {
        return false;
    }
    const KcFont* font = FontResource();
    const KcGlyph* glyph = font ? font->GetGlyph(c) : nullptr;
    // The font's default glyph stands for a character it does not have, so such a character is
    // refused.
    if (!glyph || glyph == font->DefaultGlyph()) {
        return false;
    }
    // The limit applies to single-line boxes only. With a limit of 8, a character is accepted at
    // length 7 and refused at 8.
    return m_multi_line || length < m_max_char_length;
}

bool KcEditBox::TakeTypedCharacters()
{
    KiWindowShell* shell = KiWindowShell::Instance();
    if (!shell) {
        return false;
    }
    bool changed = false;
    std::string text(m_text.CString(), m_text.Length());
    // SetText can shorten the text without moving the index, which would then point past the end
    // for the erase and insert below.
    m_cursor_index = std::min(std::max(m_cursor_index, 0), static_cast<int>(text.size()));
    for (char c = shell->TypedKey(); c != 0; c = shell->TypedKey()) {
        if (c == character_return) {
            if (!m_multi_line) {
                continue;
            }
            // The line feed goes straight to the insertion and is not put to Accepts, which would
            // want a glyph or a digit.
            c = character_line_feed;
        } else if (c == character_backspace) {
            if (m_cursor_index > 0) {
                text.erase(--m_cursor_index, 1);
                changed = true;
            }
            continue;
        } else if (c == character_tab || !Accepts(c, text.size())) {
            continue;
        }
        text.insert(static_cast<std::size_t>(m_cursor_index++), 1, c);
        changed = true;
    }
    if (changed) {
        // Only the text and the index change here; Update lays them out.
        m_text = KcString(text.data(), static_cast<unsigned>(text.size()));
    }
    return changed;
}

bool KcEditBox::KeyActs(unsigned key, unsigned held_delay)
{
    const KiWindowShell* shell = KiWindowShell::Instance();
    int state = 0;
    if (!shell || !shell->KeyState(key, state) || state == 0) {
        return false;
    }
    // State 3 acts at once and sets the long wait; any other state but 0 acts only when the
    // current wait has passed, and then sets held_delay. A held left arrow thus acts at once,
    // again after 256 ms and then about every 64. All keys share this one timer and wait.
    if (state == 3) {
        m_key_repeat_delay = first_repeat_delay;
    } else if (m_key_timer.ElapsedMilliseconds() <= m_key_repeat_delay) {
        return false;
    } else {
        m_key_repeat_delay = held_delay;
    }
    m_key_timer.Reset();
    m_key_timer.Start();
    return true;
}

// A line's top edge is also the bottom edge of the line above, which takes
// such a point; one pixel down lands in the line meant.
bool KcEditBox::MoveCursorToLine(int x, int line_top)
{
    SetCursorFromPoint({x, line_top + 1});
    return true;
}

bool KcEditBox::HandleKeys()
{
    bool changed = false;
    const KcPoint<int> caret = m_cursor_offset;
    if (KeyActs(key_home, repeat_delay) && caret.x > 0) {
        changed |= MoveCursorToLine(0, caret.y);
    }
    if (KeyActs(key_end, repeat_delay) && m_cursor_offset.x < Canvas().right) {
        // The canvas's right edge lies beyond the line's text, so the search ends at the line's
        // last entry, or after it on the last line.
        changed |= MoveCursorToLine(Canvas().right, m_cursor_offset.y);
    }
    if (KeyActs(key_delete, repeat_delay) && m_cursor_index < static_cast<int>(m_text.Length())) {
        std::string text(m_text.CString(), m_text.Length());
        // The index stays: the next character moves into the gap.
        text.erase(static_cast<std::size_t>(m_cursor_index), 1);
        m_text = KcString(text.data(), static_cast<unsigned>(text.size()));
        changed = true;
    }
    if (m_multi_line) {
        const int line = LineHeight();
        if (KeyActs(key_up, repeat_delay)) {
            if (m_cursor_offset.y <= 0) {
                // Only the index is set; the layout that Update runs on a change gives the caret
                // its position.
                m_cursor_index = 0;
                changed = true;
            } else {
                changed |= MoveCursorToLine(m_cursor_offset.x, m_cursor_offset.y - line);
            }
        }
        // Held down, this key keeps the long wait, 256 ms a line against 64 for the up key.
        if (KeyActs(key_down, first_repeat_delay)) {
            if (m_cursor_offset.y >= Canvas().bottom) {
                m_cursor_index = static_cast<int>(m_text.Length());
                changed = true;
            } else {
                changed |= MoveCursorToLine(m_cursor_offset.x, m_cursor_offset.y + line);
            }
        }
    }
    if (KeyActs(key_left, repeat_delay) && m_cursor_index > 0) {
        --m_cursor_index;
        changed = true;
    }
    if (KeyActs(key_right, repeat_delay) && m_cursor_index < static_cast<int>(m_text.Length())) {
        ++m_cursor_index;
        changed = true;
    }
    return changed;
}

void KcEditBox::Update()
{
    if (m_editable && Editing()) {
        const bool typed = TakeTypedCharacters();
        const bool keyed = HandleKeys();
        // Both handlers have run by now, each into its own variable, so typed characters never
        // keep the cursor keys from being read, and one layout serves both.
        if (typed || keyed) {
            SetText(Text());
        }
    }
    KcWindow::Update();
}

// ---- events ----

bool KcEditBox::OnLeftMouseDown()
{
    if (!m_editable) {
        if (m_p_combo_box) {
            // The lock marks the press as begun here. The open list looks for it on the release
            // and passes that back to this box.
            LockFocus();
            m_p_combo_box->EditBoxClicked();
        }
        return true;
    }
    KcPoint<int> point;
    KcWindow* hit = WindowUnderPointer(&point);
    if (hit == this) {
        FlushKeys();
        // The first click starts editing with the caret at the end; only a further one places it
        // under the pointer.
        if (Editing()) {
            SetCursorFromPoint(point);
        } else {
            BeginEditing();
        }
        return true;
    }
    // A press elsewhere ends editing, keeps the text, and is handed to the active window it hit,
    // so one click does both.
    if (Editing()) {
        EndEditing();
    }
    if (hit && hit->Active()) {
        hit->OnLeftMouseDown();
    }
    return true;
}

bool KcEditBox::OnLeftMouseUp()
{
    if (!m_editable && m_p_combo_box) {
        UnlockFocus();
    }
    return true;
}

bool KcEditBox::OnControlFocusSelect()
{
    if (Editing()) {
        EndEditing();
    } else {
        BeginEditing();
    }
    return true;
}

bool KcEditBox::OnControlFocusCancel()
{
    if (Editing()) {
        CancelEdit();
        return true;
    }
    return KcWindow::OnControlFocusCancel();
}

bool KcEditBox::OnControlFocusUp()
{
    // Editing ends only when there is a control to move to; otherwise the box goes on editing.
    if (Editing() && PreviousControlFocus()) {
        EndEditing();
    }
    return KcWindow::OnControlFocusUp();
}

bool KcEditBox::OnControlFocusDown()
{
    if (Editing() && NextControlFocus()) {
        EndEditing();
    }
    return KcWindow::OnControlFocusDown();
}

void KcEditBox::OnGainedFocus()
{
    FlushKeys();
    KcWindow::OnGainedFocus();
}

void KcEditBox::OnLostFocus()
{
    // Losing the focus keeps the text typed so far, and neither the end nor the cancel function is
    // called from here.
    CancelEditing();
    KcWindow::OnLostFocus();
}

// ---- avatar ----

void KcEditBoxAvatar::Draw()
{
    DrawChildren();
    KcEditBox* box = static_cast<KcEditBox*>(Window());
    if (!box || !box->Visible()) {
        return;
    }
    const KcPoint<int> drawing_offset = box->GetDrawingOffset();
    DrawEditableText(drawing_offset);
    if (!box->Editing() || !box->Editable()) {
        return;
    }
    // The caret's position is in canvas coordinates, so the visible part is moved by the view
    // offset to compare the two.
    const KcRect<int> visible = Offset(VisibleRect(), box->ViewOffset());
    const KcPoint<int> caret = box->CursorOffset();
    // The caret is cut to the visible part: at y = 24 with a line of 12 and a visible bottom of
    // 30, it is drawn from 24 to 30.
    const int top = std::max(caret.y, visible.top);
    const int bottom = std::min(caret.y + box->LineHeight(), visible.bottom);
    if (caret.x < visible.left || caret.x > visible.right || top >= bottom) {
        return;
    }
    // Takes canvas coordinates to drawing ones: with a drawing offset of 100 and a view offset of
    // 30, x = 45 is drawn at 115.
    const KcPoint<int> shift = drawing_offset - box->ViewOffset();
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetColour(1.0f, 1.0f, 1.0f);
    engine.SetLineWidth(1.0f);
    const float x = static_cast<float>(caret.x + shift.x);
    engine.DrawLine(x, static_cast<float>(top + shift.y), x, static_cast<float>(bottom + shift.y), 1.0f, 1.0f);
}

void KcEditBoxAvatar::DrawEditableText(const KcPoint<int>& drawing_offset)
{
    KcEditBox* box = static_cast<KcEditBox*>(Window());
    KcFont* font = box->FontResource();
    if (!font) {
        return;
    }
    KcRect<float> clip;
    // The clip takes the drawing offset alone, as the visible part does not scroll with the text,
    // while the characters are shifted by the view offset as well.
    KConvert(Offset(VisibleRect(), drawing_offset), clip);
    const KcPoint<int> shift = drawing_offset - box->ViewOffset();
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetAlpha(0.0f);
    engine.SetBlend(KcGraphicsEngine::B_OnePlusOne);
    engine.SetZTest(KcGraphicsEngine::ZT_None);
    for (const KcEditBox::sTextEntry& entry : box->EditableText()) {
        engine.SetColour(entry.m_red, entry.m_green, entry.m_blue);
        const KcPoint<float> at(static_cast<float>(entry.m_x + shift.x), static_cast<float>(entry.m_y + shift.y));
        engine.DrawCharacter(at, entry.m_character, font, clip);
    }
}
