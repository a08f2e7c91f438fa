#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/app/InputDevice.h"
#include "engine/app/InputMapper.h"
#include "engine/gui/Window.h"
#include "engine/gui/WindowManager.h"
#include "engine/gui/WindowPointer.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "support/RecordingSoundDevice.h"
#include "support/ScriptedInputDevice.h"
#include "support/TestClock.h"

// A mouse the test moves and clicks, installed as the toolkit's pointer for
// its life.
class KcTestPointer : public KiWindowPointer
{
public:
    KcTestPointer() { SetInstance(this); }
    ~KcTestPointer() override { SetInstance(nullptr); }
    KcTestPointer(const KcTestPointer&) = delete;
    KcTestPointer& operator=(const KcTestPointer&) = delete;

    KcPoint<int> Position() const override { return m_position; }
    int Button1() override
    {
        const int state = m_button;
        m_button &= 1;
        return state;
    }
    void MoveTo(int x, int y) { m_position = {x, y}; }
    void Press() { m_button = 3; }
    void Release() { m_button = 2; }

    KcPoint<int> m_position{5000, 5000};
    int m_button = 0;
};

// The script package "guitest": each native records "<name> <argument count>"
// followed by the arguments as integers.
inline std::vector<std::string>& ScriptCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

inline const char* const gui_test_natives[] = {"Left",    "Up",   "Right", "Down",  "Select", "Cancel", "Press",
                                               "Release", "Held", "Quit",  "Begin", "End",    "Chosen"};
constexpr int num_gui_test_natives = sizeof(gui_test_natives) / sizeof(gui_test_natives[0]);

template<int N>
void RecordScriptCall(KcArgs& args, KcScriptTask&)
{
    std::string call = std::string(gui_test_natives[N]) + " " + std::to_string(args.Count());
    for (unsigned i = 0; i < args.Count(); ++i) {
        call += " " + std::to_string(args(i).m_int);
    }
    ScriptCalls().push_back(call);
}

template<int... N>
void RegisterGuiTestNatives(KcPackage& package, std::integer_sequence<int, N...>)
{
    (package.RegisterNative(gui_test_natives[N], &RecordScriptCall<N>), ...);
}

// Made on first use; a live package is found by name.
inline void UseGuiTestPackage()
{
    static KcPackage package;
    static bool registered = false;
    if (!registered) {
        package.SetName("guitest");
        RegisterGuiTestNatives(package, std::make_integer_sequence<int, num_gui_test_natives>());
        KcRegistry::Instance().FinishInstanceRegistration();
        registered = true;
    }
    ScriptCalls().clear();
}

// Makes the recording sound device the sound device and registers the window
// cues 0 to 5 as the sounds "cue0" to "cue5".
inline void KStartRecordingCues()
{
    KiSoundDevice::Create("KcRecordingSoundDevice");
    for (int cue = 0; cue < 6; ++cue) {
        KcWindow::RegisterSound(("cue" + std::to_string(cue)).c_str(), cue);
    }
}

// The window cues the recording sound device played since the last call;
// each cue's sound is registered as "cue<N>".
inline std::vector<int> KPlayedCues()
{
    std::vector<int> cues;
    for (KcRecordingSound* sound : KcRecordingSoundDevice::Instance()->m_sounds) {
        for (const std::string& call : sound->m_log) {
            if (call.rfind("play", 0) == 0) {
                cues.push_back(std::stoi(std::string(sound->m_request).substr(3)));
            }
        }
        sound->m_log.clear();
    }
    return cues;
}

// Frames of a GUI test, each one step of the clock, the input device, the
// mapper and the window manager the test drives, with the pointer and the
// keys the test works.
class KcGuiSteps
{
protected:
    void Step(unsigned milliseconds = 50)
    {
        m_clock.Advance(milliseconds);
        KnTimeWin32::Tick();
        KiInputDevice::Instance()->Update();
        KcInputMapper::Instance().Update();
        m_p_driven->Tick();
    }
    // Presses and releases the key over two frames.
    void Tap(unsigned key)
    {
        m_device->Frame().Key(key, true);
        Step();
        m_device->Frame().Key(key, false);
        Step();
    }
    // Presses and releases the pointer at a screen point over two frames.
    void ClickAt(int x, int y)
    {
        m_pointer.MoveTo(x, y);
        m_pointer.Press();
        Step();
        m_pointer.Release();
        Step();
    }
    // The cues played since the last call.
    std::vector<int> Played() { return KPlayedCues(); }

    KcTestClock m_clock;
    KcTestPointer m_pointer;
    KcScriptedInputDevice* m_device = nullptr;
    KcWindowManager* m_p_driven = nullptr;
};
