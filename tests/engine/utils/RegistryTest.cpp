/*
 * Exercises the class registry: linking classes to their bases, reusing class records, numbering
 * objects, creating them by id or name, and delivering messages. A message goes either to one
 * object id, passing through the remote sender if the id belongs to another machine, or to a class
 * by broadcast. The registry is shared by the whole process, so tests unregister the classes they
 * add where they can and put back the machine number, the serial and the sender. Failures are
 * reported through a last-error code, which the tests read after each failing call. Two sets of
 * classes take part: records registered by name alone, and real classes declared with the macros.
 */
#include "engine/utils/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/utils/Debug.h"
#include "engine/utils/Object.h"
#include "support/CaptureNetworkDevice.h"

// Moves the object serial, which otherwise only 16 million objects reach.
class KcRegistryTestAccess
{
public:
    static unsigned NextSerial() { return KcRegistry::Instance().m_next_serial; }
    // Changes the serial for the whole process, so a test has to save the old value and put it
    // back.
    static void SetNextSerial(unsigned serial) { KcRegistry::Instance().m_next_serial = serial; }
};

// Records the messages it receives; may destroy another object on the way.
class TestReceiver : public KcObject
{
    KM_DECLARE_CLASS(TestReceiver);

    // Deleting the victim during delivery lets a test check that a broadcast copes with targets
    // that vanish. Clearing the pointer afterwards prevents a second delete when another message
    // arrives.
    void OnMessage(KcPtr<KmBase> message) override
    {
        m_received.push_back(message.Get());
        delete m_p_victim;
        m_p_victim = nullptr;
    }

    // Plain pointers that do not keep the messages alive; the tests compare them but do not follow
    // them.
    std::vector<KmBase*> m_received;
    KcObject* m_p_victim = nullptr;
};

KM_DEFINE_CLASS(TestReceiver, KcObject);

class TestLoudReceiver : public TestReceiver
{
    KM_DECLARE_CLASS(TestLoudReceiver);
};

KM_DEFINE_CLASS(TestLoudReceiver, TestReceiver);

class TestAbstractThing : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(TestAbstractThing);
};

KM_DEFINE_ABSTRACT_CLASS(TestAbstractThing, KcObject);

// Unregistered and registered again by a test.
class TestTransient : public KcObject
{
    KM_DECLARE_CLASS(TestTransient);
};

KM_DEFINE_CLASS(TestTransient, KcObject);

namespace
{
KcRegistry& Registry()
{
    return KcRegistry::Instance();
}

// Registers a bare record without a creation function, borrowing the property map of KcObject.
// That is enough for tests of names, ids and links.
KcClass* Register(const char* name, const char* base_name)
{
    return Registry().RegisterClass(name, base_name, nullptr, &KcObject::m_property_map);
}

// Counts how often the class is listed instead of just looking for it, so that a duplicate entry
// shows up as 2.
unsigned CountDerived(KcClass* c, const KcClass* derived)
{
    unsigned count = 0;
    for (KcCompactArrayIterator<KcClass*> it = c->DerivedClasses(); !it.IsDone(); it.Next()) {
        count += it.Current() == derived ? 1 : 0;
    }
    return count;
}

// Reading the last error in SetUp() discards what an earlier test left behind. TearDown() resets
// the machine number even if an assertion ended the test early.
class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { KDebugLastError(); }
    void TearDown() override { Registry().SetUniqueMachineID(0); }
};

TEST_F(RegistryTest, AClassRegisteredBeforeItsBaseIsLinkedWhenTheBaseArrives)
{
    KcClass* derived = Register("LateDerived", "LateBase");
    ASSERT_NE(derived, nullptr);
    // The base is unknown so far. The registration still succeeds, and the class waits for its
    // base without a link.
    EXPECT_EQ(derived->BaseClass(), nullptr);

    KcClass* base = Register("LateBase", "KcObject");
    EXPECT_EQ(derived->BaseClass(), base);
    EXPECT_EQ(CountDerived(base, derived), 1u);
    EXPECT_TRUE(Registry().IsDerivedFrom(derived->ID(), base->ID()));
    // The link made late must also complete the chain, so that the derived class reaches KcObject
    // through its new base.
    EXPECT_TRUE(Registry().IsDerivedFrom(derived->ID(), KcObject::StaticClassID()));

    Registry().UnregisterClass("LateDerived");
    Registry().UnregisterClass("LateBase");
}

