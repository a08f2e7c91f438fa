#pragma once

#include "game/frontend/CustomisableWindowAvatar.h"
#include "game/frontend/WindowAvatar.h"

#include <vector>

// The game's avatars of the toolkit's controls. Each reads what it draws
// from its window at draw time, through the kit of qcWindowAvatar.
#define QM_DECLARE_CONTROL_AVATAR(cls, base)                                                                           \
    KM_DECLARE_CLASS(cls);                                                                                             \
                                                                                                                       \
public:                                                                                                                \
    explicit cls(KcWindow* window = nullptr) : base(window) {}                                                         \
    cls(const cls& other) = default;                                                                                   \
    cls* Clone() const override                                                                                        \
    {                                                                                                                  \
        return new cls(*this);                                                                                         \
    }

// A leader line from the screen's left edge, then the customisable look.
class qcBackButtonAvatar : public qcCustomisableWindowAvatar
{
    QM_DECLARE_CONTROL_AVATAR(qcBackButtonAvatar, qcCustomisableWindowAvatar)
    void Draw() override;
};

// The fancy frame of a border, then its children.
class qcBorderAvatar : public qcWindowAvatar
{
    QM_DECLARE_CONTROL_AVATAR(qcBorderAvatar, qcWindowAvatar)
    void Draw() override;
};

class qcFancyBorderAvatar : public qcWindowAvatar
{
    QM_DECLARE_CONTROL_AVATAR(qcFancyBorderAvatar, qcWindowAvatar)
    void Draw() override;
};

// A combo box draws only its children (edit box, button, list).
class qcComboBoxAvatar : public qcWindowAvatar
{
    QM_DECLARE_CONTROL_AVATAR(qcComboBoxAvatar, qcWindowAvatar)
};

// A black panel with the entries in white.
class qcDropDownListBoxAvatar : public qcWindowAvatar
{
    QM_DECLARE_CONTROL_AVATAR(qcDropDownListBoxAvatar, qcWindowAvatar)
    void Draw() override;
};

// Fancy horizontal and vertical bars with their bubbles, no children.
class qcDualScrollbarsAvatar : public qcWindowAvatar
{
    QM_DECLARE_CONTROL_AVATAR(qcDualScrollbarsAvatar, qcWindowAvatar)
    void Draw() override;
};

// The customisable look, the characters and, while editing, a cursor that
// blinks once a second.
class qcEditBoxAvatar : public qcCustomisableWindowAvatar
{
    QM_DECLARE_CONTROL_AVATAR(qcEditBoxAvatar, qcCustomisableWindowAvatar)
    void Draw() override;
};

class qcFancySplitterWindowAvatar : public qcWindowAvatar
{
    QM_DECLARE_CONTROL_AVATAR(qcFancySplitterWindowAvatar, qcWindowAvatar)
    void Draw() override;
};

class qcFancyVerticalScrollbarAvatar : public qcWindowAvatar
{
    QM_DECLARE_CONTROL_AVATAR(qcFancyVerticalScrollbarAvatar, qcWindowAvatar)
    void Draw() override;
};

class qcHorizontalScrollbarAvatar : public qcWindowAvatar
{
    QM_DECLARE_CONTROL_AVATAR(qcHorizontalScrollbarAvatar, qcWindowAvatar)
    void Draw() override;
};

// The stateful bar: ends and bubble in the look of their button states;
// nothing at all while there is nothing to scroll.
class qcVerticalScrollbarAvatar : public qcWindowAvatar
{
    QM_DECLARE_CONTROL_AVATAR(qcVerticalScrollbarAvatar, qcWindowAvatar)
    void Draw() override;
};

// The fancy frame 7 thick, with a bar inside while ticked.
class qcCheckBoxAvatar : public qcWindowAvatar
{
    KM_DECLARE_CLASS(qcCheckBoxAvatar);

public:
    explicit qcCheckBoxAvatar(KcWindow* window = nullptr) : qcWindowAvatar(window) {}
    qcCheckBoxAvatar* Clone() const override { return new qcCheckBoxAvatar(*this); }
    void Draw() override;

    // The bar's pieces on the GUI sheet: left end, middle, right end.
    KcRect<int> m_left{110, 13, 115, 33};
    KcRect<int> m_middle{116, 13, 117, 33};
    KcRect<int> m_right{118, 13, 123, 33};
};

// The fancy frame 7 thick and the thumb at the slider's step.
class qcSliderControlAvatar : public qcWindowAvatar
{
    KM_DECLARE_CLASS(qcSliderControlAvatar);

public:
    explicit qcSliderControlAvatar(KcWindow* window = nullptr) : qcWindowAvatar(window) {}
    qcSliderControlAvatar* Clone() const override { return new qcSliderControlAvatar(*this); }
    void Draw() override;

    KcRect<int> m_left{110, 13, 115, 33};
    KcRect<int> m_middle{116, 13, 117, 33};
    KcRect<int> m_right{118, 13, 123, 33};
};

// An orange bar under the focused entry, bright when it is the selected
// one, which then draws in its plain look over it.
class qcListBoxAvatar : public qcWindowAvatar
{
    QM_DECLARE_CONTROL_AVATAR(qcListBoxAvatar, qcWindowAvatar)
    void Draw() override;
    void SetOrangyBar(bool on) { m_orangy_bar = on; }
    bool OrangyBar() const { return m_orangy_bar; }

private:
    bool m_orangy_bar = true;
};

// The frame with its divider, or for the other styles only the divider
// and the bottom edge.
class qcSplitterWindowAvatar : public qcWindowAvatar
{
    QM_DECLARE_CONTROL_AVATAR(qcSplitterWindowAvatar, qcWindowAvatar)
    void Draw() override;
};

// The page's paragraphs and the highlight of its selected or focused
// hotspot, adjacent rectangles merged.
class qcTextWindowAvatar : public qcWindowAvatar
{
    QM_DECLARE_CONTROL_AVATAR(qcTextWindowAvatar, qcWindowAvatar)
    void Draw() override;

    // The hotspot's rectangles as drawn: clipped to the visible rectangle,
    // on screen, those that touch merged.
    static std::vector<KcRect<int>> HighlightRects(const std::vector<KcRect<int>>& rects, const KcRect<int>& visible,
                                                   const KcPoint<int>& view_offset, const KcPoint<int>& offset);
};
