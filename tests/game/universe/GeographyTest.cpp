// The geography base: state kept in the saved game, the tree through the
// indexes, and what a fixed object refuses to do.
#include "game/universe/Geography.h"

#include "game/core/SaveGame.h"
#include "game/universe/SolarSystem.h"

#include <gtest/gtest.h>

namespace
{
// Counts the avatar work a hide or an unhide asks for.
class qcCountingGeography : public qcGeography
{
public:
    // The overrides count and do nothing else, so a test can tell how often hiding reached the
    // avatar without one being built.
    void CreateAvatar() override { ++m_created; }
    void DestroyAvatar() override { ++m_destroyed; }

    int m_created = 0;
    int m_destroyed = 0;
};

class GeographyTest : public ::testing::Test
{
protected:
    // The saved game is shared by the whole program and keeps flags by system and index. It is
    // cleared before and after each test, or an object hidden at index 3 in one test would start
    // hidden in the next.
    GeographyTest() { qcSaveGame::Instance().ResetGeography(); }
    ~GeographyTest() override { qcSaveGame::Instance().ResetGeography(); }

    // A counting object of the system with the indexes.
    qcCountingGeography* Add(short index, short parent)
    {
        // The system holds the object and the test gets a plain pointer. A test that deletes one
        // removes it from the system first.
        auto* geography = new qcCountingGeography;
        geography->SetGeographyIndex(index);
        geography->SetGeographyParentIndex(parent);
        m_system.AddSim(geography);
        return geography;
    }
    // Reads the saved record itself, not the object's view of it. The index must not be negative:
    // -1 would be cast to the largest unsigned value.
    unsigned SavedFlags(short index) const
    {
        return qcSaveGame::Instance().Flags(m_system, static_cast<unsigned>(index));
    }

