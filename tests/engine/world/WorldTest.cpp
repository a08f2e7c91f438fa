/*
 * Drives worlds through frames of exactly 100 ms on a test clock and checks how they cull, step,
 * hold, store and render their sims. The fixture owns the clock and one started world. Tests
 * allocate sims, hand them to a world, advance time and then read the call counters and flags the
 * sims carry. A world deletes the sims it still holds, so a test takes an ID before a tick that
 * may delete a sim, and deletes by hand the sims that have left their world. Single steps such as
 * the cull or the rendering of one sim are called directly, without a tick.
 */
#include "engine/world/World.h"
#include "support/StatisticTesting.h"

#include "engine/render/SceneNode.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/utils/Statistic.h"
#include "engine/world/Subsim.h"
#include "support/ArchiveTesting.h"
#include "support/SimTesting.h"
#include "support/TestClock.h"
#include "support/WorldTesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace
{

using tPosition = KcGenericVector<double>;
using tVector = KcGenericVector<float>;

// Remembers the flags each sim had when it was deleted.
class KcFlagRecordingSim : public KcTestSim
{
public:
    // Runs before the base destructors, so the ID and the flags can still be read here. Afterwards
    // the ID is the only key left to what the sim was.
    ~KcFlagRecordingSim() override { s_final_flags[ID()] = m_flags; }
    // Shared by the tests and not cleared between them. Reading an ID that was not recorded
    // inserts 0, which looks like a sim without flags, so a check that a flag is missing needs a
    // separate check that the sim is gone.
    static std::map<unsigned, unsigned> s_final_flags;
};

std::map<unsigned, unsigned> KcFlagRecordingSim::s_final_flags;

// The iterator comes by value, so rewinding it here does not move the caller's. Only addresses are
// compared; the sim itself is not read.
bool Contains(KcCompactArrayIterator<KiSim*> it, const KiSim* sim)
{
    for (it.First(); !it.IsDone(); it.Next()) {
        if (it.Current() == sim) {
            return true;
        }
    }
    return false;
}

class WorldTest : public ::testing::Test
{
protected:
    // The game time is static and outlives a test, so the timer is started anew here, after
    // m_clock has been constructed.
    WorldTest()
    {
        KnTimeWin32::GameTimerStart();
        KnTimeWin32::Tick();
        // Fills the frame history, so that every later frame is 100 ms.
        for (unsigned i = 0; i < 8; ++i) {
            Frame();
        }
        // Comes after the filling frames, so those lie before the world's start and the first
        // FrameAndTick of a test sees a single frame.
        m_world.Start();
    }

    // This body runs before the members are destroyed, so m_world deletes its remaining sims with
    // the timer already stopped.
    ~WorldTest() override { KnTimeWin32::GameTimerStop(); }

    // One frame of 100 ms of game time.
    void Frame()
    {
        // The clock has to move first: Tick measures the time passed since the last Tick, and in
        // the other order this frame's 100 ms would only show up one frame later.
        m_clock.Advance(100);
        KnTimeWin32::Tick();
    }

    void FrameAndTick()
    {
        Frame();
        m_world.Tick();
    }

    // Makes a sim on the heap and hands it to the given world, or to m_world when that is null.
    // The flags are set before the sim is placed, so the world meets it with them. The returned
    // pointer does not own the sim and dangles once the world has deleted it.
    template<class T = KcFlagRecordingSim>
    T* Add(const tPosition& position, unsigned flags = 0, KcWorld* world = nullptr)
    {
        T* sim = new T;
        sim->SetSimFlag(flags);
        (world ? world : &m_world)->PlaceSim(sim, position);
        return sim;
    }

    static bool Alive(const KiSim* sim, unsigned id) { return KObjectExists(id) && sim; }

    // Declared before m_world, so it is constructed first and destroyed last; the world never
    // lives without the clock.
    KcTestClock m_clock;
    KcWorld m_world;
};

TEST_F(WorldTest, RegisteredByNameWithTheObjectBase)
{
    // Only the class name goes in. The unique_ptr owns the new world, which is in no other hands.
    std::unique_ptr<KcObject> object(KcRegistry::Instance().CreateInstance(KcString("KcWorld")));
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsKindOf(KcWorld::StaticClass()));
    EXPECT_EQ(KcWorld::StaticClass()->BaseClass()->Name(), KcString("KcObject"));
}

