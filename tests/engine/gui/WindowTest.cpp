/*
 * Exercises the window tree and what is built on it: placement in a parent, canvas and view
 * offsets, timed scrolling, hit testing, class casts, and the avatars that draw windows. Most
 * tests put a root on the stack, hang heap-made children under it with Set, change one thing and
 * compare rectangles given as left, top, right, bottom. Windows and avatars form separate trees,
 * so the drawing tests link both. Only objects that stand outside a tree are deleted by hand.
 * Scrolling depends on frame time, so those tests share a fixture that drives a test clock.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gui/Border.h"
#include "engine/gui/Button.h"
#include "engine/gui/CheckBox.h"
#include "engine/gui/Geometry.h"
#include "engine/gui/ListBox.h"
#include "engine/gui/ShaderWindow.h"
#include "engine/gui/SplitterWindow.h"
#include "engine/gui/StaticWindow.h"
#include "engine/gui/Window.h"
#include "engine/gui/WindowAvatar.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeTime.h"
#include "support/TestClock.h"

namespace
{
typedef KcRect<int> R;
typedef KcPoint<int> P;

// Shared by all logging avatars and kept from one test to the next, so a test has to clear it
// before a draw whose order it checks.
std::vector<std::string> g_drawn;

// Logs the title of its window when drawn, then draws the children.
class KcLoggingAvatar : public KcWindowAvatar
{
public:
    explicit KcLoggingAvatar(KcWindow* window) : KcWindowAvatar(window) {}
    void Draw() override
    {
        // Logged before the children are drawn, so a parent stands ahead of its subtree. A root
        // without a title shows up as an empty string.
        g_drawn.push_back(static_cast<const char*>(Window()->Title()));
        // Without this call the drawing would stop here and no nested window would reach the log.
        DrawChildren();
    }
};

// A window whose avatar logs; placed in the parent at the rectangle.
KcWindow* MakeWindow(KcWindow* parent, const R& rect, const char* title)
{
    auto* window = new KcWindow();
    window->SetTitle(title);
    window->Set(parent, rect);
    window->AttachAvatar(new KcLoggingAvatar(window));
    // Set has linked only the windows. The avatars need their own link, or drawing the parent
    // would not reach this one.
    if (parent && parent->Avatar()) {
        parent->Avatar()->AddChild(window->Avatar());
    }
    return window;
}

// Has a class name of its own, which lets the factory test show that a derived button is not taken
// for a KcButton.
class KcDerivedButton : public KcButton
{
    KM_DECLARE_CLASS(KcDerivedButton);
};
KM_DEFINE_CLASS(KcDerivedButton, KcButton);

// A radio button by inheritance but not by exact class, used to show where a radio group ends.
class KcDerivedRadio : public KcRadioButton
{
    KM_DECLARE_CLASS(KcDerivedRadio);
};
KM_DEFINE_CLASS(KcDerivedRadio, KcRadioButton);

// A window that scrolls with acceleration.
class KcAcceleratedWindow : public KcWindow
{
public:
    explicit KcAcceleratedWindow(float acceleration) { SetPixelAcceleration(acceleration); }
};

// Used to check that the casts accept a class derived from the list box as well as the list box
// itself.
class KcDerivedListBox : public KcListBox
{
    KM_DECLARE_CLASS(KcDerivedListBox);
};
KM_DEFINE_CLASS(KcDerivedListBox, KcListBox);

// Records whether it is still a window while its own destructor runs.
class KcDyingWindow : public KcWindow
{
public:
    explicit KcDyingWindow(bool& window_in_destructor) : m_window_in_destructor(window_in_destructor) {}
    // This body runs before the KcWindow destructor, so the cast must still recognise the object
    // here. The answer goes out through a reference because the window is gone by the time the
    // test looks.
    ~KcDyingWindow() override { m_window_in_destructor = Cast(this) == this; }

private:
    // Must refer to a variable that outlives the window, since it is written during destruction.
    bool& m_window_in_destructor;
};
}  // namespace

TEST(WindowTest, SetPlacesInTheParentAndClampsToItsClientArea)
{
    KcWindow root;
    ASSERT_TRUE(root.Set(nullptr, {0, 0, 100, 100}));
    EXPECT_EQ(root.ClientArea(), R(0, 0, 100, 100));
    auto* inside = new KcWindow();
    ASSERT_TRUE(inside->Set(&root, {10, 20, 40, 60}));
    EXPECT_EQ(inside->OffsetIntoParent(), P(10, 20));
    EXPECT_EQ(inside->ViewAreaInParent(), R(10, 20, 40, 60));
    EXPECT_EQ(inside->UltimateParent(), &root);
    auto* outside = new KcWindow();
    ASSERT_TRUE(outside->Set(&root, {50, 50, 200, 200}));
    EXPECT_EQ(outside->OffsetIntoParent(), P(50, 50));
    // The rectangle asks for 150 by 150. The size is cut to the root's 100 by 100 but the offset
    // stays at 50, 50, so the window still reaches past the root's edge.
    EXPECT_EQ(outside->ViewArea(), R(0, 0, 100, 100));
    // A derived class keeps its own client area.
    auto* button = new KcButton();
    ASSERT_TRUE(button->Set(&root, {5, 5, 25, 15}));
    EXPECT_EQ(button->ClientArea(), R());
    // For a plain window the client area is the rectangle as passed to Set, not moved to the
    // origin as the view area is.
    EXPECT_EQ(inside->ClientArea(), R(10, 20, 40, 60));
}

TEST(WindowTest, AnOffsetThatWouldStickOutIsRefusedQuietly)
{
    KcWindow root;
    root.Set(nullptr, {0, 0, 100, 100});
    auto* child = new KcWindow();
    child->Set(&root, {10, 10, 30, 30});
    // The child is 20 wide, so at 90 it would end at 110, past the root's 100. The call still
    // returns true, so only the unchanged offset shows the refusal.
    EXPECT_TRUE(child->SetOffsetIntoParent({90, 10}));
    EXPECT_EQ(child->OffsetIntoParent(), P(10, 10));
    // 80 + 20 = 100 ends exactly on the edge, which still fits.
    EXPECT_TRUE(child->SetOffsetIntoParent({80, 80}));
    EXPECT_EQ(child->OffsetIntoParent(), P(80, 80));
    // Reads off whatever error is pending, so that the code checked below comes from moving the
    // root.
    KDebugLastError();
    // Without a parent there is nothing to move within. Unlike the quiet refusal above, this
    // returns false and sets an error.
    EXPECT_FALSE(root.SetOffsetIntoParent({1, 1}));
    EXPECT_EQ(KDebugLastError(), unsigned(error_window_no_parent));
}

TEST(WindowTest, CanvasAndClientAreaGrowToHoldEachOther)
{
    KcWindow window;
    window.SetViewArea({0, 0, 50, 40});
    EXPECT_EQ(window.Canvas(), R(0, 0, 50, 40));
    // The request is 20 wide and 290 high once moved to the origin. The width is raised to the
    // view's 50 and the height is kept, giving 50 by 290.
    EXPECT_TRUE(window.SetCanvas({10, 10, 30, 300}));
    EXPECT_EQ(window.Canvas(), R(0, 0, 50, 290));
    // The canvas follows the client area and may shrink with it: the height drops from 290 to 20,
    // although the view is 40 high.
    EXPECT_TRUE(window.SetClientArea({0, 0, 80, 20}));
    EXPECT_EQ(window.Canvas(), R(0, 0, 80, 20));
    // The view now ends at 100 + 40 = 140, so the canvas height grows from 20 to 140 while its
    // width stays 80.
    EXPECT_TRUE(window.SetViewOffset({0, 100}));
    EXPECT_EQ(window.ViewArea(), R(0, 100, 50, 140));
    EXPECT_EQ(window.Canvas(), R(0, 0, 80, 140));
}

// A view of 100 on a canvas of 300 leaves vertical offsets from 0 to 200, so -5 becomes 0 and 250
// becomes 200. Horizontally there is no room to scroll at all, yet -20 and 500 are stored as
// given.
TEST(WindowTest, DesiredViewOffsetClampsOnlyTheVertical)
{
    KcWindow window;
    window.SetViewArea({0, 0, 100, 100});
    window.SetCanvas({0, 0, 100, 300});
    struct sCase
    {
        P requested, stored;
    } cases[] = {{{-20, -5}, {-20, 0}}, {{500, 250}, {500, 200}}, {{7, 150}, {7, 150}}, {{0, 200}, {0, 200}}};
    for (const sCase& c : cases) {
        window.SetDesiredViewOffset(c.requested);
        EXPECT_EQ(window.DesiredViewOffset(), c.stored) << c.requested.x << "," << c.requested.y;
    }
}

TEST(WindowTest, TheChildAddedLastIsHitFirstAndBringToFrontReorders)
{
    KcWindow root;
    root.Set(nullptr, {0, 0, 100, 100});
    auto* first = new KcButton();
    first->Set(&root, {10, 10, 60, 60});
    auto* second = new KcButton();
    second->Set(&root, {40, 40, 90, 90});
    KcPoint<int> canvas;
    // Both buttons cover 50, 50 and the later one wins. The second argument receives the point in
    // the hit window's own coordinates: 50 - 40 = 10 on both axes.
    EXPECT_EQ(root.GetWindowContaining({50, 50}, &canvas), second);
    EXPECT_EQ(canvas, P(10, 10));
    EXPECT_EQ(root.GetWindowContaining({20, 20}), first);
    // Edges are inside; the root accepts no focus.
    EXPECT_EQ(root.GetWindowContaining({90, 90}), second);
    EXPECT_EQ(root.GetWindowContaining({95, 5}), nullptr);
    // Changes the order among siblings only; the same point now finds the other button.
    EXPECT_TRUE(first->BringToFront());
    EXPECT_EQ(root.GetWindowContaining({50, 50}), first);
    // With no parent there are no siblings to pass, and that counts as success.
    KcWindow stray;
    EXPECT_TRUE(stray.BringToFront());
}

TEST(WindowTest, HitTestingFollowsScrollingAndClientAreas)
{
    KcWindow root;
    root.Set(nullptr, {0, 0, 200, 200});
    auto* list = new KcStaticWindow();
    list->Set(&root, {20, 20, 120, 120});
    list->SetClientArea({0, 0, 100, 400});
    list->SetViewOffset({0, 150});
    auto* item = new KcButton();
    item->Set(list, {0, 200, 100, 220});
    // In the list's canvas this point lies at 75 - 20 + 150 = 205, inside the item's 200 to 220.
    EXPECT_EQ(root.GetWindowContaining({50, 75}), item);
    // Here the canvas position is 20 - 20 + 150 = 150, above the item. The static window under the
    // point is not reported itself.
    EXPECT_EQ(root.GetWindowContaining({50, 20}), nullptr);
    // The item's 200 less the scroll of 150, plus the list's own 20, gives 70.
    EXPECT_EQ(item->GetDrawingOffset(), P(20, 70));
}

TEST(WindowTest, FocusingAPointScrollsEveryAncestor)
{
    KcWindow root;
    root.Set(nullptr, {0, 0, 100, 100});
    auto* pane = new KcStaticWindow();
    pane->Set(&root, {0, 0, 100, 100});
    pane->SetClientArea({0, 0, 100, 1000});
    // The point is brought to the middle of the view: 500 - 50 = 450.
    pane->FocusViewAreaOnPoint({50, 500});
    EXPECT_EQ(pane->ViewArea(), R(0, 450, 100, 550));
    // Centring would give 940, but the last full view of a canvas 1000 high starts at 900.
    pane->FocusViewAreaOnPoint({50, 990});
    EXPECT_EQ(pane->ViewArea(), R(0, 900, 100, 1000));
    // Centring would give -40, so the view stops at the top.
    pane->FocusViewAreaOnPoint({50, 10});
    EXPECT_EQ(pane->ViewArea(), R(0, 0, 100, 100));
}

// Frames of 100 ms on the test clock.
class ScrollTest : public ::testing::Test
{
protected:
    ScrollTest()
    {
        // The clock member is constructed before this body runs, so the timer starts with the test
        // clock in place. Ten frames then pass before the test body, which expects a delta time of
        // 0.1 seconds.
        KnTimeWin32::AppTimerStart();
        for (int i = 0; i < 10; ++i) {
            Frame();
        }
    }
    void Frame()
    {
        // The clock has to move before the tick, since the tick measures the time gone by.
        m_clock.Advance(100);
        KnTimeWin32::Tick();
    }
    // Leaves 900 pixels of scroll range each way, so the small offsets used by the tests are not
    // cut by the canvas.
    static void Prepare(KcWindow& window)
    {
        window.SetViewArea({0, 0, 100, 100});
        window.SetCanvas({0, 0, 1000, 1000});
    }
    KcTestClock m_clock;
};

// At 250 pixels per second a frame of 0.1 seconds allows 25 pixels. Each axis is stepped by
// itself: 25, 50, then the remaining 10 to land on 60, where it stays.
TEST_F(ScrollTest, SmoothScrollingMovesAtMost250PixelsPerSecond)
{
    ASSERT_FLOAT_EQ(KnTimeWin32::AppDeltaTimeSeconds(), 0.1f);
    KcWindow window;
    Prepare(window);
    window.SetDesiredViewOffset({60, 60});
    std::vector<P> path;
    for (int i = 0; i < 4; ++i) {
        window.Update();
        path.push_back(window.ViewOffset());
    }
    EXPECT_EQ(path, (std::vector<P>{{25, 25}, {50, 50}, {60, 60}, {60, 60}}));
    EXPECT_EQ(window.DesiredViewOffset(), P(60, 60));
}

TEST_F(ScrollTest, AcceleratedScrollingMovesAtLeastAPixelAndArrives)
{
    KcAcceleratedWindow window(40.0f);
    Prepare(window);
    window.SetDesiredViewOffset({0, 30});
    int previous = 0;
    // At no less than one pixel per update, 30 updates are enough to cover 30 pixels, so the bound
    // also catches a scroll that stalls.
    for (int i = 0; i < 30 && window.ViewOffset().y != 30; ++i) {
        window.Update();
        EXPECT_GE(window.ViewOffset().y - previous, 1);
        previous = window.ViewOffset().y;
    }
    EXPECT_EQ(window.ViewOffset(), P(0, 30));
    window.SetDesiredViewOffset({0, 0});
    // Heading back, the first update must already leave the old position.
    window.Update();
    EXPECT_LT(window.ViewOffset().y, 30);
}

// However a scroll was started, the next update steps it, and one that was
// stopped stays still, also deep in a tree of still windows.
TEST_F(ScrollTest, UpdateStepsEveryScrollWhateverStartedIt)
{
    KcWindow source;
    Prepare(source);
    source.SetViewOffset({0, 60});
    // The copy takes over the offset of 60 but not its rest: its first update moves it back by one
    // step of 25, to 35.
    KcWindow copy(source);
    copy.Update();
    EXPECT_EQ(copy.ViewOffset(), P(0, 35));

    KcWindow moving;
    Prepare(moving);
    moving.SetDesiredViewOffset({0, 60});
    moving.Update();
    KcWindow assigned;
    // Assignment carries over both the offset of 25 and the target of 60, so the next step reaches
    // 50. The source is not updated and stays at 25.
    assigned = moving;
    assigned.Update();
    EXPECT_EQ(assigned.ViewOffset(), P(0, 50));
    EXPECT_EQ(moving.ViewOffset(), P(0, 25));

    KcWindow stopped;
    Prepare(stopped);
    stopped.SetDesiredViewOffset({0, 60});
    // Setting the offset directly cancels the pending scroll to 60, so the update leaves the
    // window at 10.
    stopped.SetViewOffset({0, 10});
    stopped.Update();
    EXPECT_EQ(stopped.ViewOffset(), P(0, 10));

    KcWindow root;
    root.Set(nullptr, {0, 0, 100, 100});
    KcWindow* parent = &root;
    // Builds a chain of three nested windows. Only the innermost gets a scroll target, so the
    // root's update has to pass through windows that are still.
    for (int depth = 0; depth < 3; ++depth) {
        auto* child = new KcWindow();
        child->Set(parent, {0, 0, 100, 100});
        parent = child;
    }
    parent->SetCanvas({0, 0, 100, 1000});
    parent->SetDesiredViewOffset({0, 60});
    root.Update();
    EXPECT_EQ(parent->ViewOffset(), P(0, 25));
    EXPECT_EQ(parent->ParentWindow()->ViewOffset(), P(0, 0));
}

TEST(WindowTest, WindowsAreKnownByTheirClass)
{
    EXPECT_EQ(KcWindow::Cast(nullptr), nullptr);
    KcTree tree;
    EXPECT_EQ(KcWindow::Cast(&tree), nullptr);
    auto* orphan = new KcWindow();
    tree.AddChild(orphan);
    // The tree node above it is not a window, so the window has no parent window although it does
    // sit in a tree.
    EXPECT_EQ(orphan->ParentWindow(), nullptr);

    KcWindow plain;
    KcShaderWindow shader;
    KcDerivedListBox list;
    for (KcWindow* window : std::initializer_list<KcWindow*>{&plain, &shader, &list}) {
        EXPECT_EQ(KcWindow::Cast(window), window) << window->ClassName();
    }
    bool window_in_destructor = false;
    // The flag starts as false, so it can only turn true if the cast worked inside the destructor.
    delete new KcDyingWindow(window_in_destructor);
    EXPECT_TRUE(window_in_destructor);
}

TEST(WindowTest, ListBoxesAreKnownByTheirClassAloneOrCopied)
{
    KcWindow plain;
    KcShaderWindow shader;
    EXPECT_EQ(KcListBox::Cast(&plain), nullptr);
    // Held by pointer so that the original can be destroyed while its copy lives on.
    auto list = std::make_unique<KcDerivedListBox>();
    EXPECT_EQ(KcListBox::Cast(list.get()), list.get());
    // Asked again now that a list box exists, since creating one must not change the answer for
    // other windows.
    EXPECT_EQ(KcListBox::Cast(&plain), nullptr);
    EXPECT_EQ(KcListBox::Cast(&shader), nullptr);
    // A copy is a list box of its own and an assignment changes none, so
    // the copy is still one when it is the only one left.
    auto copy = std::make_unique<KcListBox>(*list);
    *copy = *list;
    list.reset();
    EXPECT_EQ(KcListBox::Cast(copy.get()), copy.get());
    auto* child = new KcWindow();
    child->Set(copy.get(), {0, 0, 10, 10});
    KcListBox* found = nullptr;
    int index = 0;
    // The call returns false and still sets found to the enclosing list box, so a non-null found
    // is no sign of success.
    EXPECT_FALSE(KcListBox::IsWindowInListBox(child, found, index));
    EXPECT_EQ(found, copy.get());
}

TEST(WindowAvatarTest, ChildrenAreClippedAndDrawnLastAddedOnTop)
{
    g_drawn.clear();
    KcWindow root;
    root.Set(nullptr, {0, 0, 100, 100});
    root.AttachAvatar(new KcLoggingAvatar(&root));
    root.Avatar()->SetVisibleRect({0, 0, 100, 100});
    KcWindow* a = MakeWindow(&root, {10, 10, 50, 50}, "a");
    KcWindow* b = MakeWindow(&root, {40, 40, 100, 100}, "b");
    KcWindow* b1 = MakeWindow(b, {0, 0, 10, 10}, "b1");
    root.Avatar()->Draw();
    // The order is depth first: a, then b with its child b1. Since b was added after a, it is
    // painted over a where they overlap.
    EXPECT_EQ(g_drawn, (std::vector<std::string>{"", "a", "b", "b1"}));
    // Visible rectangles are in the window's own coordinates, so a's 10 to 50 becomes 0 to 40.
    EXPECT_EQ(a->Avatar()->VisibleRect(), R(0, 0, 40, 40));
    EXPECT_EQ(b1->Avatar()->VisibleRect(), R(0, 0, 10, 10));
    // Shrinking the view leaves b touching it along an edge only.
    g_drawn.clear();
    root.Avatar()->SetVisibleRect({0, 0, 40, 40});
    root.Avatar()->Draw();
    EXPECT_EQ(g_drawn, (std::vector<std::string>{"", "a"}));
    EXPECT_TRUE(KnWindowGeometry::IsEmpty(b->Avatar()->VisibleRect()));
    // The empty rectangle is also moved by b's offset, 0 - 40 = -40, so emptiness has to be tested
    // with IsEmpty and not by comparing with a default rectangle.
    EXPECT_EQ(b->Avatar()->VisibleRect(), R(-40, -40, -40, -40));
    // Of a's span from 10 to 50 only 10 to 40 is left, which is 0 to 30 in its own coordinates.
    EXPECT_EQ(a->Avatar()->VisibleRect(), R(0, 0, 30, 30));
}

TEST(WindowAvatarTest, AnInvisibleChildKeepsItsSubtreesRectangles)
{
    g_drawn.clear();
    KcWindow root;
    root.Set(nullptr, {0, 0, 100, 100});
    root.AttachAvatar(new KcLoggingAvatar(&root));
    root.Avatar()->SetVisibleRect({0, 0, 100, 100});
    KcWindow* child = MakeWindow(&root, {0, 0, 50, 50}, "child");
    KcWindow* grandchild = MakeWindow(child, {0, 0, 20, 20}, "grandchild");
    // Draws once while all three are visible, so the grandchild holds its 20 by 20 rectangle
    // before its parent is hidden.
    root.Avatar()->Draw();
    child->MakeInvisible();
    root.Avatar()->SetVisibleRect({0, 0, 10, 10});
    g_drawn.clear();
    root.Avatar()->Draw();
    EXPECT_EQ(g_drawn, (std::vector<std::string>{""}));
    // The hidden child is not drawn but its own rectangle is still cut to 10 by 10. The pass ends
    // there, so the grandchild keeps the rectangle of the earlier draw.
    EXPECT_EQ(child->Avatar()->VisibleRect(), R(0, 0, 10, 10));
    EXPECT_EQ(grandchild->Avatar()->VisibleRect(), R(0, 0, 20, 20));
}

TEST(WindowAvatarTest, TheFactoryMatchesExactClassesOnly)
{
    KcWindowAvatarFactory factory;
    KcWindow window;
    KcButton button;
    KcCheckBox box;
    KcRadioButton radio;
    KcBorder border;
    KcSplitterWindow splitter;
    KcShaderWindow shader;
    const std::pair<KcWindow*, const char*> cases[] = {
        {&window, "KcWindowAvatar"},       {&button, "KcButtonAvatar"}, {&box, "KcCheckBoxAvatar"},
        {&radio, "KcRadioButtonAvatar"},   {&border, "KcBorderAvatar"}, {&splitter, "KcSplitterWindowAvatar"},
        {&shader, "KcShaderWindowAvatar"},
    };
    for (const auto& c : cases) {
        // The caller owns the new avatar. It is destroyed at the end of each round, before the
        // window it points to.
        std::unique_ptr<KcWindowAvatar> avatar(factory.CreateAvatar(c.first, ""));
        ASSERT_NE(avatar, nullptr) << c.second;
        EXPECT_STREQ(avatar->ClassName(), c.second);
        EXPECT_EQ(avatar->Window(), c.first);
    }
    KcDerivedButton derived;
    KcStaticWindow caption;
    // Neither a derived button nor a static window has an avatar class of its own here; the
    // factory does not fall back on that of a base class.
    for (KcWindow* unknown : {static_cast<KcWindow*>(&derived), static_cast<KcWindow*>(&caption)}) {
        // Reads off the error before each attempt, or the code left by the first round could
        // satisfy the check in the second.
        KDebugLastError();
        EXPECT_EQ(factory.CreateAvatar(unknown, ""), nullptr);
        EXPECT_EQ(KDebugLastError(), unsigned(error_window_no_avatar));
    }
}

TEST(WindowAvatarTest, OustingTakesTheOldAvatarsPlace)
{
    KcWindowAvatar parent;
    auto* first = new KcWindowAvatar();
    auto* middle = new KcWindowAvatar();
    auto* last = new KcWindowAvatar();
    // A new child goes to the front of the list, so adding in reverse yields first, middle, last.
    parent.AddChild(last);
    parent.AddChild(middle);
    parent.AddChild(first);
    auto* replacement = new KcWindowAvatar();
    replacement->OustAvatar(middle);
    EXPECT_EQ(first->NextSibling(), replacement);
    EXPECT_EQ(replacement->NextSibling(), last);
    EXPECT_EQ(replacement->Parent(), &parent);
    // The ousted avatar no longer belongs to the parent, so the test deletes it. The count staying
    // at 3 shows that it was fully unlinked.
    delete middle;
    EXPECT_EQ(parent.ChildCount(), 3u);
}

TEST(BorderTest, ABorderTakesTheWindowsPlace)
{
    KcWindow root;
    root.Set(nullptr, {0, 0, 200, 200});
    auto* window = new KcWindow();
    window->Set(&root, {20, 30, 120, 80});
    // The border grows the window's rectangle by 7 on each side: 20 - 7 = 13 and 120 + 7 = 127.
    // The window becomes its child at 0, 0 of the client area, so it is still drawn at 13 + 7 = 20
    // and 23 + 7 = 30.
    auto* border = new KcBorder(window, 7);
    EXPECT_EQ(border->ViewAreaInParent(), R(13, 23, 127, 87));
    EXPECT_EQ(border->ClientArea(), R(7, 7, 107, 57));
    EXPECT_EQ(window->Parent(), border);
    EXPECT_EQ(window->OffsetIntoParent(), P(0, 0));
    EXPECT_EQ(window->GetDrawingOffset(), P(20, 30));
    EXPECT_EQ(border->Parent(), &root);
    EXPECT_EQ(root.ChildCount(), 1u);
    // Emptied, it leaves the tree.
    EXPECT_TRUE(border->AttachToWindow(nullptr, 3));
    EXPECT_EQ(border->ViewArea(), R());
    EXPECT_EQ(border->Canvas(), R());
    EXPECT_EQ(border->Parent(), nullptr);
    EXPECT_EQ(root.ChildCount(), 0u);
    // Once out of the tree the border is the test's to delete.
    delete border;
}

TEST(SplitterTest, TheSplitLeavesAGapOfTheBorderWidth)
{
    KcSplitterWindow splitter(nullptr, 2, KcSplitterWindow::SS_Horizontal);
    splitter.Set(nullptr, {0, 0, 100, 100}, 50);
    ASSERT_NE(splitter.TopWindow(), nullptr);
    EXPECT_EQ(splitter.ClientArea(), R(2, 2, 98, 98));
    // The border of 2 leaves a client height of 96, shared out as 46 for the top, a gap of 2 and
    // 48 for the bottom.
    EXPECT_EQ(splitter.TopWindow()->ViewAreaInParent(), R(0, 0, 96, 46));
    EXPECT_EQ(splitter.BottomWindow()->ViewAreaInParent(), R(0, 48, 96, 96));
    EXPECT_EQ(KcSplitterWindow::DefaultWidth(), 7u);
    std::unique_ptr<KcSplitterWindow> copy(splitter.Clone());
    // The clone has two children and the same split, but its top window pointer is not set, so its
    // panes cannot be reached that way.
    EXPECT_EQ(copy->TopWindow(), nullptr);
    EXPECT_EQ(copy->Split(), 50u);
    EXPECT_EQ(copy->ChildCount(), 2u);
}

TEST(SelectionTest, SelectingMarksTheSubtreeAndAStaticParent)
{
    KcStaticWindow caption;
    auto* box = new KcCheckBox();
    // Empty rectangles will do, since selection follows the parent links and not the layout.
    box->Set(&caption, {});
    auto* mark = new KcWindow();
    mark->Set(box, {});
    // The mark spreads both ways: down to the child, and up to the parent because that is a static
    // window. Deselect takes back both.
    box->Select();
    EXPECT_TRUE(caption.Selected());
    EXPECT_TRUE(mark->Selected());
    EXPECT_EQ(box->State(), 2);
    box->Deselect();
    EXPECT_FALSE(caption.Selected());
    EXPECT_FALSE(mark->Selected());
}

TEST(RadioButtonTest, AGroupIsTheSiblingsOfExactlyTheRadioClass)
{
    KcWindow parent;
    KcWindow other_parent;
    auto* a = new KcRadioButton();
    a->Set(&parent, {});
    auto* b = new KcRadioButton();
    b->Set(&parent, {});
    auto* derived = new KcDerivedRadio();
    derived->Set(&parent, {});
    auto* box = new KcCheckBox();
    box->Set(&parent, {});
    auto* elsewhere = new KcRadioButton();
    elsewhere->Set(&other_parent, {});
    for (KcWindow* w : std::initializer_list<KcWindow*>{b, derived, box, elsewhere}) {
        w->Select();
    }
    // Of the four selected buttons only b loses its mark: it shares a's parent and is exactly a
    // KcRadioButton. The derived radio, the check box and the radio under the other parent keep
    // theirs.
    a->SetChecked(true);
    EXPECT_TRUE(a->Selected());
    EXPECT_FALSE(b->Selected());
    EXPECT_TRUE(derived->Selected());
    EXPECT_TRUE(box->Selected());
    EXPECT_TRUE(elsewhere->Selected());
    // A radio button cannot be switched off directly, nor by selecting it again; it gives way only
    // to another one of its group.
    a->SetChecked(false);
    EXPECT_TRUE(a->Selected());
    EXPECT_TRUE(a->OnControlFocusSelect());
    EXPECT_TRUE(a->Selected());
}

TEST(ConvertTest, FloatToIntegerTruncatesTowardZero)
{
    KcPoint<int> p;
    // Truncation turns -2.7 into -2, where rounding down would give -3.
    KConvert(KcPoint<float>(2.7f, -2.7f), p);
    EXPECT_EQ(p, P(2, -2));
    KcRect<int> r;
    // The sides are converted one by one and not put in order: the bottom of -7 stays above the
    // top of 1.
    KConvert(KcRect<float>(-0.5f, 1.9f, 3.99f, -7.1f), r);
    EXPECT_EQ(r, R(0, 1, 3, -7));
    KcRect<float> f;
    KConvert(R(1, -2, 3, 4), f);
    EXPECT_EQ(f, KcRect<float>(1, -2, 3, 4));
}

TEST(WindowTest, CopiesJoinTheSameParentWithTheirSubtree)
{
    KcWindow root;
    root.Set(nullptr, {0, 0, 100, 100});
    auto* panel = new KcWindow();
    panel->Set(&root, {10, 10, 50, 50});
    panel->SetTitle("panel");
    auto* inner = new KcButton();
    inner->Set(panel, {0, 0, 5, 5});
    // The clone joins the root by itself, at the same place and with a copy of the button inside.
    // The title is not carried over.
    KcWindow* copy = panel->Clone();
    EXPECT_EQ(copy->Parent(), &root);
    EXPECT_EQ(root.ChildCount(), 2u);
    EXPECT_EQ(copy->ViewAreaInParent(), R(10, 10, 50, 50));
    EXPECT_EQ(copy->Title(), KcString());
    // Stops the test here if the subtree is missing, because the lines below dereference the first
    // child.
    ASSERT_EQ(copy->ChildCount(), 1u);
    EXPECT_EQ(copy->FirstChild()->Parent(), copy);
    EXPECT_STREQ(copy->FirstChild()->ClassName(), "KcButton");
}
