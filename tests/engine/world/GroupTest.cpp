/*
 * Exercises KcGroup, a tree node that lists sims and owns subgroups, by building small trees and
 * comparing the resulting membership, order and object lifetimes. The fixture supplies five sims
 * per test; Members reads one group's direct sims, while Walk runs the iterator over the group and
 * its subtree. Most checks read both ends of a link, since a group lists its sims and each sim
 * points back through Group(). Objects expected to be deleted are looked up by an ID saved
 * beforehand, because their pointers are no longer usable.
 */
#include "engine/world/Group.h"

#include "engine/utils/Registry.h"
#include "engine/world/World.h"
#include "support/SimTesting.h"
#include "support/WorldTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

// GoogleTest builds a new fixture for each test, so flags and call counts on the sims start fresh.
class GroupTest : public ::testing::Test
{
protected:
    GroupTest()
    {
        for (auto& sim : m_sims) {
            sim = std::make_unique<KcTestSim>();
        }
    }

    // Returns a borrowed pointer; m_sims keeps ownership. The index is not checked and must be 0
    // to 4.
    KiSim* S(unsigned i) { return m_sims[i].get(); }

    // Collects by index, so comparing the result checks order as well as membership. Sims of
    // subgroups are not included.
    static std::vector<KiSim*> Members(const KcGroup& group)
    {
        std::vector<KiSim*> members;
        for (unsigned i = 0; i < group.SimCount(); ++i) {
            members.push_back(group.Sim(i));
        }
        return members;
    }

    // First must position the iterator before IsDone is asked. Current returns a reference, hence
    // the address-of to get comparable pointers.
    static std::vector<KiSim*> Walk(KcGroup& group)
    {
        std::vector<KiSim*> order;
        KcGroup::cSimIterator it(group);
        for (it.First(); !it.IsDone(); it.Next()) {
            order.push_back(&it.Current());
        }
        return order;
    }

    // root [a, b] with subgroup [c] holding subgroup [d], and subgroup [e].
    // Owned by the root, which the caller deletes.
    KcGroup* BuildTree()
    {
        // Sims are numbered in the order a walk meets them, so an intact tree walks as 0, 1, 2, 3,
        // 4. Subgroups come from new because the parent deletes them.
        KcGroup* root = new KcGroup;
        root->AddSim(S(0));
        root->AddSim(S(1));
        KcGroup* first = new KcGroup;
        first->AddSim(S(2));
        KcGroup* inner = new KcGroup;
        inner->AddSim(S(3));
        first->AddGroup(inner);
        root->AddGroup(first);
        KcGroup* second = new KcGroup;
        second->AddSim(S(4));
        root->AddGroup(second);
        return root;
    }

    // Outlives groups local to a test body, as the fixture is destroyed after the body returns.
    std::unique_ptr<KcTestSim> m_sims[5];
};

TEST_F(GroupTest, RegisteredByNameAndMadeByTheRegistry)
{
    std::unique_ptr<KcObject> object(KcRegistry::Instance().CreateInstance(KcString("KcGroup")));
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsKindOf(KcGroup::StaticClass()));
    EXPECT_EQ(KcRegistry::Instance().NameFromID(KcGroup::StaticClass()->BaseClass()->ID()), KcString("KcObject"));
}

TEST_F(GroupTest, AddingASimOfAnotherGroupMovesIt)
{
    KcGroup first;
    KcGroup second;
    first.AddSim(S(0));
    first.AddSim(S(1));
    // No removal from the first group comes before this; AddSim itself must take the sim out of
    // its old group and update its back pointer.
    second.AddSim(S(0));
    EXPECT_EQ(Members(first), std::vector<KiSim*>{S(1)});
    EXPECT_EQ(Members(second), std::vector<KiSim*>{S(0)});
    EXPECT_EQ(S(0)->Group(), &second);
    EXPECT_EQ(S(1)->Group(), &first);

    // Adding a member again moves it to the end.
    second.AddSim(S(2));
    // The list goes from [0] to [0, 2] and then to [2, 0].
    second.AddSim(S(0));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(Members(second), (std::vector<KiSim*>{S(2), S(0)}));
}

