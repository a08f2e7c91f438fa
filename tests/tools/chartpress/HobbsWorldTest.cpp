// The fourth sample system, packed by chartpress from its database and
// converted at build time, loads in the game.
#include "game/core/SaveGame.h"
#include "game/core/Ship.h"
#include "game/universe/AsteroidBelt.h"
#include "game/universe/LagrangePoint.h"
#include "game/universe/Nebula.h"
#include "game/universe/SolarSystem.h"
#include "game/universe/Station.h"
#include "support/GraphicsTesting.h"
#include "support/SimTesting.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
class HobbsWorldTest : public ::testing::Test
{
protected:
    HobbsWorldTest()
    {
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        KiSim::DestroyCache();
        qcStation::m_ini_loaded = false;
        qcSaveGame::Instance().ResetGeography();
    }
    ~HobbsWorldTest() override
    {
        qcStation::m_ini_loaded = false;
        KiSim::DestroyCache();
        KPurgeTestResources();
    }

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

TEST_F(HobbsWorldTest, TheSystemLoadsWithItsStationsSunBeltAndGate)
{
    qcSolarSystem system;
    ASSERT_TRUE(system.Load("map:/geog/fellmarch/hobbs_world"));
    // The port, the refinery and the asteroid base that took over the dig.
    EXPECT_EQ(system.HabitatSet().Count(), 3u);
    EXPECT_EQ(Count<qcStation>(system), 3u);
    EXPECT_GT(Count<qcShip>(system), 0u) << "the port's gunstar array";
    EXPECT_EQ(system.Suns().Count(), 1u);
    EXPECT_EQ(Count<qcAsteroidBelt>(system), 1u);
    EXPECT_EQ(Count<qcNebula>(system), 1u);
    EXPECT_EQ(Count<qcLagrangePointWaypoint>(system), 1u);
}
}  // namespace
