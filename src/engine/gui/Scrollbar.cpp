/*
 * Scrolls a window from a bar that either takes over the window's place or is laid out over its
 * own canvas. One core holds one or two axes, each with two buttons, a track and a bubble; the
 * three bar classes lay out those rectangles and pass mouse events on to the core. Control runs
 * from the mouse handlers through Press or Drag to the window's view offset, and the next Update
 * notices the new offset and moves the bubbles, so the handlers leave the bubbles alone. The
 * tracks must be laid out before ComputeBubbles, which derives the bubbles from them.
 */
#include "engine/gui/Scrollbar.h"

#include "engine/gui/Geometry.h"
#include "engine/gui/WindowPointer.h"
#include "engine/utils/Debug.h"

#include <algorithm>

using namespace KnWindowGeometry;

KM_DEFINE_CLASS(KcVerticalScrollbar, KcWindow);
KM_DEFINE_CLASS(KcHorizontalScrollbar, KcWindow);
KM_DEFINE_CLASS(KcDualScrollbars, KcWindow);
KM_DEFINE_CLASS(KcVerticalScrollbarAvatar, KcWindowAvatar);
KM_DEFINE_CLASS(KcHorizontalScrollbarAvatar, KcWindowAvatar);
KM_DEFINE_CLASS(KcDualScrollbarsAvatar, KcWindowAvatar);
KM_REGISTER_WINDOW_AVATAR(KcVerticalScrollbar, KcVerticalScrollbarAvatar);
KM_REGISTER_WINDOW_AVATAR(KcHorizontalScrollbar, KcHorizontalScrollbarAvatar);
KM_REGISTER_WINDOW_AVATAR(KcDualScrollbars, KcDualScrollbarsAvatar);

namespace
{
// Pixels an attached bar adds to the window's view: on its right, below it, or both.
const int bar_thickness = 10;
// Pixels of view offset for one press on a button, and again for each held event while the pointer
// stays on it.
const int button_step = 5;
// Gap between a button and the track in the horizontal layout and on the dual bar's vertical axis;
// the track of KcVerticalScrollbar touches its buttons.
const int track_margin = 7;
// Least length of a computed bubble, so that a small view of a large canvas still leaves something
// to grab. A track of this length or less is simply filled by its bubble.
const int shortest_sized_bubble = 5;

// These helpers pick y, top and bottom or x, left and right, so that the core needs one piece of
// arithmetic for both directions.
int Along(bool vertical, const KcPoint<int>& p)
{
    return vertical ? p.y : p.x;
}

int Start(bool vertical, const KcRect<int>& r)
{
    return vertical ? r.top : r.left;
}

int End(bool vertical, const KcRect<int>& r)
{
    return vertical ? r.bottom : r.right;
}

int Length(bool vertical, const KcRect<int>& r)
{
    return End(vertical, r) - Start(vertical, r);
}

// The rectangle with its extent along the axis replaced.
KcRect<int> WithSpan(bool vertical, KcRect<int> r, int start, int end)
{
    (vertical ? r.top : r.left) = start;
    (vertical ? r.bottom : r.right) = end;
    return r;
}

// The offset at which the view's end meets the canvas's end: a canvas ending at 400 with a view of
// 100 gives 300. It is negative when the view is longer than the canvas, which is why Drag also
// bounds its result by 0.
int LargestOffset(bool vertical, const KcWindow& window)
{
    return End(vertical, window.Canvas()) - Length(vertical, window.ViewArea());
}

// The window's view moved so that its offset along the axis is the given one.
void ScrollTo(bool vertical, KcWindow& window, int offset)
{
    // Starts from the whole current offset so that the other axis keeps its value, which the dual
    // bar depends on.
    KcPoint<int> view = window.ViewOffset();
    (vertical ? view.y : view.x) = offset;
    window.SetViewOffset(view);
}
}  // namespace

// ---- the shared core ----

KcScrollbarCore::KcScrollbarCore(bool vertical, bool horizontal, float scale)
    : m_button_scale(scale), m_num_axes(vertical && horizontal ? 2 : 1)
{
    // Axis 0 is vertical except in a purely horizontal bar, and axis 1 is in use only when both
    // directions are asked for. The dual bar's layout and accessors rely on this order.
    m_axes[0].m_vertical = vertical;
    m_axes[1].m_vertical = false;
}

