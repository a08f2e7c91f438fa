/*
 * Checks the qFaction natives against the shared qcFactions instance, which the fixture creates
 * afresh for each test and destroys afterwards. Factions are made through the package's own Create
 * native, and the returned id is cast back to a qcFaction so that script results can be compared
 * with the object itself. The tests cover lookup, listing, the mapping between feeling levels and
 * bands, and the limits on stored feelings. The last one runs the same native from an assembled
 * script.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/universe/Factions.h"
#include "support/PackageScriptTesting.h"
#include "support/PackageTesting.h"

namespace
{
using C = cNativeCaller;

class FactionPackageTest : public ::testing::Test
{
protected:
    FactionPackageTest() { qcFactions::Create(); }
    ~FactionPackageTest() override { qcFactions::Destroy(); }

    // A faction made through the package.
    qcFaction* Create(const char* name, int allegiance)
    {
        // The native hands back an id, not a pointer; the cast gives null if that id names no
        // faction, and the expectation then reports the name.
        const unsigned id = m_natives.Call("Create", {m_natives.Text(name), C::Int(0), C::Int(allegiance)}).m_id;
        qcFaction* p_faction = KObjectCast<qcFaction>(id);
        EXPECT_NE(p_faction, nullptr) << name;
        return p_faction;
    }
    static KtQuillValue Id(const KcObject* object) { return C::Id(object->ID()); }

    cNativeCaller m_natives{"qFaction"};
};

TEST_F(FactionPackageTest, RegistersItsNatives)
{
    ASSERT_NE(m_natives.Package(), nullptr);
    EXPECT_EQ(m_natives.Package()->NativeCount(), 11u);
}

TEST_F(FactionPackageTest, CreatingAFactionTwiceKeepsTheFirst)
{
    qcFaction* navy = Create("navy", 4);
    // The second call asks for allegiance 9 but must return the existing object, whose allegiance
    // stays 4.
    EXPECT_EQ(Create("navy", 9), navy);
    EXPECT_EQ(m_natives.Call("Allegiance", {Id(navy)}).m_int, 4);
    EXPECT_EQ(m_natives.Call("Find", {m_natives.Text("navy")}).m_unsigned, navy->ID());
    EXPECT_EQ(m_natives.Call("Find", {m_natives.Text("nobody")}).m_unsigned, 0u);
    EXPECT_EQ(m_natives.Call("Cast", {Id(navy)}).m_unsigned, navy->ID());
    const KcScriptString* p_name = m_natives.CallForString("Name", {Id(navy)});
    ASSERT_NE(p_name, nullptr);
    EXPECT_EQ(p_name->String(), "navy");
    EXPECT_EQ(Create("strays", 55)->Allegiance(), 0) << "no allegiance past the table";
    EXPECT_EQ(Create("lost", -3)->Allegiance(), 0);
}

TEST_F(FactionPackageTest, AllListsEachFactionOnce)
{
    const qcFaction* navy = Create("navy", 1);
    const qcFaction* raiders = Create("raiders", 2);
    const KcScriptList* p_all = m_natives.CallForList("All");
    ASSERT_NE(p_all, nullptr);
    std::vector<unsigned> ids;
    for (unsigned id : p_all->List()) {
        ids.push_back(id);
    }
    // Comparing vectors checks order as well as content: the neutral faction, which the test never
    // made, comes first, then the others as they were created.
    const std::vector<unsigned> expected{qcFactions::Instance()->NeutralFaction().ID(), navy->ID(), raiders->ID()};
    EXPECT_EQ(ids, expected);
}

TEST_F(FactionPackageTest, BandsAndLevelsOfFeeling)
{
    // The edges belong to different sides: -0.6 is still in band 0 while -0.59 is in band 1, and
    // 0.6 is still in band 3 while 0.61 is in band 4.
    const struct
    {
        float m_level;
        int m_band;
    } bands[] = {{-0.6f, 0}, {-0.59f, 1}, {0.0f, 2}, {0.6f, 3}, {0.61f, 4}};
    for (const auto& b : bands) {
        EXPECT_EQ(m_natives.Call("FeelingType", {C::Float(b.m_level)}).m_int, b.m_band) << b.m_level;
    }
    // The way back from band to level gives one representative value per band, such as -0.4 for
    // band 1. Bands outside 0 to 4 give 0.
    const struct
    {
        int m_band;
        float m_level;
    } levels[] = {{1, -0.4f}, {4, 0.8f}, {5, 0.0f}, {-1, 0.0f}};
    for (const auto& l : levels) {
        EXPECT_FLOAT_EQ(m_natives.Call("FeelingLevel", {C::Int(l.m_band)}).m_float, l.m_level) << l.m_band;
    }
}

TEST_F(FactionPackageTest, FeelingsAreClampedAndTheNeutralFactionStaysNeutral)
{
    qcFaction* navy = Create("navy", 1);
    qcFaction* raiders = Create("raiders", 2);
    m_natives.Call("SetFeeling", {Id(navy), Id(raiders), C::Float(0.8f)});
    EXPECT_FLOAT_EQ(m_natives.Call("Feeling", {Id(navy), Id(raiders)}).m_float, 0.8f);
    // 0.8 + 0.5 would be 1.3 and is held at 1.0. The next step of -0.25 then gives 0.75, which
    // shows that the clamped value was stored and not just reported.
    m_natives.Call("IncrementFeeling", {Id(navy), Id(raiders), C::Float(0.5f)});
    EXPECT_EQ(m_natives.Call("Feeling", {Id(navy), Id(raiders)}).m_float, 1.0f);
    m_natives.Call("IncrementFeeling", {Id(navy), Id(raiders), C::Float(-0.25f)});
    EXPECT_FLOAT_EQ(m_natives.Call("Feeling", {Id(navy), Id(raiders)}).m_float, 0.75f);
    qcFaction& neutral = qcFactions::Instance()->NeutralFaction();
    // Read before the attempt to change it, so the check below compares with the level the neutral
    // faction really had.
    const float neutral_level = neutral.Feeling(raiders->ID());
    m_natives.Call("SetFeeling", {Id(&neutral), Id(raiders), C::Float(-1)});
    EXPECT_EQ(m_natives.Call("Feeling", {Id(&neutral), Id(raiders)}).m_float, neutral_level);
    EXPECT_EQ(m_natives.Call("Feeling", {C::Id(0), Id(raiders)}).m_float, 0.0f);
    EXPECT_EQ(m_natives.Call("Allegiance", {C::Id(0)}).m_int, 0);
}

TEST_F(FactionPackageTest, AScriptMakesAFactionByName)
{
    cPackageScript script;
    // The arguments are pushed in order: the name, a zero, then 12 as the allegiance. Pop drops
    // the id that Create returns, so the faction has to be found by name afterwards.
    ASSERT_TRUE(script.Run("string \"wardens\"\n",
                           " LoadString 0\n LoadZero\n LoadImmediate8I 12\n call qFaction.Create 3\n Pop\n"));
    const qcFaction* p_wardens = qcFactions::FindFaction(KcString("wardens"));
    ASSERT_NE(p_wardens, nullptr);
    EXPECT_EQ(p_wardens->Allegiance(), 12);
}
}  // namespace