TEST_F(RegistryTest, UnregisteringABaseLeavesTheDerivedClassUnlinked)
{
    KcClass* base = Register("GoneBase", "KcObject");
    KcClass* derived = Register("GoneDerived", "GoneBase");
    // The ids are read while both classes are registered, because the checks further down ask
    // about them after the base has gone.
    const unsigned base_id = base->ID();
    const unsigned derived_id = derived->ID();

    Registry().UnregisterClass("GoneBase");
    EXPECT_FALSE(Registry().IsClass(base_id));
    EXPECT_FALSE(Registry().IsClass("GoneBase"));
    EXPECT_EQ(derived->BaseClass(), nullptr);
    EXPECT_EQ(CountDerived(KcObject::StaticClass(), base), 0u);

    // The same name gets the same id and record back, but not its derived class.
    EXPECT_EQ(Register("GoneBase", "KcObject"), base);
    // Getting the old record back must not revive the old link: the derived class stays without a
    // base until it is registered again itself.
    EXPECT_EQ(base->ID(), base_id);
    EXPECT_EQ(derived->BaseClass(), nullptr);
    EXPECT_EQ(CountDerived(base, derived), 0u);
    EXPECT_FALSE(Registry().IsDerivedFrom(derived_id, base_id));

    Registry().UnregisterClass("GoneDerived");
    Registry().UnregisterClass("GoneBase");
}

TEST_F(RegistryTest, AReusedRecordListsADerivedClassOnce)
{
    KcClass* base = Register("ReBase", "KcObject");
    KcClass* derived = Register("ReDerived", "ReBase");
    // The base leaves before the derived class here, so each record is dropped while the other may
    // still refer to it. An entry left behind would make the count below 2.
    Registry().UnregisterClass("ReBase");
    Registry().UnregisterClass("ReDerived");
    Register("ReBase", "KcObject");
    Register("ReDerived", "ReBase");
    EXPECT_EQ(CountDerived(base, derived), 1u);
    EXPECT_EQ(derived->BaseClass(), base);
    Registry().UnregisterClass("ReDerived");
    Registry().UnregisterClass("ReBase");

    // A class that leaves while it waits for its base stops waiting.
    KcClass* waiting = Register("WaitDerived", "WaitBase");
    Registry().UnregisterClass("WaitDerived");
    Register("WaitDerived", "WaitBase");
    // WaitDerived has now been registered twice while waiting for this base, but it may be linked
    // only once.
    KcClass* late_base = Register("WaitBase", "KcObject");
    EXPECT_EQ(CountDerived(late_base, waiting), 1u);
    Registry().UnregisterClass("WaitDerived");
    KcClass* other = Register("WaitOther", "WaitBase2");
    Registry().UnregisterClass("WaitOther");
    // WaitOther left before its base arrived, so the new base must neither list it nor be set as
    // its base.
    EXPECT_EQ(CountDerived(Register("WaitBase2", "KcObject"), other), 0u);
    EXPECT_EQ(other->BaseClass(), nullptr);
    Registry().UnregisterClass("WaitBase2");
    Registry().UnregisterClass("WaitBase");
}

TEST_F(RegistryTest, AReusedRecordHoldsNoInstanceDestroyedMeanwhile)
{
    KcClass* c = TestTransient::StaticClass();
    const unsigned id = c->ID();
    auto* survivor = new TestTransient;
    auto* doomed = new TestTransient;
    EXPECT_EQ(Registry().InstanceIterator(id).First() != nullptr, true);
    EXPECT_EQ(c->InstanceCount(), 2u);

    Registry().UnregisterClass("TestTransient");
    // Unregistering empties the instance list of the class but does not destroy the objects: the
    // survivor can still be found by its id.
    EXPECT_EQ(c->InstanceCount(), 0u);
    EXPECT_TRUE(KObjectExists(survivor->ID()));
    delete doomed;

    // Registers the real creation function and property map again, so that TestTransient works as
    // before for whatever runs later.
    EXPECT_EQ(Registry().RegisterClass("TestTransient", "KcObject", &TestTransient::CreateInstance,
                                       &TestTransient::m_property_map),
              c);
    EXPECT_EQ(c->ID(), id);
    // The survivor is still alive, but it is not listed again under the renewed record. Deleting
    // it at the end must work all the same.
    EXPECT_EQ(c->InstanceCount(), 0u);
    auto it = Registry().InstanceIterator(id);
    EXPECT_EQ(it.First(), nullptr);
    // Delivering to the class reaches no destroyed object.
    Registry().BroadcastMessage(id, KcPtr<KmBase>(new KmBase));
    delete survivor;
}

