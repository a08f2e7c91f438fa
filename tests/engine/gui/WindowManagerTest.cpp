/*
 * Drives a GUI window manager with scripted keys and a test pointer, then checks which window
 * holds the focus, which sound cues play, which script functions run and what is drawn. Fixture
 * tests start from one 640 by 480 frame, add windows under its root, set up input, let the manager
 * take it in with a step, and read the records. Reading the cues empties their record, while
 * script calls pile up through a test. The plain tests at the end build their own manager. Input
 * mode, registered sounds, global alpha and developer mode outlive a single call, so set-up and
 * clean-up order matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app/Game.h"
#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/gui/Button.h"
#include "engine/gui/CheckBox.h"
#include "engine/gui/GuiTesting.h"
#include "engine/gui/ShaderWindow.h"
#include "engine/gui/StaticWindow.h"
#include "engine/gui/WindowAvatar.h"
#include "engine/gui/WindowFrame.h"
#include "engine/gui/WindowManager.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/NativeTime.h"
#include "support/GraphicsTesting.h"
#include "support/RecordingSoundDevice.h"
#include "support/ScriptedInputDevice.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"

namespace
{
// Holds left, top, right and bottom edges, not a size: {10, 50, 100, 80} is 90 wide and 30 high,
// so a pointer at (20, 60) is inside it.
typedef KcRect<int> R;
// The tests send focus commands through these codes, and the fixture's ini text binds the matching
// letters. Change a binding and its constant together, or a tap will no longer reach the command
// that a test expects.
const unsigned key_a = 29, key_b = 47, key_c = 45, key_d = 31, key_e = 18, key_s = 30;

// Lets a test put the shared input mode where it needs it.
class KcTestManager : public KcWindowManager
{
public:
    KcTestManager() : KcWindowManager(&m_factory, "", KcColour(1.0f, 0.0f, 0.0f)) {}
    using KcWindowManager::SetInputMode;

    KcWindowAvatarFactory m_factory;
};

// A GUI over a 640 x 480 frame: the focus commands bound to keys (left E,
// up A, right S, down B, select C, cancel D) of a scripted device, a test
// pointer, recording sounds for cues 0 to 5, and the "guitest" package.
class WindowManagerTest : public ::testing::Test, public KcGuiSteps
{
protected:
    WindowManagerTest()
    {
        // Comes first because the ini file is written and then loaded by a relative path.
        m_folder.Enter();
        m_folder.Write("configs/gui.ini",
                       "[GUI.ControlFocusLeft]\r\nKeyboard , E\r\n[GUI.ControlFocusUp]\r\nKeyboard , A\r\n"
                       "[GUI.ControlFocusRight]\r\nKeyboard , S\r\n[GUI.ControlFocusDown]\r\nKeyboard , B\r\n"
                       "[GUI.ControlFocusSelect]\r\nKeyboard , C\r\n[GUI.ControlFocusCancel]\r\nKeyboard , D\r\n");
        m_device = KcScriptedInputDevice::Create();
        // Points the inherited step helpers at this fixture's manager, ahead of the Step calls
        // below.
        m_p_driven = &m_manager;
        KcInputMapper::Instance().LoadScheme("configs/gui.ini");
        KcInputMapper::Instance().SetIgnoreKeyboard(false);
        KnTimeWin32::AppTimerStart();
        KStartRecordingCues();
        UseGuiTestPackage();
        m_manager.SetInputMode(KcWindowManager::IM_Control);
        m_frame = m_manager.CreateWindowFrame({0, 0, 640, 480});
        m_root = m_frame->TopWindow();
        m_manager.EnableInputs();
        // Lets the new frame run for ten steps. The Played call after the loop then throws away
        // whatever cues they caused, so a test's first cue check starts from an empty record.
        for (int i = 0; i < 10; ++i) {
            Step();
        }
        Played();
    }
    // This body runs before the members are destroyed, so the sound and input devices go while
    // m_manager still exists. Inputs are disabled before the input device is destroyed, and the
    // sounds are unregistered before the sound device is.
    ~WindowManagerTest() override
    {
        m_manager.DisableInputs();
        KcWindow::UnregisterSounds();
        KiSoundDevice::Destroy();
        KiInputDevice::Destroy();
    }

    // Creates a window on the heap, ties it to the fixture's manager and places it under the
    // parent with Set. The pointer returned is for looking only: the fixture keeps no list of
    // these windows and does not delete them itself.
    template<class T>
    T* Make(KcWindow* parent, const R& rect)
    {
        auto* window = new T(&m_manager);
        window->Set(parent, rect);
        return window;
    }

    KcTempFolder m_folder;
    KcTestManager m_manager;
    KcWindowFrameSim* m_frame = nullptr;
    KcWindow* m_root = nullptr;
};

// With braces, Cues{3} is a list holding the single cue 3, not three entries, and Cues{} means
// silence. Lists with a comma need the extra parentheses inside EXPECT_EQ, because the
// preprocessor would otherwise split them into two macro arguments.
typedef std::vector<int> Cues;
typedef std::vector<std::string> Calls;
}  // namespace

TEST_F(WindowManagerTest, AStillMouseKeepsTheControlFocusUntilItMoves)
{
    KcButton* first = Make<KcButton>(m_root, {10, 10, 100, 40});
    KcButton* second = Make<KcButton>(m_root, {10, 50, 100, 80});
    // The point (20, 60) is inside second. This move gives the pointer a claim on the focus, which
    // the switch back to control mode then has to hold off for as long as the pointer rests there.
    m_pointer.MoveTo(20, 60);
    Step();
    EXPECT_EQ(m_manager.Focus(), second);
    m_manager.SetInputMode(KcWindowManager::IM_Control);
    m_manager.SetFirstControlFocus(first);
    Step();
    Step();
    EXPECT_EQ(m_manager.Focus(), first);
    EXPECT_EQ(Played(), (Cues{0, 1})) << "the pointer's focus beeped; the first control focus replaced its own beep";
    EXPECT_EQ(first->State(), 1);
    // A single pixel is enough to count as movement. It switches the mode to mouse and gives the
    // focus to the window under the pointer, and first drops from state 1 to state 0 as it loses
    // the focus.
    m_pointer.MoveTo(21, 60);
    Step();
    EXPECT_EQ(KcWindowManager::InputMode(), KcWindowManager::IM_Mouse);
    EXPECT_EQ(m_manager.Focus(), second);
    EXPECT_EQ(first->State(), 0);
    // Outside both buttons, so in mouse mode the focus is cleared instead of staying on the last
    // button.
    m_pointer.MoveTo(500, 400);
    Step();
    EXPECT_EQ(m_manager.Focus(), nullptr);
    // A command takes the mode back; down follows the next control focus.
    first->SetNextControlFocus(second->ID());
    m_manager.SetFocus(first);
    Played();
    // Tap carries the key all the way through the manager, so no Step is needed before checking
    // the result.
    Tap(key_b);
    EXPECT_EQ(KcWindowManager::InputMode(), KcWindowManager::IM_Control);
    EXPECT_EQ(m_manager.Focus(), second);
    EXPECT_EQ(Played(), Cues{1});
}

TEST_F(WindowManagerTest, UpOrDownWithNothingFocusedFocusesTheFirstControlFocus)
{
    KcButton* button = Make<KcButton>(m_root, {10, 10, 100, 40});
    // No first control focus has been set yet, so the command finds nothing to focus, but cue 1
    // still plays.
    Tap(key_a);
    EXPECT_EQ(m_manager.Focus(), nullptr);
    EXPECT_EQ(Played(), Cues{1});
    m_manager.SetFirstControlFocus(button);
    // Clears the focus again because setting the first control focus can itself move the focus
    // there. Without this line the next tap might not start from an unfocused state.
    m_manager.SetFocus(nullptr);
    Tap(key_b);
    EXPECT_EQ(m_manager.Focus(), button);
    KcButton* below = Make<KcButton>(m_root, {10, 50, 100, 80});
    below->SetPreviousControlFocus(button->ID());
    m_manager.SetFocus(below);
    Tap(key_a);
    EXPECT_EQ(m_manager.Focus(), button) << "up follows the previous control focus";
    Played();
    Tap(key_e);
    EXPECT_EQ(Played(), (Cues{3})) << "left reaches the root, which has nowhere to go; its cue replaces cue 1";
}

TEST_F(WindowManagerTest, ALockedFocusStaysUntilTheLockIsCancelled)
{
    m_manager.SetInputMode(KcWindowManager::IM_Mouse);
    KcCheckBox* box = Make<KcCheckBox>(m_root, {10, 10, 100, 40});
    KcButton* button = Make<KcButton>(m_root, {10, 50, 100, 80});
    m_pointer.MoveTo(20, 20);
    // The press, not the completed click, takes the lock. The pointer then moves to the button
    // with the press still held, and two steps pass without the focus following it.
    m_pointer.Press();
    Step();
    EXPECT_EQ(m_manager.Focus(), box);
    EXPECT_TRUE(box->LockingFocus());
    m_pointer.MoveTo(20, 60);
    Step();
    Step();
    EXPECT_EQ(m_manager.Focus(), box);
    // Cancelling hands the focus to the window under the pointer at once, without another step.
    // The click was never completed, so the box stays unchecked.
    m_manager.CancelFocusLock();
    EXPECT_EQ(m_manager.Focus(), button);
    EXPECT_FALSE(box->Selected());
}

TEST_F(WindowManagerTest, ALaterFrameOwnsTheActiveWindow)
{
    KcButton* below = Make<KcButton>(m_root, {10, 10, 100, 40});
    KcWindowFrameSim* dialog = m_manager.CreateWindowFrame({0, 0, 640, 480});
    EXPECT_EQ(m_manager.ActiveWindow(), dialog->TopWindow());
    EXPECT_FALSE(below->Active());
    m_pointer.MoveTo(20, 20);
    Step();
    // The pointer is moved by one pixel before each of these steps, since a still pointer does not
    // take the focus in control mode. The null focus therefore comes from the button being
    // inactive, not from a resting mouse.
    m_pointer.MoveTo(21, 20);
    Step();
    EXPECT_EQ(m_manager.Focus(), nullptr) << "the pointer focuses only active windows";
    delete dialog->TopWindow()->FirstChild();
    m_manager.CancelActiveWindow();
    EXPECT_TRUE(below->Active());
    m_pointer.MoveTo(22, 20);
    Step();
    EXPECT_EQ(m_manager.Focus(), below);
}

TEST_F(WindowManagerTest, CancelWithNowhereToGoQueuesCue3OrCallsTheCancelFunction)
{
    KcButton* button = Make<KcButton>(m_root, {10, 10, 100, 40});
    m_manager.SetFocus(button);
    Played();
    Tap(key_d);
    EXPECT_EQ(Played(), Cues{3});
    // Once a cancel function is set, the same key with the same focused button gives cue 2 and a
    // script call in place of cue 3. The call is recorded without its package name, as "Quit 0".
    m_manager.SetControlFocusCancelFunction("guitest.Quit");
    Tap(key_d);
    EXPECT_EQ(Played(), Cues{2});
    EXPECT_EQ(ScriptCalls(), Calls{"Quit 0"});
    // Nothing focused: the cancel function directly, no cue.
    m_manager.SetFocus(nullptr);
    Tap(key_d);
    EXPECT_EQ(Played(), Cues{});
    // Holds two entries because the script record is not emptied by reading it: the first is from
    // the tap with the button focused, the second from the tap with no focus.
    EXPECT_EQ(ScriptCalls(), (Calls{"Quit 0", "Quit 0"}));
}

TEST_F(WindowManagerTest, CancelFocusesTheNearestAncestorThatAcceptsFocus)
{
    KcButton* outer = Make<KcButton>(m_root, {10, 10, 300, 300});
    // Sits between the two buttons so that inner's direct parent is not a fit target. Cancel has
    // to climb past it to reach outer.
    KcStaticWindow* group = Make<KcStaticWindow>(outer, {10, 10, 200, 200});
    KcButton* inner = Make<KcButton>(group, {10, 10, 50, 50});
    m_manager.SetFocus(inner);
    Tap(key_d);
    EXPECT_EQ(m_manager.Focus(), outer);
}

TEST_F(WindowManagerTest, OverrideNamesCallTheirScriptFunctionsWithNoArguments)
{
    KcStaticWindow* group = Make<KcStaticWindow>(m_root, {10, 10, 300, 300});
    group->SetClientArea(group->ViewAreaAtOrigin());
    group->SetInputOverrideFunctions("guitest.Left", "", "guitest.Right", "", "", "", "", "", "");
    KcButton* button = Make<KcButton>(group, {10, 10, 50, 50});
    // The button names functions for up, select, press, release and held, and the group names them
    // for left and right. The button has the focus throughout, so "Left 0" and "Right 0" in the
    // result show that a command the focused window does not override passes up to its parent.
    button->SetInputOverrideFunctions("", "guitest.Up", "", "", "guitest.Select", "", "guitest.Press",
                                      "guitest.Release", "guitest.Held");
    m_manager.SetFocus(button);
    Tap(key_a);
    Tap(key_c);
    Tap(key_e);
    Tap(key_s);
    m_pointer.MoveTo(30, 30);
    // Three steps give three calls: the first sees the press, the second sees the button still
    // down and reports held, and the third sees the release.
    m_pointer.Press();
    Step();
    Step();
    m_pointer.Release();
    Step();
    EXPECT_EQ(ScriptCalls(), (Calls{"Up 0", "Select 0", "Left 0", "Right 0", "Press 0", "Held 0", "Release 0"}));
}

TEST_F(WindowManagerTest, OnlyTheLastOfTwoQueuedCuesPlays)
{
    EXPECT_TRUE(KcWindow::QueueSound(4));
    EXPECT_TRUE(KcWindow::QueueSound(5));
    EXPECT_FALSE(KcWindow::QueueSound(7)) << "no sound for cue 7";
    EXPECT_FALSE(KcWindow::QueueSound(-1));
    // The queue has room for one cue. Cue 5 replaced cue 4, and the refused cues 7 and -1 left it
    // in place.
    EXPECT_EQ(KcWindow::QueuedSoundCue(), 5);
    Step();
    EXPECT_EQ(Played(), Cues{5});
    // A second step with nothing newly queued shows that playing a cue also empties the queue.
    Step();
    EXPECT_EQ(Played(), Cues{});
    EXPECT_EQ(KcWindow::SoundURL(3), KcString("cue3"));
    EXPECT_EQ(KcWindow::SoundURL(12), KcString());
    EXPECT_EQ(KcRecordingSoundDevice::Instance()->m_sounds[0]->m_kind, 0);
}

TEST_F(WindowManagerTest, OfferedFocusGoesToTheChildAddedFirst)
{
    KcStaticWindow* group = Make<KcStaticWindow>(m_root, {0, 0, 300, 300});
    // Added before the buttons but has no child to pass the focus to, so it declines and the offer
    // moves on to the next child. The button made last is there to show that the search stops at
    // the first taker.
    KcStaticWindow* empty = Make<KcStaticWindow>(group, {0, 0, 10, 10});
    KcButton* first = Make<KcButton>(group, {20, 0, 40, 10});
    Make<KcButton>(group, {50, 0, 70, 10});
    EXPECT_FALSE(empty->OnOfferedFocus());
    EXPECT_TRUE(group->OnOfferedFocus());
    EXPECT_EQ(m_manager.Focus(), first);
    // Select moves into the children and says so with cue 3.
    m_manager.SetFocus(group);
    Played();
    Tap(key_c);
    EXPECT_EQ(m_manager.Focus(), first);
    EXPECT_EQ(Played(), Cues{3});
}

TEST_F(WindowManagerTest, AButtonRunsOnReleaseOverItOnly)
{
    m_manager.SetInputMode(KcWindowManager::IM_Mouse);
    KcButton* button = Make<KcButton>(m_root, {10, 10, 100, 40});
    button->SetExecutionFunction("guitest.Select");
    m_pointer.MoveTo(20, 20);
    m_pointer.Press();
    Step();
    EXPECT_EQ(ScriptCalls(), Calls{});
    // Drops any cue from taking the focus or from the press, so the next check sees what the
    // release alone plays.
    Played();
    m_pointer.Release();
    Step();
    EXPECT_EQ(ScriptCalls(), Calls{"Select 0"});
    EXPECT_EQ(Played(), Cues{2});
    // Pressed on it, released elsewhere: nothing runs, nothing plays.
    m_pointer.Press();
    Step();
    // The move and the release fall in the same step, so the manager finds the button released
    // with the pointer already at (300, 300). The click is dropped, yet the focus lock taken by
    // the press must still be let go.
    m_pointer.MoveTo(300, 300);
    m_pointer.Release();
    Step();
    EXPECT_EQ(ScriptCalls(), Calls{"Select 0"});
    EXPECT_EQ(Played(), Cues{});
    EXPECT_FALSE(button->LockingFocus());
}

TEST_F(WindowManagerTest, AButtonsNativeCallbackGetsItsArgument)
{
    KcButton* button = Make<KcButton>(m_root, {10, 10, 100, 40});
    // Static because a lambda without captures can be passed as a plain function pointer but
    // cannot reach ordinary locals. They keep their values between runs of the test, so runs is
    // set back to 0 below.
    static int runs;
    static void* seen;
    runs = 0;
    int target = 0;
    ASSERT_TRUE(button->Set(
        m_root, {10, 10, 100, 40}, [](void* argument) { ++runs, seen = argument; }, &target));
    m_manager.SetFocus(button);
    Tap(key_c);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seen, &target);
    // A script function set later replaces the callback and clears the argument.
    button->SetExecutionFunction("guitest.Select");
    Tap(key_c);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ScriptCalls(), Calls{"Select 0"});
    // Sets a callback without giving an argument. Since seen still holds the address of target
    // from the first run, the null that follows proves that the old argument was cleared.
    button->SetExecutionFunction([](void* argument) { ++runs, seen = argument; });
    Tap(key_c);
    EXPECT_EQ(seen, nullptr);
    // A release without a press on it does nothing.
    EXPECT_TRUE(button->OnLeftMouseUp());
    // The two runs are the first tap and the tap after the callback was set again. The tap in
    // between went to the script function, and the bare release added nothing even though it was
    // reported as handled.
    EXPECT_EQ(runs, 2);
}

TEST_F(WindowManagerTest, ACheckBoxTogglesOnACompletedClick)
{
    m_manager.SetInputMode(KcWindowManager::IM_Mouse);
    KcCheckBox* box = Make<KcCheckBox>(m_root, {10, 10, 100, 40});
    ClickAt(20, 20);
    EXPECT_TRUE(box->Selected());
    EXPECT_EQ(Played(), Cues{2});
    ClickAt(20, 20);
    EXPECT_FALSE(box->Selected());
    // Pressed elsewhere, released over it.
    m_pointer.MoveTo(300, 300);
    // The press lands outside the box, so the release over it does not complete a click there and
    // the box keeps its state.
    m_pointer.Press();
    Step();
    m_pointer.MoveTo(20, 20);
    m_pointer.Release();
    Step();
    EXPECT_FALSE(box->Selected());
    Tap(key_c);
    EXPECT_FALSE(box->Selected()) << "select does not toggle a check box";
}

TEST_F(WindowManagerTest, ARadioButtonChecksOnAnyReleaseOverIt)
{
    m_manager.SetInputMode(KcWindowManager::IM_Mouse);
    KcRadioButton* a = Make<KcRadioButton>(m_root, {10, 10, 100, 40});
    // Both radio buttons have the root as parent, and checking this one unchecks the other.
    KcRadioButton* b = Make<KcRadioButton>(m_root, {10, 50, 100, 80});
    ClickAt(20, 20);
    EXPECT_TRUE(a->Selected());
    Played();
    ClickAt(20, 60);
    EXPECT_TRUE(b->Selected());
    EXPECT_FALSE(a->Selected());
    EXPECT_EQ(Played(), (Cues{1, 2})) << "its beep as it takes the focus, then the click";
    // The button already has the focus from the previous click, so the focus beep, cue 1, is
    // absent this time and cue 2 plays alone.
    ClickAt(20, 60);
    EXPECT_TRUE(b->Selected()) << "a click on a checked radio button leaves it checked";
    EXPECT_EQ(Played(), Cues{2});
}

TEST(WindowManagerNoFramesTest, AManagerWithoutFramesDoesNothing)
{
    KcTestPointer pointer;
    // Declared before the manager that is given its address. Locals are destroyed in reverse
    // order, so the factory outlives the manager.
    KcWindowAvatarFactory factory;
    KcWindowManager manager(&factory, "", KcColour());
    pointer.Press();
    manager.Tick();
    manager.UpdateFocusedWindow();
    EXPECT_EQ(manager.Focus(), nullptr);
    EXPECT_EQ(pointer.m_button, 3) << "the button was not read";
}

TEST(WindowManagerRenderTest, FramesDrawInOrderAndAShaderWindowDimsAtItsShade)
{
    KcRecordingDeviceScope device;
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetGlobalAlpha(0.5f);
    KcWindowAvatarFactory factory;
    {
        KcWindowManager manager(&factory, "", KcColour());
        KcWindowFrameSim* back = manager.CreateWindowFrame({0, 0, 640, 480});
        auto* shade = new KcShaderWindow();
        shade->Set(back->TopWindow(), {10, 20, 110, 70});
        KcWindowFrameSim* front = manager.CreateWindowFrame({0, 0, 640, 480});
        auto* darker = new KcShaderWindow(&manager, 0.8f);
        darker->Set(front->TopWindow(), {0, 0, 640, 480});
        // Drops whatever the set-up recorded, so the primitives counted below come from this one
        // Render call.
        device->Forget();
        manager.Render();
        const auto& drawn = device->Primitives();
        ASSERT_EQ(drawn.size(), 2u);
        // Filled rectangles grow by half the line width.
        EXPECT_EQ(KBoundsOf(drawn[0]), KcRect<float>(9.5f, 19.5f, 110.5f, 70.5f));
        // The drawn alpha is the window's shade times the global alpha. The default shade gives
        // 0.4 * 0.5 = 0.2, and the window made with 0.8 gives 0.8 * 0.5 = 0.4. The back frame is
        // drawn first, so its window is at index 0.
        EXPECT_FLOAT_EQ(drawn[0].m_vertices[0].m_state.m_alpha, 0.2f);
        EXPECT_EQ(drawn[0].m_blend, KcGraphicsEngine::B_AlphaPlusInvAlpha);
        EXPECT_FLOAT_EQ(drawn[1].m_vertices[0].m_state.m_alpha, 0.4f);
    }
    engine.SetGlobalAlpha(1.0f);
}

TEST(WindowManagerRenderTest, TheDeveloperOutlineAppearsOnlyAt640By480AndDimmingAt04)
{
    const bool developer = KcDeveloperMode::IsEnabled();
    for (const bool at_640 : {true, false}) {
        KcRecordingDeviceScope device(at_640 ? 640 : 800, at_640 ? 480 : 600);
        KcWindowAvatarFactory factory;
        KcWindowManager manager(&factory, "", KcColour());
        manager.CreateWindowFrame({0, 0, 100, 100});
        for (const bool mode : {false, true}) {
            KcDeveloperMode::Enable(mode);
            device->Forget();
            manager.Render();
            // Reads as (mode && at_640) ? 1 : 0, so one of the four combinations expects a
            // primitive. The two flags are printed on failure to tell which combination broke.
            EXPECT_EQ(device->Primitives().size(), mode && at_640 ? 1u : 0u) << at_640 << mode;
        }
        KcDeveloperMode::Enable(true);
        device->Forget();
        manager.Render();
        if (at_640) {
            ASSERT_EQ(device->Primitives().size(), 1u);
            // The outline follows the screen and not the 100 by 100 frame. It is inset by 8 at the
            // sides and 32 at top and bottom: 640 - 8 = 632 and 480 - 32 = 448.
            EXPECT_EQ(KBoundsOf(device->Primitives()[0]), KcRect<float>(8, 32, 632, 448));
            EXPECT_EQ(device->Primitives()[0].m_type, KcGraphicsEngine::PT_LineStrip);
        }
    }
    KcDeveloperMode::Enable(developer);
}

TEST(WindowManagerRenderTest, AFrameDrawsItsBackgroundOverItsSizeThenItsDimming)
{
    const bool developer = KcDeveloperMode::IsEnabled();
    // The developer outline could add a primitive of its own and upset the counts below. The
    // earlier setting is put back at the end because the switch is global.
    KcDeveloperMode::Enable(false);
    KcRecordingDeviceScope device;
    KcGraphicsEngine::Instance().SetGlobalAlpha(0.5f);
    KcWindowAvatarFactory factory;
    {
        KcWindowManager manager(&factory, "", KcColour());
        KcWindowFrameSim* frame = manager.CreateWindowFrame({0, 0, 200, 100});
        EXPECT_TRUE(frame->Sprite()->Filter());
        EXPECT_FLOAT_EQ(frame->Sprite()->Z(), 0.1f);
        device->Forget();
        manager.Render();
        EXPECT_TRUE(device->Primitives().empty()) << "no image, no dimming";

        // Dimming is requested here too, but it is applied together with the image: when the load
        // fails, both the texture and the dim flag keep their old values.
        frame->SetBackgroundImage("nosuchtype:/images/back", true);
        EXPECT_EQ(frame->Sprite()->Texture(), nullptr);
        EXPECT_FALSE(frame->Dim()) << "an image that cannot load changes nothing";

        frame->SetBackgroundImage("texture:/images/back", true);
        EXPECT_TRUE(frame->Dim());
        device->Forget();
        manager.Render();
        const auto& drawn = device->Primitives();
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_EQ(drawn[0].m_texture, "texture:/images/back");
        EXPECT_EQ(KBoundsOf(drawn[0]), KcRect<float>(0, 0, 200, 100));
        EXPECT_TRUE(drawn[1].m_texture.empty());
        // The dimming is a second, untextured primitive drawn over the image, with alpha 0.4 * 0.5
        // = 0.2 as for a default shader window.
        EXPECT_FLOAT_EQ(drawn[1].m_vertices[0].m_state.m_alpha, 0.2f);

        // A copied frame gets a sprite of its own but shares the texture, and it takes over the
        // dim flag.
        KcWindowFrameSim copy(*frame);
        EXPECT_NE(copy.Sprite(), frame->Sprite());
        EXPECT_EQ(copy.Sprite()->Texture(), frame->Sprite()->Texture());
        EXPECT_TRUE(copy.Dim());
    }
    KcGraphicsEngine::Instance().SetGlobalAlpha(1.0f);
    // Placed after the inner block, when the frame, its copy and the manager that used the loaded
    // texture are gone.
    KPurgeTestResources();
    KcDeveloperMode::Enable(developer);
}
