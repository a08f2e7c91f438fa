#pragma once

#include "engine/gui/Window.h"
#include "engine/gui/WindowAvatar.h"

// One axis of a scroll bar, in the bar's canvas: the button that scrolls
// towards the start of the canvas (top or left), the one towards its end,
// the track and the bubble in it, whose length and place show the view.
struct sScrollAxis
{
    bool m_vertical = true;
    KcRect<int> m_to_start;
    KcRect<int> m_to_end;
    KcRect<int> m_bubble;
    KcRect<int> m_track;
};

// What every scroll bar does with its axes: takes a window's place, follows
// its view with the bubbles, and scrolls it from presses on the buttons,
// the tracks and the dragged bubble.
class KcScrollbarCore
{
public:
    KcScrollbarCore(bool vertical, bool horizontal, float scale);

    // The bar as the window's parent in its place, with a client area over
    // the window and extra pixels beside and below it; false (0xD001C) when
    // the bar cannot join the window's parent.
    bool TakePlace(KcWindow& bar, KcWindow* window, int extra_width, int extra_height);
    // Only when the scrolled window's canvas, view or offset changed.
    void UpdateBubbles();
    // Always.
    void ComputeBubbles();
    // A press at p in the bar's canvas: buttons scroll, the track pages
    // unless only buttons act, the bubble starts a drag (true).
    bool Press(const KcPoint<int>& p, bool buttons_only);
    // One step of the drag, to the pointer.
    void Drag();

    sScrollAxis& Axis(unsigned i) { return m_axes[i]; }
    const sScrollAxis& Axis(unsigned i) const { return m_axes[i]; }
    unsigned NumAxes() const { return m_num_axes; }

    KcWindow* m_p_window = nullptr;
    float m_button_scale;
    bool m_dragging = false;
    unsigned m_drag_axis = 0;
    KcPoint<int> m_drag_start;

private:
    sScrollAxis m_axes[2];
    unsigned m_num_axes;
    KcRect<int> m_cached_canvas;
    KcRect<int> m_cached_view_area;
    KcPoint<int> m_cached_view_offset;
};

// Shared by the three bars' declarations.
#define KM_DECLARE_SCROLLBAR_COMMON(cls)                                                                               \
public:                                                                                                                \
    cls* Clone() const override                                                                                        \
    {                                                                                                                  \
        return new cls(*this);                                                                                         \
    }                                                                                                                  \
    bool AttachToWindow(KcWindow* window);                                                                             \
    KcWindow* WindowToScroll() const                                                                                   \
    {                                                                                                                  \
        return m_core.m_p_window;                                                                                      \
    }                                                                                                                  \
    void Update() override;                                                                                            \
    bool OnLeftMouseDown() override;                                                                                   \
    bool OnLeftMouseUp() override;                                                                                     \
    bool OnLeftMouseDownHeld() override;                                                                               \
                                                                                                                       \
protected:                                                                                                             \
    void UpdateBubble()                                                                                                \
    {                                                                                                                  \
        m_core.UpdateBubbles();                                                                                        \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    void MarkPressed(bool pressed);                                                                                    \
    KcScrollbarCore m_core

// A 10-pixel strip beside the window it scrolls (attached), or a bar laid out
// over its own canvas (placed). Its top button is the positive one.
class KcVerticalScrollbar : public KcWindow
{
    KM_DECLARE_CLASS(KcVerticalScrollbar);
    KM_DECLARE_SCROLLBAR_COMMON(KcVerticalScrollbar);

public:
    KcVerticalScrollbar();
    KcVerticalScrollbar(KcWindow* window, float scale);
    KcVerticalScrollbar(KcWindowManager* manager, float scale);

    // Lays the bar out over its own canvas, the width giving the buttons'
    // length; a bar shorter than two buttons is two half buttons.
    void SetWindowToScroll(KcWindow* window);
    const KcRect<int>& PositiveButtonRect() const { return m_core.Axis(0).m_to_start; }
    const KcRect<int>& NegativeButtonRect() const { return m_core.Axis(0).m_to_end; }
    const KcRect<int>& Bubble() const { return m_core.Axis(0).m_bubble; }
    const KcRect<int>& ScrollableArea() const { return m_core.Axis(0).m_track; }
    unsigned ButtonLength() const;
    // 0 plain, 1 hovered while focused, 2 pressed.
    int PositiveButtonState();
    int NegativeButtonState();
    int BubbleState();

private:
    int ButtonState(const KcRect<int>& button);

    int m_bar_width = 0;
};

// A 10-pixel strip below the window it scrolls, or a placed bar; its right
// button is the positive one.
class KcHorizontalScrollbar : public KcWindow
{
    KM_DECLARE_CLASS(KcHorizontalScrollbar);
    KM_DECLARE_SCROLLBAR_COMMON(KcHorizontalScrollbar);

public:
    KcHorizontalScrollbar();
    KcHorizontalScrollbar(KcWindow* window, float scale);
    KcHorizontalScrollbar(KcWindowManager* manager, float scale);

    // A bar narrower than twice its height is two half buttons.
    void SetWindowToScroll(KcWindow* window);
    const KcRect<int>& PositiveButtonRect() const { return m_core.Axis(0).m_to_end; }
    const KcRect<int>& NegativeButtonRect() const { return m_core.Axis(0).m_to_start; }
    const KcRect<int>& Bubble() const { return m_core.Axis(0).m_bubble; }
    const KcRect<int>& ScrollableArea() const { return m_core.Axis(0).m_track; }
    unsigned ButtonLength() const;
    static unsigned ScrollbarDecoratorWidth() { return 9; }
};

// One bar of each kind around the window it scrolls.
class KcDualScrollbars : public KcWindow
{
    KM_DECLARE_CLASS(KcDualScrollbars);
    KM_DECLARE_SCROLLBAR_COMMON(KcDualScrollbars);

public:
    KcDualScrollbars();
    KcDualScrollbars(KcWindow* window, float scale);

    // Changes the window only; the layout stays that of the last attach.
    void SetWindowToScroll(KcWindow* window) { m_core.m_p_window = window; }
    const KcRect<int>& UpButtonRect() const { return m_core.Axis(0).m_to_start; }
    const KcRect<int>& DownButtonRect() const { return m_core.Axis(0).m_to_end; }
    const KcRect<int>& VerticalBubble() const { return m_core.Axis(0).m_bubble; }
    const KcRect<int>& VerticalScrollableArea() const { return m_core.Axis(0).m_track; }
    const KcRect<int>& LeftButtonRect() const { return m_core.Axis(1).m_to_start; }
    const KcRect<int>& RightButtonRect() const { return m_core.Axis(1).m_to_end; }
    const KcRect<int>& HorizontalBubble() const { return m_core.Axis(1).m_bubble; }
    const KcRect<int>& HorizontalScrollableArea() const { return m_core.Axis(1).m_track; }
    unsigned ButtonLength() const;
    static unsigned ScrollbarDecoratorWidth() { return 9; }
};

// None of the engine's bar avatars draws anything, children included.
class KcVerticalScrollbarAvatar : public KcWindowAvatar
{
public:
    KM_DECLARE_WINDOW_AVATAR(KcVerticalScrollbarAvatar);
    void Draw() override {}
};

class KcHorizontalScrollbarAvatar : public KcWindowAvatar
{
public:
    KM_DECLARE_WINDOW_AVATAR(KcHorizontalScrollbarAvatar);
    void Draw() override {}
};

class KcDualScrollbarsAvatar : public KcWindowAvatar
{
public:
    KM_DECLARE_WINDOW_AVATAR(KcDualScrollbarsAvatar);
    void Draw() override {}
};
