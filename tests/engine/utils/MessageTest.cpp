/*
 * Tests reference counting with KcPtr, KcReferenceTracker and KcPtrObject, then messages and the
 * registry that links each message id to its base by name. Live-instance counters make deletions
 * visible, and two message classes defined child first cover linking at program start. The
 * registry is shared by the whole process, so the registry fixture removes its own ids again and
 * clears the last error before and after each test.
 */
#include "engine/utils/Message.h"

#include "engine/utils/Debug.h"

#include <gtest/gtest.h>

namespace
{

// The id KmBase is expected to carry; BaseMessageFields checks it against the class's own.
constexpr unsigned kBaseId = 0x10001;

// Counts the live instances of a tracked class, so deletion shows.
class KcCounted : public KcReferenceTracker
{
public:
    KcCounted() { ++m_live; }
    // Copies must be counted as well, since their destructor takes one off m_live like that of any
    // instance.
    KcCounted(const KcCounted& other) : KcReferenceTracker(other) { ++m_live; }
    ~KcCounted() override { --m_live; }
    KcCounted& operator=(const KcCounted&) = default;

    static inline int m_live = 0;
};

}  // namespace

// Messages of the test program. The child is defined first, so it registers
// before its base and is linked when the base arrives.
class KmTestParent : public KmBase
{
    KM_DECLARE_MESSAGE(KmTestParent);

    // Runs for a KmTestChild too, so m_live also shows the life of messages created as the derived
    // class.
    KmTestParent() { ++m_live; }
    ~KmTestParent() override { --m_live; }

    static inline int m_live = 0;
};

class KmTestChild : public KmTestParent
{
    KM_DECLARE_MESSAGE(KmTestChild);
};

// Statics of one source file are initialized from top to bottom, so swapping these two lines would
// lose the case of a child that waits for its base.
KM_DEFINE_MESSAGE(KmTestChild, "KmTestParent", 0x7F0002);
KM_DEFINE_MESSAGE(KmTestParent, "KmBase", 0x7F0001);

namespace
{

// Makes a plain KmBase whatever id it is registered under, so a message created through it reports
// kBaseId and not the registered id.
KmBase* MakeBase()
{
    return new KmBase();
}

// Registrations made by a test, removed again when it ends.
class MessageRegistryTest : public ::testing::Test
{
protected:
    // Called for its effect: reading takes the pending error away, so a later check for 0 sees
    // only errors of this test.
    void SetUp() override { KDebugLastError(); }
    void TearDown() override
    {
        // The check comes first because unregistering an unknown id records an error.
        for (unsigned id : {kLate, kLateBase, kOther}) {
            if (m_registry.IsMessage(id))
                m_registry.UnregisterMessage(id);
        }
        KDebugLastError();
    }

    // Kept apart from 0x7F0001 and 0x7F0002, which the static messages above use, so that clean-up
    // never removes those.
    static constexpr unsigned kLate = 0x7F0010;
    static constexpr unsigned kLateBase = 0x7F0011;
    static constexpr unsigned kOther = 0x7F0012;
    KcMessageRegistry& m_registry = KcMessageRegistry::Instance();
};

}  // namespace

TEST(ReferenceTrackerTest, PtrCountsHoldersAndDeletesWithTheLast)
{
    auto* object = new KcCounted();
    {
        KcPtr<KcCounted> first(object);
        EXPECT_EQ(object->RefCount(), 1u);
        {
            KcPtr<KcCounted> second(first);
            // The count lives in the object, so a pointer to the base class shares it: first,
            // second and as_base make 3.
            KcPtr<KcReferenceTracker> as_base(first);
            EXPECT_EQ(object->RefCount(), 3u);
        }
        EXPECT_EQ(object->RefCount(), 1u);

        KcPtr<KcCounted> other(new KcCounted());
        EXPECT_EQ(KcCounted::m_live, 2);
        other = first;  // releases the other object, its last holder
        EXPECT_EQ(KcCounted::m_live, 1);
        EXPECT_EQ(object->RefCount(), 2u);
    }
    EXPECT_EQ(KcCounted::m_live, 0);
}

TEST(ReferenceTrackerTest, SelfAssignmentKeepsTheTarget)
{
    KcPtr<KcCounted> p(new KcCounted());
    KcPtr<KcCounted>& alias = p;
    // The only holder has a count of 1. Releasing before taking the new reference would drop it to
    // 0 and delete the object being assigned.
    p = alias;
    ASSERT_EQ(KcCounted::m_live, 1);
    EXPECT_EQ(p->RefCount(), 1u);
    p = KcPtr<KcCounted>();
    EXPECT_EQ(KcCounted::m_live, 0);
}

TEST(ReferenceTrackerTest, NullPtrTouchesNoCount)
{
    // There is no object to count on, so construction, copying, assignment and destruction must
    // each skip the count for null.
    KcPtr<KcCounted> null;
    KcPtr<KcCounted> copy(null);
    copy = null;
    EXPECT_FALSE(copy);
    EXPECT_EQ(copy.Get(), nullptr);
}

