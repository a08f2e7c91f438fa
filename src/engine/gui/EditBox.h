#pragma once

#include "engine/gui/Window.h"
#include "engine/gui/WindowAvatar.h"
#include "engine/utils/Timer.h"

#include <string>
#include <vector>

class KcComboBox;

// The text-entry control: a text laid out glyph by glyph in the window's
// font, single-line (centred, the canvas widening with the text) or
// multi-line (wrapped, long words broken). It edits exactly while it locks
// the focus: typed characters come from the input device's key buffer and
// the cursor keys from the keyboard, with key repeat. Script functions run
// when editing begins, ends or is cancelled; the view follows the caret.
class KcEditBox : public KcWindow
{
    KM_DECLARE_CLASS(KcEditBox);

public:
    // One laid-out character: its top-left in the canvas, colour and code.
    struct sTextEntry
    {
        int m_x;
        int m_y;
        float m_red;
        float m_green;
        float m_blue;
        char m_character;
    };

    KcEditBox();
    // A numeric box accepts only the digits.
    explicit KcEditBox(KcWindowManager* manager, bool numeric = false);
    // Neither the script function names nor an edit in progress is copied.
    KcEditBox(const KcEditBox& other);
    KcEditBox& operator=(const KcEditBox& other) = default;

    KcEditBox* Clone() const override;

    const KcString& Text() const { return m_text; }
    const std::vector<sTextEntry>& EditableText() const { return m_editable_text; }
    const KcPoint<int>& CursorOffset() const { return m_cursor_offset; }
    int CursorIndex() const { return m_cursor_index; }
    bool Editable() const { return m_editable; }
    bool MultiLine() const { return m_multi_line; }
    bool Numeric() const { return m_numeric; }
    unsigned MaxCharLength() const { return m_max_char_length; }
    bool Editing() const { return LockingFocus(); }

    // None of these lays the text out again.
    void SetMultiLine(bool multi_line) { m_multi_line = multi_line; }
    void SetEditable(bool editable) { m_editable = editable; }
    void SetMaxCharLength(unsigned length) { m_max_char_length = length; }
    void SetComboBox(KcComboBox* combo_box) { m_p_combo_box = combo_box; }
    void SetOverrides(const KcString& begin, const KcString& cancel, const KcString& end);
    // A numeric box empties on any character but a digit.
    void SetText(const KcString& text);
    void SetCursorToEnd();

    using KcWindow::Set;
    // A numeric box stays single-line.
    bool Set(KcWindow* parent, KcRect<int> rect, bool multi_line, const KcString& text);

    void SetFont(const KcString& request) override;
    void Update() override;
    bool OnControlFocusUp() override;
    bool OnControlFocusDown() override;
    bool OnControlFocusSelect() override;
    bool OnControlFocusCancel() override;
    bool OnLeftMouseDown() override;
    bool OnLeftMouseUp() override;
    void OnGainedFocus() override;
    // Keeps the text and calls nothing.
    void OnLostFocus() override;

protected:
    // The caret nearest a canvas point; the view follows it.
    void SetCursorFromPoint(const KcPoint<int>& point);
    void ShiftViewOffsetToViewPoint(const KcPoint<int>& point);
    void CancelEditing();

private:
    void BeginEditing();
    void EndEditing();
    void CancelEdit();
    static void CallOverrideFunction(const KcString& name);
    bool TakeTypedCharacters();
    bool Accepts(char c, std::size_t length) const;
    bool HandleKeys();
    // Whether a held key acts this tick: at once when pressed, then after
    // the repeat delay.
    bool KeyActs(unsigned key, unsigned held_delay);
    bool MoveCursorToLine(int x, int line_top);

    // The layout.
    int Advance(char c) const;
    void BreakUpLongWords(std::string& text);
    void AddWord(const std::string& word, int caret_in_word);
    void AddChar(char c, bool caret_before);
    void EndLine();
    int FirstLineY() const;

    bool m_multi_line = false;
    bool m_editable = true;
    KcString m_text;
    std::vector<sTextEntry> m_editable_text;
    int m_cursor_index = 0;
    KcPoint<int> m_cursor_offset;
    KcTimer m_key_timer;
    unsigned m_key_repeat_delay = 0;
    KcComboBox* m_p_combo_box = nullptr;
    bool m_numeric = false;
    unsigned m_max_char_length = 512;
    KcString m_begin_edit_function;
    KcString m_cancel_edit_function;
    KcString m_end_edit_function;
    KcString m_text_before_edit;
    // The layout's pen and font while SetText runs.
    KcPoint<int> m_pen;
    KcFont* m_p_layout_font = nullptr;
};

// The laid-out text, additively, and the caret while editing, over the
// children.
class KcEditBoxAvatar : public KcWindowAvatar
{
public:
    KM_DECLARE_WINDOW_AVATAR(KcEditBoxAvatar);
    void Draw() override;

protected:
    void DrawEditableText(const KcPoint<int>& drawing_offset);
};
