#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/resources/ResourceManager.h"
#include "engine/utils/NativeTime.h"
#include "support/GraphicsTesting.h"
#include "support/SupportScript.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"

// The scenery's resources in a folder of its own, entered and searched by the
// resource manager: "ini:/planets" and its textures (an empty bitmap file is
// a texture to the recording device) and planet models written by the tests'
// TMO writer.
class VisualsTest : public ::testing::Test
{
protected:
    static constexpr const char* planet_textures[] = {"sun_halo", "sun_red",    "sun_yellow",
                                                      "sun_blue", "planethalo", "ring"};

    VisualsTest()
    {
        m_folder.Enter();
        KcResourceManager::Instance().Initialise();
        for (const char* name : planet_textures) {
            WriteTexture(std::string("images/planets/") + name);
        }
    }
    ~VisualsTest() override
    {
        KPurgeTestResources();
        KcResourceManager::Instance().Terminate();
    }
    VisualsTest(const VisualsTest&) = delete;
    VisualsTest& operator=(const VisualsTest&) = delete;

    void WriteTexture(const std::string& path) const { m_folder.Write(path + ".bmp"); }
    // A model of the TMO writer's fixtures under "models/".
    void WriteModel(const std::string& fixture, const std::string& name) const
    {
        m_folder.MakeFolder("models");
        EXPECT_EQ(RunSupportScript("make_tmo.py", fixture + " '" + m_folder.Path("models/" + name + ".tmo") + "'"), "");
    }
    void WritePlanets(const std::string& section) const { m_folder.Write("planets.ini", "[Planets]\r\n" + section); }

    KcTempFolder m_folder;
};

// Game frames of one length while the game timer runs: the engine smooths
// frame times over its history, which is filled with the length first.
class KcSteadyFrames
{
public:
    explicit KcSteadyFrames(unsigned milliseconds = 50) : m_milliseconds(milliseconds)
    {
        KnTimeWin32::GameTimerStart();
        for (unsigned i = 0; i <= 8; ++i) {
            Step();
        }
    }
    ~KcSteadyFrames() { KnTimeWin32::GameTimerStop(); }
    KcSteadyFrames(const KcSteadyFrames&) = delete;
    KcSteadyFrames& operator=(const KcSteadyFrames&) = delete;

    void Step()
    {
        m_clock.Advance(m_milliseconds);
        KnTimeWin32::Tick();
    }

private:
    KcTestClock m_clock;
    unsigned m_milliseconds;
};