// Inserts the bar between the window and its parent. With an extra width of 10, a view of 200 by
// 100 gives the bar a view of 210 by 100 and a client area of 200 by 100, which leaves the strip
// on the right to the buttons and track. A null window only empties the bar's areas and counts as
// success.
bool KcScrollbarCore::TakePlace(KcWindow& bar, KcWindow* window, int extra_width, int extra_height)
{
    if (!window) {
        bar.SetClientArea({});
        bar.SetViewArea({});
        bar.SetCanvas({});
        bar.ResetOffset();
        return true;
    }
    bar.SetParent(nullptr);
    m_p_window = window;
    const KcRect<int> view = window->ViewAreaAtOrigin();
    bar.SetViewArea({0, 0, view.right + extra_width, view.bottom + extra_height});
    bar.SetClientArea(view);
    // The parent and the offset must be read while the window is still in its old place, because
    // the last steps make the bar its parent and move it to the bar's origin. If the bar cannot
    // join the parent, those steps are skipped and the window stays where it was.
    KcWindow* parent = window->ParentWindow();
    if (!parent || !bar.SetParent(parent) || !bar.SetOffsetIntoParent(window->OffsetIntoParent())) {
        KDebugSignalError(error_window_scrollbar_placement);
        return false;
    }
    window->SetParent(&bar);
    window->SetOffsetIntoParent({0, 0});
    return true;
}

void KcScrollbarCore::UpdateBubbles()
{
    // The comparison covers the scrolled window only, not the tracks, so code that changes a
    // layout has to call ComputeBubbles itself. Without a window there is nothing to compare and
    // the bubbles are recomputed on each call.
    if (m_p_window && m_p_window->Canvas() == m_cached_canvas && m_p_window->ViewArea() == m_cached_view_area &&
        m_p_window->ViewOffset() == m_cached_view_offset) {
        return;
    }
    ComputeBubbles();
}

// Maps the view onto the track in proportion to the canvas. For a track from 10 to 110, a canvas
// ending at 400, a view of 100 and an offset of 200, the length is 100 / 400 * 100 = 25 and the
// start 200 / 400 * 100 + 10 = 60, so the bubble spans 60 to 85.
void KcScrollbarCore::ComputeBubbles()
{
    for (unsigned i = 0; i < m_num_axes; ++i) {
        sScrollAxis& axis = m_axes[i];
        const bool vertical = axis.m_vertical;
        // This is the result for an axis that the test below skips: the bubble fills the track, or
        // is empty when the track is.
        axis.m_bubble = IsEmpty(axis.m_track) ? KcRect<int>() : axis.m_track;
        const int track = Length(vertical, axis.m_track);
        // A canvas of no length shows the whole track rather than dividing by
        // nothing.
        const int canvas = m_p_window ? End(vertical, m_p_window->Canvas()) : 0;
        if (IsEmpty(axis.m_track) || track <= shortest_sized_bubble || canvas <= 0) {
            continue;
        }
        const float view = static_cast<float>(Length(vertical, m_p_window->ViewArea()));
        const float offset = static_cast<float>(Along(vertical, m_p_window->ViewOffset()));
        const int length = std::max(shortest_sized_bubble, static_cast<int>(view / canvas * track));
        const int track_end = End(vertical, axis.m_track);
        int start = static_cast<int>(offset / canvas * track) + Start(vertical, axis.m_track);
        // Raising a bubble to the least length can push it past the track. On the track from 10 to
        // 110, a bubble of 5 starting at 109 is moved back to 105.
        if (start + length > track_end) {
            start = track_end - length;
        }
        axis.m_bubble = WithSpan(vertical, axis.m_track, start, start + length);
    }
    // Remembers what the bubbles were computed from, so that UpdateBubbles can skip the work until
    // one of the three changes.
    if (m_p_window) {
        m_cached_canvas = m_p_window->Canvas();
        m_cached_view_area = m_p_window->ViewArea();
        m_cached_view_offset = m_p_window->ViewOffset();
    }
}

