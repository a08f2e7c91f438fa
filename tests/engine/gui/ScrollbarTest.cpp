/*
 * Checks the layout and scrolling of vertical, horizontal and dual scrollbars. A bar made from a
 * window attaches to it and takes its place in the parent, while a bar made from the manager is
 * placed on its own and told which window to scroll. Mouse handlers are called directly with the
 * pointer set beforehand, and the results are read from the window's view offset and the bar's
 * bubble. The bubble is worked out from the offset, so a test that sets the offset itself calls
 * Update before relying on it.
 */
#include <gtest/gtest.h>

#include "engine/gui/ControlsTesting.h"
#include "engine/gui/Scrollbar.h"
#include "engine/utils/Debug.h"

namespace
{
typedef KcRect<int> R;

class ScrollbarTest : public ControlsTest
{
protected:
    // A window 100 x 50 at (20, 30) in the root, over a canvas of the height.
    KcWindow* Scrolled(int canvas_height = 50)
    {
        auto* window = new KcWindow(&m_manager);
        window->Set(m_root, {20, 30, 120, 80});
        window->SetClientArea({0, 0, 100, 50});
        window->SetCanvas({0, 0, 100, canvas_height});
        return window;
    }
    // A bar 10 x height at (300, 10) scrolling the window.
    KcVerticalScrollbar* Placed(KcWindow* window, int height = 100)
    {
        auto* bar = new KcVerticalScrollbar(&m_manager, 1.0f);
        bar->Set(m_root, {300, 10, 310, 10 + height});
        bar->SetWindowToScroll(window);
        return bar;
    }
    // Here y counts from the bar's top, and x = 305 is the middle of a bar placed by Placed.
    // Update at the end brings the bar up to date with the new offset.
    void PressAt(KcWindow* bar, int y)
    {
        m_pointer.MoveTo(305, 10 + y);
        bar->OnLeftMouseDown();
        bar->OnLeftMouseUp();
        bar->Update();
    }
};
}  // namespace

TEST_F(ScrollbarTest, AttachedBarsTakeTheWindowsPlaceBesideOrBelowIt)
{
    KcWindow* window = Scrolled();
    auto* vertical = new KcVerticalScrollbar(window, 1.0f);
    EXPECT_EQ(vertical->ParentWindow(), m_root);
    EXPECT_EQ(vertical->OffsetIntoParent(), KcPoint<int>(20, 30));
    // The bar covers the window's 100 by 50 plus a strip 10 wide on the right, and the window
    // becomes its child at (0, 0).
    EXPECT_EQ(vertical->ViewArea(), R(0, 0, 110, 50));
    EXPECT_EQ(window->ParentWindow(), vertical);
    EXPECT_EQ(window->OffsetIntoParent(), KcPoint<int>(0, 0));
    // No width set yet: buttons of length 0, the track the full height.
    EXPECT_EQ(vertical->PositiveButtonRect(), R(100, 0, 110, 0));
    EXPECT_EQ(vertical->NegativeButtonRect(), R(100, 50, 110, 50));
    EXPECT_EQ(vertical->ScrollableArea(), R(100, 0, 110, 50));
    EXPECT_EQ(vertical->Bubble(), R(100, 0, 110, 50)) << "the canvas fits the view";

    KcWindow* other = Scrolled();
    auto* horizontal = new KcHorizontalScrollbar(other, 1.0f);
    EXPECT_EQ(horizontal->ViewArea(), R(0, 0, 100, 60));
    EXPECT_EQ(horizontal->NegativeButtonRect(), R(0, 50, 9, 60));
    EXPECT_EQ(horizontal->PositiveButtonRect(), R(91, 50, 100, 60));
    // The buttons are 9 long, so the track runs from 9 + 7 = 16 to 91 - 7 = 84.
    EXPECT_EQ(horizontal->ScrollableArea(), R(16, 50, 84, 60)) << "7 short of each button";

    KcWindow* third = Scrolled();
    auto* dual = new KcDualScrollbars(third, 1.0f);
    EXPECT_EQ(dual->UpButtonRect(), R(100, 0, 110, 9));
    // In the dual layout the far buttons reach one pixel past the window, to 51 and 101. The
    // tracks still stop 7 short of them, at 42 - 7 = 35 and 92 - 7 = 85.
    EXPECT_EQ(dual->DownButtonRect(), R(100, 42, 110, 51));
    EXPECT_EQ(dual->VerticalScrollableArea(), R(100, 16, 110, 35));
    EXPECT_EQ(dual->LeftButtonRect(), R(0, 50, 9, 60));
    EXPECT_EQ(dual->RightButtonRect(), R(92, 50, 101, 60));
    EXPECT_EQ(dual->HorizontalScrollableArea(), R(16, 50, 85, 60));
    // Another window to scroll keeps the layout of the attach.
    KcWindow* fourth = Scrolled(400);
    dual->SetWindowToScroll(fourth);
    EXPECT_EQ(dual->WindowToScroll(), fourth);
    EXPECT_EQ(dual->DownButtonRect(), R(100, 42, 110, 51));
    EXPECT_EQ(dual->VerticalScrollableArea(), R(100, 16, 110, 35));
}

