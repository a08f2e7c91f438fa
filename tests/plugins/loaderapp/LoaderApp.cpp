#include "engine/app/GUIScreen.h"
#include "engine/app/Game.h"
#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/app/Screen.h"
#include "engine/gui/Button.h"
#include "engine/gui/CheckBox.h"
#include "engine/gui/Mouse.h"
#include "engine/gui/StaticWindow.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "support/RecordingGraphicsDevice.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
// Frames the screen stays on top.
const int frames_shown = 20;
}  // namespace

// Traces the screen events and input commands it gets, a draw from each
// random generator as it activates and the application clock each frame;
// pops itself after its twentieth frame, so the game runs out of screens and
// quits.
class KcLoaderTestScreen : public KiScreen
{
    KM_DECLARE_CLASS(KcLoaderTestScreen);

public:
    KcLoaderTestScreen() = default;

    void OnActivate() override
    {
        KTrace(1, "Test screen activated\n");
        const int engine_draw = KRand();
        KTrace(1, "Test screen random %d %d\n", engine_draw, std::rand());
        KcInputMapper::Instance().Register(ID(), "Test.Press", 0, 0x1);
    }
    void OnDeactivate() override
    {
        KTrace(1, "Test screen deactivated\n");
        KcInputMapper::Instance().UnregisterRecipient(ID());
    }
    void OnSuspend() override { KTrace(1, "Test screen suspended\n"); }
    void OnResume() override { KTrace(1, "Test screen resumed\n"); }
    void Tick() override
    {
        KTrace(1, "Test screen frame %d app time %u\n", m_frames, KnTimeWin32::AppTime());
        if (++m_frames == frames_shown) {
            KTrace(1, "Test screen popping itself\n");
            Game()->PopScreen();
        }
    }
    void Render() override {}
    void OnMessage(KcPtr<KmBase> message) override
    {
        if (message && message->ID() == KmInputButton::m_KmInputButton_id) {
            const auto* button = static_cast<const KmInputButton*>(message.Get());
            KTrace(1, "Test screen got command %u events %u at frame %d\n", button->Command(), button->Event(),
                   m_frames);
        }
        KiScreen::OnMessage(message);
    }

private:
    int m_frames = 0;
};
KM_DEFINE_CLASS(KcLoaderTestScreen, KiScreen);

// A lamp, a button that lights it, a check box and a group of two radio
// buttons, the first checked; it moves and draws the mouse, as a game's
// screens do. When the display goes (at the latest when the game ends) it
// writes its window tree to "windows.txt": one line per window, indented two
// spaces a level, with class, rectangle in the parent and state.
class KcLoaderGuiScreen : public KcGUIScreen
{
    KM_DECLARE_CLASS(KcLoaderGuiScreen);

public:
    void Tick() override
    {
        if (KcMouse* mouse = KcMouse::Instance()) {
            mouse->Tick();
        }
        KcGUIScreen::Tick();
    }
    void Render() override
    {
        KcGUIScreen::Render();
        if (KcMouse* mouse = KcMouse::Instance()) {
            mouse->Render();
        }
    }
    void OnDeactivate() override
    {
        if (TopWindow()) {
            std::ofstream tree("windows.txt");
            Write(tree, TopWindow(), 0);
        }
        KcGUIScreen::OnDeactivate();
    }

protected:
    bool Initialise() override
    {
        KcWindowManager* manager = WindowManager();
        auto* lamp = new KcStaticWindow(manager);
        lamp->Set(TopWindow(), {100, 50, 200, 80});
        (new KcButton(manager))->Set(TopWindow(), {100, 100, 200, 140}, &Light, lamp);
        (new KcCheckBox(manager))->Set(TopWindow(), {100, 200, 120, 220});
        auto* group = new KcStaticWindow(manager);
        group->Set(TopWindow(), {100, 250, 300, 300});
        group->SetClientArea({0, 0, 200, 50});
        auto* first = new KcRadioButton(manager);
        first->Set(group, {10, 10, 30, 30});
        first->SetChecked(true);
        (new KcRadioButton(manager))->Set(group, {50, 10, 70, 30});
        return true;
    }

private:
    static void Light(void* lamp)
    {
        KTrace(1, "Button ran\n");
        static_cast<KcWindow*>(lamp)->SetSelected(true);
    }
    static void Write(std::ofstream& out, KcWindow* window, int depth)
    {
        const KcRect<int> r = window->ViewAreaInParent();
        out << std::string(2 * depth, ' ') << window->ClassName() << ' ' << r.left << ' ' << r.top << ' ' << r.right
            << ' ' << r.bottom << ' ' << window->State() << '\n';
        for (KcTree* child = window->FirstChild(); child; child = child->NextSibling()) {
            if (KcWindow* w = KcWindow::Cast(child)) {
                Write(out, w, depth + 1);
            }
        }
    }
};
KM_DEFINE_CLASS(KcLoaderGuiScreen, KcGUIScreen);

// A game on one window-capable recording driver that opens on the test screen.
class KcLoaderTestGame : public KcGame
{
    KM_DECLARE_CLASS(KcLoaderTestGame);

public:
    bool Initialise(void* window) override
    {
        KcList<KiGraphicsDevice::DisplayMode> modes;
        modes.AddTail(KiGraphicsDevice::DisplayMode(800, 600, 32));
        KcRecordingGraphicsDevice::DriversOfNewDevices().RemoveAll();
        KcRecordingGraphicsDevice::DriversOfNewDevices().AddTail(
            KiGraphicsDevice::Driver("Primary", true, true, modes));
        if (!KcGame::Initialise(window)) {
            return false;
        }
        PushScreen(FirstScreen());
        return true;
    }

protected:
    virtual const char* FirstScreen() const { return "KcLoaderTestScreen"; }
};
KM_DEFINE_CLASS(KcLoaderTestGame, KcGame);

// The same game opening on the GUI screen.
class KcLoaderGuiGame : public KcLoaderTestGame
{
    KM_DECLARE_CLASS(KcLoaderGuiGame);

protected:
    const char* FirstScreen() const override { return "KcLoaderGuiScreen"; }
};
KM_DEFINE_CLASS(KcLoaderGuiGame, KcLoaderTestGame);