// Acts on the first axis with a part under p and ignores the rest. The buttons come before the
// buttons_only test, so holding the mouse repeats a button but neither pages the track again nor
// starts a drag. The result is true only when a drag has begun, and the caller then locks the
// focus.
bool KcScrollbarCore::Press(const KcPoint<int>& p, bool buttons_only)
{
    if (!m_p_window) {
        return false;
    }
    for (unsigned i = 0; i < m_num_axes; ++i) {
        const sScrollAxis& axis = m_axes[i];
        const bool vertical = axis.m_vertical;
        const int offset = Along(vertical, m_p_window->ViewOffset());
        const int largest = LargestOffset(vertical, *m_p_window);
        const int page = Length(vertical, m_p_window->ViewArea());
        if (Contains(axis.m_to_start, p)) {
            // The step stops at the limit, so an offset of 3 becomes 0. An offset already at or
            // beyond the limit is left as it is, and the other button does the same at its end.
            ScrollTo(vertical, *m_p_window, offset > 0 ? std::max(0, offset - button_step) : offset);
        } else if (Contains(axis.m_to_end, p)) {
            ScrollTo(vertical, *m_p_window, offset < largest ? std::min(largest, offset + button_step) : offset);
        } else if (buttons_only) {
            // Goes on to the next axis, whose buttons may still be under p.
            continue;
        } else if (Contains(axis.m_bubble, p)) {
            // The bubble lies on the track, so it has to be tested first or a press on it would
            // page. The drag starts from the pointer's own position rather than p, because Drag
            // compares it with later pointer positions.
            const KiWindowPointer* pointer = KiWindowPointer::Instance();
            m_drag_start = pointer ? pointer->Position() : KcPoint<int>();
            m_dragging = true;
            m_drag_axis = i;
            return true;
        } else if (Contains(axis.m_track, p)) {
            // The side of the bubble that was pressed decides the direction. With a view of 100
            // and an offset of 150, a press before the bubble scrolls to 50, and a second one
            // stops at 0.
            const bool before = Along(vertical, p) < Start(vertical, axis.m_bubble);
            ScrollTo(vertical, *m_p_window, before ? std::max(0, offset - page) : std::min(largest, offset + page));
        } else {
            continue;
        }
        return false;
    }
    return false;
}

// Turns the pointer's movement since the last call into canvas units and adds it to the current
// offset. The cross direction is ignored, so the pointer may leave the bar sideways.
void KcScrollbarCore::Drag()
{
    const KiWindowPointer* pointer = KiWindowPointer::Instance();
    const sScrollAxis& axis = m_axes[m_drag_axis];
    const bool vertical = axis.m_vertical;
    const int track = Length(vertical, axis.m_track);
    // The track length is a divisor below, so an empty track ends the step here.
    if (!m_p_window || !pointer || track <= 0) {
        return;
    }
    const KcPoint<int> now = pointer->Position();
    const float moved = static_cast<float>(Along(vertical, now) - Along(vertical, m_drag_start));
    // The inverse of the scaling in ComputeBubbles: on a track of 100 with a canvas ending at 400,
    // moving 25 pixels scrolls by 100.
    const int delta = static_cast<int>(moved / track * End(vertical, m_p_window->Canvas()));
    const int offset = Along(vertical, m_p_window->ViewOffset()) + delta;
    // The bound by 0 is applied last, so it wins when the largest offset is negative.
    ScrollTo(vertical, *m_p_window, std::max(0, std::min(LargestOffset(vertical, *m_p_window), offset)));
    // The movement has been used up, and without this the next call would add it again.
    m_drag_start = now;
}

// ---- the bars' shared handlers ----

#define KM_DEFINE_SCROLLBAR_COMMON(cls)                                                                                \
    void cls::Update()                                                                                                 \
    {                                                                                                                  \
        KcWindow::Update();                                                                                            \
        UpdateBubble();                                                                                                \
    }                                                                                                                  \
    bool cls::OnLeftMouseDown()                                                                                        \
    {                                                                                                                  \
        KcPoint<int> p;                                                                                                \
        MarkPressed(true);                                                                                             \
        if (WindowUnderPointer(&p) == this && m_core.Press(p, false)) {                                                \
            SetLockingFocus(true);                                                                                     \
        }                                                                                                              \
        return true;                                                                                                   \
    }                                                                                                                  \
    bool cls::OnLeftMouseDownHeld()                                                                                    \
    {                                                                                                                  \
        KcPoint<int> p;                                                                                                \
        if (m_core.m_dragging) {                                                                                       \
            m_core.Drag();                                                                                             \
        } else if (WindowUnderPointer(&p) == this) {                                                                   \
            m_core.Press(p, true);                                                                                     \
        }                                                                                                              \
        return true;                                                                                                   \
    }                                                                                                                  \
    bool cls::OnLeftMouseUp()                                                                                          \
    {                                                                                                                  \
        m_core.m_dragging = false;                                                                                     \
        SetLockingFocus(false);                                                                                        \
        MarkPressed(false);                                                                                            \
        return true;                                                                                                   \
    }

// The three bars share these handlers. The pointer test must come before Press in each condition
// because it fills in p. A held event checks for a drag first, so a drag goes on while the pointer
// is outside the bar, whereas a held button repeats only with the pointer over the bar. Releasing
// the mouse ends the drag, the focus lock and the pressed mark, whichever of them were set.
KM_DEFINE_SCROLLBAR_COMMON(KcVerticalScrollbar)
KM_DEFINE_SCROLLBAR_COMMON(KcHorizontalScrollbar)
KM_DEFINE_SCROLLBAR_COMMON(KcDualScrollbars)

