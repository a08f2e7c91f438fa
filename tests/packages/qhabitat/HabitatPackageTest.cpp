/*
 * Checks the qHabitat natives on stations of the test cluster supplied by GeographyPackageTest.
 * Results are compared with what the qcStation objects report themselves, and sets of ids go in
 * and out through the Ids and Found helpers. Several natives treat stations of the active system
 * differently from those elsewhere, so the tests use two stations in "kestrel" and one from
 * "lumen". Entities that are not stations, such as "harrow", are passed along to check that they
 * are turned away.
 */
#include <gtest/gtest.h>

#include "game/core/CargoPod.h"
#include "game/systems/Cannon.h"
#include "game/universe/Factions.h"
#include "support/GeographyPackageTesting.h"
#include "support/PackageScriptTesting.h"

namespace
{
using C = cNativeCaller;
using tPosition = KcGenericVector<double>;

class HabitatPackageTest : public GeographyPackageTest
{
protected:
    HabitatPackageTest() : GeographyPackageTest("qHabitat") {}
    // The reactive function's name is static to qcStation, so it is emptied here lest the script
    // test leave it set for others.
    ~HabitatPackageTest() override { qcStation::SetReactiveCallFunction(KcString()); }

    qcStation* m_p_yard = Entity<qcStation>("kestrel", "harrow_yard");
    qcStation* m_p_post = Entity<qcStation>("kestrel", "lumen_gate_post");
};

TEST_F(HabitatPackageTest, RegistersItsNatives)
{
    ASSERT_NE(m_natives.Package(), nullptr);
    EXPECT_EQ(m_natives.Package()->NativeCount(), 19u);
}

TEST_F(HabitatPackageTest, HabitatTypesRunTo122Save77And83)
{
    // Covers both ends and the gaps: 76 and 78 pass while 77 between them becomes 0, 122 is the
    // last valid type, and 123 and -1 become 0.
    const struct
    {
        int m_given;
        int m_cast;
    } cases[] = {{0, 0}, {76, 76}, {77, 0}, {78, 78}, {83, 0}, {122, 122}, {123, 0}, {-1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(m_natives.Call("CastIntToHabitatType", {C::Int(c.m_given)}).m_int, c.m_cast) << c.m_given;
    }
}

TEST_F(HabitatPackageTest, AStationElsewhereTellsOnlyItsInfluence)
{
    const qcStation* mine = nullptr;
    // Takes the first entry of the set that casts to a station; the assertion below stops the test
    // if the system has none.
    for (unsigned id : m_cluster.System("lumen").HabitatSet()) {
        if ((mine = KObjectCast<qcStation>(id)))
            break;
    }
    ASSERT_NE(mine, nullptr);
    // The station's own population and type must be nonzero, or the zeros expected from the
    // natives below would prove nothing.
    ASSERT_GT(mine->Population(), 0u);
    ASSERT_EQ(mine->HabitatType(), 1u);
    for (const char* native : {"Population", "Allegiance", "Type"}) {
        EXPECT_EQ(m_natives.Call(native, {Id(mine)}).m_int, 0) << native;
    }
    // The influence is the population times a static factor, so it still reveals a figure for a
    // station whose Population native reads 0.
    EXPECT_FLOAT_EQ(m_natives.Call("RadiusOfInfluence", {Id(mine)}).m_float,
                    static_cast<float>(mine->Population()) * qcStation::m_population_to_influence_factor);
    EXPECT_EQ(m_natives.Call("Population", {Id(m_p_yard)}).m_int, static_cast<int>(m_p_yard->Population()));
    EXPECT_GT(m_p_yard->Population(), m_p_post->Population());
    EXPECT_TRUE(m_natives.Call("IsOrbiting", {Id(mine)}).Bool());
    EXPECT_FALSE(m_natives.Call("IsOrbiting", {Id(Entity("kestrel", "harrow"))}).Bool());

    // Three ids with different answers: a station of type 1, a station of type 0 and an entity
    // that is no station. Filtering on 0 must return the yard alone, so the non-station may not
    // slip through as type 0. The filter also finds the lumen station by its real type, although
    // the Type native reports 0 for it.
    const KtQuillValue set = m_natives.Ids({mine->ID(), m_p_yard->ID(), Entity("kestrel", "harrow")->ID()});
    EXPECT_EQ(Found("FilterOnType", {set, C::Int(1)}), std::set<unsigned>{mine->ID()});
    EXPECT_EQ(Found("FilterOnType", {set, C::Int(0)}), std::set<unsigned>{m_p_yard->ID()});
    EXPECT_EQ(Found("FilterOrbiting", {set}).size(), 3u) << "a copy of the whole set";
}

TEST_F(HabitatPackageTest, TheFactionsAllegianceCountsInTheActiveSystemAndTheFilter)
{
    // This fixture has no factions of its own, so the shared instance is made here and destroyed
    // at the end of the test.
    qcFactions::Create();
    qcFaction* navy = qcFactions::Instance()->CreateFaction("navy", 1);
    qcFaction* raiders = qcFactions::Instance()->CreateFaction("raiders", 2);
    m_p_yard->SetFaction(navy);
    m_p_post->SetFaction(raiders);
    EXPECT_EQ(m_natives.Call("Allegiance", {Id(m_p_yard)}).m_int, 1);
    const KtQuillValue set = m_natives.Ids({m_p_yard->ID(), m_p_post->ID()});
    // Allegiance 2 belongs to the raiders, who hold the post; 3 belongs to nobody here and must
    // give an empty set.
    EXPECT_EQ(Found("FilterOnAllegiance", {set, C::Int(2)}), std::set<unsigned>{m_p_post->ID()});
    EXPECT_TRUE(Found("FilterOnAllegiance", {set, C::Int(3)}).empty());
    qcFactions::Destroy();
}

TEST_F(HabitatPackageTest, TheNearestStationAndTheLookupByName)
{
    qiSim* by_post = MakeTarget();
    // Ten units from the post, which makes it the expected answer among the stations in the set.
    m_cluster.System("kestrel").PlaceSim(by_post, m_p_post->Position() + tPosition(0, 0, 10));
    KcRegistry::Instance().FinishInstanceRegistration();
    const KtQuillValue set = m_natives.Ids({m_p_yard->ID(), m_p_post->ID(), Entity("kestrel", "harrow")->ID()});
    EXPECT_EQ(m_natives.Call("Nearest", {set, Id(by_post)}).m_unsigned, m_p_post->ID());
    EXPECT_EQ(m_natives.Call("Nearest", {m_natives.Ids({}), Id(by_post)}).m_unsigned, 0u);
    EXPECT_EQ(m_natives.Call("FindByName", {m_natives.Text("lumen_gate_post")}).m_unsigned, m_p_post->ID());
    // "harrow" exists in this system but is not a station, so the lookup by name must not return
    // it.
    EXPECT_EQ(m_natives.Call("FindByName", {m_natives.Text("harrow")}).m_unsigned, 0u);
}

TEST_F(HabitatPackageTest, DisarmingLocksTheWeaponsArmingGivesThemToTheAI)
{
    auto* cannon = new qcCannon();
    m_p_yard->AddSubsim(cannon);
    qiSim* target = MakeTarget();
    m_cluster.System("kestrel").PlaceSim(target, m_p_yard->Position() + tPosition(0, 0, 5000));
    KcRegistry::Instance().FinishInstanceRegistration();
    m_natives.Call("SetArmed", {Id(m_p_yard), C::Int(1)});
    EXPECT_EQ(cannon->Mode(), qiWeapon::M_Automatic);
    // Without the second argument the flag reads as zero, so this call disarms the station and
    // locks the cannon.
    m_natives.Call("SetArmed", {Id(m_p_yard)});
    EXPECT_EQ(cannon->Mode(), qiWeapon::M_Locked);
    // Starts from the locked state left by the call above, so the automatic mode seen next is the
    // work of this native.
    m_natives.Call("SetArmedWithTarget", {Id(m_p_yard), Id(target)});
    EXPECT_EQ(cannon->Mode(), qiWeapon::M_Automatic);
}

TEST_F(HabitatPackageTest, OnlyACargoPodIsSpewedAndOnlyByAStationWithASpewer)
{
    // The natives are compared with each station's own answer, so the loop holds whichever of the
    // two has a spewer.
    for (const qcStation* station : {m_p_yard, m_p_post}) {
        EXPECT_EQ(m_natives.Call("HasSpewer", {Id(station)}).Bool(), station->HasSpewer());
        EXPECT_EQ(m_natives.Call("HasSpewerSlotFree", {Id(station)}).Bool(), station->IsSpewerSlotFree());
    }
    // Prefers the post and falls back on the yard; the assertion that follows stops the test if
    // the chosen station has no free slot.
    qcStation* spewing = m_p_post->HasSpewer() ? m_p_post : m_p_yard;
    ASSERT_TRUE(spewing->IsSpewerSlotFree());
    // The yard is a valid object but of the wrong class for cargo, so only the type of the second
    // argument can be the cause of the refusal.
    EXPECT_FALSE(m_natives.Call("Spew", {Id(spewing), Id(m_p_yard)}).Bool()) << "no cargo pod";
    auto* pod = new qcCargoPod();
    m_cluster.System("kestrel").PlaceSim(pod, spewing->Position());
    KcRegistry::Instance().FinishInstanceRegistration();
    EXPECT_TRUE(m_natives.Call("Spew", {Id(spewing), Id(pod)}).Bool());
    // A null station fails even with a real pod, and an entity that is no station reads as having
    // no spewer.
    EXPECT_FALSE(m_natives.Call("Spew", {C::Id(0), Id(pod)}).Bool());
    EXPECT_FALSE(m_natives.Call("HasSpewer", {Id(Entity("kestrel", "harrow"))}).Bool());
}

TEST_F(HabitatPackageTest, AScriptNamesTheStationsReactiveFunction)
{
    cPackageScript script;
    // The script passes the name as its only argument and pops the call's result; the test then
    // reads the static the native wrote.
    ASSERT_TRUE(
        script.Run("string \"mission.OnStationHit\"\n", " LoadString 0\n call qHabitat.SetReactiveFunction 1\n Pop\n"));
    EXPECT_EQ(qcStation::m_damage_function, "mission.OnStationHit");
}
}  // namespace
