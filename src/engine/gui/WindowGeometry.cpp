// A window's areas: the canvas it scrolls over, the view area its parent shows it in and the
// client area inside its frame; conversions between their coordinates, and the window under
// the pointer.

#include "engine/gui/Window.h"

#include "engine/gui/Geometry.h"
#include "engine/gui/WindowPointer.h"
#include "engine/utils/Debug.h"

#include <cmath>

using namespace KnWindowGeometry;

KcRect<int> KcWindow::ViewAreaAtOrigin() const
{
    // Keeps the size and drops the scroll position: a view of {10, 20, 110, 70} gives {0, 0, 100,
    // 50}.
    return {0, 0, m_view_area.Width(), Height(m_view_area)};
}

KcRect<int> KcWindow::ClientAreaAtOrigin() const
{
    return {0, 0, m_client_area.Width(), Height(m_client_area)};
}

KcRect<int> KcWindow::ViewAreaInParent() const
{
    // The result is in the coordinates of the parent's client area. Without a parent m_offset is
    // ignored.
    return Parent() ? Offset(ViewAreaAtOrigin(), m_offset) : ViewAreaAtOrigin();
}

bool KcWindow::SetCanvas(const KcRect<int>& rect)
{
    KcRect<int> canvas{0, 0, rect.Width(), Height(rect)};
    // The canvas must cover both the view and the client area, so a request that is too small is
    // widened, not refused. Asking for 100 by 50 with a view of {0, 0, 120, 40} gives 120 by 50.
    for (const KcRect<int>* inner : {&m_view_area, &m_client_area}) {
        if (!Contains(canvas, *inner)) {
            canvas.right = std::max(canvas.right, inner->right);
            canvas.bottom = std::max(canvas.bottom, inner->bottom);
        }
    }
    m_canvas = canvas;
    return true;
}

bool KcWindow::SetViewArea(const KcRect<int>& rect)
{
    KcRect<int> view = rect;
    const KcWindow* parent = ParentWindow();
    // Where the view would lie in the parent's client area at the present offset.
    const KcRect<int> footprint{m_offset.x, m_offset.y, m_offset.x + rect.Width(), m_offset.y + Height(rect)};
    if (parent && !Contains(parent->ClientAreaAtOrigin(), footprint)) {
        const KcRect<int> limit = parent->ClientAreaAtOrigin();
        view = {std::max(view.left, 0), std::max(view.top, 0), std::min(view.right, limit.right),
                std::min(view.bottom, limit.bottom)};
    }
    m_view_area = view;
    // A view set directly also becomes the scroll target, so an older target does not outlast it.
    m_desired_view_offset = TopLeft(view);
    NoteScroll();
    // The view is stored before this call because SetCanvas reads m_view_area, and m_client_area
    // too, to find how far the canvas must reach.
    if (!Contains(m_canvas, view)) {
        return SetCanvas({0, 0, view.right, view.bottom});
    }
    return true;
}

bool KcWindow::SetClientArea(const KcRect<int>& rect)
{
    if (!Contains(m_canvas, rect)) {
        m_canvas = {0, 0, rect.right, rect.bottom};
    }
    m_client_area = rect;
    return true;
}

bool KcWindow::SetOffsetIntoParent(const KcPoint<int>& offset)
{
    const KcWindow* parent = ParentWindow();
    if (!parent) {
        KDebugSignalError(error_window_no_parent);
        return false;
    }
    // An offset that would put the view outside the parent's client area is ignored, and the
    // result is still true; false means only that there is no parent. With a 100 by 100 client
    // area and a 40 by 40 view, (50, 50) is taken and (70, 0) is not.
    if (Contains(parent->ClientAreaAtOrigin(), Offset(ViewAreaAtOrigin(), offset))) {
        m_offset = offset;
    }
    return true;
}

bool KcWindow::SetViewOffset(const KcPoint<int>& offset)
{
    return SetViewArea(Offset(ViewAreaAtOrigin(), offset));
}

void KcWindow::SetDesiredViewOffset(const KcPoint<int>& offset)
{
    // Only y is limited, x is taken as given: with a canvas 300 high and a view 100 high, 250
    // becomes 200. The view does not move here; only the target changes.
    int y = offset.y;
    if (y < 0) {
        y = 0;
    } else if (y + Height(m_view_area) > m_canvas.bottom) {
        y = m_canvas.bottom - Height(m_view_area);
    }
    m_desired_view_offset = {offset.x, y};
    NoteScroll();
}

namespace
{
// The view of the given size centred on p, kept within [0, end) where it can be.
void CentreSpan(int p, int size, int end, int& low, int& high)
{
    // With size 40 and end 100, p = 90 gives 70, which would end at 110, so the span becomes 60 to
    // 100; p = 10 gives -10, so it becomes 0 to 40.
    low = p - size / 2;
    if (low < 0) {
        low = 0;
    } else if (low + size > end) {
        low = end - size;
    }
    high = low + size;
}
}  // namespace