TEST_F(RegistryTest, ASecondRegistrationOfANameTakesANewRecord)
{
    KcClass* first = Register("Twice", "KcObject");
    KcClass* second = Register("Twice", "KcObject");
    ASSERT_NE(first, second);
    EXPECT_NE(first->ID(), second->ID());
    // While both registrations exist, the name leads to the newer one; the older can be reached by
    // its id alone.
    EXPECT_EQ(Registry().FindClass("Twice"), second);

    Registry().UnregisterClass("Twice");
    EXPECT_TRUE(Registry().IsClass(first->ID()));
    EXPECT_FALSE(Registry().IsClass(second->ID()));
    EXPECT_FALSE(Registry().IsClass("Twice"));
    // The name no longer leads to any class, so this call finds nothing to remove, and the first
    // record stays registered.
    Registry().UnregisterClass("Twice");
    EXPECT_TRUE(Registry().IsClass(first->ID()));
}

// Fills the class table; exits 0 when the registry held to its limits.
void FillTheClassTable()
{
    // Starts from the classes that are already registered, so the total can be compared without
    // knowing how many there are.
    unsigned registered = Registry().ClassCount();
    KcClass* last = nullptr;
    // Has no upper limit of its own and ends when the registry refuses a class.
    for (unsigned i = 0;; ++i) {
        const std::string name = "Filler" + std::to_string(i);
        KcClass* c = Register(name.c_str(), "KcObject");
        if (!c) {
            break;
        }
        last = c;
        ++registered;
    }
    // Id 0 stands for no class and 1023 is the last one. The refused attempt must not have raised
    // the class count.
    bool ok = last && last->ID() == 1023 && !Registry().IsClass(1024u) && Registry().ClassCount() == registered;
    // A registrar that the table refused leaves an existing class of its name
    // alone when it goes.
    KcClass* slot = nullptr;
    {
        // Goes out of scope at once. Its registration failed, so its destructor must not
        // unregister the Filler0 that was added by the loop.
        KcRegistry::cRegistrar refused("Filler0", "KcObject", nullptr, slot, &KcObject::m_property_map);
    }
    ok = ok && slot == nullptr && Registry().IsClass("Filler0");
    // A name that held an id gets it back even now.
    Registry().UnregisterClass("Filler1");
    // The table is full for new names, but the id of Filler1 was kept for that name and can be
    // used again.
    KcClass* again = Register("Filler1", "KcObject");
    ok = ok && again && again->ID() != 0 && Registry().IsClass("Filler1");
    // Ends the child process and passes the outcome on as its exit code, where 0 means that
    // everything held.
    std::exit(ok ? 0 : 1);
}

// In a child process: a full table stays full.
TEST_F(RegistryTest, AFullClassTableRefusesFurtherClasses)
{
    EXPECT_EXIT(FillTheClassTable(), ::testing::ExitedWithCode(0), "");
}

TEST_F(RegistryTest, ObjectIdsEndAtTheLastSerial)
{
    const unsigned saved = KcRegistryTestAccess::NextSerial();
    // The serial has 24 bits, so 0xFFFFFF is the last one. The first object takes it and the
    // second gets none.
    KcRegistryTestAccess::SetNextSerial(0xFFFFFF);
    TestReceiver* last = new TestReceiver;
    TestReceiver* none = new TestReceiver;
    // Read at once, before another call can change it. The serial is put back before any check, so
    // a failure cannot leave it at its limit.
    const unsigned error = KDebugLastError();
    KcRegistryTestAccess::SetNextSerial(saved);

    EXPECT_EQ(last->ID(), 0xFFFFFFu);
    EXPECT_EQ(none->ID(), 0u);
    EXPECT_EQ(error, 0x10133u);
    // An object without a serial has id 0, and looking up 0 must not find it although it is alive.
    EXPECT_EQ(Registry().FindInstance(0u), nullptr);
    delete none;
    delete last;
    EXPECT_FALSE(KObjectExists(0xFFFFFF));
}

