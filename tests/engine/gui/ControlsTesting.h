#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/InputDevice.h"
#include "engine/app/SoundDevice.h"
#include "engine/gui/GuiTesting.h"
#include "engine/gui/Window.h"
#include "engine/gui/WindowAvatar.h"
#include "engine/gui/WindowFrame.h"
#include "engine/gui/WindowManager.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/NativeTime.h"
#include "support/GraphicsTesting.h"
#include "support/RecordingSoundDevice.h"
#include "support/ScriptedInputDevice.h"
#include "support/SupportScript.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"

// Lets a test put the shared input mode where it needs it.
class KcControlsTestManager : public KcWindowManager
{
public:
    explicit KcControlsTestManager(const KcString& font) : KcWindowManager(&m_factory, font, KcColour(1.0f, 1.0f, 1.0f))
    {}
    using KcWindowManager::SetInputMode;

    KcWindowAvatarFactory m_factory;
};

// A GUI over a 640 x 480 frame whose windows take the fixed test font (6
// pixels a character, lines 10 high; "?" the default character): a scripted
// input device, a test pointer and clock, recording sounds for cues 0 to 5
// and the "guitest" package.
class ControlsTest : public ::testing::Test, public KcGuiSteps
{
protected:
    // One folder of fonts for the whole program under names of their own:
    // the resource manager remembers where it found a request, so every
    // suite must find the fonts where the first one did, and no other
    // suite's folder may have served the same request.
    static void SetUpTestSuite()
    {
        static KcTempFolder folder;
        static bool written = false;
        if (!written) {
            folder.MakeFolder("fonts");
            EXPECT_EQ(RunSupportScript("font_file.py", "write '" + folder.Path("fonts") + "'"), "");
            for (const char* name : {"fixed", "proportional"}) {
                std::filesystem::rename(folder.Path("fonts/") + name + ".frf",
                                        folder.Path("fonts/controls_") + name + ".frf");
            }
            written = true;
        }
        // Another suite may have rebuilt the search list since.
        KcResourceManager::Instance().AddSearchPath(folder.Path("").c_str());
    }
    static void TearDownTestSuite() { KPurgeTestResources(); }

    ControlsTest() : m_manager("font:/fonts/controls_fixed")
    {
        m_device = KcScriptedInputDevice::Create();
        m_p_driven = &m_manager;
        KnTimeWin32::AppTimerStart();
        KStartRecordingCues();
        UseGuiTestPackage();
        m_manager.SetInputMode(KcWindowManager::IM_Control);
        m_frame = m_manager.CreateWindowFrame({0, 0, 640, 480});
        m_root = m_frame->TopWindow();
        Step();
        Played();
    }
    ~ControlsTest() override
    {
        KcWindow::UnregisterSounds();
        KiSoundDevice::Destroy();
        KiInputDevice::Destroy();
    }

    void Type(const std::string& characters)
    {
        m_device->Frame().Type(characters);
        Step();
    }
    KcControlsTestManager m_manager;
    KcWindowFrameSim* m_frame = nullptr;
    KcWindow* m_root = nullptr;
};

typedef std::vector<int> tCues;
typedef std::vector<std::string> tCalls;
