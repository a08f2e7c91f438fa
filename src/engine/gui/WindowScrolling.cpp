// Scrolling a window's view over its canvas: each update moves it smoothly towards the desired
// offset.

#include "engine/gui/Window.h"

#include "engine/utils/NativeTime.h"

#include <cmath>

// Pixels per second. A tick of 1/32 s gives 7.8, cut to a step of 7 pixels.
float KcWindow::m_smooth_scroll_speed = 250.0f;

// Records in the node bits whether Update has to run the scroll step, so it must be called
// whenever either offset or the velocity changes.
void KcWindow::NoteScroll()
{
    const bool scrolling = !(ViewOffset() == m_desired_view_offset) || m_scroll_velocity != 0.0f;
    SetNodeBits(scrolling ? node_window | node_scrolling : node_window);
}

void KcWindow::Update()
{
    // Most windows are still: only a scroll in progress, or a velocity left
    // from the last one, needs the full step.
    if (NodeBits() & node_scrolling) {
        UpdateViewOffset();
    }
    // Children are visited even when this window is still, since each keeps its own scroll.
    for (KcTree* child = FirstChild(); child; child = child->NextSibling()) {
        if (KcWindow* window = KcWindow::Cast(child)) {
            window->Update();
        }
    }
}

namespace
{
// Limits a signed distance to one step: -12 with step 5 gives -5, and 3 gives 3, so the view never
// overshoots.
int Clamp(int distance, int step)
{
    return std::abs(distance) > step ? (distance < 0 ? -step : step) : distance;
}

float Sign(float value)
{
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}
}  // namespace

void KcWindow::UpdateViewOffset()
{
    const KcPoint<int> view = ViewOffset();
    const KcPoint<int> desired = m_desired_view_offset;
    if (view == desired) {
        m_scroll_velocity = 0.0f;
        NoteScroll();
        return;
    }
    const float dt = KnTimeWin32::AppDeltaTimeSeconds();
    const int step = static_cast<int>(dt * m_smooth_scroll_speed);
    const int ex = Clamp(desired.x - view.x, step);
    int ey = desired.y - view.y;
    int vertical_step = step;
    // With practically no acceleration set, the vertical move uses the same fixed step as the
    // horizontal one.
    if (std::fabs(m_pixel_acceleration) >= 0.000001f) {
        const float v = m_scroll_velocity;
        const float a = std::copysign(std::fabs(m_pixel_acceleration), static_cast<float>(ey));
        // Works out to sqrt(0.2 * distance * acceleration + v * v / 2), signed towards the goal,
        // so the speed falls as the distance shrinks. From rest, 50 pixels away at acceleration
        // 1000, the target is 100.
        const float target = std::copysign(
            std::sqrt(std::max(0.0, (double(ey) * a * -0.4 - double(v) * v) * a / (a * -2.0))), static_cast<float>(ey));
        float dv = target - v;
        // The target lies behind the current velocity, so the view brakes towards zero.
        if (dv / a < 0.0f) {
            dv = -v;
        }
        const float acceleration = std::fabs(m_pixel_acceleration);
        const float velocity =
            dt > 0.0f && std::fabs(dv) / dt > acceleration ? v + Sign(dv) * acceleration * dt : target;
        m_scroll_velocity = velocity;
        // At least one pixel, or a slow velocity would round to 0 and the view would never arrive.
        vertical_step = std::max(1, static_cast<int>(std::fabs(dt * velocity)));
    }
    ey = Clamp(ey, vertical_step);
    SetViewOffset({view.x + ex, view.y + ey});
    SetDesiredViewOffset(desired);
}
