#pragma once

#include "engine/gui/Window.h"
#include "engine/gui/WindowAvatar.h"

// Divides its client area, inset by the border width, into a top and a bottom
// pane at the split, with a gap of the border width between them.
class KcSplitterWindow : public KcWindow
{
    KM_DECLARE_CLASS(KcSplitterWindow);

public:
    // Kept for the owner; the splitter itself does not read it.
    enum eSplitterStyle
    {
        SS_Horizontal = 0
    };

    explicit KcSplitterWindow(eSplitterStyle style = SS_Horizontal);
    KcSplitterWindow(KcWindowManager* manager, unsigned border_width, eSplitterStyle style);
    // The panes are copied as children, but the copy holds none of its own:
    // the panes it deletes are only those its own SetSplit makes.
    KcSplitterWindow(const KcSplitterWindow& other);
    KcSplitterWindow& operator=(const KcSplitterWindow& other);
    // Deletes the current panes.
    ~KcSplitterWindow() override;

    KcSplitterWindow* Clone() const override;

    // Makes two new panes; those of an earlier split stay children.
    void SetSplit(unsigned split);
    using KcWindow::Set;
    virtual void Set(KcWindow* parent, const KcRect<int>& rect, unsigned split);

    KcWindow* TopWindow() const { return m_p_top_window; }
    KcWindow* BottomWindow() const { return m_p_bottom_window; }
    unsigned Split() const { return m_split; }
    eSplitterStyle SplitterStyle() const { return m_splitter_style; }
    unsigned Width() const { return m_border_width; }
    static unsigned DefaultWidth();

private:
    unsigned m_border_width;
    KcWindow* m_p_top_window = nullptr;
    KcWindow* m_p_bottom_window = nullptr;
    unsigned m_split = 0;
    eSplitterStyle m_splitter_style;
};

class KcSplitterWindowAvatar : public KcWindowAvatar
{
public:
    KM_DECLARE_WINDOW_AVATAR(KcSplitterWindowAvatar);
};