TEST_F(ScrollbarTest, AWindowWithoutAParentCannotBeAttachedTo)
{
    KcWindow loose(&m_manager);
    loose.Set(nullptr, {0, 0, 100, 50});
    KcVerticalScrollbar bar(&m_manager, 1.0f);
    KDebugLastError();
    // An attached bar needs the window's parent to live in, so the call fails and leaves the
    // window as it was.
    EXPECT_FALSE(bar.AttachToWindow(&loose));
    EXPECT_EQ(KDebugLastError(), unsigned(error_window_scrollbar_placement));
    EXPECT_EQ(loose.ParentWindow(), nullptr);
    // Attaching to null succeeds and leaves the bar with an empty view area.
    EXPECT_TRUE(bar.AttachToWindow(nullptr));
    EXPECT_EQ(bar.ViewArea(), R());
}

TEST_F(ScrollbarTest, PlacedBarsLayTheirButtonsOverTheirOwnCanvas)
{
    const struct
    {
        bool vertical;
        int width, height;
        R negative, positive, track;
    } cases[] = {
        {true, 10, 100, {0, 90, 10, 100}, {0, 0, 10, 10}, {0, 10, 10, 90}},
        {true, 10, 15, {0, 7, 10, 15}, {0, 0, 10, 7}, {}},
        {false, 100, 10, {0, 0, 9, 10}, {91, 0, 100, 10}, {16, 0, 84, 10}},
        {false, 15, 10, {0, 0, 7, 10}, {7, 0, 15, 10}, {}},
    };
    KcWindow* window = Scrolled(200);
    for (const auto& c : cases) {
        KcWindow* bar = nullptr;
        R negative, positive, track, bubble;
        if (c.vertical) {
            auto* v = new KcVerticalScrollbar(&m_manager, 1.0f);
            v->Set(m_root, {300, 10, 300 + c.width, 10 + c.height});
            v->SetWindowToScroll(window);
            negative = v->NegativeButtonRect(), positive = v->PositiveButtonRect(), track = v->ScrollableArea();
            bubble = v->Bubble();
            bar = v;
        } else {
            auto* h = new KcHorizontalScrollbar(&m_manager, 1.0f);
            h->Set(m_root, {300, 10, 300 + c.width, 10 + c.height});
            h->SetWindowToScroll(window);
            negative = h->NegativeButtonRect(), positive = h->PositiveButtonRect(), track = h->ScrollableArea();
            bubble = h->Bubble();
            bar = h;
        }
        EXPECT_EQ(negative, c.negative) << c.vertical << c.width << "x" << c.height;
        EXPECT_EQ(positive, c.positive) << c.vertical << c.width << "x" << c.height;
        EXPECT_EQ(track, c.track) << c.vertical << c.width << "x" << c.height;
        if (track == R()) {
            EXPECT_EQ(bubble, R()) << "an empty track has an empty bubble";
        }
        delete bar;
    }
}

TEST_F(ScrollbarTest, ButtonsScrollFivePixelsAndTheTrackPagesByTheView)
{
    // 50 of 200 pixels shown; the track runs from 10 to 90.
    KcWindow* window = Scrolled(200);
    KcVerticalScrollbar* bar = Placed(window);
    // The track is 80 long and a quarter of the canvas shows, so the bubble is 80 * 50 / 200 = 20
    // long.
    EXPECT_EQ(bar->Bubble(), R(0, 10, 10, 30));
    const struct
    {
        int from, at, to;
    } cases[] = {
        {0, 5, 0},   {3, 5, 0},      {20, 5, 15},   {0, 95, 5},  {148, 95, 150}, {150, 95, 150},
        {0, 60, 50}, {120, 89, 150}, {100, 20, 50}, {30, 15, 0}, {100, 55, 100},
    };
    for (const auto& c : cases) {
        window->SetViewOffset({0, c.from});
        // Moves the bubble to the new offset first, since whether a click pages up, pages down or
        // hits the bubble depends on where it lies.
        bar->Update();
        PressAt(bar, c.at);
        EXPECT_EQ(window->ViewOffset().y, c.to) << "from " << c.from << " at " << c.at;
    }
    window->SetViewOffset({0, 100});
    bar->Update();
    EXPECT_EQ(bar->Bubble(), R(0, 50, 10, 70));
}

