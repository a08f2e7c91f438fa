#include "engine/app/Game.h"
#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/app/Screen.h"
#include "engine/utils/Debug.h"
#include "support/RecordingGraphicsDevice.h"

namespace
{
// Frames the screen stays on top.
const int frames_shown = 20;
}  // namespace

// Traces the screen events and input commands it gets; pops itself after its
// twentieth frame, so the game runs out of screens and quits.
class KcLoaderTestScreen : public KiScreen
{
    KM_DECLARE_CLASS(KcLoaderTestScreen);

public:
    KcLoaderTestScreen() = default;

    void OnActivate() override
    {
        KTrace(1, "Test screen activated\n");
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
        PushScreen("KcLoaderTestScreen");
        return true;
    }
};
KM_DEFINE_CLASS(KcLoaderTestGame, KcGame);