TEST_F(RegistryTest, ObjectIdsCarryTheMachineNumber)
{
    // The machine number goes into the top 8 bits of the id when the object is built: machine 3
    // and serial 5 would give 0x03000005. Changing the number later does not alter existing ids.
    Registry().SetUniqueMachineID(3);
    TestReceiver remote;
    Registry().SetUniqueMachineID(0);
    TestReceiver local;
    EXPECT_EQ(remote.ID() >> 24, 3u);
    EXPECT_EQ(local.ID() >> 24, 0u);
    // Both machine numbers draw on one serial counter, so the object built later has the larger
    // serial.
    EXPECT_GT(local.ID() & 0xFFFFFF, remote.ID() & 0xFFFFFF);
}

TEST_F(RegistryTest, CreationByIdAndByName)
{
    KcObject* by_id = Registry().CreateInstance(TestReceiver::StaticClassID());
    ASSERT_NE(by_id, nullptr);
    EXPECT_STREQ(by_id->ClassName(), "TestReceiver");
    delete by_id;

    KcString extension("unchanged");
    KcObject* by_name = Registry().CreateInstance("TestLoudReceiver", &extension);
    ASSERT_NE(by_name, nullptr);
    // A plain name carries no extension, so the caller's string is emptied rather than left as it
    // was.
    EXPECT_EQ(extension, "");
    delete by_name;

    struct sFailure
    {
        const char* name;
        unsigned error;
    };
    // An unknown name and a class that cannot be created give different errors, so callers can
    // tell them apart.
    const sFailure failures[] = {{"NoSuchClass", 0x1012D}, {"TestAbstractThing", 0x10132}};
    for (const sFailure& f : failures) {
        EXPECT_EQ(Registry().CreateInstance(f.name), nullptr) << f.name;
        EXPECT_EQ(KDebugLastError(), f.error) << f.name;
    }
    EXPECT_EQ(Registry().CreateInstance(TestAbstractThing::StaticClassID()), nullptr);
    EXPECT_EQ(KDebugLastError(), 0x10132u);
    // Covers the id just past the table and id 0; both count as no class and give the same error.
    EXPECT_EQ(Registry().CreateInstance(1024u), nullptr);
    EXPECT_EQ(KDebugLastError(), 0x1012Eu);
    EXPECT_EQ(Registry().CreateInstance(0u), nullptr);
    EXPECT_EQ(KDebugLastError(), 0x1012Eu);
}

TEST_F(RegistryTest, QualifiedNamesSplitAtTheFirstTwoTokens)
{
    struct sCase
    {
        const char* text;
        const char* extension;
        const char* class_name;
    };
    // Leading dots are skipped and anything after the second token is dropped, so
    // "..ext.Class.Rest" gives ext and Class. Without a dot the text is the class name and the
    // extension keeps its old value.
    const sCase cases[] = {
        {"orrery2.qcServerApp", "orrery2", "qcServerApp"},
        {"..ext.Class.Rest", "ext", "Class"},
        {"ext.", "ext", ""},
        {"Plain", "kept", "Plain"},
    };
    for (const sCase& c : cases) {
        KcString extension("kept");
        KcString class_name;
        KcRegistry::SplitQualifiedName(c.text, extension, class_name);
        EXPECT_EQ(extension, c.extension) << c.text;
        EXPECT_EQ(class_name, c.class_name) << c.text;
    }
}

TEST_F(RegistryTest, ClassQueries)
{
    const unsigned id = TestReceiver::StaticClassID();
    EXPECT_TRUE(Registry().IsClass(id));
    EXPECT_FALSE(Registry().IsClass(0u));
    EXPECT_FALSE(Registry().IsClass(1024u));
    EXPECT_EQ(Registry().IDFromName("TestReceiver"), id);
    EXPECT_EQ(Registry().NameFromID(id), "TestReceiver");
    EXPECT_EQ(Registry().ClassFromName("TestReceiver"), TestReceiver::StaticClass());
    EXPECT_TRUE(Registry().IsDerivedFrom(id, id));
    // None of the queries so far may have reported an error. A class also counts as derived from
    // itself.
    EXPECT_EQ(KDebugLastError(), 0u);

    // FindClass() reports no error on a miss, while IDFromName() does. Code that merely tests for
    // a class should use the former.
    EXPECT_EQ(Registry().FindClass("Missing"), nullptr);
    EXPECT_EQ(KDebugLastError(), 0u);
    EXPECT_EQ(Registry().IDFromName("Missing"), 0u);
    EXPECT_EQ(KDebugLastError(), 0x1012Du);
    EXPECT_EQ(Registry().NameFromID(1024u), "");
    EXPECT_EQ(KDebugLastError(), 0x1012Eu);
    EXPECT_FALSE(Registry().IsDerivedFrom(id, 1024u));
    EXPECT_EQ(KDebugLastError(), 0x1012Eu);
    // An id outside the table iterates over nothing.
    auto it = Registry().InstanceIterator(5000u);
    EXPECT_EQ(it.First(), nullptr);
}