// ---- vertical ----

KcVerticalScrollbar::KcVerticalScrollbar() : m_core(true, false, 1.0f)
{
    SetAcceptFocus(true);
}

KcVerticalScrollbar::KcVerticalScrollbar(KcWindow* window, float scale) : m_core(true, false, scale)
{
    SetAcceptFocus(true);
    AttachToWindow(window);
}

KcVerticalScrollbar::KcVerticalScrollbar(KcWindowManager* manager, float scale)
    : KcWindow(manager), m_core(true, false, scale)
{
    // The bar has no window yet, so presses scroll nothing until AttachToWindow or
    // SetWindowToScroll supplies one.
    SetAcceptFocus(true);
}

// The fraction is cut off: a width of 15 at a scale of 1.5 gives 22.
unsigned KcVerticalScrollbar::ButtonLength() const
{
    return static_cast<unsigned>(m_bar_width * m_core.m_button_scale);
}

bool KcVerticalScrollbar::AttachToWindow(KcWindow* window)
{
    if (!m_core.TakePlace(*this, window, bar_thickness, 0)) {
        return false;
    }
    if (window) {
        // TakePlace has put the window at the bar's origin, so the window's right edge is where
        // the strip begins in the bar's canvas.
        const KcRect<int> view = window->ViewAreaAtOrigin();
        const int length = static_cast<int>(ButtonLength());
        const int x1 = view.right;
        sScrollAxis& axis = m_core.Axis(0);
        axis.m_to_start = {x1, 0, x1 + bar_thickness, length};
        axis.m_to_end = {x1, view.bottom - length, x1 + bar_thickness, view.bottom};
        axis.m_track = {x1, length, x1 + bar_thickness, view.bottom - length};
        m_core.ComputeBubbles();
    }
    return true;
}

void KcVerticalScrollbar::SetWindowToScroll(KcWindow* window)
{
    // Unlike attaching, this leaves both windows' parents alone. With a null window the old layout
    // stays, but Press does nothing and the next Update lets the bubble fill the track.
    m_core.m_p_window = window;
    if (!window) {
        return;
    }
    const int w = Canvas().Width();
    const int h = Height(Canvas());
    // Has to be stored before ButtonLength is called, which computes from it.
    m_bar_width = w;
    const int length = static_cast<int>(ButtonLength());
    sScrollAxis& axis = m_core.Axis(0);
    // A bar 15 wide at scale 1 has buttons of 15. At a height of 100 the track runs from 15 to 85;
    // at 25 the buttons are 0 to 12 and 12 to 25, and the empty track leaves no bubble to drag.
    if (h < 2 * length) {
        axis.m_to_start = {0, 0, w, h / 2};
        axis.m_to_end = {0, h / 2, w, h};
        axis.m_track = {};
    } else {
        axis.m_to_start = {0, 0, w, length};
        axis.m_to_end = {0, h - length, w, h};
        axis.m_track = {0, length, w, h - length};
    }
    m_core.ComputeBubbles();
}

// The pressed mark is the selected flag, which the button states read.
void KcVerticalScrollbar::MarkPressed(bool pressed)
{
    SetSelected(pressed);
}

int KcVerticalScrollbar::ButtonState(const KcRect<int>& button)
{
    // During a drag the press belongs to the bubble, so a button under the pointer stays plain.
    if (m_core.m_dragging) {
        return 0;
    }
    KcPoint<int> p;
    const bool over = WindowUnderPointer(&p) == this && Contains(button, p);
    // A pressed button looks pressed only while the pointer is over it, so sliding off shows it
    // plain and sliding back shows it pressed again.
    if (Selected()) {
        return over ? 2 : 0;
    }
    return Focused() && over ? 1 : 0;
}

int KcVerticalScrollbar::PositiveButtonState()
{
    return ButtonState(PositiveButtonRect());
}

int KcVerticalScrollbar::NegativeButtonState()
{
    return ButtonState(NegativeButtonRect());
}

int KcVerticalScrollbar::BubbleState()
{
    // Holds wherever the pointer is, since a drag may leave the bubble behind.
    if (m_core.m_dragging) {
        return 2;
    }
    KcPoint<int> p;
    return Focused() && WindowUnderPointer(&p) == this && Contains(Bubble(), p) ? 1 : 0;
}

// ---- horizontal ----