// With no time accumulated the tick ends before the cull as well as before the stepping, which is
// why the sim does not even become interesting.
TEST_F(WorldTest, ATickWithoutGameTimeOnlyConsumesTheAccumulator)
{
    KcTestSim* sim = Add<KcTestSim>(tPosition(0, 0, 0));
    KnTimeWin32::GameTimerStop();
    // The rest depends on the stopped timer giving a delta of exactly 0.
    ASSERT_EQ(KnTimeWin32::GameDeltaTime(), 0u);
    m_world.Tick();
    // Start was called in the fixture's constructor, yet after a tick without time the world does
    // not count as running. The tick with time further down turns this to true.
    EXPECT_FALSE(m_world.IsRunning());
    EXPECT_EQ(sim->m_calls.m_think, 0u);
    EXPECT_EQ(sim->m_calls.m_become_interesting, 0u);
    EXPECT_FALSE(sim->IsSimFlagSet(KiSim::sim_interesting));

    KnTimeWin32::GameTimerStart();
    KnTimeWin32::Tick();
    FrameAndTick();
    EXPECT_TRUE(m_world.IsRunning());
    EXPECT_GT(KnTimeWin32::GameDeltaTime(), 0u);
    // Game time is counted in milliseconds and the world's delta in seconds: 100 ms gives 0.1.
    EXPECT_FLOAT_EQ(m_world.DeltaTime(), KnTimeWin32::GameDeltaTime() * 0.001f);
    EXPECT_EQ(sim->m_calls.m_think, 1u);
    EXPECT_EQ(sim->m_calls.m_simulate, 1u);
    EXPECT_TRUE(sim->IsSimFlagSet(KiSim::sim_interesting));
}

TEST_F(WorldTest, MarkedTimeOfFramesWithoutATickIsCoveredByTheNextTick)
{
    Frame();
    // Banks the 100 ms of this frame in the world. The next tick adds its own 100 ms, hence a
    // delta of 0.2 s.
    m_world.MarkTime();
    FrameAndTick();
    EXPECT_FLOAT_EQ(m_world.DeltaTime(), 0.2f);
}

TEST_F(WorldTest, AStoppedWorldDoesNothing)
{
    KcTestSim* sim = Add<KcTestSim>(tPosition(0, 0, 0));
    FrameAndTick();
    Frame();
    // Leaves 100 ms banked when the world stops, so that there is something for Stop to forget.
    m_world.MarkTime();
    m_world.Stop();
    EXPECT_FALSE(m_world.IsRunning());
    EXPECT_EQ(m_world.DeltaTime(), 0.0f);
    FrameAndTick();
    // Still the one call from the tick before the stop; the tick of the stopped world did not step
    // the sim.
    EXPECT_EQ(sim->m_calls.m_think, 1u);
    // Time marked before the stop is forgotten.
    m_world.Start();
    FrameAndTick();
    // Neither the 100 ms marked before the stop nor the frame that passed while stopped is
    // included. Keeping either would give at least 0.2.
    EXPECT_FLOAT_EQ(m_world.DeltaTime(), 0.1f);
}

TEST_F(WorldTest, OnlyRootsAreSteppedAndOnlyWhileTheGameTimerRuns)
{
    KcTestSim* root = Add<KcTestSim>(tPosition(0, 0, 0));
    KcTestSim* child = new KcTestSim;
    root->AttachChild(child, tVector(1, 0, 0), KcGenericUnitQuaternion<float>(1, 0, 0, 0));
    ASSERT_EQ(child->World(), &m_world);
    FrameAndTick();
    EXPECT_EQ(root->m_calls.m_think, 1u);
    // The child is stepped through its root. Were the world to step it too, this would be 2.
    EXPECT_EQ(child->m_calls.m_think, 1u);
    EXPECT_EQ(child->m_calls.m_simulate, 1u);

    Frame();
    // Time is banked before the timer stops. Without it the tick would have nothing accumulated
    // and would skip the cull too, as in a tick without game time.
    m_world.MarkTime();
    KnTimeWin32::GameTimerStop();
    // Added after the last full tick, so only the cull of the coming tick can make it interesting.
    KcTestSim* late = Add<KcTestSim>(tPosition(0, 0, 0));
    m_world.Tick();
    EXPECT_EQ(root->m_calls.m_think, 1u);
    EXPECT_EQ(root->m_calls.m_simulate, 1u);
    // The cull still ran.
    EXPECT_TRUE(late->IsSimFlagSet(KiSim::sim_interesting));
    // Root, child and the late sim: children count as sims of the world as well.
    EXPECT_EQ(KGameplayStatistic("Sim count"), 3);
    EXPECT_EQ(KGameplayStatistic("Interesting sim count"), 3);
}

