/*
 * Exercises the tree of sims and what hangs on a sim: children, subsims, an avatar and a collider.
 * The tree tests give sims world poses, attach or detach them, and check both the links and that
 * world poses are kept where they should be. Call counters on KcTestSim show which notifications
 * ran, and the s_alive counts show who deletes what. The subsim tests write templates and scenes
 * to a folder first, then build sims from them by URL. Sims that are locals are mostly detached by
 * hand before the test ends, while heap objects test ownership.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Scene.h"
#include "engine/utils/Debug.h"
#include "engine/world/Collider.h"
#include "engine/world/SimMemento.h"
#include "engine/world/SphereCollider.h"
#include "engine/world/Subsim.h"
#include "engine/world/World.h"
#include "support/ArchiveTesting.h"
#include "support/CaptureNetworkDevice.h"
#include "support/LWSWriter.h"
#include "support/MathsTesting.h"
#include "support/SimTesting.h"

namespace
{
using archive_testing::SignalledBy;
typedef KiSim::tVector tVector;
typedef KiSim::tPosition tPosition;
typedef KiSim::tQuaternion tQuaternion;

// The scalar part comes first, so this is no turn at all.
const tQuaternion identity(1, 0, 0, 0);

// A turn about z given in degrees; 90 becomes about 1.5708 radians for FromAxisAngle.
tQuaternion AboutZ(float degrees)
{
    tQuaternion q;
    q.FromAxisAngle(tVector(0, 0, 1), degrees * 3.14159265f / 180);
    return q;
}

tQuaternion AboutX(float degrees)
{
    tQuaternion q;
    q.FromAxisAngle(tVector(1, 0, 0), degrees * 3.14159265f / 180);
    return q;
}

void ExpectNear(const tPosition& a, const tPosition& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

// Equal rotations: q and -q are the same turn.
void ExpectSameTurn(const tQuaternion& a, const tQuaternion& b, const char* what)
{
    // The dot product of unit quaternions is the cosine of half the angle between the turns, so
    // 1e-5 lets through a difference of about half a degree.
    EXPECT_NEAR(std::fabs(a.Dot(b)), 1.0f, 1e-5f) << what;
}

// Sims placed about the world, each with its pose remembered.
struct sPlaced
{
    // Places the sim and records its pose at once, so an array of these must be built before
    // anything is attached. It keeps a reference, so the sim must outlive it.
    sPlaced(KcTestSim& sim, const tPosition& position, const tQuaternion& orientation) : m_sim(sim)
    {
        sim.SetPosition(position);
        sim.SetOrientation(orientation);
        Remember();
    }
    void Remember()
    {
        // Read back from the sim rather than taken from the arguments, so the later comparison is
        // with what the sim itself reported.
        m_position = m_sim.Position();
        m_orientation = m_sim.Orientation();
    }
    void ExpectUnmoved() const
    {
        ExpectNear(m_sim.Position(), m_position, "position kept");
        ExpectSameTurn(m_sim.Orientation(), m_orientation, "orientation kept");
    }

    KcTestSim& m_sim;
    tPosition m_position;
    tQuaternion m_orientation;
};

// The offset and orientation that attach child to parent where it stands.
void AttachInPlace(KiSim& parent, KiSim& child)
{
    tVector offset;
    // The subtraction is done on world positions first, and only the difference goes into a
    // tVector.
    KPositionSubtract(child.Position(), parent.Position(), offset);
    KiSim::tMatrix transpose = parent.OrientationMatrix();
    transpose.Transpose();
    // Vectors are rows multiplied from the left, and the transpose of a rotation is its inverse,
    // so this turns a world difference into the parent's frame. With the parent at (5, 0, 0)
    // turned 90 degrees about z and the child at (5, 7, 0), the difference (0, 7, 0) becomes the
    // offset (7, 0, 0).
    offset *= transpose;
    // Parent orientation times this relative one gives the child's present orientation again, so
    // attaching leaves the child where it is.
    parent.AttachChild(&child, offset, parent.Orientation().Inverse() * child.Orientation());
}

// ---- Attaching ----

TEST(SimTree, AChildStandsAtItsOffsetInTheParentsFrameAtOnce)
{
    KcTestSim parent, child;
    parent.SetPosition(tPosition(100, 0, 0));
    parent.SetOrientation(AboutZ(90));
    parent.AttachChild(&child, tVector(10, 0, 0), identity);
    ExpectNear(child.Position(), tPosition(100, 10, 0), "the first row of a 90 degree turn about z is (0, 1, 0)");
    ExpectSameTurn(child.Orientation(), parent.Orientation(), "carried");
    EXPECT_EQ(child.Parent(), &parent);
    EXPECT_TRUE(parent.IsChild(&child));
    EXPECT_EQ(parent.m_calls.m_attach_child, 1u);
    EXPECT_EQ(child.m_calls.m_attach_to_parent, 1u);
    EXPECT_EQ(child.m_p_last_parent, &parent);
    parent.DetachChild(&child);
}

TEST(SimTree, AttachingADirectChildAgainChangesNothing)
{
    KcTestSim parent, child;
    parent.AttachChild(&child, tVector(1, 0, 0), identity);
    // A different offset and turn are passed on purpose: the first ones must survive, and no
    // second notification may be counted.
    parent.AttachChild(&child, tVector(5, 5, 5), AboutZ(30));
    EXPECT_EQ(child.ChildPosition(), tVector(1, 0, 0));
    EXPECT_EQ(child.ChildOrientation(), identity);
    EXPECT_EQ(parent.ChildCount(), 1u);
    EXPECT_EQ(parent.m_calls.m_attach_child, 1u);
    parent.DetachChild(&child);
}

TEST(SimTree, NullOrSelfAsChildIsRefused)
{
    KcTestSim sim;
    // Null and the sim itself signal the same code, which is also the one for detaching a sim that
    // is not a child.
    EXPECT_EQ(SignalledBy([&] { sim.AttachChild(nullptr, tVector(0, 0, 0), identity); }), 0xC00C9u);
    EXPECT_EQ(SignalledBy([&] { sim.AttachChild(&sim, tVector(0, 0, 0), identity); }), 0xC00C9u);
    EXPECT_EQ(sim.ChildCount(), 0u);
    EXPECT_EQ(sim.Parent(), nullptr);
}

// root - a - b - p; attaching a (the parent of p's parent) to p re-hangs p
// under root and a below p.
TEST(SimTree, AttachingAnAncestorRehangsThisSimInItsPlace)
{
    KcTestSim root, a, b, p;
    sPlaced placed[] = {{root, tPosition(0, 0, 0), identity},
                        {a, tPosition(5, 0, 0), AboutZ(90)},
                        {b, tPosition(5, 7, 0), AboutX(45)},
                        {p, tPosition(2, 3, 4), AboutZ(-30)}};
    AttachInPlace(root, a);
    AttachInPlace(a, b);
    AttachInPlace(b, p);
    // Checks the starting chain first, so a later failure points to the re-hanging and not to
    // AttachInPlace.
    for (const sPlaced& s : placed)
        s.ExpectUnmoved();

    tVector offset;
    KPositionSubtract(a.Position(), p.Position(), offset);
    KiSim::tMatrix transpose = p.OrientationMatrix();
    transpose.Transpose();
    offset *= transpose;
    // The offset and turn are taken from world poses before the call, since the call changes the
    // parents of both p and a. Afterwards the chain reads root - p - a - b.
    p.AttachChild(&a, offset, p.Orientation().Inverse() * a.Orientation());

    EXPECT_EQ(p.Parent(), &root);
    EXPECT_EQ(a.Parent(), &p);
    EXPECT_EQ(b.Parent(), &a);
    EXPECT_EQ(root.Parent(), nullptr);
    for (const sPlaced& s : placed)
        s.ExpectUnmoved();
    // Taken apart from the lowest sim upwards, following the new chain and not the one built at
    // the start.
    b.DetachFromParent();
    a.DetachFromParent();
    p.DetachFromParent();
}

// root - a, root - b; moving b under its sibling a keeps it in place.
TEST(SimTree, MovingASimWithinItsTreeDetachesItFromItsOldParent)
{
    KcTestSim root, a, b;
    sPlaced placed[] = {
        {root, tPosition(0, 0, 0), AboutZ(10)}, {a, tPosition(3, 0, 0), AboutX(30)}, {b, tPosition(0, 3, 0), identity}};
    AttachInPlace(root, a);
    AttachInPlace(root, b);
    // b is still a child of root here; the attach itself has to unhook it, which is why root's
    // count falls from 2 to 1 below.
    AttachInPlace(a, b);
    EXPECT_EQ(b.Parent(), &a);
    ASSERT_EQ(root.ChildCount(), 1u);
    EXPECT_EQ(root.Children()[0], &a);
    for (const sPlaced& s : placed)
        s.ExpectUnmoved();
    a.DetachChild(&b);
    root.DetachChild(&a);
}

// root - p; attaching root to p must not make a cycle: p leaves root's tree
// and root hangs below it.
TEST(SimTree, AttachingTheRootOfOwnTreeMakesNoCycle)
{
    KcTestSim root, p;
    sPlaced placed[] = {{root, tPosition(1, 0, 0), identity}, {p, tPosition(0, 4, 0), AboutZ(90)}};
    AttachInPlace(root, p);
    AttachInPlace(p, root);
    EXPECT_EQ(p.Parent(), nullptr);
    EXPECT_EQ(root.Parent(), &p);
    EXPECT_EQ(root.ChildCount(), 0u);
    EXPECT_EQ(p.Root(), &p);
    for (const sPlaced& s : placed)
        s.ExpectUnmoved();
    p.DetachChild(&root);
}

// top - mid - c in another tree; attaching c to p makes c that tree's root
// (top below it) and no sim moves.
TEST(SimTree, AChildFromLowInAnotherTreeBecomesItsRootFirst)
{
    KcTestSim p, top, mid, c;
    sPlaced placed[] = {{p, tPosition(-3, 0, 0), identity},
                        {top, tPosition(10, 0, 0), AboutZ(20)},
                        {mid, tPosition(10, 5, 0), AboutZ(60)},
                        {c, tPosition(12, 5, 1), AboutX(10)}};
    AttachInPlace(top, mid);
    AttachInPlace(mid, c);
    // The chain becomes p - c - top - mid: c loses mid as its parent, and its old root top is hung
    // below it. The link from mid to c has to go, or the two trees would join in a cycle.
    AttachInPlace(p, c);
    EXPECT_EQ(c.Parent(), &p);
    EXPECT_EQ(top.Parent(), &c);
    EXPECT_EQ(mid.Parent(), &top);
    EXPECT_EQ(mid.ChildCount(), 0u);
    for (const sPlaced& s : placed)
        s.ExpectUnmoved();
    top.DetachChild(&mid);
    c.DetachChild(&top);
    p.DetachChild(&c);
}

TEST(SimTree, AChildMovesIntoItsParentsWorld)
{
    KcWorld here, there;
    KcTestSim* parent = new KcTestSim;
    KcTestSim* stranger = new KcTestSim;
    KcTestSim* loose = new KcTestSim;
    here.AddSim(parent);
    there.AddSim(stranger);
    // stranger has to leave its own world for the parent's, while loose starts in no world and
    // simply joins.
    parent->AttachChild(stranger, tVector(1, 0, 0), identity);
    parent->AttachChild(loose, tVector(2, 0, 0), identity);
    EXPECT_EQ(stranger->World(), &here);
    EXPECT_EQ(loose->World(), &here);
    EXPECT_FALSE(there.ContainsSim(stranger));
    EXPECT_TRUE(here.ContainsSim(loose));
}

// ---- Detaching ----

TEST(SimTree, DetachingANonChildRecordsAnErrorAndChangesNothing)
{
    KcTestSim parent, child, other;
    parent.AttachChild(&child, tVector(1, 2, 3), identity);
    // child has a parent, but not this one, so the call must leave the real link and its offset
    // alone.
    EXPECT_EQ(SignalledBy([&] { other.DetachChild(&child); }), 0xC00C9u);
    EXPECT_EQ(SignalledBy([&] { parent.DetachChild(nullptr); }), 0xC00C9u);
    EXPECT_EQ(child.Parent(), &parent);
    EXPECT_EQ(child.ChildPosition(), tVector(1, 2, 3));
    parent.DetachChild(&child);
}

TEST(SimTree, ADetachedChildKeepsItsWorldPoseAndLosesItsOffset)
{
    KcTestSim parent, a, b, c;
    parent.SetPosition(tPosition(0, 0, 5));
    parent.AttachChild(&a, tVector(1, 0, 0), identity);
    parent.AttachChild(&b, tVector(2, 0, 0), identity);
    parent.AttachChild(&c, tVector(3, 0, 0), identity);
    // Removing index 0 of {a, b, c} moves c into the gap and gives {c, b}. Child order is
    // therefore not stable, and a loop that detaches while counting upwards would skip a sim.
    parent.DetachChild(&a);
    EXPECT_EQ(a.Parent(), nullptr);
    // DetachChild resets the offset, unlike DetachAllChildren below, so ChildPosition means
    // nothing reliable for a sim without a parent.
    EXPECT_EQ(a.ChildPosition(), tVector(0, 0, 0));
    ExpectNear(a.Position(), tPosition(1, 0, 5), "where it was carried");
    EXPECT_EQ(a.m_calls.m_detach_from_parent, 1u);
    EXPECT_EQ(parent.m_calls.m_detach_child, 1u);
    ASSERT_EQ(parent.ChildCount(), 2u);
    EXPECT_EQ(parent.Children()[0], &c) << "the last child fills the hole";
    EXPECT_EQ(parent.Children()[1], &b);

    parent.DetachAllChildren();
    EXPECT_EQ(parent.ChildCount(), 0u);
    EXPECT_EQ(b.Parent(), nullptr);
    EXPECT_EQ(c.ChildPosition(), tVector(3, 0, 0)) << "DetachAllChildren leaves the offsets";
    // One call from DetachChild and two from DetachAllChildren, which notifies for each child it
    // lets go.
    EXPECT_EQ(parent.m_calls.m_detach_child, 3u);
}

TEST(SimTree, DestroyAllChildrenDeletesStrongSubtreesAndFreesWeakChildren)
{
    // Counts are compared with this starting value, so sims alive elsewhere do not matter.
    const int alive = KcTestSim::s_alive;
    KcTestSim parent;
    KcTestSim* strong = new KcTestSim;
    KcTestSim* below = new KcTestSim;
    // A local, so DestroyAllChildren must release it and not delete it.
    KcTestSim weak;
    weak.m_weakly_parented = true;
    strong->AttachChild(below, tVector(1, 0, 0), identity);
    parent.AttachChild(strong, tVector(1, 0, 0), identity);
    parent.AttachChild(&weak, tVector(0, 1, 0), identity);
    parent.DestroyAllChildren();
    // Four sims were alive in this test; strong and below are gone, which leaves parent and weak.
    EXPECT_EQ(KcTestSim::s_alive, alive + 2) << "the strong child and its child are gone";
    EXPECT_EQ(parent.ChildCount(), 0u);
    EXPECT_EQ(weak.Parent(), nullptr);
    EXPECT_EQ(weak.m_calls.m_detach_from_parent, 1u);
}

TEST(SimTree, DeletingACulledSimDeletesItsStrongChildren)
{
    const int alive = KcTestSim::s_alive;
    KcTestSim* parent = new KcTestSim;
    parent->AttachChild(new KcTestSim, tVector(1, 0, 0), identity);
    // Marked as culled before the delete, since that is the case under test: the count falls back
    // to its start only if the child goes too.
    parent->SetSimFlag(KiSim::sim_culled);
    delete parent;
    EXPECT_EQ(KcTestSim::s_alive, alive);
}

TEST(SimTree, WeakChildrenAddNoMassAndStrongOnesDo)
{
    KcTestSim parent, strong, weak;
    parent.SetMass(10);
    strong.SetMass(4);
    weak.SetMass(100);
    // Set before attaching, so the flag already holds when the parent takes the child on.
    weak.m_weakly_parented = true;
    parent.AttachChild(&weak, tVector(0, 0, 0), identity);
    EXPECT_EQ(parent.Mass(), 10.0f);
    parent.AttachChild(&strong, tVector(0, 0, 0), identity);
    // 10 + 4 = 14, with the weak child's 100 left out although it is still attached.
    EXPECT_EQ(parent.Mass(), 14.0f);
    parent.DetachChild(&strong);
    EXPECT_EQ(parent.Mass(), 10.0f);
    parent.DetachChild(&weak);
}

TEST(SimTree, DeletingAnAttachedWeakChildLeavesTheParentsMass)
{
    KcTestSim parent;
    parent.SetMass(10);
    KcTestSim* weak = new KcTestSim;
    weak->SetMass(4);
    weak->m_weakly_parented = true;
    parent.AttachChild(weak, tVector(2, 0, 0), identity);
    // Taken after attaching, so the comparison below covers the deletion alone.
    const KiSim::tMatrix inertia = parent.MomentOfInertia();
    // A destructor that took the child's mass off without regard to the flag would leave 10 - 4 =
    // 6, although the 4 was never added.
    delete weak;
    EXPECT_EQ(parent.Mass(), 10.0f);
    EXPECT_EQ(parent.MomentOfInertia(), inertia);
    EXPECT_EQ(parent.ChildCount(), 0u);
}

TEST(SimTree, RootAncestorAndChildQueries)
{
    KcTestSim a, b, c, d;
    a.AttachChild(&b, tVector(0, 0, 0), identity);
    b.AttachChild(&c, tVector(0, 0, 0), identity);
    EXPECT_EQ(c.Root(), &a);
    EXPECT_EQ(a.Root(), &a);
    EXPECT_EQ(d.Root(), &d);
    EXPECT_TRUE(c.IsAncestor(&a));
    EXPECT_TRUE(c.IsAncestor(&b));
    // The ancestor test is strict: a sim is not its own ancestor. IsChild looks one level down
    // only, so a does not count c as its child.
    EXPECT_FALSE(c.IsAncestor(&c));
    EXPECT_FALSE(c.IsAncestor(nullptr));
    EXPECT_FALSE(a.IsAncestor(&c));
    EXPECT_TRUE(b.IsChild(&c));
    EXPECT_FALSE(a.IsChild(&c));
    EXPECT_FALSE(a.IsChild(nullptr));
    b.DetachChild(&c);
    a.DetachChild(&b);
}

// ---- Subsims ----

class SimSubsimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared before the templates are written, so that a sim or subsim kept from an earlier
        // test does not stand in for the new file.
        KiSim::DestroyCache();
        KcSubsim::DestroyCache();
        m_templates.Write("subs/gun.ini", "[Class]\nname=KcSubsim\n[Properties]\nname=gun\n");
    }

    KcTemplateFolder m_templates;
};

TEST_F(SimSubsimTest, AddingTwiceAddsOnceAndRemovingAlwaysNotifies)
{
    KcTestSim sim;
    KcSubsim* s = new KcSubsim;
    sim.AddSubsim(s);
    sim.AddSubsim(s);
    EXPECT_EQ(sim.SubsimArray().Count(), 1u);
    EXPECT_EQ(sim.m_calls.m_attach_subsim, 1u);
    EXPECT_TRUE(sim.IsSubsim(s));
    EXPECT_FALSE(sim.IsSubsim(nullptr));

    KcSubsim stranger;
    sim.RemoveSubsim(&stranger);
    EXPECT_EQ(sim.m_calls.m_detach_subsim, 1u) << "notified although it was no member";
    EXPECT_EQ(sim.SubsimArray().Count(), 1u);

    sim.RemoveSubsim(s);
    EXPECT_EQ(sim.SubsimArray().Count(), 0u);
    // Removal hands the subsim back to the caller but leaves its pointer to the sim set, so it is
    // deleted here while sim still exists.
    EXPECT_EQ(s->Sim(), &sim) << "the subsim is neither deleted nor told";
    delete s;
}

TEST_F(SimSubsimTest, FindingByNameAndClass)
{
    KcTestSim sim;
    KcSubsim* a = new KcSubsim;
    KcSubsim* b = new KcSubsim;
    a->SetName("left");
    b->SetName("right");
    sim.AddSubsim(a);
    sim.AddSubsim(b);
    EXPECT_EQ(sim.Subsim(KcString("right")).Current(), b);
    EXPECT_TRUE(sim.Subsim(KcString("middle")).IsDone());
    // A search that finds nothing stops at the end of the array, so its index equals the count,
    // here 2.
    EXPECT_EQ(sim.Subsim(KcString("middle")).Index(), 2u);
    // Both subsims are of this class; the search runs in array order and stops at the first, a.
    EXPECT_EQ(sim.Subsim(KcSubsim::StaticClassID()).Current(), a);
    EXPECT_EQ(sim.Subsim(KcObject::StaticClass()->ID()).Current(), a) << "a base class matches";
    EXPECT_TRUE(sim.Subsim(KcTestSim::StaticClassID()).IsDone());

    KiSim::tSubsimIterator it = sim.Subsim(KcString("left"));
    sim.RemoveSubsim(it);
    ASSERT_EQ(sim.SubsimArray().Count(), 1u);
    EXPECT_EQ(sim.SubsimArray()[0], b);
    EXPECT_EQ(sim.m_calls.m_detach_subsim, 0u) << "removal by iterator tells nobody";
    // a is out of the array, so sim will not delete it; the caller clears the back pointer and
    // then deletes it.
    a->SetSim(nullptr);
    delete a;
}

TEST_F(SimSubsimTest, AddingAtASubsimTakesItsPositionOnlyFromAMember)
{
    KcTestSim sim;
    KcSubsim* existing = new KcSubsim;
    existing->SetPosition(tVector(1, 2, 3));
    existing->SetOrientation(AboutZ(90));
    sim.AddSubsim(existing);
    KcSubsim* added = new KcSubsim;
    sim.AddSubsimAtSubsim(existing, added);
    EXPECT_EQ(added->Position(), tVector(1, 2, 3));
    // existing is turned 90 degrees, so the identity here shows that the orientation is not copied
    // along with the position.
    EXPECT_EQ(added->Orientation(), identity);
    EXPECT_TRUE(sim.IsSubsim(added));

    KcSubsim stranger;
    KcSubsim* refused = new KcSubsim;
    sim.AddSubsimAtSubsim(&stranger, refused);
    EXPECT_EQ(sim.SubsimArray().Count(), 2u);
    // A refused subsim stays with the caller, who has to delete it.
    delete refused;
}

TEST_F(SimSubsimTest, SetSubsimAppendsReplacesOrRefuses)
{
    KcTestSim sim;
    // An index equal to the count appends, a smaller one replaces and a larger one is refused.
    // With no subsims yet, 0 appends and 1 would leave a gap.
    EXPECT_FALSE(sim.SetSubsim(1, "ini:/subs/gun", ""));
    EXPECT_TRUE(sim.SetSubsim(0, "ini:/subs/gun", ""));
    ASSERT_EQ(sim.SubsimArray().Count(), 1u);
    KcSubsim* first = sim.SubsimArray()[0];
    EXPECT_EQ(first->Sim(), &sim);
    // The template does not exist. The present subsim must stay, so a replacement has to be
    // created before the old one is given up.
    EXPECT_FALSE(sim.SetSubsim(0, "ini:/subs/none", ""));
    EXPECT_EQ(sim.SubsimArray()[0], first);

    EXPECT_TRUE(sim.SetSubsim(0, "ini:/subs/gun", "NoScene"));
    ASSERT_EQ(sim.SubsimArray().Count(), 1u);
    // Compares addresses only. first must not be dereferenced after the replacement.
    EXPECT_NE(sim.SubsimArray()[0], first);
    EXPECT_EQ(sim.SubsimArray()[0]->Sim(), &sim);
    EXPECT_EQ(sim.SubsimArray()[0]->Position(), tVector(0, 0, 0)) << "no setup scene places nothing";
    // The two successful calls each attach one and the replacement detaches one; the refused calls
    // notify nobody.
    EXPECT_EQ(sim.m_calls.m_attach_subsim, 2u);
    EXPECT_EQ(sim.m_calls.m_detach_subsim, 1u);
}

TEST_F(SimSubsimTest, SubsimsArePlacedAtTheSetupScenesNulls)
{
    KcLWSWriter scene;
    scene.AddNull("Muzzle", 0, {sLWSKey::Pose(0, 1, 2, 3, 90, 0, 0)});
    m_templates.Write("scenes/setup.lws", scene.Text());
    KcScene loaded;
    ASSERT_TRUE(loaded.Load("lws:/scenes/setup"));
    tVector position, scale;
    tQuaternion orientation;
    // The expected pose comes from the same motion data the sim reads, so exact comparison works
    // and the test need not repeat the conversion of the scene's angles.
    loaded.FindElement("Muzzle")->m_motion.GetFrame(0, position, orientation, scale);

    KcTestSim sim;
    KcSubsim subsim;
    sim.PlaceSubsimAtNull(&subsim, loaded, "Muzzle");
    EXPECT_EQ(subsim.Position(), position);
    EXPECT_EQ(subsim.Orientation(), orientation);
    KcSubsim untouched;
    // An unknown null, an empty name and a null subsim are each ignored: the subsim keeps its pose
    // and nothing crashes.
    sim.PlaceSubsimAtNull(&untouched, loaded, "Missing");
    sim.PlaceSubsimAtNull(&untouched, loaded, "");
    sim.PlaceSubsimAtNull(nullptr, loaded, "Muzzle");
    EXPECT_EQ(untouched.Position(), tVector(0, 0, 0));

    const KcString url =
        m_templates.WriteTemplate("sims/armed", "[Class]\nname=KcTestSim\n[SetupScene]\nname=lws:/scenes/setup\n"
                                                "[Subsims]\ntemplate[0]=ini:/subs/gun\nnull[0]=Muzzle\n");
    KcTestSim* armed = dynamic_cast<KcTestSim*>(KiSim::Create(url));
    ASSERT_NE(armed, nullptr);
    EXPECT_EQ(armed->m_setup_scene_name, KcString("lws:/scenes/setup"));
    EXPECT_EQ(armed->SubsimArray()[0]->Position(), position);
    // Index 1 equals the count, so this appends. The null is found through the scene name the sim
    // kept from its template.
    EXPECT_TRUE(armed->SetSubsim(1, "ini:/subs/gun", "Muzzle"));
    EXPECT_EQ(armed->SubsimArray()[1]->Position(), position) << "SetSubsim reads the setup scene again";
    delete armed;
}

TEST_F(SimSubsimTest, ChildrenArePlacedAtTheSetupScenesNulls)
{
    KcLWSWriter scene;
    scene.AddNull("Dock", 0, {sLWSKey::Pose(0, 4, 0, 0, 0, 90, 0)});
    m_templates.Write("scenes/setup.lws", scene.Text());
    KcScene loaded;
    ASSERT_TRUE(loaded.Load("lws:/scenes/setup"));
    tVector position, scale;
    tQuaternion orientation;
    loaded.FindElement("Dock")->m_motion.GetFrame(0, position, orientation, scale);

    m_templates.WriteTemplate("sims/pod", "[Class]\nname=KcTestSim\n");
    const KcString url = m_templates.WriteTemplate(
        "sims/carrier", "[Class]\nname=KcTestSim\n[SetupScene]\nname=lws:/scenes/setup\n"
                        "[Children]\ntemplate[0]=ini:/sims/pod\nnull[0]=Dock\ntemplate[1]=ini:/sims/pod\n");
    KiSim* carrier = KiSim::Create(url);
    ASSERT_NE(carrier, nullptr);
    ASSERT_EQ(carrier->ChildCount(), 2u);
    EXPECT_EQ(carrier->Children()[0]->ChildPosition(), position);
    EXPECT_EQ(carrier->Children()[0]->ChildOrientation(), orientation);
    // The second child names no null in the template, so it is attached at the parent's origin.
    EXPECT_EQ(carrier->Children()[1]->ChildPosition(), tVector(0, 0, 0));
    // Marks the carrier as culled so that deleting it also deletes the two pods, which the test
    // does not free itself.
    carrier->SetSimFlag(KiSim::sim_culled);
    delete carrier;

    const KcString unloadable =
        m_templates.WriteTemplate("sims/lost", "[Class]\nname=KcTestSim\n[SetupScene]\nname=lws:/scenes/missing\n");
    // A setup scene that cannot be loaded fails the whole creation, instead of giving a sim whose
    // parts are left unplaced.
    EXPECT_EQ(SignalledBy([&] { EXPECT_EQ(KiSim::Create(unloadable), nullptr); }), 0xC0004u);
}

TEST_F(SimSubsimTest, TheDestructorDeletesSubsimsAfterClearingTheirSim)
{
    // Counts OnDetach calls in an int owned by the test, because the subsims no longer exist when
    // the count is checked.
    class WatchedSubsim : public KcSubsim
    {
    public:
        explicit WatchedSubsim(int& detached) : m_detached(detached) {}
        void OnDetach(KiSim*) override { ++m_detached; }
        int& m_detached;
    };
    int detached = 0;
    KcTestSim* sim = new KcTestSim;
    sim->AddSubsim(new WatchedSubsim(detached));
    sim->AddSubsim(new WatchedSubsim(detached));
    delete sim;
    EXPECT_EQ(detached, 2);
}

// ---- Avatar ----

TEST(SimAvatar, TheSimOwnsItsAvatarAndAReplacedOneIsLeftAlive)
{
    const int alive = KcTestAvatar::s_alive;
    KcTestSim* sim = new KcTestSim;
    KcTestAvatar* first = new KcTestAvatar;
    KcTestAvatar* second = new KcTestAvatar;
    sim->AttachAvatar(first);
    sim->AttachAvatar(second);
    EXPECT_EQ(sim->Avatar(), second);
    // Replacing an avatar does not delete the old one, so the test must.
    delete first;
    {
        KcTestAvatar holder;
        // second is now both a child in the scene graph and the sim's avatar. Once detached from
        // the sim, it is deleted by holder's destructor at the end of this block.
        holder.AddChild(second);
        sim->DetachAvatar();
        EXPECT_EQ(sim->Avatar(), nullptr);
    }
    EXPECT_EQ(KcTestAvatar::s_alive, alive) << "a detached avatar goes with its scene-graph parent";

    KcTestAvatar* owned = new KcTestAvatar;
    sim->AttachAvatar(owned);
    {
        KcTestAvatar holder;
        holder.AddChild(owned);
    }
    // While attached, the avatar belongs to the sim, so holder's destructor must spare it;
    // deleting the sim then frees it exactly once.
    EXPECT_EQ(KcTestAvatar::s_alive, alive + 1) << "an attached avatar outlives its scene-graph parent";
    delete sim;
    EXPECT_EQ(KcTestAvatar::s_alive, alive);
}

TEST(SimAvatar, AHostingServerTakesNoAvatar)
{
    KcCaptureNetworkDevice device;
    device.SetSessions(true, false);
    KcTestSim sim;
    // Can be a local because the attach is refused, so the sim never takes ownership of it.
    KcTestAvatar node;
    sim.AttachAvatar(&node);
    EXPECT_EQ(sim.Avatar(), nullptr);
}

TEST(SimAvatar, UpdateAvatarPlacesItRelativeToTheGraphicsFocus)
{
    KcTestSim loose;
    KcTestAvatar* node = new KcTestAvatar;
    loose.AttachAvatar(node);
    loose.SetPosition(tPosition(1e6 + 0.5, 2, 3));
    loose.SetOrientation(AboutZ(90));
    loose.SetVelocity(tVector(4, 5, 6));
    loose.UpdateAvatar();
    // Without a world the avatar gets the sim's own position. Floats near 1e6 are 1/16 apart, so
    // the 0.5 survives here.
    EXPECT_EQ(node->Position(), tVector(1e6f + 0.5f, 2, 3));
    EXPECT_EQ(node->Orientation(), loose.OrientationMatrix());
    EXPECT_EQ(node->Velocity(), tVector(4, 5, 6));

    KcWorld world;
    KcTestSim* sim = new KcTestSim;
    world.AddSim(sim);
    world.SetGraphicsFocus(tPosition(1e6, 0, 0));
    sim->AttachAvatar(new KcTestAvatar);
    sim->SetPosition(tPosition(1e6 + 0.5, 2, 3));
    sim->UpdateAvatar();
    // The focus is subtracted from the position: 1000000.5 - 1000000 leaves 0.5, a small number
    // that suits single precision.
    EXPECT_EQ(static_cast<KiSceneNode*>(sim->Avatar())->Position(), tVector(0.5f, 2, 3));
}

TEST(SimAvatar, HidingTellsTheAvatarOnce)
{
    KcTestSim sim;
    KcTestAvatar* node = new KcTestAvatar;
    // Hidden and shown before there is an avatar, which must neither fail nor count later.
    sim.SetSimFlag(KiSim::sim_hidden);
    sim.ClearSimFlag(KiSim::sim_hidden);
    sim.AttachAvatar(node);
    sim.SetSimFlag(KiSim::sim_hidden | KiSim::sim_always_mobile);
    // The flag is already set, so no second hide is sent; setting it alone must not clear
    // sim_always_mobile either.
    sim.SetSimFlag(KiSim::sim_hidden);
    EXPECT_EQ(node->m_hides, 1u);
    EXPECT_TRUE(sim.IsSimFlagSet(KiSim::sim_hidden | KiSim::sim_always_mobile));
}

// ---- Collider ----

TEST(SimCollider, AttachingSetsItsSimAndDetachingClearsIt)
{
    KcTestSim sim;
    KcSphereCollider* first = new KcSphereCollider(1.0f);
    KcSphereCollider* second = new KcSphereCollider(2.0f);
    sim.AttachCollider(first);
    EXPECT_EQ(first->Sim(), &sim);
    sim.AttachCollider(second);
    EXPECT_EQ(sim.Collider(), second);
    EXPECT_EQ(first->Sim(), nullptr) << "the replaced collider is detached, not deleted";
    delete first;
    sim.DetachCollider();
    EXPECT_EQ(sim.Collider(), nullptr);
    EXPECT_EQ(second->Sim(), nullptr);
    // Attached again so that the collider is not left without an owner when the test ends.
    sim.AttachCollider(second);
}
}  // namespace
