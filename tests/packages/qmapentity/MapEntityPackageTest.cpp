/*
 * Checks the map entity natives over a sample cluster with two systems, "kestrel" being the active
 * one. Some natives answer for the active system and have a twin that takes a system's name; the
 * tests compare both with the sets the system objects hold. Entities are passed as ids, and the
 * tests also pass ids that name nothing to pin down the fallback answers. Several tests change
 * entities or place ships of their own, which have to be registered before a native can find them.
 */
#include <gtest/gtest.h>

#include <set>

#include "game/universe/Planet.h"
#include "support/GeographyPackageTesting.h"
#include "support/PackageScriptTesting.h"

namespace
{
using C = cNativeCaller;
using tPosition = KcGenericVector<double>;

class MapEntityPackageTest : public GeographyPackageTest
{
protected:
    MapEntityPackageTest() : GeographyPackageTest("qMapEntity") {}
};

TEST_F(MapEntityPackageTest, RegistersItsNatives)
{
    ASSERT_NE(m_natives.Package(), nullptr);
    EXPECT_EQ(m_natives.Package()->NativeCount(), 31u);
}

TEST_F(MapEntityPackageTest, AllegiancesRunFrom0To54)
{
    // Both ends of the range come back unchanged, while 55 and -1 become 0. A result of 0
    // therefore does not tell a valid allegiance 0 from a rejected number.
    const struct
    {
        int m_given;
        int m_cast;
    } cases[] = {{54, 54}, {0, 0}, {17, 17}, {55, 0}, {-1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(m_natives.Call("CastIntToAllegiance", {C::Int(c.m_given)}).m_int, c.m_cast) << c.m_given;
    }
}

TEST_F(MapEntityPackageTest, TheActiveAndANamedSystemGiveTheirCentreAndSets)
{
    const qcSolarSystem& kestrel = m_cluster.System("kestrel");
    const qcSolarSystem& lumen = m_cluster.System("lumen");
    const KcScriptString* p_name = m_natives.CallForString("SystemName");
    ASSERT_NE(p_name, nullptr);
    EXPECT_EQ(p_name->String(), kestrel.Name());
    ASSERT_NE(kestrel.SystemCentre(), nullptr);
    EXPECT_EQ(m_natives.Call("SystemCentre").m_unsigned, kestrel.SystemCentre()->ID());
    EXPECT_EQ(m_natives.Call("SystemCentreInSystem", {SystemName("lumen")}).m_unsigned, lumen.SystemCentre()->ID());
    EXPECT_EQ(Found("SystemHabitats", {}), KSetIds(kestrel.HabitatSet()));
    EXPECT_EQ(Found("SystemBodiesInSystem", {SystemName("lumen")}), KSetIds(lumen.BodySet()));
    EXPECT_EQ(Found("SystemLagrangePointsInSystem", {SystemName("lumen")}), KSetIds(lumen.LagrangePointSet()));
    // The expected answer is built as the union of bodies, habitats and Lagrange points; a
    // std::set keeps an id once even if two of the sets hold it.
    std::set<unsigned> all = KSetIds(kestrel.BodySet());
    for (const KcSet<unsigned>* p_set : {&kestrel.HabitatSet(), &kestrel.LagrangePointSet()}) {
        const std::set<unsigned> ids = KSetIds(*p_set);
        all.insert(ids.begin(), ids.end());
    }
    const KcScriptSet* p_entities = m_natives.CallForSet("SystemEntities");
    ASSERT_NE(p_entities, nullptr);
    EXPECT_EQ(KSetIds(p_entities->Set()), all);
    // The comparison above goes through a std::set and would hide repeated ids, so the script
    // set's own count is checked as well.
    EXPECT_EQ(p_entities->Set().Count(), all.size()) << "each id once";
    // This keeps the comparison from passing on an almost empty system.
    EXPECT_GE(all.size(), 8u);

    // A well-formed name of a system that does not exist gives 0 or an empty set.
    const KtQuillValue unknown = m_natives.Text("map:/geog/fellmarch/nowhere");
    EXPECT_EQ(m_natives.Call("SystemCentreInSystem", {unknown}).m_unsigned, 0u);
    EXPECT_TRUE(Found("SystemEntitiesInSystem", {unknown}).empty());
    EXPECT_TRUE(Found("SystemHabitatsInSystem", {}).empty()) << "no name, no system";
    const qcGeography* yard = Entity("kestrel", "harrow_yard");
    EXPECT_EQ(m_natives.Call("FindByNameInSystem", {m_natives.Text("harrow_yard"), SystemName("kestrel")}).m_unsigned,
              yard->ID());
    EXPECT_EQ(m_natives.Call("FindByNameInSystem", {m_natives.Text("harrow_yard"), unknown}).m_unsigned, 0u);
    // The yard exists, but in the other system: the search stays inside the system named.
    EXPECT_EQ(m_natives.Call("FindByNameInSystem", {m_natives.Text("harrow_yard"), SystemName("lumen")}).m_unsigned,
              0u);
    EXPECT_EQ(m_natives.Call("FindByName", {m_natives.Text("harrow_yard")}).m_unsigned, yard->ID());
    EXPECT_EQ(m_natives.Call("Cast", {Id(yard)}).m_unsigned, yard->ID());
}

TEST_F(MapEntityPackageTest, TheTreeOfEntitiesByTheirIndexes)
{
    const qcGeography* harrow = Entity("kestrel", "harrow");
    const qcGeography* moon = Entity("kestrel", "harrow_moon");
    const qcGeography* yard = Entity("kestrel", "harrow_yard");
    EXPECT_EQ(m_natives.Call("Parent", {Id(moon)}).m_unsigned, harrow->ID());
    // A body at the top of the tree has the system's centre as its parent.
    EXPECT_EQ(m_natives.Call("Parent", {Id(harrow)}).m_unsigned, m_cluster.System("kestrel").SystemCentre()->ID());
    const std::set<unsigned> children = Found("Children", {Id(harrow)});
    EXPECT_TRUE(children.count(moon->ID()) && children.count(yard->ID()));
    EXPECT_TRUE(Found("Children", {C::Id(0)}).empty());
    const qcGeography* centre = m_cluster.System("kestrel").SystemCentre();
    // The centre has index 0, which is also the answer for an id that names nothing, so a caller
    // cannot tell the two apart by the index.
    ASSERT_EQ(centre->GeographyIndex(), 0);
    EXPECT_EQ(m_natives.Call("GeogIndex", {Id(centre)}).m_int, 0);
    EXPECT_EQ(m_natives.Call("GeogIndex", {Id(moon)}).m_int, moon->GeographyIndex());
    // Were the moon's index 0, the comparison above would also pass for a failed lookup.
    EXPECT_GT(moon->GeographyIndex(), 0);
    EXPECT_EQ(m_natives.Call("GeogIndex", {C::Id(0x7654321)}).m_int, 0);
    const KcScriptString* p_name = m_natives.CallForString("Name", {Id(moon)});
    ASSERT_NE(p_name, nullptr);
    EXPECT_EQ(p_name->String(), "harrow_moon");
    // The id comes straight back even though it names no entity, so the result is no proof that a
    // sim exists.
    EXPECT_EQ(m_natives.Call("SimForEntity", {C::Id(0x7654321)}).m_unsigned, 0x7654321u);
}

TEST_F(MapEntityPackageTest, DistancesLeaveOutBothRadiiAndSpanNoTwoSystems)
{
    GameWorld world;
    // The centres are 150 apart. With radii of 100 each the surfaces overlap by 50, and the
    // distance is held at 0 instead of going negative. With the second radius at 20 it is 150 -
    // 100 - 20 = 30.
    qcPlanet* first = world.Add(new qcPlanet(), tPosition(0, 0, 0));
    qcPlanet* second = world.Add(new qcPlanet(), tPosition(0, 0, 150));
    first->SetRadius(100);
    second->SetRadius(100);
    KcRegistry::Instance().FinishInstanceRegistration();
    EXPECT_EQ(m_natives.Call("EntityToEntityDistance", {Id(first), Id(second)}).m_float, 0.0f);
    second->SetRadius(20);
    EXPECT_FLOAT_EQ(m_natives.Call("EntityToEntityDistance", {Id(first), Id(second)}).m_float, 30.0f);
    const qcGeography* yard = Entity("kestrel", "harrow_yard");
    const qcGeography* elsewhere = Entity("lumen", "lumen_kestrel_gate");
    // This is the largest finite float, given for entities in different systems. It makes such a
    // pair lose any search for the nearest.
    EXPECT_EQ(m_natives.Call("EntityToEntityDistance", {Id(yard), Id(elsewhere)}).m_float, 3.4028235e38f);
    // A missing sim gives 0 instead, which a caller could mistake for contact.
    EXPECT_EQ(m_natives.Call("EntityToSimDistance", {Id(yard), C::Id(0)}).m_float, 0.0f);
}

TEST_F(MapEntityPackageTest, ShipsInRadiusAreTheActiveWorldsFlyingSimsStrictlyInside)
{
    qcSolarSystem& kestrel = m_cluster.System("kestrel");
    const qcGeography* yard = Entity("kestrel", "harrow_yard");
    const tPosition at = yard->Position();
    qcShip* inside = new qcShip();
    qcShip* on_the_edge = new qcShip();
    // One ship is half a unit inside the radius of 1000 and the other exactly on it. The edge is
    // excluded, so the second is found only once the radius grows to 1000.5. The target placed 10
    // away is no ship and appears in neither answer.
    kestrel.PlaceSim(inside, at + tPosition(0, 0, 999.5));
    kestrel.PlaceSim(on_the_edge, at + tPosition(0, 1000, 0));
    kestrel.PlaceSim(MakeTarget(), at + tPosition(0, 0, 10));
    KcRegistry::Instance().FinishInstanceRegistration();
    EXPECT_EQ(Found("ShipsInRadius", {Id(yard), C::Float(1000)}), std::set<unsigned>{inside->ID()});
    EXPECT_EQ(Found("ShipsInRadius", {Id(yard), C::Float(1000.5f)}),
              (std::set<unsigned>{inside->ID(), on_the_edge->ID()}));
    EXPECT_TRUE(Found("ShipsInRadius", {C::Id(0), C::Float(1000)}).empty());
}

TEST_F(MapEntityPackageTest, RestoringADestroyedStationMakesItWholeAndSeenAgain)
{
    qcGeography* yard = Entity("kestrel", "harrow_yard");
    const KtQuillValue id = Id(yard);
    m_natives.Call("SetDestroyed", {id, C::Int(1)});
    EXPECT_TRUE(m_natives.Call("IsDestroyed", {id}).Bool());
    // Hit points, the killed flag, map visibility and hiding are each spoiled separately, so the
    // restore below has to repair every one of them.
    yard->SetHitPoints(0);
    yard->SetKilled(true);
    m_natives.Call("SetMapVisibility", {id, C::Int(0)});
    m_natives.Call("SetHidden", {id, C::Int(1)});
    EXPECT_FALSE(m_natives.Call("IsVisibleOnMap", {id}).Bool());
    EXPECT_TRUE(m_natives.Call("IsHidden", {id}).Bool());
    // The flag is left out and reads as false, which asks for the station to be restored.
    m_natives.Call("SetDestroyed", {id});
    EXPECT_FALSE(m_natives.Call("IsDestroyed", {id}).Bool());
    EXPECT_EQ(yard->HitPoints(), yard->MaxHitPoints());
    EXPECT_FALSE(yard->IsKilled());
    EXPECT_FALSE(yard->IsSimFlagSet(KiSim::sim_destroyed));
    EXPECT_TRUE(m_natives.Call("IsVisibleOnMap", {id}).Bool());
    EXPECT_FALSE(m_natives.Call("IsHidden", {id}).Bool());

    // The station is whole now. Clearing the destroyed flag again must change nothing, so a
    // station hidden on purpose stays hidden and off the map.
    m_natives.Call("SetHidden", {id, C::Int(1)});
    m_natives.Call("SetMapVisibility", {id, C::Int(0)});
    m_natives.Call("SetDestroyed", {id, C::Int(0)});
    EXPECT_TRUE(m_natives.Call("IsHidden", {id}).Bool()) << "a whole station only stays so";
    EXPECT_FALSE(m_natives.Call("IsVisibleOnMap", {id}).Bool());
    // An id of 0 answers false to every question, visibility included, so false from
    // IsVisibleOnMap does not mean that an entity exists and is off the map.
    for (const char* flag : {"IsDestroyed", "IsHidden", "IsVisibleOnMap"}) {
        EXPECT_FALSE(m_natives.Call(flag, {C::Id(0)}).Bool()) << flag;
    }
}

TEST_F(MapEntityPackageTest, OnlyAStationHasARadiusOfInfluence)
{
    const qcStation* yard = Entity<qcStation>("kestrel", "harrow_yard");
    // With no population the expected radius would be 0, the same answer that entities other than
    // stations give.
    ASSERT_GT(yard->Population(), 0u);
    EXPECT_FLOAT_EQ(m_natives.Call("RadiusOfInfluence", {Id(yard)}).m_float,
                    static_cast<float>(yard->Population()) * qcStation::m_population_to_influence_factor);
    EXPECT_EQ(m_natives.Call("RadiusOfInfluence", {Id(Entity("kestrel", "harrow"))}).m_float, 0.0f);
}

TEST_F(MapEntityPackageTest, AScriptHidesAStationByName)
{
    cPackageScript script;
    // FindByName leaves the station's id as the first argument and LoadOne supplies the true flag
    // as the second.
    ASSERT_TRUE(script.Run("string \"harrow_yard\"\n",
                           " LoadString 0\n call qMapEntity.FindByName 1\n LoadOne\n call qMapEntity.SetHidden 2\n"
                           " Pop\n"));
    EXPECT_TRUE(Entity("kestrel", "harrow_yard")->IsHidden());
}
}  // namespace