TEST_F(WorldTest, CullDecidesInterestAndRemovalAsTheFlagsSay)
{
    // Gives the rows without flags a typed zero to name.
    constexpr unsigned none = 0;
    struct sCase
    {
        const char* what;
        bool active;
        float range;
        double distance;
        unsigned flags;
        bool interesting;
        bool kept;
    };
    // Distances are from the origin, as no focus is set. A range of 0 means no limit. Networked
    // and always interesting sims pass in spite of distance, while non-cullable only saves a sim
    // from deletion without making it interesting. The destroyed flag wins over non-cullable. The
    // interesting column is checked only for sims that are kept.
    const sCase cases[] = {
        {"near in the active world", true, 1000, 100, none, true, true},
        {"far in the active world", true, 1000, 5000, none, false, false},
        {"far but non-cullable", true, 1000, 5000, KiSim::sim_non_cullable, false, true},
        {"far but networked", true, 1000, 5000, KiSim::sim_networked, true, true},
        {"far but always interesting", true, 1000, 5000, KiSim::sim_always_interesting, true, true},
        {"near in another world", false, 1000, 100, none, false, false},
        {"near in another world, non-cullable", false, 1000, 100, KiSim::sim_non_cullable, false, true},
        {"networked in another world", false, 1000, 100, KiSim::sim_networked, true, true},
        {"far without a range", true, 0, 1e7, none, true, true},
        {"far without a range in another world", false, 0, 1e7, none, true, true},
        {"near and destroyed", true, 1000, 100, KiSim::sim_destroyed, false, false},
        {"destroyed and non-cullable", true, 1000, 100, KiSim::sim_destroyed | KiSim::sim_non_cullable, false, false},
    };
    for (const sCase& c : cases) {
        // A new world for every row. Its destruction also clears the active world, so a row with
        // active false does not inherit the one of the row before.
        KcWorld world;
        world.Start();
        if (c.active) {
            world.SetAsActiveWorld();
        }
        world.SetInterestingRange(c.range);
        // Every sim starts out marked as collided, to show that the cull clears this mark on the
        // sims it keeps.
        KcTestSim* sim = Add<KcTestSim>(tPosition(c.distance, 0, 0), c.flags | KiSim::sim_collided, &world);
        const unsigned id = sim->ID();
        KcWorldTestAccess::CullSims(world);
        // Asks by ID, because the pointer may already dangle. The checks that read the sim stand
        // behind c.kept for the same reason.
        EXPECT_EQ(KObjectExists(id), c.kept) << c.what;
        if (c.kept) {
            EXPECT_EQ(Contains(world.InterestingSims(), sim), c.interesting) << c.what;
            EXPECT_EQ(sim->IsSimFlagSet(KiSim::sim_interesting), c.interesting) << c.what;
            EXPECT_EQ(sim->m_calls.m_become_interesting, c.interesting ? 1u : 0u) << c.what;
            EXPECT_FALSE(sim->IsSimFlagSet(KiSim::sim_collided)) << c.what;
        }
    }
}

TEST_F(WorldTest, ARootLeavingTheRangeLosesInterestAndIsDeletedWithItsSubtree)
{
    m_world.SetAsActiveWorld();
    m_world.SetInterestingRange(1000);
    KcTestSim* kept = Add<KcTestSim>(tPosition(10, 0, 0), KiSim::sim_non_cullable);
    KcFlagRecordingSim* root = Add(tPosition(0, 0, 0));
    KcFlagRecordingSim* child = new KcFlagRecordingSim;
    root->AttachChild(child, tVector(5, 0, 0), KcGenericUnitQuaternion<float>(1, 0, 0, 0));
    // Counted with all three sims in place, so that losing the root and its child gives exactly
    // two fewer.
    const int alive = KcTestSim::s_alive;
    const unsigned root_id = root->ID();
    const unsigned child_id = child->ID();
    // Both roots lie within 1000 here and become interesting first; only then can the next cull
    // take that interest away.
    FrameAndTick();
    EXPECT_EQ(root->m_calls.m_become_interesting, 1u);

    root->SetPosition(tPosition(5000, 0, 0));
    // Also 5000 away and beyond the range, but non-cullable: this sim loses its interest and
    // stays.
    kept->SetPosition(tPosition(0, 5000, 0));
    FrameAndTick();
    EXPECT_FALSE(KObjectExists(root_id));
    EXPECT_FALSE(KObjectExists(child_id));
    EXPECT_TRUE(KcFlagRecordingSim::s_final_flags[root_id] & KiSim::sim_culled);
    EXPECT_EQ(KcTestSim::s_alive, alive - 2);
    EXPECT_EQ(kept->m_calls.m_become_uninteresting, 1u);
    EXPECT_FALSE(kept->IsSimFlagSet(KiSim::sim_interesting));
    EXPECT_TRUE(m_world.ContainsSim(kept));
}

// The cull removes a root for its distance, but not a child. The child is 5000 from the focus and
// its root is at 0, so the two are judged apart for interest while the child stays in the world.
TEST_F(WorldTest, AChildOutOfRangeStaysInTheWorldButIsNotInteresting)
{
    m_world.SetAsActiveWorld();
    m_world.SetInterestingRange(1000);
    KcTestSim* root = Add<KcTestSim>(tPosition(0, 0, 0));
    KcTestSim* child = new KcTestSim;
    root->AttachChild(child, tVector(5000, 0, 0), KcGenericUnitQuaternion<float>(1, 0, 0, 0));
    FrameAndTick();
    EXPECT_TRUE(m_world.ContainsSim(child));
    EXPECT_FALSE(Contains(m_world.InterestingSims(), child));
    EXPECT_TRUE(Contains(m_world.InterestingSims(), root));
}

