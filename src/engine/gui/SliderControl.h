#pragma once

#include "engine/gui/Window.h"
#include "engine/gui/WindowAvatar.h"

// A horizontal slider: a value from a minimum to a maximum in whole steps,
// shown as a thumb on a track. The thumb is dragged, the track pressed beside
// it steps towards the pointer (once per tick while held), and left and right
// step by one.
class KcSliderControl : public KcWindow
{
    KM_DECLARE_CLASS(KcSliderControl);

public:
    KcSliderControl();
    explicit KcSliderControl(KcWindowManager* manager);
    KcSliderControl(const KcSliderControl& other) = default;
    KcSliderControl& operator=(const KcSliderControl& other) = default;

    KcSliderControl* Clone() const override;

    using KcWindow::Set;
    // The range runs from the smaller of a and b by a whole number of steps
    // (a half step rounds down). False, changing nothing, for a step that is
    // not positive or a range shorter than one step.
    bool Set(KcWindow* parent, const KcRect<int>& rect, float a, float b, float step);

    float Value() const { return m_value; }
    // Stored as given: neither clamped nor put on a step.
    void SetValue(float value) { m_value = value; }
    float Minimum() const { return m_minimum; }
    float Maximum() const { return m_maximum; }
    float Step() const { return m_step; }

    // Geometry in the canvas, read by avatars. The track is the canvas less
    // a margin at each end; step positions are thumb centres.
    KcRect<int> Thumb() const;
    KcRect<int> ScrollableCanvas() const;
    unsigned NumSteps() const;
    float ThumbLength() const;
    float InitialGap() const { return ThumbLength() / 2; }
    unsigned StepNumber() const;
    float PositionOfNthStep(unsigned step) const;
    float CurrentPosition() const { return PositionOfNthStep(StepNumber()); }

    bool OnControlFocusLeft() override;
    bool OnControlFocusRight() override;
    bool OnLeftMouseDown() override;
    bool OnLeftMouseUp() override;
    bool OnLeftMouseDownHeld() override;

    static float m_minimum_thumb_width;
    static int m_scrollable_canvas_offset;

private:
    void Clamp();
    // One step towards x when it lies beside the thumb.
    void StepTowards(int x);
    // The nearest step value, the lower of two equally near.
    float Snapped(float value) const;

    KcPoint<int> m_drag_start;
    float m_drag_start_value = 0.0f;
    bool m_dragging = false;
    float m_minimum = 0.0f;
    float m_maximum = 1.0f;
    float m_step = 0.1f;
    float m_value = 0.0f;
};

// A blue track with a red thumb, added over what lies below, then the
// children.
class KcSliderControlAvatar : public KcWindowAvatar
{
public:
    KM_DECLARE_WINDOW_AVATAR(KcSliderControlAvatar);
    void Draw() override;
};
