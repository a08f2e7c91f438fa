/*
 * Checks the script natives that deal with Lagrange points, calling them by name and comparing
 * each answer with the C++ objects behind it. The geography fixture supplies two star systems, of
 * which "kestrel" is the active one, and the tests share three of its points. Ids stand for
 * objects in both directions, so objects a test makes itself must be registered before their ids
 * are passed. The last test goes through a real script instead of the native caller, which also
 * covers how arguments are pushed.
 */
#include <gtest/gtest.h>

#include "engine/utils/Random.h"
#include "support/GeographyPackageTesting.h"
#include "support/PackageScriptTesting.h"

namespace
{
using C = cNativeCaller;
using tPoint = qcLagrangePointWaypoint;
using tPosition = KcGenericVector<double>;

class LagrangePointPackageTest : public GeographyPackageTest
{
protected:
    LagrangePointPackageTest() : GeographyPackageTest("qLagrangePoint") {}

    // These initialisers run after the base class constructor, so the lookups depend on the
    // geography already being set up there.
    tPoint* m_p_gate = Entity<tPoint>("kestrel", "kestrel_lumen_gate");
    tPoint* m_p_near = Entity<tPoint>("kestrel", "kestrel_near_point");
    tPoint* m_p_far = Entity<tPoint>("kestrel", "kestrel_far_point");
};

TEST_F(LagrangePointPackageTest, RegistersItsNatives)
{
    ASSERT_NE(m_natives.Package(), nullptr);
    EXPECT_EQ(m_natives.Package()->NativeCount(), 10u);
}

TEST_F(LagrangePointPackageTest, APointIsInterstellarOnlyInTheActiveSystem)
{
    const tPoint* lumen_gate = Entity<tPoint>("lumen", "lumen_kestrel_gate");
    // Both gates are interstellar as objects. The false answer for the "lumen" gate below can
    // therefore come only from its system not being the active one.
    ASSERT_TRUE(m_p_gate->IsInterstellar() && lumen_gate->IsInterstellar());
    EXPECT_TRUE(m_natives.Call("Interstellar", {Id(m_p_gate)}).Bool());
    EXPECT_FALSE(m_natives.Call("Interstellar", {Id(lumen_gate)}).Bool());
    EXPECT_FALSE(m_natives.Call("Interstellar", {Id(m_p_near)}).Bool());
    EXPECT_EQ(m_natives.Call("DestinationCount", {Id(m_p_gate)}).m_unsigned, m_p_gate->DestinationCount());
    // An id of 0 names no point and counts as having no destinations.
    EXPECT_EQ(m_natives.Call("DestinationCount", {C::Id(0)}).m_unsigned, 0u);
}

TEST_F(LagrangePointPackageTest, DestinationsAreTheKnownPointsOfTheirKind)
{
    // All three points are made known first, so that the far point can then be taken back and its
    // absence from the lists means something.
    for (tPoint* point : {m_p_gate, m_p_near, m_p_far}) {
        m_natives.Call("SetUsable", {Id(point), C::Int(1)});
    }
    // The flag is left out here, and a missing argument reads as false, so the point becomes
    // unknown again.
    m_natives.Call("SetUsable", {Id(m_p_far)});
    EXPECT_FALSE(m_p_far->IsKnown());
    EXPECT_TRUE(m_p_near->IsKnown());
    // From the gate, only the near point remains: the far one is no longer known and the gates are
    // not local.
    EXPECT_EQ(Found("LocalDestinations", {Id(m_p_gate)}), std::set<unsigned>{m_p_near->ID()});
    const tPoint* hobbs_gate = Entity<tPoint>("kestrel", "kestrel_hobbs_gate");
    EXPECT_EQ(Found("InterstellarDestinations", {Id(m_p_near)}),
              (std::set<unsigned>{m_p_gate->ID(), hobbs_gate->ID()}));
    tPoint stray;
    // The stray point's id is used next, so registration has to be finished first.
    KcRegistry::Instance().FinishInstanceRegistration();
    EXPECT_TRUE(Found("LocalDestinations", {Id(&stray)}).empty()) << "a point in no system";
    EXPECT_TRUE(Found("InterstellarDestinations", {C::Id(0)}).empty());
}

TEST_F(LagrangePointPackageTest, TheFilterKeepsTheInterstellarPointsAndNamesFindOnlyPoints)
{
    // The set mixes an interstellar point, a local point, a station and an id that is no point.
    // Only the first may come through the filter.
    const KtQuillValue set =
        m_natives.Ids({m_p_gate->ID(), m_p_near->ID(), Entity("kestrel", "harrow_yard")->ID(), 0xDEAD});
    EXPECT_EQ(Found("FilterOnInterstellarDestination", {set}), std::set<unsigned>{m_p_gate->ID()});
    EXPECT_TRUE(Found("FilterOnInterstellarDestination", {}).empty());
    EXPECT_EQ(m_natives.Call("FindByName", {m_natives.Text("kestrel_far_point")}).m_unsigned, m_p_far->ID());
    EXPECT_EQ(m_natives.Call("FindByName", {m_natives.Text("harrow_yard")}).m_unsigned, 0u);
    EXPECT_EQ(m_natives.Call("Cast", {Id(m_p_far)}).m_unsigned, m_p_far->ID());
}

TEST_F(LagrangePointPackageTest, TheNearestIsAPointAndTheFirstMetOfEquals)
{
    GameWorld world;
    tPoint* left = world.Add(new tPoint(), tPosition(-100, 0, 0));
    tPoint* right = world.Add(new tPoint(), tPosition(100, 0, 0));
    tPoint* far = world.Add(new tPoint(), tPosition(0, 0, 500));
    qiSim* sim = world.Add(MakeTarget(), tPosition(0, 0, 0));
    KcRegistry::Instance().FinishInstanceRegistration();
    // Left and right both lie 100 from the sim and far lies 500 away, so two members tie for
    // nearest.
    const KtQuillValue tie = m_natives.Ids({far->ID(), right->ID(), left->ID()});
    // The winner of the tie depends on the order in which the script set is walked, not on the
    // order the ids were given. The expected id is therefore read from the set itself, as its
    // first member that is not the far point.
    const unsigned first = [&] {
        for (unsigned id : KcScriptSet::Find(tie.m_handle)->Set()) {
            if (id != far->ID())
                return id;
        }
        return 0u;
    }();
    EXPECT_EQ(m_natives.Call("Nearest", {tie, Id(sim)}).m_unsigned, first);
    EXPECT_EQ(m_natives.Call("Nearest", {m_natives.Ids({}), Id(sim)}).m_unsigned, 0u);
    const KtQuillValue stations = m_natives.Ids({Entity("kestrel", "harrow_yard")->ID()});
    EXPECT_EQ(m_natives.Call("Nearest", {stations, Id(sim)}).m_unsigned, 0u) << "no member of the class";
    EXPECT_EQ(m_natives.Call("Cast", {Id(sim)}).m_unsigned, 0u);
}

TEST_F(LagrangePointPackageTest, ARandomPickOfOneDrawsNoNumber)
{
    KSRand(77);
    // This records what the first number after seeding is. Seeding again with 77 rewinds the
    // generator, so if the pick from a single member drew a number, the later KRand() would give
    // the second value and the comparison would fail.
    const int first_draw = KRand();
    KSRand(77);
    const unsigned stray = 0xBEEF;
    EXPECT_EQ(m_natives.Call("Random", {m_natives.Ids({stray})}).m_unsigned, stray) << "no class check";
    EXPECT_EQ(KRand(), first_draw);
    EXPECT_EQ(m_natives.Call("Random", {m_natives.Ids({})}).m_unsigned, 0u);
    const std::set<unsigned> members{m_p_gate->ID(), m_p_near->ID(), m_p_far->ID()};
    std::set<unsigned> drawn;
    // Forty picks from three members would miss one of them with a chance of about 3 * (2/3)^40,
    // below one in a million.
    for (int i = 0; i < 40; ++i) {
        drawn.insert(
            m_natives.Call("Random", {m_natives.Ids({m_p_gate->ID(), m_p_near->ID(), m_p_far->ID()})}).m_unsigned);
    }
    EXPECT_EQ(drawn, members);
}

TEST_F(LagrangePointPackageTest, AScriptMakesAPointUsable)
{
    cPackageScript script;
    // The id returned by FindByName stays on the stack as the first argument, LoadOne adds 1 as
    // the second, and Pop drops the result of SetUsable.
    ASSERT_TRUE(script.Run("string \"kestrel_near_point\"\n",
                           " LoadString 0\n call qLagrangePoint.FindByName 1\n LoadOne\n"
                           " call qLagrangePoint.SetUsable 2\n Pop\n"));
    EXPECT_TRUE(m_p_near->IsKnown());
}
}  // namespace