TEST_F(WorldTest, AnInterestingDestroyedRootIsDeletedWithoutItsChildren)
{
    KcFlagRecordingSim* root = Add(tPosition(0, 0, 0));
    KcTestSim* child = new KcTestSim;
    root->AttachChild(child, tVector(5, 0, 0), KcGenericUnitQuaternion<float>(1, 0, 0, 0));
    const unsigned root_id = root->ID();
    FrameAndTick();
    root->Destroy();
    FrameAndTick();
    EXPECT_FALSE(KObjectExists(root_id));
    // Without the culled flag a dying sim lets go of its children instead of deleting them, which
    // the next checks see on the child.
    EXPECT_FALSE(KcFlagRecordingSim::s_final_flags[root_id] & KiSim::sim_culled);
    EXPECT_EQ(child->Parent(), nullptr);
    EXPECT_EQ(child->World(), nullptr);
    EXPECT_FALSE(Contains(m_world.Sims(), child));
    // The child has neither parent nor world now, so nothing else would delete it.
    delete child;
}

TEST_F(WorldTest, ADestroyedChildOutOfRangeIsDeletedWithItsSubtree)
{
    m_world.SetAsActiveWorld();
    m_world.SetInterestingRange(1000);
    const KcGenericUnitQuaternion<float> identity(1, 0, 0, 0);
    KcTestSim* root = Add<KcTestSim>(tPosition(0, 0, 0));
    KcFlagRecordingSim* child = new KcFlagRecordingSim;
    root->AttachChild(child, tVector(5000, 0, 0), identity);
    KcTestSim* grandchild = new KcTestSim;
    child->AttachChild(grandchild, tVector(1, 0, 0), identity);
    const unsigned child_id = child->ID();
    const unsigned grandchild_id = grandchild->ID();
    // Set before the first tick, so the child was never interesting. Out of range and destroyed,
    // it goes the way of a culled sim and takes its subtree along, unlike a destroyed sim that was
    // interesting.
    child->SetSimFlag(KiSim::sim_destroyed);
    FrameAndTick();
    EXPECT_FALSE(KObjectExists(child_id));
    EXPECT_FALSE(KObjectExists(grandchild_id));
    EXPECT_TRUE(KcFlagRecordingSim::s_final_flags[child_id] & KiSim::sim_culled);
    EXPECT_TRUE(m_world.ContainsSim(root));
    EXPECT_EQ(root->Children().Count(), 0u);
}

TEST_F(WorldTest, AddingAndRemovingTakesTheStrongSubtreeAlong)
{
    KcWorld other;
    KcTestSim* root = Add<KcTestSim>(tPosition(0, 0, 0), 0, &other);
    KcTestSim* strong = new KcTestSim;
    KcTestSim* weak = new KcTestSim;
    // A weakly parented child is attached like any other and enters its parent's world, but does
    // not follow the parent into another world.
    weak->m_weakly_parented = true;
    const KcGenericUnitQuaternion<float> identity(1, 0, 0, 0);
    root->AttachChild(strong, tVector(1, 0, 0), identity);
    root->AttachChild(weak, tVector(2, 0, 0), identity);
    ASSERT_EQ(weak->World(), &other);

    // Moves root and strong out of the other world in one call; a sim is in one world at a time.
    m_world.AddSim(root);
    EXPECT_TRUE(m_world.ContainsSim(root));
    EXPECT_TRUE(m_world.ContainsSim(strong));
    EXPECT_EQ(weak->World(), &other);
    EXPECT_FALSE(Contains(other.Sims(), root));
    EXPECT_FALSE(Contains(other.Sims(), strong));

    m_world.AddSim(root);
    unsigned count = 0;
    for (KcCompactArrayIterator<KiSim*> it = m_world.Sims(); !it.IsDone(); it.Next()) {
        ++count;
    }
    // Root and strong, each listed once: adding a sim to the world it is already in changes
    // nothing.
    EXPECT_EQ(count, 2u);

    m_world.RemoveSim(root);
    EXPECT_EQ(root->World(), nullptr);
    EXPECT_EQ(strong->World(), nullptr);
    EXPECT_FALSE(m_world.ContainsSim(nullptr));
    m_world.RemoveSim(nullptr);
    // The root is not marked as culled, so strong survives it and has to be deleted separately.
    // The weak child still belongs to the other world, which deletes it at the end of the test.
    delete root;
    EXPECT_EQ(strong->Parent(), nullptr);
    delete strong;
}

TEST_F(WorldTest, RemovingASimOfAnotherWorldLeavesItThere)
{
    KcWorld other;
    KcTestSim* sim = Add<KcTestSim>(tPosition(0, 0, 0), 0, &other);
    // The call goes to a world that does not hold the sim and must leave both the sim and its real
    // world alone.
    m_world.RemoveSim(sim);
    EXPECT_EQ(sim->World(), &other);
    EXPECT_TRUE(Contains(other.Sims(), sim));
    other.RemoveSim(sim);
    EXPECT_EQ(sim->World(), nullptr);
    delete sim;
}