TEST_F(RegistryTest, FindingInstancesByName)
{
    TestLoudReceiver loud;
    loud.SetName("loud");
    // Class id 0 searches every class. With a class id given, the last argument decides whether
    // objects of derived classes count, which is why the next lookup fails and the one after it
    // succeeds.
    EXPECT_EQ(Registry().FindInstance("loud", 0, false), &loud);
    EXPECT_EQ(Registry().FindInstance("loud", TestReceiver::StaticClassID(), false), nullptr);
    EXPECT_EQ(Registry().FindInstance("loud", TestReceiver::StaticClassID(), true), &loud);
    EXPECT_EQ(KDebugLastError(), 0u);
    EXPECT_EQ(Registry().FindInstance("loud", 1024u, true), nullptr);
    EXPECT_EQ(KDebugLastError(), 0x1012Eu);
}

// Remote delivery goes through the device first, then the local lookup.
class DispatchTest : public RegistryTest
{
protected:
    // Creating the device by name also makes it the current network device, as the second
    // assertion confirms. If either assertion fails, the test body does not run.
    void SetUp() override
    {
        RegistryTest::SetUp();
        m_p_device = static_cast<KcCaptureNetworkDevice*>(Registry().CreateInstance("KcCaptureNetworkDevice"));
        ASSERT_NE(m_p_device, nullptr);
        ASSERT_EQ(KiNetworkDevice::Instance(), m_p_device);
    }
    void TearDown() override
    {
        // Must happen after every test, since the test without a device expects that none is
        // installed.
        delete m_p_device;
        RegistryTest::TearDown();
    }

    KcCaptureNetworkDevice* m_p_device = nullptr;
};

TEST_F(DispatchTest, AMessageForAnotherMachineGoesThroughTheDeviceAndThenLocally)
{
    Registry().SetUniqueMachineID(2);
    // Built while the machine number is 2, so it lives here but has an id that belongs to machine
    // 2.
    TestReceiver proxy;
    Registry().SetUniqueMachineID(0);
    KcPtr<KmBase> message(new KmBase(7));

    Registry().DispatchMessage(proxy.ID(), message);
    ASSERT_EQ(m_p_device->Sent().size(), 1u);
    const KcCaptureNetworkDevice::sSent& sent = m_p_device->Sent()[0];
    // The player number is the top byte of the target's id. The device gets the same message
    // object that is then delivered locally, not a copy.
    EXPECT_EQ(sent.m_player, 2);
    EXPECT_EQ(sent.m_id, proxy.ID());
    EXPECT_EQ(sent.m_message.Get(), message.Get());
    EXPECT_FALSE(sent.m_guaranteed);
    EXPECT_EQ(sent.m_reserved, 0);
    ASSERT_EQ(proxy.m_received.size(), 1u);
    EXPECT_EQ(proxy.m_received[0], message.Get());

    // No local object: only the device sees it.
    Registry().DispatchMessage((9u << 24) | 1, message);
    ASSERT_EQ(m_p_device->Sent().size(), 2u);
    EXPECT_EQ(m_p_device->Sent()[1].m_player, 9);
}

TEST_F(DispatchTest, OwnMachineAndMachineZeroDeliverLocallyOnly)
{
    TestReceiver local;
    Registry().SetUniqueMachineID(1);
    TestReceiver own;
    KcPtr<KmBase> message(new KmBase);
    // The machine number is 1 at this point. The first id carries 0 and the second carries 1, and
    // neither may be sent out.
    Registry().DispatchMessage(local.ID(), message);
    Registry().DispatchMessage(own.ID(), message);
    EXPECT_TRUE(m_p_device->Sent().empty());
    EXPECT_EQ(local.m_received.size(), 1u);
    EXPECT_EQ(own.m_received.size(), 1u);
}

