// One frame of the game (KcGame::Tick) with devices and a screen that do
// nothing, against a loop making the same virtual calls directly: what the
// frame itself costs (timers, the screen queue, engine time).
#include <benchmark/benchmark.h>

#include "engine/app/Game.h"
#include "engine/app/InputDevice.h"
#include "engine/app/InputMapper.h"
#include "engine/app/Screen.h"
#include "engine/app/SoundDevice.h"
#include "engine/app/SoundStreamManager.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/script/ScriptEngine.h"

// Measures a running game's tick against the same device, script, screen and graphics calls made
// by hand. The idle classes do next to nothing, so the time left is mostly that of the code around
// them. They are created by name, so the strings in sSetup must match the class names. sSetup
// brings up the devices, the sound streams and the application in that order, and both benchmarks
// use it, so they run over the same objects.
class KcIdleInputDevice : public KiInputDevice
{
    KM_DECLARE_CLASS(KcIdleInputDevice);

public:
    bool Update() override { return true; }
    bool HasForceFeedback() override { return false; }
    void CreateForceFeedbackEffect(const KcString&, KiForceFeedback*&) override {}
    void SetFeedbackStrength(float) override {}
    bool HasJoystick() override { return false; }
};
KM_DEFINE_CLASS(KcIdleInputDevice, KiInputDevice);

class KcIdleSoundDevice : public KiSoundDevice
{
    KM_DECLARE_CLASS(KcIdleSoundDevice);

public:
    bool Initialise(void*) override { return true; }
    void Terminate() override {}
    bool Suspend() override { return true; }
    bool Restore() override { return true; }
    bool Tick() override { return true; }
    KiSound* CreateSound(int, const KcString&, int) override { return nullptr; }
    void SetListener(const KcGenericVector<float>&, const KcGenericMatrix3x3<float>&,
                     const KcGenericVector<float>&) override
    {}
    void StopAllSounds() override {}
    void PauseAllSounds() override {}
    void ResumeAllSounds() override {}
};
KM_DEFINE_CLASS(KcIdleSoundDevice, KiSoundDevice);

class KcIdleScreen : public KiScreen
{
    KM_DECLARE_CLASS(KcIdleScreen);

public:
    void OnActivate() override {}
    void OnDeactivate() override {}
    void OnSuspend() override {}
    void OnResume() override {}
    void Tick() override { benchmark::ClobberMemory(); }
    void Render() override { benchmark::ClobberMemory(); }
};
KM_DEFINE_CLASS(KcIdleScreen, KiScreen);

// A game taken as started and running.
class KcBenchGame : public KcGame
{
    KM_DECLARE_CLASS(KcBenchGame);

public:
    // Sets the state flags directly in place of a real start-up. sSetup calls it before the first
    // Tick.
    void Run()
    {
        m_initialised = true;
        m_suspended = false;
    }
};
KM_DEFINE_CLASS(KcBenchGame, KcGame);

namespace
{
struct sSetup
{
    sSetup()
    {
        KiInputDevice::Create("KcIdleInputDevice");
        KiSoundDevice::Create("KcIdleSoundDevice");
        KcSoundStreamManager::Create();
        // The name has to be set before Create, which builds the application from it. The
        // unchecked cast below relies on getting a KcBenchGame.
        KcApp::m_class_name = "KcBenchGame";
        KcApp::Create();
        game = static_cast<KcBenchGame*>(KcApp::Instance());
        game->Run();
        game->PushScreen("KcIdleScreen");
        // A pushed screen waits in the queue until a tick takes it up. This one makes it current
        // before CurrentScreen is read, and keeps that work out of the timed loops.
        game->Tick();
        screen = game->CurrentScreen();
    }
    // Takes things down in the reverse order of the constructor, so the application goes while the
    // devices are still there.
    ~sSetup()
    {
        KcApp::Destroy();
        KcSoundStreamManager::Destroy();
        KiSoundDevice::Destroy();
        KiInputDevice::Destroy();
    }
    KcBenchGame* game;
    KiScreen* screen;
};

void BM_GameTick(benchmark::State& state)
{
    sSetup setup;
    for (auto _ : state) {
        setup.game->Tick();
    }
}
BENCHMARK(BM_GameTick);

void BM_DirectCalls(benchmark::State& state)
{
    sSetup setup;
    // The instances are looked up once, outside the loop, so that only the calls themselves are
    // timed.
    KiInputDevice* input = KiInputDevice::Instance();
    KcInputMapper& mapper = KcInputMapper::Instance();
    KiSoundDevice* sound = KiSoundDevice::Instance();
    KcSoundStreamManager* streams = KcSoundStreamManager::Instance();
    KcScriptEngine& scripts = KcScriptEngine::Instance();
    KcGraphicsEngine& graphics = KcGraphicsEngine::Instance();
    for (auto _ : state) {
        input->Update();
        mapper.Update();
        sound->Tick();
        streams->Tick();
        scripts.Tick();
        setup.screen->Tick();
        graphics.BeginFrame();
        setup.screen->Render();
        graphics.EndFrame();
    }
}
BENCHMARK(BM_DirectCalls);
}  // namespace