TEST_F(WorldTest, PlaceSimPositionsAndAddsOnce)
{
    KcTestSim* sim = Add<KcTestSim>(tPosition(1, 2, 3));
    EXPECT_EQ(sim->Position(), tPosition(1, 2, 3));
    // The sim is in this world already, so this only moves it. The count of 1 below shows it was
    // not listed a second time.
    m_world.PlaceSim(sim, tPosition(4, 5, 6));
    EXPECT_EQ(sim->Position(), tPosition(4, 5, 6));
    m_world.PlaceSim(nullptr, tPosition(0, 0, 0));
    unsigned count = 0;
    for (KcCompactArrayIterator<KiSim*> it = m_world.Sims(); !it.IsDone(); it.Next()) {
        ++count;
    }
    EXPECT_EQ(count, 1u);
}

TEST_F(WorldTest, DestructionDeletesEverySimAndForgetsTheActiveWorld)
{
    const int alive = KcTestSim::s_alive;
    {
        KcWorld world;
        world.SetAsActiveWorld();
        // A culled root deletes its children itself, though they are also on the world's list. The
        // destructor must cope with the child going before its turn.
        KcFlagRecordingSim* root = Add(tPosition(0, 0, 0), KiSim::sim_culled, &world);
        root->AttachChild(new KcTestSim, tVector(1, 0, 0), KcGenericUnitQuaternion<float>(1, 0, 0, 0));
        Add(tPosition(9, 0, 0), 0, &world);
        EXPECT_EQ(KcTestSim::s_alive, alive + 3);
        EXPECT_EQ(KcWorld::ActiveWorld(), &world);
    }
    EXPECT_EQ(KcTestSim::s_alive, alive);
    EXPECT_EQ(KcWorld::ActiveWorld(), nullptr);
}

TEST_F(WorldTest, DeleteWorldlessSimsDeletesEachOnceAndSparesWorldsAndCaches)
{
    KcTemplateFolder folder;
    const KcString url = folder.WriteTemplate("sims/probe", KcTemplateFolder::ClassSection("KcTestSim"));
    KiSim::CreateCache();
    // The prototype in the cache has no world either, so the sweep has to tell it from a loose
    // sim.
    ASSERT_NE(KiSim::Preload(url), nullptr);

    KcTestSim* in_world = Add<KcTestSim>(tPosition(0, 0, 0));
    KcTestSim* loose = new KcTestSim;
    // A culled parent deletes its children itself; they are on the list too.
    KcTestSim* parent = new KcTestSim;
    parent->SetSimFlag(KiSim::sim_culled);
    const KcGenericUnitQuaternion<float> identity(1, 0, 0, 0);
    KcTestSim* child = new KcTestSim;
    parent->AttachChild(child, tVector(1, 0, 0), identity);
    child->AttachChild(new KcTestSim, tVector(1, 0, 0), identity);
    const unsigned ids[] = {loose->ID(), parent->ID(), child->ID()};
    const int alive = KcTestSim::s_alive;

    EXPECT_TRUE(KcWorld::DeleteWorldlessSims());
    for (unsigned id : ids) {
        EXPECT_FALSE(KObjectExists(id));
    }
    // Loose, parent, child and grandchild. The grandchild has no entry in ids and shows up only in
    // this count.
    EXPECT_EQ(KcTestSim::s_alive, alive - 4);
    EXPECT_TRUE(m_world.ContainsSim(in_world));
    // The result tells whether anything was deleted; a second sweep finds nothing.
    EXPECT_FALSE(KcWorld::DeleteWorldlessSims());

    // The prototype survived and still makes sims.
    std::unique_ptr<KiSim> made(KiSim::Create(url));
    EXPECT_NE(made, nullptr);
    made.reset();
    KiSim::DestroyCache();
}

