/*
 * Wraps a window in a frame: the border sizes itself around the window's view, takes its place
 * under its parent and then adopts it as a child. The avatar registered for it draws nothing.
 */
#include "engine/gui/Border.h"

#include "engine/gui/Geometry.h"
#include "engine/utils/Debug.h"

KM_DEFINE_CLASS(KcBorder, KcWindow);
KM_DEFINE_CLASS(KcBorderAvatar, KcWindowAvatar);
KM_REGISTER_WINDOW_AVATAR(KcBorder, KcBorderAvatar);

KcBorder::KcBorder(KcWindow* window, unsigned width) : KcWindow(window ? window->WindowManager() : nullptr)
{
    AttachToWindow(window, width);
}

KcBorder* KcBorder::Clone() const
{
    return new KcBorder(*this);
}

bool KcBorder::AttachToWindow(KcWindow* window, unsigned width)
{
    SetParent(nullptr);
    m_width = width;
    if (!window) {
        Set(nullptr, {});
        SetClientArea({});
        SetCanvas({});
        return true;
    }
    const int w = static_cast<int>(width);
    const KcRect<int>& view = window->ViewArea();
    // A view of 100 by 50 with a width of 7 gives a border of 114 by 64.
    SetViewArea({0, 0, view.Width() + 2 * w, KnWindowGeometry::Height(view) + 2 * w});
    SetClientArea(KnWindowGeometry::Offset(window->ViewAreaAtOrigin(), {w, w}));
    if (KcWindow* parent = window->ParentWindow()) {
        // Read while the window still hangs under its old parent. A window at (20, 30) with a
        // width of 7 puts the border at (13, 23), so the window stays where it was.
        const KcPoint<int> offset = window->OffsetIntoParent();
        if (!SetParent(parent) || !SetOffsetIntoParent({offset.x - w, offset.y - w})) {
            KDebugSignalError(error_window_border_placement);
            return false;
        }
    }
    window->SetParent(this);
    window->SetOffsetIntoParent({0, 0});
    return true;
}
