#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/render/GraphicsEngine.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "support/TempFolder.h"
#include "support/TestClock.h"

// The shared engine looks from the origin along +z (right +x, up +y) with
// the given clip distances, and sends its whole state with the next draw, as
// a new device needs.
inline void KLookAlongZ(float near_distance, float far_distance)
{
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetViewportToWindow();
    engine.SetPinholeCamera(KcGenericVector<float>(0, 0, 0), KcGenericVector<float>(0, 0, 1),
                            KcGenericVector<float>(0, 1, 0), 1.0f);
    engine.SetClipPlanes(near_distance, far_distance);
    engine.SetGlobalAlpha(1.0f);
    engine.BeginFrame();
}

// Object templates written into a temporary resource root, and a game clock
// whose frames last 100 ms.
class KcParticleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder.Enter();
        KcResourceManager::Instance().OnPropertiesChanged();
        KcResourceManager::Instance().PurgeUnreferencedResources();
        for (int i = 0; i < 8; ++i) {
            Frame();  // a history of 100 ms frames
        }
        KnTimeWin32::GameTimerStart();
        Frame();  // the tick a started timer skips
        KSRand(1);
    }
    void TearDown() override
    {
        KnTimeWin32::GameTimerStop();
        KnTimeWin32::GameTimerReset();
        KcResourceManager::Instance().PurgeUnreferencedResources();
    }

    // "ini:/particles/<name>" of the class with the property lines.
    std::string Template(const std::string& name, const std::string& class_name,
                         const std::string& properties = "") const
    {
        m_folder.Write("particles/" + name + ".ini",
                       "[Class]\r\nname=" + class_name + "\r\n[Properties]\r\n" + properties);
        return "ini:/particles/" + name;
    }
    // One game frame of 100 ms.
    void Frame()
    {
        m_clock.Advance(100);
        KnTimeWin32::Tick();
    }

    KcTempFolder m_folder;
    KcTestClock m_clock;
};