TEST_F(GroupTest, RemovingTheLeaderMovesTheLastSimIntoItsPlace)
{
    KcGroup group;
    for (unsigned i = 0; i < 3; ++i) {
        group.AddSim(S(i));
    }
    // From [0, 1, 2] the last sim fills slot 0, giving [2, 1]; removal does not preserve order.
    group.RemoveLeader();
    EXPECT_EQ(Members(group), (std::vector<KiSim*>{S(2), S(1)}));
    EXPECT_EQ(group.Leader(), S(2));
    EXPECT_EQ(S(0)->Group(), nullptr);

    // An index past the end and a sim that is no member are both ignored, so the count stays at 2.
    group.RemoveSim(7u);
    group.RemoveSim(S(4));
    EXPECT_EQ(group.SimCount(), 2u);
    group.RemoveSim(S(1));
    EXPECT_EQ(Members(group), std::vector<KiSim*>{S(2)});
}

TEST_F(GroupTest, PromoteSwapsWithTheLeaderOnlyForAnIndexInsideTheGroup)
{
    struct sCase
    {
        unsigned index;
        std::vector<unsigned> expected;
    };
    // The list starts as [0, 1, 2]. Index 2 swaps the ends and leaves the middle alone, 0 swaps
    // the leader with itself, and 3 is one past the end and must change nothing.
    const sCase cases[] = {{2, {2, 1, 0}}, {1, {1, 0, 2}}, {0, {0, 1, 2}}, {3, {0, 1, 2}}};
    for (const sCase& c : cases) {
        KcGroup group;
        for (unsigned i = 0; i < 3; ++i) {
            group.AddSim(S(i));
        }
        group.PromoteSim(c.index);
        std::vector<KiSim*> expected;
        for (unsigned i : c.expected) {
            expected.push_back(S(i));
        }
        EXPECT_EQ(Members(group), expected) << "index " << c.index;
    }
}

TEST_F(GroupTest, AddLeaderPutsTheSimFirstOnceAndKeepsEveryMember)
{
    KcGroup group;
    KcGroup other;
    for (unsigned i = 0; i < 3; ++i) {
        group.AddSim(S(i));
    }
    other.AddSim(S(3));
    // S(1) is already a member, so it moves to the front and the count stays at 3.
    group.AddLeader(S(1));
    EXPECT_EQ(group.Leader(), S(1));
    EXPECT_EQ(group.SimCount(), 3u);
    // S(3) belongs to the other group, so this both moves it over and raises the count to 4.
    group.AddLeader(S(3));
    EXPECT_EQ(group.Leader(), S(3));
    EXPECT_EQ(group.SimCount(), 4u);
    EXPECT_EQ(other.SimCount(), 0u);
    EXPECT_EQ(S(3)->Group(), &group);
    // FindSim gives an index or -1, so this proves presence without fixing the order behind the
    // leader.
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_GE(group.FindSim(S(i)), 0);
    }
}

TEST_F(GroupTest, OutOfRangeQueriesAnswerNullOrMinusOne)
{
    KcGroup group;
    group.AddSim(S(0));
    EXPECT_EQ(group.Sim(1), nullptr);
    EXPECT_EQ(group.Group(0), nullptr);
    // The u suffix selects the overload taking an index; a plain 0 could also be read as a null
    // group pointer.
    EXPECT_EQ(group.RemoveGroup(0u), nullptr);
    EXPECT_EQ(group.FindSim(S(1)), -1);
    EXPECT_EQ(group.FindGroup(&group), -1);
    KcGroup empty;
    EXPECT_EQ(empty.Leader(), nullptr);
}

