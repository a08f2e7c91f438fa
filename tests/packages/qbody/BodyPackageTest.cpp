/*
 * Checks the qBody natives against planets, moons and stations of the sample geography. The
 * fixture looks up a planet and its moon once, and the tests compare the IDs the natives return
 * with those entities, including cases where the answer has to be nothing.
 */
#include <gtest/gtest.h>

#include "game/universe/Planet.h"
#include "support/GeographyPackageTesting.h"

namespace
{
using C = cNativeCaller;
using tPosition = KcGenericVector<double>;

class BodyPackageTest : public GeographyPackageTest
{
protected:
    BodyPackageTest() : GeographyPackageTest("qBody") {}

    // Initialised after the base constructor has run, which the Entity lookups depend on.
    qcPlanet* m_p_harrow = Entity<qcPlanet>("kestrel", "harrow");
    qcPlanet* m_p_moon = Entity<qcPlanet>("kestrel", "harrow_moon");
};

TEST_F(BodyPackageTest, RegistersItsNatives)
{
    ASSERT_NE(m_natives.Package(), nullptr);
    EXPECT_EQ(m_natives.Package()->NativeCount(), 8u);
}

TEST_F(BodyPackageTest, ABodyOfTheActiveSystemTellsItsTypeAndWhatOrbitsIt)
{
    // Zero is also the native's answer for a body it won't report on, so the real type must differ
    // from it.
    ASSERT_NE(m_p_harrow->BodyType(), 0u);
    EXPECT_EQ(m_natives.Call("Type", {Id(m_p_harrow)}).m_int, static_cast<int>(m_p_harrow->BodyType()));
    EXPECT_EQ(Found("HabitatsAroundBody", {Id(m_p_harrow)}),
              std::set<unsigned>{Entity("kestrel", "harrow_yard")->ID()});
    EXPECT_EQ(Found("OrbitingBodies", {Id(m_p_harrow)}), std::set<unsigned>{m_p_moon->ID()});
    EXPECT_TRUE(Found("OrbitingBodies", {Id(m_p_moon)}).empty());
    const qcPlanet* glimmer = Entity<qcPlanet>("lumen", "glimmer");
    ASSERT_NE(glimmer->BodyType(), 0u);
    EXPECT_EQ(m_natives.Call("Type", {Id(glimmer)}).m_int, 0) << "not in the active system";
    EXPECT_TRUE(Found("HabitatsAroundBody", {Id(glimmer)}).empty());
    EXPECT_TRUE(Found("HabitatsAroundBody", {C::Id(0)}).empty());
}

TEST_F(BodyPackageTest, TheFilterAndTheNearestKeepToBodies)
{
    const qcGeography* yard = Entity("kestrel", "harrow_yard");
    // The yard is no body: the filter must drop it, and Nearest must pass over it even when
    // measuring from the yard itself.
    const KtQuillValue set = m_natives.Ids({m_p_harrow->ID(), m_p_moon->ID(), yard->ID()});
    EXPECT_EQ(Found("FilterOnType", {set, C::Int(static_cast<int>(m_p_moon->BodyType()))}),
              std::set<unsigned>{m_p_moon->ID()});
    EXPECT_TRUE(Found("FilterOnType", {set, C::Int(99)}).empty());
    EXPECT_EQ(m_natives.Call("Nearest", {set, Id(yard)}).m_unsigned, m_p_harrow->ID());
    // A body that is in the set counts as nearest to itself.
    EXPECT_EQ(m_natives.Call("Nearest", {set, Id(m_p_moon)}).m_unsigned, m_p_moon->ID());
    EXPECT_EQ(m_natives.Call("FindByName", {m_natives.Text("harrow_moon")}).m_unsigned, m_p_moon->ID());
    EXPECT_EQ(m_natives.Call("Cast", {Id(yard)}).m_unsigned, 0u);
}
}  // namespace