TEST_F(WorldTest, LookupsByWildcardAndByNameAndClass)
{
    // A world without sims gives null even when the search sets no condition.
    EXPECT_EQ(m_world.FindFirstSimWithNameAndClass(KcString(), 0), nullptr);
    KcTestSim* alpha = Add<KcTestSim>(tPosition(0, 0, 0));
    alpha->SetName(KcString("alpha_one"));
    KcFlagRecordingSim* beta = Add(tPosition(0, 0, 0));
    beta->SetName(KcString("beta_one"));
    KcTestSim* alpha2 = Add<KcTestSim>(tPosition(0, 0, 0));
    alpha2->SetName(KcString("alpha_two"));

    const KcSet<unsigned> found = m_world.FindSimsByWildcard(KcString("alpha*"));
    EXPECT_EQ(found.Count(), 2u);
    EXPECT_TRUE(found.Contains(alpha->ID()));
    EXPECT_TRUE(found.Contains(alpha2->ID()));

    const unsigned test_sim = KcTestSim::StaticClassID();
    // With no name and a class of 0 any sim matches, and the first one added is returned.
    EXPECT_EQ(m_world.FindFirstSimWithNameAndClass(KcString(), 0), alpha);
    EXPECT_EQ(m_world.FindFirstSimWithNameAndClass(KcString("beta_one"), 0), beta);
    EXPECT_EQ(m_world.FindFirstSimWithNameAndClass(KcString("alpha_two"), test_sim), alpha2);
    // The class condition also accepts derived classes, so a KcTestSim is found under KiSim.
    EXPECT_EQ(m_world.FindFirstSimWithNameAndClass(KcString(), KiSim::StaticClassID()), alpha);
    EXPECT_EQ(m_world.FindFirstSimWithNameAndClass(KcString("gamma"), 0), nullptr);
    EXPECT_EQ(m_world.FindFirstSimWithNameAndClass(KcString(), KcWorld::StaticClassID()), nullptr);
}

TEST_F(WorldTest, FociRememberTheirPreviousValueUntilTheWorldBecomesActive)
{
    m_world.SetPlayerFocus(tPosition(10, 0, 0));
    EXPECT_EQ(m_world.PlayerDeltaFocus(), tVector(0, 0, 0));
    m_world.SetPlayerFocus(tPosition(4, 1, 0));
    // The delta is the previous focus minus the new one: (10, 0, 0) - (4, 1, 0) = (6, -1, 0). The
    // very first focus had nothing before it and left the delta at zero.
    EXPECT_EQ(m_world.PlayerDeltaFocus(), tVector(6, -1, 0));
    m_world.SetGraphicsFocus(tPosition(1, 1, 1));
    m_world.SetGraphicsFocus(tPosition(0, 3, 1));
    EXPECT_EQ(m_world.GraphicsDeltaFocus(), tVector(1, -2, 0));

    m_world.SetAsActiveWorld();
    m_world.SetPlayerFocus(tPosition(0, 0, 0));
    m_world.SetGraphicsFocus(tPosition(0, 0, 0));
    // Becoming active forgets that a focus was set, so the next one counts as a first and leaves
    // the old delta standing. Otherwise this would be (4, 1, 0).
    EXPECT_EQ(m_world.PlayerDeltaFocus(), tVector(6, -1, 0));
    EXPECT_EQ(m_world.GraphicsDeltaFocus(), tVector(1, -2, 0));
    EXPECT_EQ(m_world.PlayerFocus(), tPosition(0, 0, 0));

    m_world.SetRenderingRange(300);
    EXPECT_FLOAT_EQ(m_world.RenderingRange(), 300);
    EXPECT_TRUE(m_world.Load(KcString("sol")));
    EXPECT_EQ(m_world.Name(), KcString("sol"));
}

TEST_F(WorldTest, SerialisedAsNameCountAndSims)
{
    m_world.SetName(KcString("w"));
    Add<KcTestSim>(tPosition(0, 0, 0));
    Add<KcTestSim>(tPosition(0, 0, 0));
    // The world without sims carries the same name, so its bytes match those of the filled one up
    // to the count.
    const std::string empty_world = archive_testing::FileBytes([](KcArchive& archive) {
        KcWorld world;
        world.SetName(KcString("w"));
        world.Serialise(archive);
    });
    const std::string stored = archive_testing::FileBytes([this](KcArchive& archive) { m_world.Serialise(archive); });
    // The same name, then the count 2 where the empty world has 0.
    ASSERT_GE(empty_world.size(), 4u);
    // Nothing follows the count in an empty world, so its four bytes are the last four.
    const std::size_t count_at = empty_world.size() - 4;
    EXPECT_EQ(stored.compare(0, count_at, empty_world, 0, count_at), 0);
    // The count is stored with its high byte first. The explicit length is needed because the
    // literal begins with zero bytes.
    EXPECT_EQ(stored.substr(count_at, 4), std::string("\0\0\0\2", 4));
    EXPECT_GT(stored.size(), empty_world.size());

    // The engine's archives load the sims as null, and a null sim is never
    // listed.
    archive_testing::ReadFile file(stored);
    KcWorld loaded;
    KcTestSim* held = Add<KcTestSim>(tPosition(0, 0, 0), 0, &loaded);
    {
        KcFileArchive archive(&file.File(), KcArchive::Load);
        loaded.Serialise(archive);
    }
    EXPECT_EQ(loaded.Name(), KcString("w"));
    EXPECT_TRUE(loaded.Sims().IsDone());
    // A sim the world held before loading has left it.
    EXPECT_EQ(held->World(), nullptr);
    // Loading dropped this sim from the list without deleting it, so it belongs to the test again.
    delete held;
}