    qcSolarSystem m_system{"map:/geog/test/kestrel.map"};
};

TEST_F(GeographyTest, AFreshObjectIsAQuietFixedObjectOfNoFile)
{
    qcCountingGeography geography;
    // An index of -1 marks an object that came from no record.
    EXPECT_EQ(geography.GeographyIndex(), -1);
    EXPECT_EQ(geography.GeographyParentIndex(), -1);
    EXPECT_EQ(geography.SensorType(), qiSim::ST_Default);
    EXPECT_EQ(geography.Brightness(), -1.0f);
    EXPECT_FALSE(geography.VisibleToSensor());
    EXPECT_TRUE(geography.IsSimFlagSet(KiSim::sim_non_cullable));
    EXPECT_FALSE(geography.IsAnySimFlagSet(KiSim::sim_transmit | KiSim::sim_update));
    EXPECT_TRUE(qcGeography::StaticClass()->IsAbstract());
    EXPECT_EQ(qcGeography::StaticClass()->BaseClass(), qiSim::StaticClass());
}

TEST_F(GeographyTest, HidingTwiceDoesTheWorkOnce)
{
    qcCountingGeography* geography = Add(3, 0);
    // A fresh object is not visible to sensors, so this is switched on first to let the hide be
    // seen switching it off.
    geography->SetSensorVisibility(true);
    EXPECT_FALSE(geography->IsHidden());

    geography->SetHidden(true, false);
    EXPECT_TRUE(geography->IsHidden());
    // Compared as a whole value, so the hide must set its own bit and no other.
    EXPECT_EQ(SavedFlags(3), unsigned{qcSaveGame::F_Hidden});
    EXPECT_TRUE(geography->IsSimFlagSet(KiSim::sim_hidden | KiSim::sim_no_collision));
    EXPECT_FALSE(geography->VisibleToSensor());
    EXPECT_EQ(geography->m_destroyed, 1);

    // The second hide sees the saved bit and leaves even the sim alone.
    geography->ClearSimFlag(KiSim::sim_hidden);
    geography->SetHidden(true, false);
    EXPECT_EQ(geography->m_destroyed, 1);
    EXPECT_FALSE(geography->IsSimFlagSet(KiSim::sim_hidden));

    // With true as the second argument the unhide clears the flags and makes the avatar again but
    // leaves sensor visibility as the hide left it, which is off.
    geography->SetHidden(false, true);
    EXPECT_FALSE(geography->IsHidden());
    EXPECT_EQ(SavedFlags(3), 0u);
    EXPECT_FALSE(geography->IsAnySimFlagSet(KiSim::sim_hidden | KiSim::sim_no_collision));
    EXPECT_FALSE(geography->VisibleToSensor()) << "kept";
    EXPECT_EQ(geography->m_created, 1);
}

TEST_F(GeographyTest, TheStateLivesInTheSavedGameNotInTheObject)
{
    // Three separate marks are set, so each has to come back through the saved game and not
    // through the object deleted below.
    qcCountingGeography* first = Add(5, 0);
    first->SetHidden(true, false);
    first->SetMapVisibility(false);
    first->SetDestroyed(true);
    m_system.RemoveSim(first);
    delete first;

    // Another object of the same record in a system of the same name.
    qcSolarSystem again{m_system.Name()};
    auto* second = new qcCountingGeography;
    second->SetGeographyIndex(5);
    again.AddSim(second);
    EXPECT_TRUE(second->IsHidden());
    EXPECT_FALSE(second->IsVisibleOnMap());
    EXPECT_TRUE(second->IsDestroyed());

    // Undoing two marks must leave the third bit alone.
    second->SetMapVisibility(true);
    second->SetDestroyed(false);
    EXPECT_TRUE(second->IsVisibleOnMap());
    EXPECT_FALSE(second->IsDestroyed());
    EXPECT_EQ(SavedFlags(5), unsigned{qcSaveGame::F_Hidden});
}

TEST_F(GeographyTest, InNoWorldAnObjectIsHiddenOffTheMapAndWhole)
{
    qcCountingGeography geography;
    // The index is valid, so the missing star system is the only reason for the answers that
    // follow.
    geography.SetGeographyIndex(2);
    EXPECT_TRUE(geography.IsHidden());
    EXPECT_FALSE(geography.IsVisibleOnMap());
    EXPECT_FALSE(geography.IsDestroyed());
    // Outside a system the setters do nothing: the answers stay the same, the avatar is not
    // touched and no entry is added to the saved table.
    geography.SetDestroyed(true);
    geography.SetMapVisibility(true);
    geography.SetHidden(true, false);
    EXPECT_FALSE(geography.IsDestroyed());
    EXPECT_FALSE(geography.IsVisibleOnMap());
    EXPECT_EQ(geography.m_destroyed, 0);
    EXPECT_EQ(geography.GeogParent(), nullptr);
    EXPECT_EQ(qcSaveGame::Instance().GeographyFlagTable().Count(), 0u);

    // A plain world is no star system either.
    KcWorld world;
    auto* placed = new qcCountingGeography;
    world.AddSim(placed);
    EXPECT_TRUE(placed->IsHidden());
    EXPECT_FALSE(placed->IsVisibleOnMap());
}

TEST_F(GeographyTest, ParentsAndDirectChildrenComeThroughTheIndexes)
{
    // The tree is planet 1 with moon 2 and station 3 below it, and dock 4 below the station.
    qcCountingGeography* planet = Add(1, 0);
    qcCountingGeography* moon = Add(2, 1);
    qcCountingGeography* station = Add(3, 1);
    qcCountingGeography* dock = Add(4, 3);
    EXPECT_EQ(moon->GeogParent(), planet);
    EXPECT_EQ(dock->GeogParent(), station);
    // A parent index that matches no object gives null.
    EXPECT_EQ(Add(5, 9)->GeogParent(), nullptr) << "no such record";

    KcSet<unsigned> children;
    // A leftover entry shows that the set is emptied before it is filled: the count below is 2,
    // not 3.
    children.Add(77);
    // Class 0 leaves nothing out. Only objects whose parent index equals the planet's own index
    // are taken, so the dock is not reached.
    planet->GeogChildren(0, children);
    EXPECT_EQ(children.Count(), 2u);
    EXPECT_TRUE(children.Contains(moon->ID()));
    EXPECT_TRUE(children.Contains(station->ID()));
    EXPECT_FALSE(children.Contains(dock->ID())) << "a grandchild";

    // Leaving out a class leaves out its subclasses too.
    planet->GeogChildren(qcGeography::StaticClassID(), children);
    EXPECT_EQ(children.Count(), 0u);
    // The dock is a geography and so also a qiSim; naming the base class leaves it out.
    station->GeogChildren(qiSim::StaticClassID(), children);
    EXPECT_EQ(children.Count(), 0u);
    station->GeogChildren(0, children);
    EXPECT_EQ(children.Count(), 1u);

    // Objects of no file are in nobody's tree.
    qcCountingGeography* loose = Add(-1, -1);
    Add(-1, -1);
    loose->GeogChildren(0, children);
    EXPECT_EQ(children.Count(), 0u);
    EXPECT_EQ(loose->GeogParent(), nullptr);
}

TEST_F(GeographyTest, DestroyingHidesInsteadOfDeleting)
{
    qcCountingGeography* geography = Add(6, 0);
    // Destroy on a geography works as a hide that also takes it off the map. It stays in the
    // system without the sim's destroyed flag, and the saved destroyed mark, which SetDestroyed
    // controls, stays clear.
    geography->Destroy();
    EXPECT_TRUE(m_system.ContainsSim(geography));
    EXPECT_FALSE(geography->IsSimFlagSet(KiSim::sim_destroyed));
    EXPECT_TRUE(geography->IsHidden());
    EXPECT_FALSE(geography->IsVisibleOnMap());
    EXPECT_FALSE(geography->IsDestroyed());
    EXPECT_EQ(geography->m_destroyed, 1);
}

TEST_F(GeographyTest, GeographyNeverCollidesWithGeographyNorMoves)
{
    qcCountingGeography* a = Add(1, 0);
    qcCountingGeography* b = Add(2, 0);
    // A plain sim stands in for anything that is not geography; the refusal depends on what the
    // other object is.
    qiSim ship;
    EXPECT_FALSE(a->CanCollideWith(*b));
    EXPECT_TRUE(a->CanCollideWith(ship));

    // At this speed a moving object would be at x = 100 after the one second.
    a->SetVelocity(KcGenericVector<float>(100, 0, 0));
    a->Simulate(1.0f);
    EXPECT_EQ(a->Position().x, 0.0);
}

TEST_F(GeographyTest, ACloneIsAPlainObjectOfNoFile)
{
    qcCountingGeography* original = Add(4, 2);
    original->SetName("Harrow");
    // The counting class has no class record of its own, so the clone comes back as a qcGeography
    // and must be cast to that, not to the counting type.
    KcObject* clone = original->Clone();
    ASSERT_EQ(clone->ClassID(), qcGeography::StaticClassID());
    auto* copy = static_cast<qcGeography*>(clone);
    EXPECT_EQ(copy->Name(), KcString("Harrow"));
    // The copy does not take over the indexes; with them it would share the original's saved flags
    // and its place in the tree.
    EXPECT_EQ(copy->GeographyIndex(), -1);
    EXPECT_EQ(copy->GeographyParentIndex(), -1);
    // The clone was put in no system, so the test deletes it.
    delete clone;
}
}  // namespace