TEST(ReferenceTrackerTest, DecRefNoDeleteLeavesTheObject)
{
    KcCounted* object = new KcCounted();
    object->IncRef();
    // The count reaches 0 but the object lives on without an owner, so a fresh reference is taken
    // below and dropped by DecRef, which does delete. The pointer is dead after that.
    EXPECT_EQ(object->DecRefNoDelete(), 0u);
    EXPECT_EQ(KcCounted::m_live, 1);
    object->IncRef();
    EXPECT_EQ(object->DecRef(), 0u);
    EXPECT_EQ(KcCounted::m_live, 0);
}

// A copy is nobody's yet, and an assigned object keeps its own holders.
TEST(ReferenceTrackerTest, CopiesDoNotTakeOverCounts)
{
    KcPtr<KcCounted> held(new KcCounted());
    KcPtr<KcCounted> again(held);
    // A local object with a count of 0. It must never be put in a KcPtr, whose last release would
    // delete it.
    KcCounted copy(*held);
    EXPECT_EQ(copy.RefCount(), 0u);
    *held = copy;
    // Still 2, for held and again. Had the 0 been copied in, the count would no longer match the
    // holders.
    EXPECT_EQ(held->RefCount(), 2u);

    KcPtrObject counter;
    counter.IncRef();
    counter.IncRef();
    KcPtrObject copied(counter);
    EXPECT_EQ(copied.RefCount(), 0u);
    counter = copied;
    EXPECT_EQ(counter.RefCount(), 2u);
}

TEST(ReferenceTrackerTest, PtrObjectNeverDeletes)
{
    // The counter is a local variable, so reaching 0 through DecRef or Release must not try to
    // delete it.
    KcPtrObject counter;
    EXPECT_EQ(counter.IncRef(), 1u);
    EXPECT_EQ(counter.DecRef(), 0u);
    counter.IncRef();
    counter.Release();
    EXPECT_EQ(counter.RefCount(), 0u);
}

TEST(MessageTest, BaseMessageFields)
{
    const KmBase plain;
    EXPECT_EQ(plain.Sender(), 0u);
    EXPECT_EQ(plain.SenderPlayer(), 0);

    KmBase sent(0x01000005);
    sent.SetSenderPlayer(1);
    const KmBase copy(sent);
    EXPECT_EQ(copy.Sender(), 0x01000005u);
    EXPECT_EQ(copy.SenderPlayer(), 1);
    EXPECT_EQ(copy.ID(), kBaseId);
    EXPECT_STREQ(copy.Name(), "KmBase");
    // The addresses are compared, not the values: ID() returns a reference to the static id of the
    // class.
    EXPECT_EQ(&copy.ID(), &KmBase::m_KmBase_id);
}

TEST(MessageTest, MessageDefinedBeforeItsBaseIsLinkedToIt)
{
    KcMessageRegistry& registry = KcMessageRegistry::Instance();
    // A message counts as derived from itself, and the relation runs one way, from child to
    // parent.
    EXPECT_TRUE(registry.IsDerivedFrom(KmTestChild::m_KmTestChild_id, KmTestParent::m_KmTestParent_id));
    EXPECT_TRUE(registry.IsDerivedFrom(KmTestChild::m_KmTestChild_id, KmTestChild::m_KmTestChild_id));
    EXPECT_FALSE(registry.IsDerivedFrom(KmTestParent::m_KmTestParent_id, KmTestChild::m_KmTestChild_id));

    const KmTestChild child;
    // Takes two links, from child to parent and from parent to KmBase, so both must have been
    // made.
    EXPECT_TRUE(child.IsKindOf(kBaseId));
    EXPECT_TRUE(child.IsKindOf(KmTestParent::m_KmTestParent_id));
    EXPECT_FALSE(KmTestParent().IsKindOf(KmTestChild::m_KmTestChild_id));
    EXPECT_TRUE(KmBase().IsKindOf(kBaseId));
}

TEST(MessageTest, CreatedMessagesLiveWhileHeld)
{
    KcMessageRegistry& registry = KcMessageRegistry::Instance();
    EXPECT_EQ(registry.CreateMessage(0x7FFFFF), nullptr);

    KmBase* created = registry.CreateMessage(KmTestChild::m_KmTestChild_id);
    ASSERT_NE(created, nullptr);
    // A created message belongs to nobody yet. The first KcPtr raises the count to 1 and the
    // second to 2; when both end, the message is deleted.
    EXPECT_EQ(created->RefCount(), 0u);
    EXPECT_STREQ(created->Name(), "KmTestChild");
    EXPECT_EQ(KmTestParent::m_live, 1);
    {
        KcPtr<KmBase> held(created);
        KcPtr<KmBase> passed(held);
    }
    EXPECT_EQ(KmTestParent::m_live, 0);
}

