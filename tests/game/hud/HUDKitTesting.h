#pragma once

#include <gtest/gtest.h>

#include "engine/app/SoundDevice.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/LocalisedText.h"
#include "engine/resources/ResourceManager.h"
#include "game/hud/HUDElement.h"
#include "support/GraphicsTesting.h"
#include "support/SimTesting.h"

inline void KExpectColour(const KcColour& actual, const KcColour& expected)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-6f);
    EXPECT_NEAR(actual.g, expected.g, 1e-6f);
    EXPECT_NEAR(actual.b, expected.b, 1e-6f);
}

// The HUD's drawing kit loaded from the sample universe, with a recording
// graphics device and, when asked, a recording sound device.
class HUDKitTest : public ::testing::Test
{
protected:
    explicit HUDKitTest(bool sound = true)
    {
        KcResourceManager::Instance().AddSearchPath(TARN_UNIVERSE_CONTENT "/resource");
        KcLocalisedText::Instance().Add("csv:/text/hud");
        KcLocalisedText::Instance().Add("csv:/text/faction_names");
        if (sound) {
            KiSoundDevice::Create("KcRecordingSoundDevice");
        }
        qiHUDElement::LoadStatics();
    }
    ~HUDKitTest() override
    {
        qiHUDElement::ReleaseStatics();
        KiSoundDevice::Destroy();
        KPurgeTestResources();
        KcLocalisedText::Instance().Remove("csv:/text/hud");
        KcLocalisedText::Instance().Remove("csv:/text/faction_names");
    }

    KcTemplateFolder m_folder;
    KcRecordingDeviceScope m_device;
    KcGraphicsEngine m_engine;
};
