/*
 * Lets the user pick a value from evenly spaced steps by dragging a thumb, pressing beside it or
 * moving the control focus left and right. Set fixes the range and step that the rest of the
 * arithmetic needs. The handlers change only the value, and the thumb's place is worked out from
 * it whenever it is asked for, so drawing and hit tests agree.
 */
#include "engine/gui/SliderControl.h"

#include "engine/gui/Geometry.h"
#include "engine/gui/WindowPointer.h"
#include "engine/render/GraphicsEngine.h"

#include <cmath>

using namespace KnWindowGeometry;

KM_DEFINE_CLASS(KcSliderControl, KcWindow);
KM_DEFINE_CLASS(KcSliderControlAvatar, KcWindowAvatar);
KM_REGISTER_WINDOW_AVATAR(KcSliderControl, KcSliderControlAvatar);

float KcSliderControl::m_minimum_thumb_width = 5.0f;
int KcSliderControl::m_scrollable_canvas_offset = 3;

KcSliderControl::KcSliderControl()
{
    SetAcceptFocus(true);
}

KcSliderControl::KcSliderControl(KcWindowManager* manager) : KcWindow(manager)
{
    SetAcceptFocus(true);
}

KcSliderControl* KcSliderControl::Clone() const
{
    return new KcSliderControl(*this);
}

// Accepts the bounds in either order and moves the upper one to a whole number of steps. From 0 to
// 10, a step of 3 gives 3.33 steps and a maximum of 9, while a step of 4 gives exactly 2.5, which
// rounds down to a maximum of 8. A refused range leaves the old one in place.
bool KcSliderControl::Set(KcWindow* parent, const KcRect<int>& rect, float a, float b, float step)
{
    const float low = std::min(a, b);
    const float steps = (std::max(a, b) - low) / step;
    float whole = std::floor(steps);
    if (steps - whole > 0.5f) {
        whole += 1.0f;
    }
    // The negated tests also refuse NaN.
    if (!(step > 0.0f) || !(whole >= 1.0f)) {
        return false;
    }
    m_minimum = low;
    m_step = step;
    m_maximum = low + whole * step;
    return KcWindow::Set(parent, rect);
}

KcRect<int> KcSliderControl::ScrollableCanvas() const
{
    KcRect<int> track = Canvas();
    track.left += m_scrollable_canvas_offset;
    track.right -= m_scrollable_canvas_offset;
    return track;
}

unsigned KcSliderControl::NumSteps() const
{
    // Counts positions, not gaps: 0 to 9 by 3 gives 4. The 0.1 makes up for a quotient that
    // rounding left just below a whole number.
    return static_cast<unsigned>((m_maximum - m_minimum) / m_step + 0.1f) + 1;
}

float KcSliderControl::ThumbLength() const
{
    return std::max(static_cast<float>(ScrollableCanvas().Width()) / NumSteps(), m_minimum_thumb_width);
}

unsigned KcSliderControl::StepNumber() const
{
    // The small corrections let a value a hair below a step count as that step. A negative result
    // becomes 0 because it cannot be converted to unsigned.
    const float step = (m_value + 0.000002f - m_minimum) / (m_step - 0.000001f);
    return step > 0.0f ? static_cast<unsigned>(step) : 0;
}

// Gives the thumb's centre. With a track from 3 to 103 and 4 positions, the thumb is 25 long and
// the spacing 75 / 3 = 25, so the centres run from 15.5 to 90.5 and the thumb stays inside the
// track.
float KcSliderControl::PositionOfNthStep(unsigned step) const
{
    const KcRect<int> track = ScrollableCanvas();
    const float thumb = ThumbLength();
    const unsigned gaps = NumSteps() - 1;
    const float spacing = gaps ? (track.Width() - thumb) / gaps : 0.0f;
    return step * spacing + thumb / 2 + track.left;
}

KcRect<int> KcSliderControl::Thumb() const
{
    const float position = CurrentPosition();
    const float half = ThumbLength() / 2;
    return {static_cast<int>(position - half), 0, static_cast<int>(position + half), Height(Canvas())};
}

void KcSliderControl::Clamp()
{
    m_value = std::min(std::max(m_value, m_minimum), m_maximum);
}