TEST_F(GroupTest, IterationVisitsOwnSimsBeforeEachSubtreeInOrder)
{
    std::unique_ptr<KcGroup> root(BuildTree());
    EXPECT_EQ(Walk(*root), (std::vector<KiSim*>{S(0), S(1), S(2), S(3), S(4)}));
    // An iterator made for a subgroup never climbs above it.
    EXPECT_EQ(Walk(*root->Group(0)), (std::vector<KiSim*>{S(2), S(3)}));
    EXPECT_EQ(root->TotalSimCount(), 5u);
    EXPECT_EQ(root->Group(0)->Group(0)->Root(), root.get());

    // A copy of an iterator goes on from where the original stood.
    KcGroup::cSimIterator it(*root);
    // First stands on S(0) and two steps reach S(2). The copy's next step must then descend into
    // the nested subgroup to find S(3), without moving the original.
    it.First();
    it.Next();
    it.Next();
    KcGroup::cSimIterator copy(it);
    copy.Next();
    EXPECT_EQ(&it.Current(), S(2));
    EXPECT_EQ(&copy.Current(), S(3));
}

TEST_F(GroupTest, IterationSkipsGroupsWithoutSims)
{
    KcGroup root;
    // The walk has to pass an empty leaf, go through a group whose sims are all one level deeper,
    // and finish cleanly when the last sibling is empty too.
    KcGroup* empty = new KcGroup;
    KcGroup* holder = new KcGroup;
    KcGroup* deep = new KcGroup;
    deep->AddSim(S(0));
    holder->AddGroup(deep);
    root.AddGroup(empty);
    root.AddGroup(holder);
    root.AddGroup(new KcGroup);
    EXPECT_EQ(Walk(root), std::vector<KiSim*>{S(0)});

    KcGroup lonely;
    KcGroup::cSimIterator it(lonely);
    EXPECT_EQ(it.First(), nullptr);
    EXPECT_TRUE(it.IsDone());
}

TEST_F(GroupTest, FlattenMovesEverySimIntoTheGroupAndDeletesTheSubgroups)
{
    std::unique_ptr<KcGroup> root(BuildTree());
    // IDs are taken first because Flatten deletes these groups.
    const unsigned subgroup_ids[] = {root->Group(0)->ID(), root->Group(0)->Group(0)->ID(), root->Group(1)->ID()};
    root->Flatten();
    EXPECT_EQ(root->GroupCount(), 0u);
    EXPECT_EQ(root->SimCount(), 5u);
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_GE(root->FindSim(S(i)), 0);
        EXPECT_EQ(S(i)->Group(), root.get());
    }
    for (unsigned id : subgroup_ids) {
        EXPECT_FALSE(KObjectExists(id));
    }
}

// Flatten shrinks the list it works through. An index that advanced after each removal would
// handle subgroups 0, 2 and 4 and miss 1 and 3, which the five siblings would reveal.
TEST_F(GroupTest, FlattenVisitsEverySubgroupWhateverTheOrderOfRemovals)
{
    KcGroup root;
    for (unsigned i = 0; i < 5; ++i) {
        KcGroup* subgroup = new KcGroup;
        subgroup->AddSim(S(i));
        root.AddGroup(subgroup);
    }
    root.Flatten();
    EXPECT_EQ(Members(root), (std::vector<KiSim*>{S(0), S(1), S(2), S(3), S(4)}));
}

TEST_F(GroupTest, DestroyDestroysEverySimOfTheTreeAndDeletesTheGroups)
{
    // Held by a raw pointer because Destroy deletes the root itself; a smart pointer would delete
    // it again.
    KcGroup* root = BuildTree();
    const unsigned ids[] = {root->ID(), root->Group(0)->ID(), root->Group(0)->Group(0)->ID(), root->Group(1)->ID()};
    root->Destroy();
    for (unsigned id : ids) {
        EXPECT_FALSE(KObjectExists(id));
    }
    for (auto& sim : m_sims) {
        // The fixture still owns the sims, so they can be read here: Destroy flags and unlinks
        // them but does not free them.
        EXPECT_EQ(sim->m_calls.m_destroy, 1u);
        EXPECT_TRUE(sim->IsSimFlagSet(KiSim::sim_destroyed));
        EXPECT_EQ(sim->Group(), nullptr);
    }
}