// Exposes the render step for one sim.
class KcRenderingWorld : public KcWorld
{
public:
    using KcWorld::RenderBuildSim;
};

// Adds a second world whose single render step can be called. The inherited m_world takes no part,
// and no frames or ticks are needed, since rendering is called directly.
class WorldRenderTest : public WorldTest
{
protected:
    // Gives the sim a scene node as avatar; a sim without one is not rendered.
    KcTestSim* AddWithAvatar(const tPosition& position, unsigned flags = 0)
    {
        KcTestSim* sim = Add<KcTestSim>(position, flags, &m_rendering);
        sim->AttachAvatar(new KcSceneNode);
        return sim;
    }

    KcRenderingWorld m_rendering;
};

TEST_F(WorldRenderTest, RangeAndFlagsChooseTheNotification)
{
    m_rendering.SetRenderingRange(1000);
    struct sCase
    {
        const char* what;
        double distance;
        unsigned flags;
        bool added;
        unsigned moving_out, out, moving_in;
    };
    // The out of range flag stands for the state at the last rendering. Beyond the range it
    // decides between the notice of moving out and that of being out; within the range it brings
    // the notice of moving in. A hidden sim gets no notice at all.
    const sCase cases[] = {
        {"in range", 10, 0, true, 0, 0, 0},
        {"out of range", 2000, 0, false, 1, 0, 0},
        {"out of range and marked so", 2000, KiSim::sim_out_of_range, false, 0, 1, 0},
        {"back in range", 10, KiSim::sim_out_of_range, true, 0, 0, 1},
        {"never out of range", 2000, KiSim::sim_never_out_of_range, true, 0, 0, 0},
        {"hidden", 10, KiSim::sim_hidden, false, 0, 0, 0},
    };
    for (const sCase& c : cases) {
        KcTestSim* sim = AddWithAvatar(tPosition(c.distance, 0, 0), c.flags);
        EXPECT_EQ(m_rendering.RenderBuildSim(*sim), c.added) << c.what;
        // A parent node shows that the avatar was hung into the scene.
        EXPECT_EQ(sim->Avatar()->ParentNode() != nullptr, c.added) << c.what;
        EXPECT_EQ(sim->m_calls.m_update_avatar, c.added ? 1u : 0u) << c.what;
        EXPECT_EQ(sim->m_calls.m_moving_out_of_range, c.moving_out) << c.what;
        EXPECT_EQ(sim->m_calls.m_out_of_range, c.out) << c.what;
        EXPECT_EQ(sim->m_calls.m_moving_into_range, c.moving_in) << c.what;
    }
    KcTestSim* bare = Add<KcTestSim>(tPosition(0, 0, 0), 0, &m_rendering);
    EXPECT_FALSE(m_rendering.RenderBuildSim(*bare));
}

TEST_F(WorldRenderTest, SubsimAvatarsArePlacedOnlyNearTheGraphicsFocus)
{
    // Makes the offsets from the focus 10 for the near sim and 3100 for the far one.
    m_rendering.SetGraphicsFocus(tPosition(100, 0, 0));
    KcGenericUnitQuaternion<float> quarter_turn;
    quarter_turn.FromAxisAngle(tVector(0, 0, 1), 1.5707963f);
    KcTestSim* near = AddWithAvatar(tPosition(110, 0, 0));
    near->SetOrientation(quarter_turn);
    near->SetVelocity(tVector(0, 0, 7));
    KcTestSim* far = AddWithAvatar(tPosition(3200, 0, 0));
    KcGenericUnitQuaternion<float> turn_about_x;
    turn_about_x.FromAxisAngle(tVector(1, 0, 0), 1.5707963f);
    for (KcTestSim* sim : {near, far}) {
        KcSubsim* subsim = new KcSubsim;
        subsim->AttachAvatar(new KcSceneNode);
        subsim->SetPosition(tVector(2, 0, 0));
        // Turns about another axis than the sim does. Two turns about the same axis would come out
        // alike in either order and hide a wrong one.
        subsim->SetOrientation(turn_about_x);
        sim->AddSubsim(subsim);
    }
    EXPECT_TRUE(m_rendering.RenderBuildSim(*near));
    EXPECT_TRUE(m_rendering.RenderBuildSim(*far));

    KiSceneNode* placed = near->SubsimArray()[0]->Avatar();
    ASSERT_NE(placed->ParentNode(), nullptr);
    // Offset (10, 0, 0) plus (2, 0, 0) turned a quarter about z.
    EXPECT_NEAR(placed->Position().x, 10, 1e-5);
    EXPECT_NEAR(placed->Position().y, 2, 1e-5);
    EXPECT_EQ(placed->Velocity(), tVector(0, 0, 7));
    // The subsim's turn comes first, then the sim's: its y axis goes to z
    // about x and stays there about z. The other order would give -x or x.
    EXPECT_NEAR(KAbs(placed->Orientation().m12), 1, 1e-5);
    EXPECT_NEAR(placed->Orientation().m10, 0, 1e-5);
    // The far sim itself was rendered, but its subsim's avatar stayed out of the scene.
    EXPECT_EQ(far->SubsimArray()[0]->Avatar()->ParentNode(), nullptr);
}

