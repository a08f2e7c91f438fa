/*
 * Checks the natives that create, query and destroy regions in a star system. A region is made
 * around a ship of the active system, and the native returns its id, through which the tests look
 * up the object and compare it with the system's own list. Refused calls must return 0 and leave
 * that list empty. One test goes through the script interpreter instead of the direct caller.
 */
#include <gtest/gtest.h>

#include "game/core/CoreTesting.h"
#include "game/universe/Region.h"
#include "game/universe/SolarSystem.h"
#include "support/PackageScriptTesting.h"
#include "support/PackageTesting.h"

namespace
{
using C = cNativeCaller;
using tPosition = KcGenericVector<double>;

// A ship in the active star system.
class RegionPackageTest : public ::testing::Test
{
protected:
    // The system has to be the active one, since regions are made there alone. Registration is
    // finished once the ship exists, before its id goes to a native.
    RegionPackageTest()
    {
        m_system.SetAsActiveWorld();
        m_system.PlaceSim(m_p_ship, tPosition(100, 0, 0));
        KcRegistry::Instance().FinishInstanceRegistration();
    }

    // A helper with a result cannot use ASSERT, so callers check for null again before they use
    // the pointer.
    qiRegion* Region(unsigned id)
    {
        qiRegion* p_region = KObjectCast<qiRegion>(id);
        EXPECT_NE(p_region, nullptr);
        return p_region;
    }
    static KtQuillValue Id(const KcObject* object) { return C::Id(object->ID()); }

    GameSession m_session;
    qcSolarSystem m_system;
    qcShip* m_p_ship = new qcShip();
    cNativeCaller m_natives{"qRegion"};
};

TEST_F(RegionPackageTest, RegistersItsNatives)
{
    ASSERT_NE(m_natives.Package(), nullptr);
    EXPECT_EQ(m_natives.Package()->NativeCount(), 5u);
}

TEST_F(RegionPackageTest, ARegionStaysWhereItsSimWasAndHoldsTheSimsInside)
{
    const unsigned id = m_natives.Call("CreateLDSI", {Id(m_p_ship), C::Float(500)}).m_id;
    qiRegion* p_region = Region(id);
    ASSERT_NE(p_region, nullptr);
    EXPECT_NE(KObjectCast<qcLDSIRegion>(p_region), nullptr);
    EXPECT_EQ(p_region->World(), &m_system);
    EXPECT_EQ(m_system.Regions().Count(), 1u);
    EXPECT_EQ(p_region->Radius(), 500.0f);
    // The ship moves 200 from the region's centre at x = 100, still within the radius of 500. The
    // centre must not follow it, and the ship must still be counted after the tick.
    m_p_ship->SetPosition(tPosition(300, 0, 0));
    EXPECT_EQ(p_region->Position().x, 100.0);
    p_region->Tick(0);
    const KtQuillValue region = C::Id(id);
    ASSERT_EQ(m_natives.Call("SimCount", {region}).m_unsigned, 1u);
    EXPECT_EQ(m_natives.Call("NthSim", {region, C::Int(0)}).m_unsigned, m_p_ship->ID());
    EXPECT_EQ(m_natives.Call("NthSim", {region}).m_unsigned, m_p_ship->ID()) << "no index is index 0";
    EXPECT_EQ(m_natives.Call("NthSim", {region, C::Int(1)}).m_unsigned, 0u);
    EXPECT_EQ(m_natives.Call("NthSim", {region, C::Int(-1)}).m_unsigned, 0u);

    // From here p_region must not be used; the tests go on with the id, which the registry no
    // longer finds and for which the count is 0.
    m_natives.Call("Destroy", {region});
    EXPECT_EQ(m_system.Regions().Count(), 0u);
    EXPECT_EQ(KcRegistry::Instance().FindInstance(id), nullptr);
    EXPECT_EQ(m_natives.Call("SimCount", {region}).m_unsigned, 0u);
}

TEST_F(RegionPackageTest, NoRegionWithoutRoomSpeedOrAnActiveSystem)
{
    for (float radius : {0.0f, -10.0f}) {
        EXPECT_EQ(m_natives.Call("CreateLDSI", {Id(m_p_ship), C::Float(radius)}).m_unsigned, 0u) << radius;
        EXPECT_EQ(m_natives.Call("CreateTrafficControl", {Id(m_p_ship), C::Float(radius), C::Float(50)}).m_unsigned,
                  0u);
    }
    EXPECT_EQ(m_natives.Call("CreateTrafficControl", {Id(m_p_ship), C::Float(500), C::Float(0)}).m_unsigned, 0u);
    // A system that is not the active one: its ship is a valid sim, but gets no region.
    qcSolarSystem elsewhere;
    qcShip* stranger = new qcShip();
    elsewhere.PlaceSim(stranger, tPosition(0, 0, 0));
    KcRegistry::Instance().FinishInstanceRegistration();
    EXPECT_EQ(m_natives.Call("CreateLDSI", {Id(stranger), C::Float(500)}).m_unsigned, 0u);
    EXPECT_EQ(m_system.Regions().Count(), 0u);

    // The same ship with a radius and a speed above zero succeeds, so the refusals above come from
    // the arguments.
    const unsigned id = m_natives.Call("CreateTrafficControl", {Id(m_p_ship), C::Float(500), C::Float(80)}).m_id;
    const auto* p_traffic = KObjectCast<qcTrafficControlRegion>(id);
    ASSERT_NE(p_traffic, nullptr);
    EXPECT_EQ(p_traffic->SpeedLimit(), 80.0f);
}

TEST_F(RegionPackageTest, ARegionOfNoSystemIsLeftAlone)
{
    // Lives on the stack and belongs to no system, so the native must not delete it.
    qcLDSIRegion loose(tPosition(0, 0, 0), 100);
    KcRegistry::Instance().FinishInstanceRegistration();
    m_natives.Call("Destroy", {Id(&loose)});
    EXPECT_EQ(KObjectCast<qcLDSIRegion>(loose.ID()), &loose);
}

TEST_F(RegionPackageTest, AScriptInhibitsTheLDSDriveAroundAShip)
{
    cPackageScript script;
    // The arguments are loaded in the native's order, ship id and then radius; the 2 in the call
    // is their number, and Pop drops the result.
    ASSERT_TRUE(script.Run("", " LoadImmediate32U " + script.Cell(m_p_ship->ID()) +
                                   "\n LoadImmediate32U 2000.0\n call qRegion.CreateLDSI 2\n Pop\n"));
    ASSERT_EQ(m_system.Regions().Count(), 1u);
    EXPECT_EQ(m_system.Regions()[0]->Radius(), 2000.0f);
}
}  // namespace