TEST_F(GroupTest, DestroyedSimsStayInTheirWorldUntilItsNextCull)
{
    KcWorld world;
    KcGroup* group = new KcGroup;
    unsigned ids[2];
    for (unsigned& id : ids) {
        // These sims are not the fixture's, since the cull deletes them and a unique_ptr would
        // then free them twice.
        KcTestSim* sim = new KcTestSim;
        world.AddSim(sim);
        group->AddSim(sim);
        id = sim->ID();
    }
    group->Destroy();
    for (unsigned id : ids) {
        // Asserts rather than expects, because the next line uses the instance found under this
        // ID.
        ASSERT_TRUE(KObjectExists(id));
        EXPECT_TRUE(world.ContainsSim(static_cast<KiSim*>(KcRegistry::Instance().FindInstance(id))));
    }
    KcWorldTestAccess::CullSims(world);
    for (unsigned id : ids) {
        EXPECT_FALSE(KObjectExists(id));
    }
}

TEST_F(GroupTest, DeletingAGroupUnlinksItFromParentSimsAndSubgroups)
{
    std::unique_ptr<KcGroup> root(BuildTree());
    KcGroup* first = root->Group(0);
    const unsigned inner_id = first->Group(0)->ID();
    // The root must drop its entry for this group, or its own destructor would delete it a second
    // time. The former second subgroup then moves to index 0.
    delete first;
    EXPECT_EQ(root->GroupCount(), 1u);
    EXPECT_EQ(root->Group(0)->Leader(), S(4));
    EXPECT_FALSE(KObjectExists(inner_id));
    EXPECT_EQ(S(2)->Group(), nullptr);
    EXPECT_EQ(S(3)->Group(), nullptr);
    EXPECT_EQ(S(0)->Group(), root.get());
}

TEST_F(GroupTest, RemoveAndAddGroupMoveSubgroupsBetweenParents)
{
    KcGroup a;
    KcGroup b;
    KcGroup* sub = new KcGroup;
    a.AddGroup(sub);
    b.AddGroup(sub);
    EXPECT_EQ(a.GroupCount(), 0u);
    EXPECT_EQ(sub->Parent(), &b);
    // RemoveGroup hands the subgroup back to the caller, who has to delete it.
    EXPECT_EQ(b.RemoveGroup(sub), sub);
    EXPECT_EQ(sub->Parent(), nullptr);
    EXPECT_EQ(b.GroupCount(), 0u);
    delete sub;
}

TEST_F(GroupTest, ASimThatIsDeletedLeavesItsGroup)
{
    KcGroup group;
    group.AddSim(S(0));
    group.AddSim(S(1));
    // Frees the sim while the group still lists it, so the sim's destruction has to remove the
    // entry.
    m_sims[0].reset();
    EXPECT_EQ(Members(group), std::vector<KiSim*>{S(1)});
}

TEST_F(GroupTest, CopiesShareTheSimsButOwnCopiesOfTheSubgroups)
{
    std::unique_ptr<KcGroup> root(BuildTree());
    root->SetName(KcString("wing"));
    {
        // The inner scope ends the clone's life before the original is checked again.
        std::unique_ptr<KcObject> clone(root->Clone());
        KcGroup& copy = static_cast<KcGroup&>(*clone);
        EXPECT_NE(copy.ID(), root->ID());
        EXPECT_TRUE(copy.Name().IsEmpty());
        EXPECT_EQ(copy.Parent(), nullptr);
        EXPECT_EQ(Walk(copy), Walk(*root));
        ASSERT_EQ(copy.GroupCount(), 2u);
        EXPECT_NE(copy.Group(0), root->Group(0));
        EXPECT_EQ(copy.Group(0)->Parent(), &copy);
        // A copy lists the sims without becoming their group; the back pointers stay with the
        // original.
        EXPECT_EQ(S(0)->Group(), root.get());
    }
    // The copy's end leaves the original and its members untouched.
    EXPECT_EQ(Walk(*root), (std::vector<KiSim*>{S(0), S(1), S(2), S(3), S(4)}));
    EXPECT_EQ(S(0)->Group(), root.get());
    EXPECT_EQ(S(3)->Group(), root->Group(0)->Group(0));

    // Destroying a copy destroys the shared sims but leaves their membership.
    static_cast<KcGroup*>(root->Clone())->Destroy();
    // S(3) sits in the deepest subgroup, so its count shows that Destroy reached the whole copied
    // tree.
    EXPECT_EQ(m_sims[3]->m_calls.m_destroy, 1u);
    EXPECT_EQ(S(3)->Group(), root->Group(0)->Group(0));
    EXPECT_EQ(root->TotalSimCount(), 5u);
}

