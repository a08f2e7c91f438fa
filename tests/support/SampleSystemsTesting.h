#pragma once

// Tests of the sample universe's star systems load them from a copy of its
// content, with the sims' cache, the stations' settings and the geography
// read afresh around each test.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/core/SaveGame.h"
#include "game/universe/SolarSystem.h"
#include "game/universe/Station.h"
#include "support/GraphicsTesting.h"
#include "support/SimTesting.h"

class cSampleSystemsTest : public ::testing::Test
{
protected:
    cSampleSystemsTest()
    {
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        KiSim::DestroyCache();
        qcStation::m_ini_loaded = false;
        qcSaveGame::Instance().ResetGeography();
    }
    ~cSampleSystemsTest() override
    {
        qcStation::m_ini_loaded = false;
        KiSim::DestroyCache();
        KPurgeTestResources();
    }

    // The system's sims of class T.
    template<class T>
    static unsigned Count(qcSolarSystem& system)
    {
        unsigned count = 0;
        for (KcCompactArrayIterator<KiSim*> it = system.Sims(); !it.IsDone(); it.Next()) {
            count += dynamic_cast<T*>(it.Current()) != nullptr;
        }
        return count;
    }

    KcTemplateFolder m_templates;
};
