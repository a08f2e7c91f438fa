// A star system's regions: one region's turn each tick, the player's ship
// every tick, and sims let go when a region is removed or the system goes
// quiet.
#include "game/core/Ship.h"
#include "game/player/PlayerPilot.h"
#include "game/universe/Region.h"
#include "game/universe/SolarSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using tPosition = KcGenericVector<double>;

// Shared by all regions of a test, so it shows the order of events between regions as well as
// within one.
std::vector<std::string> g_events;

// Notes who enters and leaves it.
class qcNotingRegion : public qiRegion
{
public:
    qcNotingRegion(const char* name, const tPosition& centre, float radius) : qiRegion(centre, radius), m_name(name) {}
    ~qcNotingRegion() override { g_events.push_back(m_name + " deleted"); }

    void OnSimEnter(qiThrusterSim& sim) override { g_events.push_back(m_name + " enter " + sim.Name().CString()); }
    void OnSimLeave(qiThrusterSim& sim) override { g_events.push_back(m_name + " leave " + sim.Name().CString()); }

private:
    std::string m_name;
};

class SystemRegionsTest : public ::testing::Test
{
protected:
    SystemRegionsTest()
    {
        g_events.clear();
        qcPlayerPilot::Create();
    }
    ~SystemRegionsTest() override
    {
        qcPlayerPilot::Destroy();
        // The system is destroyed after this body. Whatever its regions note then is dropped by
        // the clear in the next constructor.
        g_events.clear();
    }

    qcShip* Ship(const char* name, const tPosition& position)
    {
        auto* ship = new qcShip;
        ship->SetName(name);
        m_system.PlaceSim(ship, position);
        return ship;
    }
    qcNotingRegion* Region(const char* name, const tPosition& centre, float radius = 100)
    {
        auto* region = new qcNotingRegion(name, centre, radius);
        m_system.AddRegion(*region);
        return region;
    }

    qcSolarSystem m_system{"map:/geog/test/regions"};
};

TEST_F(SystemRegionsTest, EachOfThreeRegionsHasItsTurnEveryThirdTick)
{
    Ship("drone", tPosition(0, 0, 0));
    qcNotingRegion* a = Region("a", tPosition(0, 0, 0));
    Region("b", tPosition(0, 0, 0));
    Region("c", tPosition(0, 0, 0));
    EXPECT_EQ(a->World(), &m_system);
    for (int tick = 0; tick < 3; ++tick) {
        m_system.Tick();
    }
    // The turn moves on before a region is checked, so the first tick serves b, the second of the
    // list, and a comes last.
    EXPECT_EQ(g_events, (std::vector<std::string>{"b enter drone", "c enter drone", "a enter drone"}));
}

TEST_F(SystemRegionsTest, ThePlayersShipIsCheckedByEveryRegionEveryTick)
{
    qcShip* player = Ship("player", tPosition(0, 0, 100));
    qcPlayerPilot::Instance()->SetShip(player);
    Region("a", tPosition(0, 0, 0));
    Region("b", tPosition(0, 0, 50));
    Region("c", tPosition(0, 0, 300));
    m_system.Tick();
    // The player is 100 from a, exactly its radius, which counts as inside. It is 50 from b and
    // 200 from c.
    EXPECT_EQ(g_events, (std::vector<std::string>{"a enter player", "b enter player"}));
    g_events.clear();
    // Now 250 from a, 200 from b and 50 from c, so a single tick brings two leaves and one enter.
    player->SetPosition(tPosition(0, 0, 250));
    m_system.Tick();
    EXPECT_EQ(g_events, (std::vector<std::string>{"a leave player", "b leave player", "c enter player"}));
}

TEST_F(SystemRegionsTest, ARemovedRegionLetsItsSimsGoAndAQuietSystemDeletesItsRegions)
{
    Ship("drone", tPosition(0, 0, 0));
    qcNotingRegion* a = Region("a", tPosition(0, 0, 0));
    m_system.Tick();
    m_system.RemoveRegion(*a);
    EXPECT_EQ(a->World(), nullptr);
    EXPECT_EQ(m_system.Regions().Count(), 0u);
    // Never added to the system, so removing it must change nothing and note nothing.
    qcNotingRegion stranger("stranger", tPosition(0, 0, 0), 10);
    m_system.RemoveRegion(stranger);
    EXPECT_EQ(g_events, (std::vector<std::string>{"a enter drone", "a leave drone"}));
    // Removal hands the region back to the caller, who deletes it. This comes after the comparison
    // because the deletion is an event too.
    delete a;

    g_events.clear();
    Region("b", tPosition(0, 0, 0));
    m_system.Tick();
    m_system.OnBecomeInactive();
    // Here the system deletes the region itself, after letting its sims go, so the leave still
    // reaches a living region.
    EXPECT_EQ(g_events, (std::vector<std::string>{"b enter drone", "b leave drone", "b deleted"}));
    EXPECT_EQ(m_system.Regions().Count(), 0u);
}
}  // namespace