TEST_F(MessageRegistryTest, UnknownIdsRecordTheError)
{
    m_registry.UnregisterMessage(0x7FFFFF);
    EXPECT_EQ(KDebugLastError(), error_message_id_not_registered);

    // An unknown base id is an error even when the first id is known, unlike two known ids that
    // are merely unrelated.
    EXPECT_FALSE(m_registry.IsDerivedFrom(kBaseId, 0x7FFFFF));
    EXPECT_EQ(KDebugLastError(), error_message_id_not_registered);
    EXPECT_FALSE(KmBase().IsKindOf(0x7FFFFF));
    EXPECT_EQ(KDebugLastError(), error_message_id_not_registered);
    EXPECT_FALSE(m_registry.IsMessage(0x7FFFFF));
}

TEST_F(MessageRegistryTest, RegisteredBeforeItsBaseBecomesDerivedWhenItArrives)
{
    m_registry.RegisterMessage("KmTestLate", "KmTestLateBase", &MakeBase, kLate);
    EXPECT_FALSE(m_registry.IsDerivedFrom(kLate, kBaseId));
    EXPECT_EQ(KDebugLastError(), 0u);  // both known, just not linked

    m_registry.RegisterMessage("KmTestLateBase", "KmBase", &MakeBase, kLateBase);
    // The arriving base picks up the waiting message, and the second check follows the chain on to
    // KmBase.
    EXPECT_TRUE(m_registry.IsDerivedFrom(kLate, kLateBase));
    EXPECT_TRUE(m_registry.IsDerivedFrom(kLate, kBaseId));
    EXPECT_TRUE(m_registry.IsMessage(KcString("KmTestLateBase")));
}

TEST_F(MessageRegistryTest, UnregisteredBaseLeavesItsDerivedUnlinked)
{
    m_registry.RegisterMessage("KmTestLateBase", "KmBase", &MakeBase, kLateBase);
    m_registry.RegisterMessage("KmTestLate", "KmTestLateBase", &MakeBase, kLate);
    m_registry.UnregisterMessage(kLateBase);
    EXPECT_FALSE(m_registry.IsMessage(KcString("KmTestLateBase")));
    EXPECT_FALSE(m_registry.IsDerivedFrom(kLate, kBaseId));
    EXPECT_EQ(KDebugLastError(), 0u);

    // Registering the base again does not restore the link. Only a message registered while its
    // base was unknown waits for it, and kLate had found its base at once.
    m_registry.RegisterMessage("KmTestLateBase", "KmBase", &MakeBase, kLateBase);
    EXPECT_FALSE(m_registry.IsDerivedFrom(kLate, kLateBase));
}

// A class that unloads while it still waits for its base must not be linked
// when the base arrives later.
TEST_F(MessageRegistryTest, WaitingMessageThatUnregistersIsForgotten)
{
    // Two messages wait for the same base, so forgetting one must leave the other waiting.
    m_registry.RegisterMessage("KmTestLate", "KmTestLateBase", &MakeBase, kLate);
    m_registry.RegisterMessage("KmTestOther", "KmTestLateBase", &MakeBase, kOther);
    m_registry.UnregisterMessage(kLate);
    m_registry.RegisterMessage("KmTestLateBase", "KmBase", &MakeBase, kLateBase);
    EXPECT_TRUE(m_registry.IsDerivedFrom(kOther, kLateBase));
    EXPECT_FALSE(m_registry.IsMessage(kLate));
}

TEST_F(MessageRegistryTest, RegisteringAnIdAgainReplacesItsRecord)
{
    // A record without a factory is allowed, but nothing can be created from it.
    m_registry.RegisterMessage("KmTestLate", "KmTestMissing", nullptr, kLate);
    EXPECT_EQ(m_registry.CreateMessage(kLate), nullptr);

    m_registry.RegisterMessage("KmTestRenamed", "KmBase", &MakeBase, kLate);
    EXPECT_FALSE(m_registry.IsMessage(KcString("KmTestLate")));
    EXPECT_TRUE(m_registry.IsMessage(KcString("KmTestRenamed")));
    EXPECT_TRUE(m_registry.IsDerivedFrom(kLate, kBaseId));
    KcPtr<KmBase> created(m_registry.CreateMessage(kLate));
    ASSERT_TRUE(created);
    // The factory decides what is made: the id asked for was kLate, yet MakeBase builds a KmBase.
    EXPECT_EQ(created->ID(), kBaseId);

    // It no longer waits for its old base.
    m_registry.RegisterMessage("KmTestMissing", nullptr, &MakeBase, kOther);
    // kOther now bears the name that kLate first waited for, so a leftover waiting entry would
    // have linked the two here.
    EXPECT_FALSE(m_registry.IsDerivedFrom(kLate, kOther));
}