TEST_F(ScrollbarTest, TheBubbleIsAtLeastFivePixelsAndWholeOverAnEmptyCanvas)
{
    KcWindow* tall = Scrolled(2000);
    KcVerticalScrollbar* bar = Placed(tall);
    // In proportion the bubble would be 80 * 50 / 2000 = 2 pixels long, so the minimum of 5
    // applies.
    EXPECT_EQ(bar->Bubble(), R(0, 10, 10, 15));
    tall->SetViewOffset({0, 1950});
    bar->Update();
    // Offset 1950 maps to 10 + 1950 * 80 / 2000 = 88, where 5 pixels would run past the track's
    // end at 90, so the bubble is moved back to 85.
    EXPECT_EQ(bar->Bubble(), R(0, 85, 10, 90)) << "kept within the track";
    auto* flat = new KcWindow(&m_manager);
    flat->SetParent(m_root);
    ASSERT_EQ(flat->Canvas().bottom, 0);
    bar->SetWindowToScroll(flat);
    // A canvas of height 0 gives no ratio to work with; the bubble fills the track.
    EXPECT_EQ(bar->Bubble(), R(0, 10, 10, 90));
    // A track of five pixels or less is all bubble.
    KcVerticalScrollbar* shortest = Placed(tall, 25);
    EXPECT_EQ(shortest->ScrollableArea(), R(0, 10, 10, 15));
    EXPECT_EQ(shortest->Bubble(), R(0, 10, 10, 15));
}

TEST_F(ScrollbarTest, DraggingTheBubbleScrollsByTheCanvasPerTrackPixel)
{
    KcWindow* window = Scrolled(200);
    KcVerticalScrollbar* bar = Placed(window);
    // The hovered state checked further down depends on the bar having the focus.
    m_manager.SetFocus(bar);
    m_pointer.MoveTo(305, 10 + 20);
    bar->OnLeftMouseDown();
    // The bar holds on to the focus while the bubble is dragged, so the drag goes on when the
    // pointer leaves the bar.
    EXPECT_TRUE(bar->LockingFocus());
    EXPECT_EQ(bar->BubbleState(), 2);
    EXPECT_EQ(bar->PositiveButtonState(), 0);
    m_pointer.MoveTo(305, 10 + 28);
    bar->OnLeftMouseDownHeld();
    EXPECT_EQ(window->ViewOffset().y, 20) << "8 of 80 track pixels: a tenth of 200";
    m_pointer.MoveTo(305, 10 + 400);
    bar->OnLeftMouseDownHeld();
    // The pointer is far below the bar, and the offset stops at the canvas height less the view,
    // 200 - 50.
    EXPECT_EQ(window->ViewOffset().y, 150);
    bar->OnLeftMouseUp();
    EXPECT_FALSE(bar->LockingFocus());
    EXPECT_EQ(bar->BubbleState(), 0);
    // A held button goes on scrolling; the track does not page while held.
    window->SetViewOffset({0, 0});
    m_pointer.MoveTo(305, 10 + 95);
    bar->OnLeftMouseDown();
    EXPECT_EQ(bar->NegativeButtonState(), 2) << "pressed";
    bar->OnLeftMouseDownHeld();
    // The press scrolled 5 and the held call 5 more.
    EXPECT_EQ(window->ViewOffset().y, 10);
    bar->OnLeftMouseUp();
    EXPECT_EQ(bar->NegativeButtonState(), 1) << "hovered with the focus";
    bar->Update();
    // At offset 10 the bubble covers 14 to 34, so 80 lies on the track below it, where a fresh
    // press would page.
    m_pointer.MoveTo(305, 10 + 80);
    bar->OnLeftMouseDownHeld();
    EXPECT_EQ(window->ViewOffset().y, 10);
}