TEST_F(GroupTest, FlatteningACopyMovesTheSharedSimsIntoIt)
{
    std::unique_ptr<KcGroup> root(BuildTree());
    KcGroup copy(*root);
    copy.Flatten();
    EXPECT_EQ(copy.GroupCount(), 0u);
    EXPECT_EQ(copy.SimCount(), 5u);
    for (unsigned i = 2; i < 5; ++i) {
        // Sims 0 and 1 are already direct members of the copy, so the subgroups' sims land at
        // indices 2, 3 and 4, matching their numbers.
        EXPECT_EQ(copy.FindSim(S(i)), static_cast<int>(i)) << i;
        EXPECT_EQ(S(i)->Group(), &copy) << i;
    }
    // The subgroups' sims left the original, whose own members stay.
    EXPECT_EQ(root->TotalSimCount(), 2u);
    EXPECT_EQ(S(0)->Group(), root.get());
}

TEST_F(GroupTest, AGroupIsNeverTakenUnderItselfOrItsDescendants)
{
    std::unique_ptr<KcGroup> root(BuildTree());
    KcGroup* first = root->Group(0);
    KcGroup* inner = first->Group(0);
    // Each of these three calls would close a loop in the tree, so AddGroup ignores them and
    // leaves parents and order unchanged.
    root->AddGroup(root.get());
    inner->AddGroup(root.get());
    inner->AddGroup(first);
    EXPECT_EQ(root->Parent(), nullptr);
    EXPECT_EQ(first->Parent(), root.get());
    EXPECT_EQ(inner->GroupCount(), 0u);
    EXPECT_EQ(Walk(*root), (std::vector<KiSim*>{S(0), S(1), S(2), S(3), S(4)}));

    // Moving a subgroup under a sibling's subtree is allowed.
    inner->AddGroup(root->Group(1));
    // The walk order stays the same because S(4) now follows S(3) from inside the inner group.
    EXPECT_EQ(root->GroupCount(), 1u);
    EXPECT_EQ(Walk(*root), (std::vector<KiSim*>{S(0), S(1), S(2), S(3), S(4)}));
}

TEST_F(GroupTest, AGroupCanBeAssignedOneOfItsOwnSubgroups)
{
    // The source is owned by the target, so it must be copied before the target's old subgroups
    // are deleted.
    std::unique_ptr<KcGroup> root(BuildTree());
    *root = *root->Group(0);
    EXPECT_EQ(Members(*root), std::vector<KiSim*>{S(2)});
    ASSERT_EQ(root->GroupCount(), 1u);
    EXPECT_EQ(Members(*root->Group(0)), std::vector<KiSim*>{S(3)});
    EXPECT_EQ(root->Group(0)->Parent(), root.get());
}

TEST_F(GroupTest, AssignedGroupsNeverShareSubgroups)
{
    std::unique_ptr<KcGroup> root(BuildTree());
    // Assignment carries the name over, whereas a clone starts with an empty one.
    root->SetName(KcString("convoy"));
    KcGroup target;
    KcTestSim own;
    target.AddSim(&own);
    target.AddGroup(new KcGroup);
    target = *root;
    EXPECT_EQ(target.Name(), KcString("convoy"));
    // Assignment replaces the old contents: the previous sim is released, and the earlier subgroup
    // is gone, leaving 2 subgroups rather than 3.
    EXPECT_EQ(own.Group(), nullptr);
    EXPECT_EQ(Walk(target), Walk(*root));
    ASSERT_EQ(target.GroupCount(), 2u);
    EXPECT_NE(target.Group(0), root->Group(0));
    EXPECT_EQ(target.Group(1)->Parent(), &target);
}

}  // namespace