// The network layer installs the way out; without it the device hears nothing.
TEST_F(DispatchTest, TheDeviceIsReachedOnlyThroughTheInstalledSender)
{
    // Returns the sender that was installed before. It is kept because the sender is shared by the
    // process and has to be put back below.
    const KcRegistry::RemoteSender installed = KcRegistry::SetRemoteSender(nullptr);
    ASSERT_NE(installed, nullptr);
    Registry().SetUniqueMachineID(2);
    TestReceiver proxy;
    Registry().SetUniqueMachineID(0);
    Registry().DispatchMessage(proxy.ID(), KcPtr<KmBase>(new KmBase));
    // Puts the sender back, and the returned null confirms that none was installed during the
    // dispatch.
    EXPECT_EQ(KcRegistry::SetRemoteSender(installed), nullptr);
    EXPECT_TRUE(m_p_device->Sent().empty());
    EXPECT_EQ(proxy.m_received.size(), 1u);
}

TEST(DispatchWithoutDeviceTest, TheRemoteCopyIsDroppedAndTheLocalOneDelivered)
{
    // Without the fixture no device is created. One left over from another test would make this
    // test meaningless, so it stops here.
    ASSERT_EQ(KiNetworkDevice::Instance(), nullptr);
    Registry().SetUniqueMachineID(4);
    TestReceiver proxy;
    Registry().SetUniqueMachineID(0);
    Registry().DispatchMessage(proxy.ID(), KcPtr<KmBase>(new KmBase));
    EXPECT_EQ(proxy.m_received.size(), 1u);
    // The top byte is 0, so this id counts as local. No object has it, and the call must simply
    // return.
    Registry().DispatchMessage(0x12345, KcPtr<KmBase>(new KmBase));
}

// Passed to the listeners as their user pointer. The test sets allow, which the listener returns:
// false stops the message before it reaches its target.
struct sListenerLog
{
    int calls = 0;
    KcObject* target = nullptr;
    bool allow = false;
};

bool FirstListener(KcPtr<KmBase>, KcObject* target, void* user)
{
    auto* log = static_cast<sListenerLog*>(user);
    ++log->calls;
    log->target = target;
    return log->allow;
}

// Behaves like FirstListener but is a function of its own, because listeners are removed by naming
// their function.
bool SecondListener(KcPtr<KmBase> message, KcObject* target, void* user)
{
    return FirstListener(message, target, user);
}

TEST_F(RegistryTest, OnlyTheNewestListenerFiltersAndListenersPopInOrder)
{
    TestReceiver receiver;
    sListenerLog older{0, nullptr, true};
    sListenerLog newer{0, nullptr, false};
    Registry().MessageListenerAdd(FirstListener, &older);
    Registry().MessageListenerAdd(SecondListener, &newer);
    KcPtr<KmBase> message(new KmBase);

    // The newer listener refuses the message, so the receiver gets nothing, and the older one is
    // not asked at all.
    Registry().DispatchMessage(receiver.ID(), message);
    EXPECT_EQ(newer.calls, 1);
    EXPECT_EQ(newer.target, &receiver);
    EXPECT_EQ(older.calls, 0);
    EXPECT_TRUE(receiver.m_received.empty());

    // Removing the older one first does nothing.
    Registry().MessageListenerRemove(FirstListener);
    Registry().DispatchMessage(receiver.ID(), message);
    EXPECT_EQ(newer.calls, 2);
    EXPECT_TRUE(receiver.m_received.empty());

    Registry().MessageListenerRemove(SecondListener);
    // With the newer listener gone the older one decides, and it lets the message through.
    Registry().DispatchMessage(receiver.ID(), message);
    EXPECT_EQ(older.calls, 1);
    EXPECT_EQ(receiver.m_received.size(), 1u);

    Registry().MessageListenerRemove(FirstListener);
    Registry().DispatchMessage(receiver.ID(), message);
    EXPECT_EQ(older.calls, 1);
    EXPECT_EQ(receiver.m_received.size(), 2u);
    // Nobody is called for an id without an object.
    Registry().MessageListenerAdd(FirstListener, &older);
    Registry().DispatchMessage(0xFFFFFE, message);
    EXPECT_EQ(older.calls, 1);
    Registry().MessageListenerRemove(FirstListener);
}

