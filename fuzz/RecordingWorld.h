#pragma once

// The world the scene-node fuzz targets draw in: a temporary folder as the
// resource root, the recording device at 640 x 480 under a pinhole camera,
// and a clock that moves 50 ms a frame.
#include <string>

#include "engine/render/GraphicsEngine.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/NativeTime.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"

struct sRecordingWorld
{
    sRecordingWorld() : m_p_device(KcRecordingGraphicsDevice::Create(640, 480))
    {
        m_folder.Enter();
        KcResourceManager::Instance().Initialise();
        KnTimeWin32::GameTimerStart();
        KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
        engine.SetViewportToWindow();
        engine.SetPinholeCamera(KcGenericVector<float>(0, 0, 0), KcGenericVector<float>(0, 0, 1),
                                KcGenericVector<float>(0, 1, 0), 1.0f);
    }

    KcTestClock m_clock;
    KcTempFolder m_folder;
    KcRecordingGraphicsDevice* m_p_device;
};

// The world of the fuzzing process, made at the first input; without its
// device no input could be drawn, so that stops the run at once.
inline sRecordingWorld& KRecordingWorld()
{
    static sRecordingWorld* world = new sRecordingWorld();
    if (world->m_p_device == nullptr) {
        __builtin_trap();
    }
    return *world;
}

// The text with its lines ended in CR LF, as the engine's text files are.
inline std::string KCrLfLines(const std::string& text)
{
    std::string lines;
    for (const char c : text) {
        lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return lines;
}
