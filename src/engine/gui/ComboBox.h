#pragma once

#include "engine/gui/Window.h"
#include "engine/gui/WindowAvatar.h"
#include "engine/utils/List.h"

class KcButton;
class KcComboBox;
class KcEditBox;

// The open list of a combo box: its strings laid out one per font line. It
// locks the focus, so it sees every click while open, wherever it falls.
class KcDropDownListBox : public KcWindow
{
    KM_DECLARE_CLASS(KcDropDownListBox);

public:
    struct sEntry
    {
        KcString m_text;
        bool m_flag;
        int m_offset;
    };

    KcDropDownListBox();
    explicit KcDropDownListBox(KcWindowManager* manager);
    KcDropDownListBox(const KcDropDownListBox& other) = default;
    KcDropDownListBox& operator=(const KcDropDownListBox& other) = default;
    // Its combo box forgets it.
    ~KcDropDownListBox() override;

    KcDropDownListBox* Clone() const override;

    void SetEntries(const KcList<KcString>& strings);
    const KcList<sEntry>& Entries() const { return m_entries; }
    void SetComboBox(KcComboBox* combo_box) { m_p_combo_box = combo_box; }

    void SetWindowManager(KcWindowManager* manager) override;
    void SetFont(const KcString& request) override;
    bool OnLeftMouseDown() override;
    bool OnLeftMouseUp() override;
    bool OnLeftMouseDownHeld() override;

protected:
    // Lays the lines out, the canvas growing to hold them.
    void SetEntries();

private:
    // The line under p, chosen in the combo box; false over no line.
    bool ChooseLineAt(const KcPoint<int>& p);

    KcList<sEntry> m_entries;
    KcList<KcString> m_strings;
    KcComboBox* m_p_combo_box = nullptr;
};

// A choice among strings: an edit box showing it, a button at its right edge
// that opens a drop-down list of the strings below the edit box (above it
// when there is no room), with a scroll bar past four lines and a border,
// drawn above every other window. Editable, or opened by a click on the
// edit box.
class KcComboBox : public KcWindow
{
    KM_DECLARE_CLASS(KcComboBox);

public:
    KcComboBox();
    explicit KcComboBox(KcWindowManager* manager);
    // Copies the choices; the copy owns the copies of the edit box and the
    // button that its subtree holds, and no open list.
    KcComboBox(const KcComboBox& other);
    KcComboBox& operator=(const KcComboBox& other) = delete;
    ~KcComboBox() override;

    KcComboBox* Clone() const override;

    using KcWindow::Set;
    bool Set(KcWindow* parent, KcRect<int> rect, bool editable, KcList<KcString> entries, const KcString& entry);
    void SetEntries(const KcList<KcString>& entries);
    // The index follows only a text among the entries.
    void SetEntry(const KcString& text);
    void SetEntry(const KcString& text, unsigned index);
    // False while nothing is chosen.
    bool Index(unsigned& index) const;
    void SetEditable(bool editable);
    bool Editable() const;

    KcWindow* EditBox() const;
    KcWindow* Button() const;
    const KcList<KcString>& Entries() const { return m_entries; }
    KcWindow* Border() const { return m_p_border; }
    KcWindow* Scrollbar() const { return m_p_scrollbar; }
    KcDropDownListBox* DropDownListBox() const { return m_p_drop_down_list_box; }

    void ButtonClicked();
    static void ButtonClickedStatic(void* combo_box);
    void EditBoxClicked();
    // 0xD0017 and nothing opens when the lines fit neither below nor above.
    void CreateListBox();
    void DestroyDropDownListBox();
    // The open list is going away by other hands; a copy of it is not.
    void ForgetDropDownListBox(const KcDropDownListBox* list);

    void SetWindowManager(KcWindowManager* manager) override;
    void SetFont(const KcString& request) override;
    bool OnLeftMouseDown() override { return true; }
    // Lays the edit box and the button out; 0xD0016 when the canvas is
    // narrower than 11 pixels.
    bool SetClientArea(const KcRect<int>& rect) override;

private:
    // The parts, found among a copy's children on first use.
    KcEditBox* Edit() const;
    KcButton* Knob() const;
    void AdoptParts() const;
    void ClearFocus();

    mutable KcEditBox* m_p_edit_box = nullptr;
    KcDropDownListBox* m_p_drop_down_list_box = nullptr;
    KcWindow* m_p_scrollbar = nullptr;
    KcWindow* m_p_border = nullptr;
    mutable KcButton* m_p_button = nullptr;
    KcList<KcString> m_entries;
    int m_index = -1;
    unsigned m_border_width;
};

// Draws nothing, not even its children: a factory that shows open lists
// brings its own avatar.
class KcDropDownListBoxAvatar : public KcWindowAvatar
{
public:
    KM_DECLARE_WINDOW_AVATAR(KcDropDownListBoxAvatar);
    void Draw() override {}
};

// Draws the children.
class KcComboBoxAvatar : public KcWindowAvatar
{
public:
    KM_DECLARE_WINDOW_AVATAR(KcComboBoxAvatar);
};
