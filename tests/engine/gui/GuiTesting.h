#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/gui/WindowPointer.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/utils/Registry.h"
#include "support/RecordingSoundDevice.h"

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

// The script package "guitest": each native records "<name> <argument count>".
inline std::vector<std::string>& ScriptCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

inline const char* const gui_test_natives[] = {"Left",   "Up",    "Right",   "Down", "Select",
                                               "Cancel", "Press", "Release", "Held", "Quit"};

template<int N>
void RecordScriptCall(KcArgs& args, KcScriptTask&)
{
    ScriptCalls().push_back(std::string(gui_test_natives[N]) + " " + std::to_string(args.Count()));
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
        RegisterGuiTestNatives(package, std::make_integer_sequence<int, 10>());
        KcRegistry::Instance().FinishInstanceRegistration();
        registered = true;
    }
    ScriptCalls().clear();
}

// The cues played on the recording sound device since the last call, for
// sounds registered as "cue0", "cue1" and so on.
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