void KcWindow::FocusViewAreaOnPoint(const KcPoint<int>& point)
{
    // A view that covers the whole canvas has nowhere to scroll.
    if (!(m_canvas == m_view_area)) {
        KcRect<int> view;
        CentreSpan(point.x, m_view_area.Width(), m_canvas.right, view.left, view.right);
        CentreSpan(point.y, Height(m_view_area), m_canvas.bottom, view.top, view.bottom);
        SetViewArea(view);
    }
    if (KcWindow* parent = ParentWindow()) {
        // Takes the point from this canvas to the parent's, using the view offset as just changed.
        // Point (30, 90) with view offset (0, 60), m_offset (5, 10) and the parent's client corner
        // at (2, 2) becomes (37, 42). The call repeats up to the root, so each ancestor scrolls
        // towards the point.
        parent->FocusViewAreaOnPoint(point - ViewOffset() + m_offset + TopLeft(parent->m_client_area));
    }
}

KcPoint<int> KcWindow::GetDrawingOffset() const
{
    KcPoint<int> offset;
    const KcWindow* window = this;
    for (const KcWindow* parent = ParentWindow(); parent; window = parent, parent = parent->ParentWindow()) {
        // Each step goes from a window's place in its parent's client area to the parent's canvas,
        // then to the parent's view. This window's own view offset is left out, so the sum locates
        // the corner of its view, not of its canvas.
        offset = offset + TopLeft(parent->m_client_area) + window->m_offset - parent->ViewOffset();
    }
    return offset;
}

bool KcWindow::Set(KcWindow* parent, const KcRect<int>& rect)
{
    if (!SetParent(parent)) {
        return false;
    }
    // The parent and the offset come before the view area, because SetViewArea checks the new size
    // against the parent's client area at m_offset.
    if (parent) {
        if (!SetOffsetIntoParent(TopLeft(rect))) {
            return false;
        }
    } else {
        m_offset = {0, 0};
    }
    if (!SetViewArea({0, 0, rect.Width(), Height(rect)})) {
        return false;
    }
    // Only a window of exactly this class gets its client area here; for a derived class the test
    // is already true and the client area is left alone.
    return ClassID() != StaticClassID() || SetClientArea(rect);
}

KcWindow* KcWindow::GetWindowContaining(const KcPoint<int>& point, KcPoint<int>* out)
{
    // Starts a search of this window and the siblings after it, with the point in their parent's
    // client coordinates. The front of the chain is drawn last, so the first match is the topmost,
    // and siblings behind it are not tried.
    for (KcWindow* window = this; window; window = KcWindow::Cast(window->NextSibling())) {
        if (!Contains(window->ViewAreaInParent(), point)) {
            continue;
        }
        // From parent to canvas coordinates: point (50, 40) with m_offset (30, 20) and view offset
        // (0, 100) becomes (20, 120).
        const KcPoint<int> canvas = point + window->ViewOffset() - window->m_offset;
        KcWindow* first = KcWindow::Cast(window->FirstChild());
        if (first && Contains(window->m_client_area, canvas)) {
            if (KcWindow* hit = first->GetWindowContaining(canvas - TopLeft(window->m_client_area), out)) {
                return hit;
            }
        }
        // Reached when no child took the point. The output is written even if this window does not
        // accept focus and null is returned.
        if (out) {
            *out = canvas;
        }
        return window->m_accept_focus ? window : nullptr;
    }
    return nullptr;
}

bool KcWindow::FindPointInWindowCanvas(KcWindow* first, const KcWindow* target, const KcPoint<int>& point,
                                       KcPoint<int>& out)
{
    // Unlike GetWindowContaining, this goes on to later siblings when a branch does not lead to
    // the target, so a window covered by another is still found. The output is written only on
    // success.
    for (KcWindow* window = first; window; window = KcWindow::Cast(window->NextSibling())) {
        if (!Contains(window->ViewAreaInParent(), point)) {
            continue;
        }
        const KcPoint<int> canvas = point + window->ViewOffset() - window->m_offset;
        if (window == target) {
            out = canvas;
            return true;
        }
        KcWindow* child = KcWindow::Cast(window->FirstChild());
        if (child && FindPointInWindowCanvas(child, target, canvas - TopLeft(window->m_client_area), out)) {
            return true;
        }
    }
    return false;
}

bool KcWindow::CursorInCanvas(KcPoint<int>& out)
{
    const KiWindowPointer* pointer = KiWindowPointer::Instance();
    return pointer && FindPointInWindowCanvas(RootWindow(), this, pointer->Position(), out);
}

bool KcWindow::UnderPointer()
{
    // A window that does not accept focus never counts, since WindowUnderPointer does not return
    // such windows.
    return WindowUnderPointer() == this;
}

KcWindow* KcWindow::WindowUnderPointer(KcPoint<int>* out)
{
    const KiWindowPointer* pointer = KiWindowPointer::Instance();
    return pointer ? RootWindow()->GetWindowContaining(pointer->Position(), out) : nullptr;
}
