/*
 * Checks how a slider control turns a range, pointer movement and left or right commands into a
 * value, which sound cues go with each action and what gets drawn. Some tests call the slider's
 * handlers directly, placing m_pointer first because the handlers work from its position; others
 * press the pointer and let Step() carry the input through the window manager. Played() hands over
 * the cues heard since its last call, so a test may also call it just to drop earlier ones.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/gui/ControlsTesting.h"
#include "engine/gui/SliderControl.h"

namespace
{
// A slider from Make has its canvas origin at (10, 10) on the screen, so a pointer at 10 + x is
// over canvas x. The thumb's track is set in by 3 pixels at both ends: Make(106) has 100 pixels of
// track, from 3 to 103.
class SliderTest : public ControlsTest
{
protected:
    // At (10, 10), 20 high.
    KcSliderControl* Make(int width, float a = 0.0f, float b = 1.0f, float step = 0.1f)
    {
        auto* slider = new KcSliderControl(&m_manager);
        EXPECT_TRUE(slider->Set(m_root, {10, 10, 10 + width, 30}, a, b, step));
        return slider;
    }
};
}  // namespace

TEST_F(SliderTest, SetRoundsTheRangeToWholeStepsAHalfDown)
{
    // NumSteps() counts positions, one more than the steps between them. 1 / 0.4 is 2.5, taken
    // down to 2, so the maximum becomes 0.8 with 3 positions; 1 / 0.6 is 1.67, taken up to 2,
    // which moves the maximum out to 1.2. Ends given in the wrong order are swapped. 0.25 / 0.5 is
    // exactly a half, goes down to no step and is refused.
    const struct
    {
        float a, b, step;
        bool set;
        float minimum, maximum;
        unsigned steps;
    } cases[] = {
        {1.0f, 0.0f, 0.25f, true, 0.0f, 1.0f, 5},
        {0.0f, 1.0f, 0.3f, true, 0.0f, 0.9f, 4},
        {0.0f, 1.0f, 0.4f, true, 0.0f, 0.8f, 3},
        {0.0f, 1.0f, 0.6f, true, 0.0f, 1.2f, 3},
        {-1.0f, 1.0f, 0.5f, true, -1.0f, 1.0f, 5},
        // Refused, leaving the defaults: no positive step, or less than one.
        {0.0f, 1.0f, 0.0f, false, 0.0f, 1.0f, 11},
        {0.0f, 1.0f, -0.1f, false, 0.0f, 1.0f, 11},
        {0.0f, 0.2f, 0.5f, false, 0.0f, 1.0f, 11},
        {0.0f, 0.25f, 0.5f, false, 0.0f, 1.0f, 11},
        {0.0f, 1.0f, NAN, false, 0.0f, 1.0f, 11},
        {0.0f, 0.0f, 0.1f, false, 0.0f, 1.0f, 11},
    };
    for (const auto& c : cases) {
        // A new slider for each case, so that a refused Set shows the defaults and not the range
        // of the case before.
        KcSliderControl slider(&m_manager);
        const std::string name = std::to_string(c.a) + " " + std::to_string(c.b) + " " + std::to_string(c.step);
        EXPECT_EQ(slider.Set(m_root, {0, 0, 100, 20}, c.a, c.b, c.step), c.set) << name;
        EXPECT_FLOAT_EQ(slider.Minimum(), c.minimum) << name;
        EXPECT_NEAR(slider.Maximum(), c.maximum, 1e-6) << name;
        EXPECT_EQ(slider.NumSteps(), c.steps) << name;
        EXPECT_EQ(slider.ViewArea().Width(), c.set ? 100 : 0) << name;
    }
}

TEST_F(SliderTest, DefaultsHaveElevenStepsAndThumbsOfAtLeastFivePixelsSpanTheTrack)
{
    KcSliderControl* slider = Make(40);
    EXPECT_EQ(slider->NumSteps(), 11u);
    slider->SetValue(0.3f);
    EXPECT_EQ(slider->StepNumber(), 3u);
    // 34 pixels of track for 11 steps.
    EXPECT_FLOAT_EQ(slider->ThumbLength(), 5.0f);
    slider->SetValue(0.0f);
    EXPECT_EQ(slider->Thumb(), KcRect<int>(3, 0, 8, 20));
    slider->SetValue(1.0f);
    EXPECT_EQ(slider->Thumb(), KcRect<int>(32, 0, 37, 20)) << "the last step ends at the track's end";
}

TEST_F(SliderTest, AFullDragSpansTheRangeAndLandsOnStepsTiesToTheLower)
{
    // 100 pixels of track, 5 steps: thumbs 20 long, 80 pixels of travel.
    KcSliderControl* slider = Make(106, 0.0f, 1.0f, 0.25f);
    // One step is 80 / 4 = 20 pixels of travel. A drag of 10 is half a step and stays at 0, 11
    // reaches 0.25; 30 is one and a half and gives 0.25, 31 gives 0.5. Drags past either end stop
    // there.
    const struct
    {
        int dx;
        float value;
    } cases[] = {{80, 1.0f}, {10, 0.0f}, {11, 0.25f}, {30, 0.25f}, {31, 0.5f}, {500, 1.0f}, {-5, 0.0f}};
    for (const auto& c : cases) {
        slider->SetValue(0.0f);
        // Canvas x 13 is the middle of the thumb at value 0, which covers 3 to 23, so the press
        // grabs the thumb instead of stepping the track.
        m_pointer.MoveTo(10 + 13, 20);
        slider->OnLeftMouseDown();
        EXPECT_EQ(KcWindow::QueuedSoundCue(), 1) << "grabbing the thumb";
        m_pointer.MoveTo(10 + 13 + c.dx, 20);
        slider->OnLeftMouseDownHeld();
        EXPECT_FLOAT_EQ(slider->Value(), c.value) << c.dx;
        slider->OnLeftMouseUp();
        EXPECT_FALSE(slider->LockingFocus());
        EXPECT_EQ(KcWindow::QueuedSoundCue(), 2);
    }
}

TEST_F(SliderTest, PressingTheTrackStepsOncePerTickUntilTheThumbCoversThePointer)
{
    KcSliderControl* slider = Make(106, 0.0f, 1.0f, 0.25f);
    m_manager.SetInputMode(KcWindowManager::IM_Mouse);
    // At 0.75 the thumb covers canvas 63 to 83 and at 1.0 it covers 83 to 103. The pointer at 90
    // is therefore reached after four steps, and the last two ticks change nothing.
    m_pointer.MoveTo(10 + 90, 20);
    Step();
    ASSERT_EQ(m_manager.Focus(), slider);
    m_pointer.Press();
    std::vector<float> values;
    for (int tick = 0; tick < 6; ++tick) {
        Step();
        values.push_back(slider->Value());
    }
    EXPECT_EQ(values, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(Played(), tCues{2}) << "the press alone plays";
    m_pointer.Release();
    Step();
    EXPECT_FALSE(slider->LockingFocus());
    // Left of the thumb steps down; below the canvas nothing happens.
    m_pointer.MoveTo(10 + 4, 20);
    slider->OnLeftMouseDown();
    EXPECT_FLOAT_EQ(slider->Value(), 0.75f);
    m_pointer.MoveTo(10 + 4, 40);
    slider->OnLeftMouseDown();
    EXPECT_FLOAT_EQ(slider->Value(), 0.75f);
}

TEST_F(SliderTest, LeftAndRightStepAndClampAsTheyMay)
{
    KcSliderControl* slider = Make(106, 0.0f, 1.0f, 0.25f);
    // A value set from code may lie outside the range: 1.7 steps left to 1.45, still above the
    // maximum. A cue plays when the step moves the value its own way, even if cut short as from
    // 0.9 to 1.0, but not when the value is merely pulled back to the end.
    const struct
    {
        float from;
        bool right;
        float to;
        bool cue;
    } cases[] = {
        {0.5f, true, 0.75f, true}, {0.5f, false, 0.25f, true}, {0.0f, false, 0.0f, false},  {1.0f, true, 1.0f, false},
        {1.7f, true, 1.0f, false}, {1.7f, false, 1.45f, true}, {-0.5f, false, 0.0f, false}, {0.9f, true, 1.0f, true},
    };
    for (const auto& c : cases) {
        slider->SetValue(c.from);
        Played();
        EXPECT_TRUE(c.right ? slider->OnControlFocusRight() : slider->OnControlFocusLeft());
        EXPECT_FLOAT_EQ(slider->Value(), c.to) << c.from << (c.right ? " right" : " left");
        // The handler only queues its cue; a step of the manager is needed before Played() can
        // report it.
        Step();
        EXPECT_EQ(Played(), c.cue ? tCues{2} : tCues{}) << c.from << (c.right ? " right" : " left");
    }
}

TEST_F(SliderTest, TheAvatarFillsTheTrackThenTheThumb)
{
    KcRecordingDeviceScope device;
    KcSliderControl* slider = Make(106, 0.0f, 1.0f, 0.25f);
    slider->SetValue(0.5f);
    device->Forget();
    m_manager.Render();
    const auto& drawn = device->Primitives();
    ASSERT_EQ(drawn.size(), 2u);
    // Both quads reach half a pixel beyond their rectangles on each side. The thumb at 0.5 covers
    // canvas 43 to 63, so 53 to 73 on the screen, and is drawn from 52.5 to 73.5.
    EXPECT_EQ(KBoundsOf(drawn[0]), KcRect<float>(9.5f, 9.5f, 116.5f, 30.5f));
    EXPECT_EQ(KBoundsOf(drawn[1]), KcRect<float>(52.5f, 9.5f, 73.5f, 30.5f));
}