// Does nothing when x is within the thumb, so a held press stops once the thumb reaches the
// pointer.
void KcSliderControl::StepTowards(int x)
{
    const KcRect<int> thumb = Thumb();
    if (x < thumb.left) {
        m_value -= m_step;
    } else if (x > thumb.right) {
        m_value += m_step;
    }
    Clamp();
}

float KcSliderControl::Snapped(float value) const
{
    float best = m_minimum;
    float best_distance = std::fabs(value - m_minimum);
    // The extra half step keeps the maximum among the candidates despite rounding in the repeated
    // sums. A tie keeps the lower step: with steps of 3, 4.5 becomes 3.
    for (float candidate = m_minimum + m_step; candidate < m_maximum + m_step / 2; candidate += m_step) {
        const float distance = std::fabs(value - candidate);
        if (distance < best_distance) {
            best = candidate;
            best_distance = distance;
        }
    }
    return best;
}

bool KcSliderControl::OnLeftMouseDown()
{
    KcPoint<int> point;
    KcWindow* hit = WindowUnderPointer(&point);
    if (hit != this) {
        return true;
    }
    int cue = S_Select;
    if (Contains(Thumb(), point)) {
        m_drag_start = KiWindowPointer::Instance()->Position();
        m_drag_start_value = m_value;
        m_dragging = true;
        cue = S_FocusMoved;
    } else if (!Contains(Canvas(), point)) {
        return true;
    } else {
        StepTowards(point.x);
    }
    // Reached only when the press did something; the held handler ignores presses that did not
    // lock the focus.
    LockFocus();
    QueueSound(cue);
    return true;
}

bool KcSliderControl::OnLeftMouseDownHeld()
{
    if (!LockingFocus()) {
        return true;
    }
    KcPoint<int> point;
    KcWindow* hit = WindowUnderPointer(&point);
    if (m_dragging) {
        const KiWindowPointer* pointer = KiWindowPointer::Instance();
        // A track no longer than the thumb leaves the thumb nowhere to go.
        const float travel = ScrollableCanvas().Width() - ThumbLength();
        if (pointer && travel > 0.0f) {
            const int dx = pointer->Position().x - m_drag_start.x;
            // Measured from the start of the drag, so snapping errors do not add up. For 0 to 9 by
            // 3 with a travel of 75, moving 20 pixels from 3 gives 5.4, which snaps to 6.
            m_value = m_drag_start_value + dx * (m_maximum - m_minimum) / travel;
            Clamp();
            m_value = Snapped(m_value);
        }
    } else if (hit == this && Contains(Canvas(), point)) {
        StepTowards(point.x);
    }
    return true;
}

bool KcSliderControl::OnLeftMouseUp()
{
    UnlockFocus();
    // Only a drag sounds on release, as a step has already sounded on the press.
    if (m_dragging) {
        m_dragging = false;
        QueueSound(S_Select);
    }
    return true;
}

bool KcSliderControl::OnControlFocusLeft()
{
    // At the minimum there is neither a step nor a sound. The test below catches a step that
    // overshoots.
    if (m_value > m_minimum) {
        m_value -= m_step;
        QueueSound(S_Select);
    }
    if (m_value < m_minimum) {
        m_value = m_minimum;
    }
    return true;
}

bool KcSliderControl::OnControlFocusRight()
{
    if (m_value < m_maximum) {
        m_value += m_step;
        QueueSound(S_Select);
    }
    if (m_value > m_maximum) {
        m_value = m_maximum;
    }
    return true;
}

void KcSliderControlAvatar::Draw()
{
    const auto* slider = static_cast<const KcSliderControl*>(Window());
    if (!slider) {
        return;
    }
    const KcPoint<int> offset = slider->GetDrawingOffset();
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetBlend(KcGraphicsEngine::B_OnePlusOne);
    engine.SetColour(0.0f, 0.0f, 1.0f);
    engine.DrawFilledRect(Offset(VisibleRect(), offset));
    engine.SetColour(1.0f, 0.0f, 0.0f);
    // The thumb is cut to the visible part before both are shifted to the drawing position, so it
    // cannot show outside the window's visible area.
    engine.DrawFilledRect(Offset(Intersection(slider->Thumb(), VisibleRect()), offset));
    DrawChildren();
}