KcHorizontalScrollbar::KcHorizontalScrollbar() : m_core(false, false, 1.0f)
{
    SetAcceptFocus(true);
}

KcHorizontalScrollbar::KcHorizontalScrollbar(KcWindow* window, float scale) : m_core(false, false, scale)
{
    SetAcceptFocus(true);
    AttachToWindow(window);
}

KcHorizontalScrollbar::KcHorizontalScrollbar(KcWindowManager* manager, float scale)
    : KcWindow(manager), m_core(false, false, scale)
{
    SetAcceptFocus(true);
}

// The shared handlers call this for each bar, but this class has no button states that would read
// the mark.
void KcHorizontalScrollbar::MarkPressed(bool) {}

unsigned KcHorizontalScrollbar::ButtonLength() const
{
    return static_cast<unsigned>(ScrollbarDecoratorWidth() * m_core.m_button_scale);
}

namespace
{
// The horizontal bar's buttons and track along the bottom edge y0..y1 of a
// span from x0 to x1; the track stops short of each button.
void LayOutHorizontal(sScrollAxis& axis, int x0, int x1, int y0, int y1, int length)
{
    axis.m_to_start = {x0, y0, x0 + length, y1};
    axis.m_to_end = {x1 - length, y0, x1, y1};
    // With a span from 0 to 200 and buttons of 9, the track runs from 16 to 184.
    axis.m_track = {x0 + length + track_margin, y0, x1 - length - track_margin, y1};
}
}  // namespace

bool KcHorizontalScrollbar::AttachToWindow(KcWindow* window)
{
    if (!m_core.TakePlace(*this, window, 0, bar_thickness)) {
        return false;
    }
    if (window) {
        const KcRect<int> view = window->ViewAreaAtOrigin();
        LayOutHorizontal(m_core.Axis(0), 0, view.right, view.bottom, view.bottom + bar_thickness,
                         static_cast<int>(ButtonLength()));
        m_core.ComputeBubbles();
    }
    return true;
}

void KcHorizontalScrollbar::SetWindowToScroll(KcWindow* window)
{
    m_core.m_p_window = window;
    if (!window) {
        return;
    }
    const int w = Canvas().Width();
    const int h = Height(Canvas());
    sScrollAxis& axis = m_core.Axis(0);
    // The test uses the bar's height, not the button length: a bar 30 wide and 20 high becomes two
    // buttons of 15 with no track.
    if (w < 2 * h) {
        axis.m_to_start = {0, 0, w / 2, h};
        axis.m_to_end = {w / 2, 0, w, h};
        axis.m_track = {};
    } else {
        LayOutHorizontal(axis, 0, w, 0, h, static_cast<int>(ButtonLength()));
    }
    m_core.ComputeBubbles();
}

// ---- dual ----

KcDualScrollbars::KcDualScrollbars() : m_core(true, true, 1.0f)
{
    SetAcceptFocus(true);
}

KcDualScrollbars::KcDualScrollbars(KcWindow* window, float scale) : m_core(true, true, scale)
{
    SetAcceptFocus(true);
    AttachToWindow(window);
}

void KcDualScrollbars::MarkPressed(bool) {}

unsigned KcDualScrollbars::ButtonLength() const
{
    return static_cast<unsigned>(ScrollbarDecoratorWidth() * m_core.m_button_scale);
}

bool KcDualScrollbars::AttachToWindow(KcWindow* window)
{
    if (!m_core.TakePlace(*this, window, bar_thickness, bar_thickness)) {
        return false;
    }
    if (window) {
        const KcRect<int> view = window->ViewAreaAtOrigin();
        const int length = static_cast<int>(ButtonLength());
        const int x1 = view.right;
        const int y1 = view.bottom;
        // Both bars end one button length before the outer edges, which leaves the bottom right
        // corner to neither. For a view of 200 by 100 and buttons of 9, bottom is 101 and right is
        // 201; the down button spans 92 to 101 and the vertical track 16 to 85.
        const int bottom = y1 + bar_thickness - length;
        const int right = x1 + bar_thickness - length;
        sScrollAxis& vertical = m_core.Axis(0);
        vertical.m_to_start = {x1, 0, x1 + bar_thickness, length};
        vertical.m_to_end = {x1, bottom - length, x1 + bar_thickness, bottom};
        vertical.m_track = {x1, length + track_margin, x1 + bar_thickness, bottom - length - track_margin};
        LayOutHorizontal(m_core.Axis(1), 0, right, y1, y1 + bar_thickness, length);
        m_core.ComputeBubbles();
    }
    return true;
}