TEST_F(WorldRenderTest, SimListHonoursHiddenAndRangeOnly)
{
    m_rendering.SetRenderingRange(1000);
    KcTestSim* shown = AddWithAvatar(tPosition(10, 0, 0));
    AddWithAvatar(tPosition(10, 0, 0), KiSim::sim_hidden);
    AddWithAvatar(tPosition(2000, 0, 0), KiSim::sim_never_out_of_range);
    Add<KcTestSim>(tPosition(0, 0, 0), 0, &m_rendering);
    KcArray<KiSim*> list;
    // An entry already in the list, to show that BuildSimList appends: it stays at index 0 and the
    // shown sim follows at 1.
    list.Add(nullptr);
    m_rendering.BuildSimList(list);
    // The sim at 2000 is missing in spite of its never out of range flag, which RenderBuildSim
    // honours and this list does not.
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list[1], shown);
    EXPECT_EQ(shown->m_calls.m_update_avatar, 0u);

    KcArray<KiSim*> unlimited;
    m_rendering.SetRenderingRange(0);
    m_rendering.BuildSimList(unlimited);
    // A range of 0 lifts the limit, so the sim at 2000 joins the shown one. The hidden sim and the
    // one without an avatar stay out.
    EXPECT_EQ(unlimited.Count(), 2u);
}

TEST_F(WorldRenderTest, RenderTakesTheViewpointWithItsChildrenOrEverySim)
{
    KcTestSim* viewpoint = AddWithAvatar(tPosition(0, 0, 0));
    KcTestSim* child = new KcTestSim;
    child->AttachAvatar(new KcSceneNode);
    viewpoint->AttachChild(child, tVector(1, 0, 0), KcGenericUnitQuaternion<float>(1, 0, 0, 0));
    KcTestSim* other = AddWithAvatar(tPosition(5, 0, 0));
    AddWithAvatar(tPosition(5, 0, 0), KiSim::sim_hidden);

    // Given a viewpoint, only that sim and its children are rendered; the other sim in the same
    // world is left alone.
    m_rendering.Render(viewpoint);
    EXPECT_EQ(viewpoint->m_calls.m_update_avatar, 1u);
    EXPECT_EQ(child->m_calls.m_update_avatar, 1u);
    EXPECT_EQ(other->m_calls.m_update_avatar, 0u);

    m_rendering.Render(nullptr);
    EXPECT_EQ(other->m_calls.m_update_avatar, 1u);
    // Viewpoint, child and the other sim. The hidden one is not counted, and neither are the two
    // from the Render before.
    EXPECT_EQ(KGameplayStatistic("Rendered sim count"), 3);
}

}  // namespace

TEST(WorldCopy, AssignmentTakesTheStateButEachWorldKeepsItsOwnSims)
{
    KcWorld source;
    source.SetPlayerFocus(tPosition(1, 2, 3));
    // A second focus gives the source a delta of (-1, 0, 0), so the comparison after the copy is
    // not one of two zeros.
    source.SetPlayerFocus(tPosition(2, 2, 3));
    source.SetGraphicsFocus(tPosition(0, 5, 0));
    source.SetInterestingRange(100);
    source.SetPotentialCollisionRange(50);
    source.SetRenderingRange(10);
    KcTestSim* source_sim = new KcTestSim;
    source.AddSim(source_sim);

    KcWorld target;
    KcTestSim* own = new KcTestSim;
    target.AddSim(own);
    target = source;
    EXPECT_EQ(target.PlayerFocus(), source.PlayerFocus());
    EXPECT_EQ(target.PlayerDeltaFocus(), source.PlayerDeltaFocus());
    EXPECT_EQ(target.GraphicsFocus(), source.GraphicsFocus());
    EXPECT_EQ(target.InterestingRange(), 100.0f);
    EXPECT_EQ(target.PotentialCollisionRange(), 50.0f);
    EXPECT_FLOAT_EQ(target.RenderingRange(), 10.0f);
    // The focus counts as set, so the next focus gives a delta from it.
    target.SetGraphicsFocus(tPosition(0, 7, 0));
    // (0, 5, 0) - (0, 7, 0) = (0, -2, 0). Had the assignment copied the focus but not that it was
    // set, this would still be zero.
    EXPECT_NE(target.GraphicsDeltaFocus(), tVector(0, 0, 0));
    EXPECT_TRUE(target.ContainsSim(own));
    EXPECT_FALSE(target.ContainsSim(source_sim));
    // Each sim points back to the world that lists it, so either world deletes only its own.
    EXPECT_EQ(own->World(), &target);
    EXPECT_EQ(source_sim->World(), &source);
}