TEST_F(RegistryTest, BroadcastsReachAClassWithItsDerivedClassesOrEveryone)
{
    TestReceiver plain;
    TestLoudReceiver loud;
    KcPtr<KmBase> message(new KmBase);
    // A broadcast goes down the class tree, not up: the object of the base class hears nothing.
    Registry().BroadcastMessage(TestLoudReceiver::StaticClassID(), message);
    EXPECT_EQ(plain.m_received.size(), 0u);
    EXPECT_EQ(loud.m_received.size(), 1u);

    Registry().BroadcastMessage(TestReceiver::StaticClassID(), message);
    EXPECT_EQ(plain.m_received.size(), 1u);
    EXPECT_EQ(loud.m_received.size(), 2u);

    // Class id 0 addresses every object, whatever its class.
    Registry().BroadcastMessage(0, message);
    EXPECT_EQ(plain.m_received.size(), 2u);
    EXPECT_EQ(loud.m_received.size(), 3u);

    // An id outside the table is an error and must not be taken for a broadcast to everyone, so
    // the counts stay the same.
    Registry().BroadcastMessage(1024u, message);
    EXPECT_EQ(KDebugLastError(), 0x1012Eu);
    EXPECT_EQ(plain.m_received.size(), 2u);
}

TEST_F(RegistryTest, ABroadcastHandlerMayDestroyAnotherTarget)
{
    auto* first = new TestReceiver;
    auto* second = new TestReceiver;
    // Saved now, because one of the two pointers will be invalid after the broadcast and only the
    // ids can then be asked about.
    const unsigned first_id = first->ID();
    const unsigned second_id = second->ID();
    first->m_p_victim = second;
    second->m_p_victim = first;
    Registry().BroadcastMessage(TestReceiver::StaticClassID(), KcPtr<KmBase>(new KmBase));
    // Whichever heard it first destroyed the other before its turn.
    ASSERT_NE(KObjectExists(first_id), KObjectExists(second_id));
    TestReceiver* left = KObjectExists(first_id) ? first : second;
    // Heard the message once, and its cleared victim pointer shows that it was the one that
    // destroyed the other.
    EXPECT_EQ(left->m_received.size(), 1u);
    EXPECT_EQ(left->m_p_victim, nullptr);
    delete left;
}
}  // namespace

// Deleted oldest first, most objects leave stale ids in the pending list;
// filing must skip them and list exactly the survivors.
TEST_F(RegistryTest, ObjectsDeletedBeforeFilingAreNeverListed)
{
    std::vector<TestReceiver*> objects;
    for (unsigned i = 0; i < 50; ++i) {
        objects.push_back(new TestReceiver);
    }
    // Removes 40 of the 50 before anything has asked for the instances of the class.
    for (unsigned i = 0; i < 40; ++i) {
        delete objects[i];
    }
    std::vector<KcObject*> listed;
    KcMapIterator<unsigned, KcObject*> it = Registry().InstanceIterator(TestReceiver::StaticClassID());
    for (it.First(); !it.IsDone(); it.Next()) {
        listed.push_back(it.Current());
    }
    // Exactly ten entries, each survivor found among them, also rules out duplicates.
    ASSERT_EQ(listed.size(), 10u);
    for (unsigned i = 40; i < 50; ++i) {
        EXPECT_NE(std::find(listed.begin(), listed.end(), objects[i]), listed.end());
        delete objects[i];
    }
}

// This program names the test doubles only as text: each must still have
// registered itself, however the linker treats their object files.
TEST(RegistrarLinkTest, EveryTestDoubleIsCreatedByName)
{
    // Creation by name succeeds only if the class registered itself at start-up, since nothing
    // here refers to it in code. Each object is deleted before the next is created.
    for (const char* name : {"KcRecordingGraphicsDevice", "KcRecordingTextureImage", "KcCaptureNetworkDevice",
                             "KcTestSim", "KcNetTestSim", "KcTestAvatar"}) {
        KcObject* object = KcRegistry::Instance().CreateInstance(name);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_STREQ(object->ClassName(), name);
        delete object;
    }
}
