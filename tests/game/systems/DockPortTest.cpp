/*
 * Checks how two docking ports reserve each other, join and let go, and what that does to the sims
 * carrying them. The fixture places a host and a guest with facing ports at a chosen gap and
 * reserves the pair. A test then calls TryToDock, which weighs reach and alignment, or Dock, which
 * skips both. Docking makes one sim the parent of the other; Free undoes that, with or without a
 * push, unless the pair is locked. Events, cues, avatar channels and notices are read afterwards
 * to see who was told.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "SystemsTesting.h"
#include "engine/render/SceneNode.h"
#include "engine/utils/Maths.h"
#include "engine/utils/Matrix.h"
#include "game/CueRecord.h"
#include "game/hud/Director.h"
#include "game/systems/DockPort.h"

namespace
{
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;
typedef KcGenericUnitQuaternion<float> tQuaternion;

// The scalar part comes first, so (1, 0, 0, 0) is no turn and (0, 0, 1, 0) is a half turn about y,
// which reverses x and z but leaves y upright.
const tQuaternion identity(1, 0, 0, 0);
// A port turned to face back along -z.
const tQuaternion facing_back(0, 0, 1, 0);

tQuaternion Turn(const tVector& axis, float angle)
{
    tQuaternion q;
    q.FromAxisAngle(axis, angle);
    return q;
}

// Turns a direction from the port's own frame into the world's; with facing_back, (0, 0, 1)
// becomes (0, 0, -1).
tVector Axis(const tQuaternion& orientation, const tVector& axis)
{
    tVector turned = axis;
    turned *= KcGenericMatrix3x3<float>(orientation);
    return turned;
}

float Gap(const qcDockPort& a, const qcDockPort& b)
{
    tVector offset;
    KPositionSubtract(a.WorldPosition(), b.WorldPosition(), offset);
    return offset.Length();
}

// A sim that keeps the docking notices it is given.
class qcNoticingSim : public qiSim
{
public:
    // Each call appends, so comparing the whole list checks the partner and the number of notices
    // at once.
    void OnDock(qiSim* other) override { m_docked.push_back(other); }
    void OnFree(qiSim* other) override { m_freed.push_back(other); }

    std::vector<qiSim*> m_docked;
    std::vector<qiSim*> m_freed;
};

// Two sims in the world: a host whose port faces +z 5 m ahead of it, and a
// guest whose port faces back at it from the gap further on.
class DockPortTest : public ShipSystemTest
{
protected:
    // The priority is set before the sim enters the world. No test here deletes a sim it got this
    // way.
    template<class T = qiSim>
    T* AddSim(const tPosition& position, float priority)
    {
        T* sim = new T();
        sim->SetDockingPriority(priority);
        m_world.PlaceSim(sim, position);
        return sim;
    }
    static qcDockPort* AddPort(qiSim& sim, const tVector& position, const tQuaternion& orientation)
    {
        qcDockPort* port = new qcDockPort();
        // Every port made here shares type bit 1, so a refusal in these tests never comes from
        // unlike types.
        port->SetType(1);
        port->SetPosition(position);
        port->SetOrientation(orientation);
        sim.AddSubsim(port);
        return port;
    }
    // The host's port sits at z = 5 and the guest's at 10 + gap - 5, so a gap of 0.99 puts it at
    // 5.99, exactly 0.99 m away. The guest's default priority 0 is below the host's 1, which
    // settles who carries whom. Calling this again builds a new pair and points the members at it.
    void MakePair(float gap, float guest_priority = 0, const tQuaternion& guest_port = facing_back)
    {
        m_host = AddSim(tPosition(0, 0, 0), 1);
        m_guest = AddSim(tPosition(0, 0, 10 + gap), guest_priority);
        m_host_port = AddPort(*m_host, tVector(0, 0, 5), identity);
        m_guest_port = AddPort(*m_guest, tVector(0, 0, -5), guest_port);
        m_host_port->Reserve(m_guest_port);
    }
    // The player's ship as the guest, with its port fitted.
    void MakePlayerPair()
    {
        m_host = AddSim(tPosition(0, 0, 0), 1);
        m_guest = m_ship;
        m_host_port = AddPort(*m_host, tVector(0, 0, 5), identity);
        m_guest_port = AddPort(*m_guest, tVector(0, 0, -5), facing_back);
        // The port has to know its ship, and the pilot below has to fly that ship, before the port
        // counts as the player's and reports events.
        m_guest_port->Connect(m_ship);
        qcPlayerPilot::Instance()->SetShip(m_ship);
        m_host_port->Reserve(m_guest_port);
        // A failed ASSERT leaves just this helper; the calling test would go on.
        ASSERT_TRUE(m_host_port->Dock());
    }
    unsigned CountEvents(qcLog::eEvent event) const
    {
        unsigned count = 0;
        for (unsigned i = 0; i < Events().Count(); ++i)
            count += Events()[i].m_event == event;
        return count;
    }

    // Null until MakePair or MakePlayerPair runs; each call overwrites all four.
    qiSim* m_host = nullptr;
    qiSim* m_guest = nullptr;
    qcDockPort* m_host_port = nullptr;
    qcDockPort* m_guest_port = nullptr;
};

TEST_F(DockPortTest, APortIsASystemThatIsNeverASubTarget)
{
    qcDockPort* port = Fit<qcDockPort>("qcDockPort", "type_flags=6\npriority=4\n");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->Type(), 6u);
    EXPECT_TRUE(port->Flags().IsSet(qiShipSystem::F_NoSubTarget));
    // Two methods differ by one letter: this one takes type bits, the other a port. Type 6 is bits
    // 4 and 2, so 6 & 2 is nonzero and matches, while 6 & 9 is 0 and does not.
    EXPECT_TRUE(port->IsCompatableWith(2));
    EXPECT_FALSE(port->IsCompatableWith(9));
    qcDockPort none;
    EXPECT_TRUE(port->IsCompatibleWith(port));
    EXPECT_FALSE(port->IsCompatibleWith(&none)) << "a port without type bits";
    EXPECT_FALSE(port->IsCompatibleWith(nullptr));
    EXPECT_EQ(qcDockPort().Priority(), 0);
    // Usage starts at 1 here so that the 0 read afterwards must come from Simulate.
    port->SetUsage(1);
    port->Simulate(0.1f);
    EXPECT_EQ(port->Usage(), 0.0f) << "a port asks for nothing";
}

// The reach widens with spin up to half a turn a second and with the cube
// of the speed up to 1000 m/s.
TEST_F(DockPortTest, TheToleranceWidensWithSpinAndSpeed)
{
    // Cases come in pairs 0.01 m either side of a limit. At rest the limit is 1 m. Spin adds up to
    // 20 m in proportion: a quarter turn a second gives 1 + 10 = 11. Speed gives 20 m times the
    // cube of speed / 1000: 500 gives 20 / 8 = 2.5, while 100 gives 0.02 and the 1 m reach still
    // holds.
    struct sCase
    {
        float spin;
        float speed;
        float gap;
        bool docks;
    } const cases[] = {
        {0, 0, 0.99f, true},
        {0, 0, 1.01f, false},
        {KMathPi, 0, 20.99f, true},
        {KMathPi, 0, 21.01f, false},
        {2 * KMathPi, 0, 20.99f, true},
        {2 * KMathPi, 0, 21.01f, false},
        {KMathPi / 2, 0, 10.99f, true},
        {KMathPi / 2, 0, 11.01f, false},
        {0, 1000, 19.99f, true},
        {0, 1000, 20.01f, false},
        {0, 5000, 19.99f, true},
        {0, 500, 2.49f, true},
        {0, 500, 2.51f, false},
        {0, 100, 1.01f, false},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.spin << " " << c.speed << " " << c.gap);
        // A fresh pair for each case keeps an earlier docking from deciding a later one. Nothing
        // steps the sims after this, so the velocities set below do not change the gap.
        MakePair(c.gap);
        m_host->SetAngularVelocity(tVector(0, c.spin, 0));
        m_host->SetVelocity(tVector(c.speed, 0, 0));
        EXPECT_EQ(m_host_port->TryToDock(), c.docks);
        EXPECT_EQ(m_guest_port->IsDocked(), c.docks);
        // A refused attempt must also leave the guest without the host as its parent.
        EXPECT_EQ(m_guest->Parent() == m_host, c.docks);
    }
}

TEST_F(DockPortTest, ForwardAxesMustMeetAndTheOthersLieParallelEitherWay)
{
    // Forward axes of a good pair point at each other. A tilt of 30 degrees (cosine about 0.87)
    // passes and 40 degrees (about 0.77) fails, so the limit lies between them. Upside down is a
    // half turn about x: the forward axes still meet and the up axes are opposed, which counts as
    // parallel.
    struct sCase
    {
        const char* name;
        tQuaternion guest_port;
        bool docks;
    } const cases[] = {
        {"face to face", facing_back, true},
        {"face to face, upside down", tQuaternion(0, 1, 0, 0), true},
        {"tilted 30 degrees", facing_back * Turn(tVector(1, 0, 0), KMathPi / 6), true},
        {"tilted 40 degrees", facing_back * Turn(tVector(1, 0, 0), 2 * KMathPi / 9), false},
        {"parallel", identity, false},
        {"at right angles", Turn(tVector(0, 1, 0), KMathPi / 2), false},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The gap is 0 and turning a port does not move it, so orientation alone decides the
        // result.
        MakePair(0, 0, c.guest_port);
        EXPECT_EQ(m_host_port->TryToDock(), c.docks);
        EXPECT_EQ(m_host_port->IsDocked(), c.docks);
        // Dock ignores alignment, and it also answers true for the pairs that TryToDock has
        // already joined.
        EXPECT_TRUE(m_host_port->Dock()) << "forced";
        EXPECT_TRUE(m_guest_port->IsDocked());
        EXPECT_EQ(m_guest->Parent(), m_host);
    }
}

TEST_F(DockPortTest, OnlyAReservedPortDocks)
{
    qcDockPort port;
    EXPECT_FALSE(port.TryToDock());
    EXPECT_FALSE(port.Dock());
    EXPECT_FALSE(port.IsDocked());
    MakePair(0);
    // This port has the same type bits as the other two, so what turns it away is the reservation
    // already held. The refusal leaves the third port free instead of half reserved.
    qcDockPort* third = AddPort(*m_guest, tVector(0, 0, 0), identity);
    third->Reserve(m_host_port);
    EXPECT_EQ(m_host_port->ReservedPort(), m_guest_port) << "a reserved port keeps its partner";
    EXPECT_TRUE(third->IsFree());
    // ReservedPort names the partner from the reservation on, DockedPort not until the two have
    // joined.
    EXPECT_TRUE(m_host_port->IsReserved());
    EXPECT_EQ(m_host_port->DockedPort(), nullptr);
    ASSERT_TRUE(m_host_port->Dock());
    EXPECT_EQ(m_host_port->DockedPort(), m_guest_port);
    EXPECT_EQ(m_guest_port->DockedPort(), m_host_port);
    EXPECT_FALSE(m_host_port->IsAvailable());
}

// Wherever the sims were, the guest ends up carried so that the ports meet
// face to face.
TEST_F(DockPortTest, TheHigherPriorityHostsAndThePortsMeetFaceToFace)
{
    // The sims start about 3 km apart at unrelated angles, far outside any reach, so Dock itself
    // must move and turn the carried one.
    qiSim* low = AddSim(tPosition(100, -40, 7), 1);
    qiSim* high = AddSim(tPosition(-3000, 20, 5), 5);
    high->SetOrientation(Turn(tVector(1, 2, 3), 0.7f));
    qcDockPort* low_port = AddPort(*low, tVector(-2, 0.5f, -4), Turn(tVector(0, 1, 1), 1.1f));
    qcDockPort* high_port = AddPort(*high, tVector(3, 1, 5), Turn(tVector(0, 1, 0), KMathPi / 2));
    low_port->Reserve(high_port);
    ASSERT_TRUE(low_port->Dock());
    EXPECT_EQ(low->Parent(), high) << "started from the lower side, the higher hosts";
    EXPECT_EQ(high->Parent(), nullptr);
    EXPECT_LT(Gap(*low_port, *high_port), 1e-3f);
    const tQuaternion a = low_port->WorldOrientation();
    const tQuaternion b = high_port->WorldOrientation();
    // A dot product of -1 means the forward axes are opposed, and +1 that the up axes agree. Of
    // the two ways up that TryToDock accepts, docking settles on the upright one.
    EXPECT_NEAR(Axis(a, tVector(0, 0, 1)).Dot(Axis(b, tVector(0, 0, 1))), -1, 1e-5f);
    EXPECT_NEAR(Axis(a, tVector(0, 1, 0)).Dot(Axis(b, tVector(0, 1, 0))), 1, 1e-5f);
    EXPECT_TRUE(low_port->TryToDock()) << "already docked";

    // With equal priorities the order of creation must not matter, so docking starts from the sim
    // made later.
    qiSim* first = AddSim(tPosition(0, 0, 0), 2);
    qiSim* second = AddSim(tPosition(0, 0, 50), 2);
    qcDockPort* first_port = AddPort(*first, tVector(0, 0, 0), identity);
    qcDockPort* second_port = AddPort(*second, tVector(0, 0, 0), identity);
    second_port->Reserve(first_port);
    ASSERT_TRUE(second_port->Dock());
    EXPECT_EQ(first->Parent(), second) << "between equals the side that started hosts";
}

TEST_F(DockPortTest, ALockedPortStaysAndTellsThePlayer)
{
    MakePair(0);
    ASSERT_TRUE(m_host_port->Dock());
    EXPECT_TRUE(m_guest_port->SetLocked(true));
    EXPECT_TRUE(m_host_port->IsLocked()) << "the pair locks together";
    // Freeing is tried from both sides and with both values of the flag; the lock must withstand
    // each.
    m_host_port->Free(false);
    m_guest_port->Free(true);
    EXPECT_TRUE(m_host_port->IsDocked());
    EXPECT_EQ(m_guest->Parent(), m_host);
    EXPECT_EQ(Events().Count(), 0u) << "not the player's port";
    // The lock was set through the guest's port and is undone through the host's, since the state
    // belongs to the pair.
    m_host_port->Unlock();
    EXPECT_FALSE(m_guest_port->IsLocked());
    m_host_port->Free(false);
    EXPECT_FALSE(m_guest_port->IsDocked());
    EXPECT_EQ(m_guest->Parent(), nullptr);

    MakePlayerPair();
    m_guest_port->Lock();
    // Two refused attempts, one through each port, yield a single event: the one made through the
    // player's own port.
    m_host_port->Free(false);
    m_guest_port->Free(false);
    EXPECT_EQ(CountEvents(qcLog::E_DockportNotReady), 1u) << "only the player's port tells";
    EXPECT_EQ(CountEvents(qcLog::E_Undocking), 0u);
    m_guest_port->Unlock();
    m_guest_port->Free(false);
    EXPECT_EQ(CountEvents(qcLog::E_Undocking), 1u);
    EXPECT_EQ(m_ship->Parent(), nullptr);
}

TEST_F(DockPortTest, FreeingWithTheFlagLeavesNoPush)
{
    for (bool no_push : {true, false}) {
        SCOPED_TRACE(no_push);
        MakePair(0);
        // Turning the host points its port away from world z, so a push along a fixed world axis
        // would be caught.
        m_host->SetOrientation(Turn(tVector(1, 0, 0), -KMathPi / 2));
        // The guest has to leave with the host's velocity; comparing relative velocities below
        // shows whether it did.
        m_host->SetVelocity(tVector(10, 0, 0));
        ASSERT_TRUE(m_host_port->Dock());
        m_guest_port->Free(no_push);
        EXPECT_EQ(m_guest->Parent(), nullptr);
        EXPECT_TRUE(m_host_port->IsFree());
        EXPECT_TRUE(m_guest_port->IsFree());
        const tVector relative = m_guest->Velocity() - m_host->Velocity();
        if (no_push) {
            EXPECT_LT(relative.Length(), 1e-4f);
            continue;
        }
        // A plain sim gets the least undock speed, 200, along the forward axis of the host's port.
        const tVector out = Axis(m_host_port->WorldOrientation(), tVector(0, 0, 1)) * 200;
        EXPECT_LT((relative - out).Length(), 1e-3f) << "out of the host's port";
    }
}

// The push covers four bounds radii under the guest's best acceleration.
TEST_F(DockPortTest, TheUndockSpeedStaysWithin200And8000)
{
    // The speed is the square root of 2 * acceleration * 4 * radius. For 1000 and a radius of 10
    // that is the root of 80000, 282.84. For 1000000 and 100 it would be about 28284 and is held
    // to 8000. The best acceleration may lie on an axis other than the push, as the 1000 on y
    // does, and a negative one brings no more than the floor of 200.
    struct sCase
    {
        tVector acceleration;
        float radius;
        float speed;
    } const cases[] = {
        {tVector(0, 0, 0), 10, 200},
        {tVector(5, 1000, 3), 10, 282.84271f},
        {tVector(0, 0, 1000), 100, 894.42719f},
        {tVector(0, 0, 1000000), 100, 8000},
        {tVector(0, 0, -1000), 10, 200},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.speed);
        m_host = AddSim(tPosition(0, 0, 0), 1);
        qcShip* guest = AddSim<qcShip>(tPosition(0, 0, 10), 0);
        guest->SetMaximumAcceleration(c.acceleration);
        guest->SetRadius(c.radius);
        // The host's own motion cancels in the relative velocity, leaving the push, which runs
        // along z because the host is not turned.
        m_host->SetVelocity(tVector(0, 30, 0));
        m_host_port = AddPort(*m_host, tVector(0, 0, 5), identity);
        m_host_port->Reserve(AddPort(*guest, tVector(0, 0, -5), facing_back));
        ASSERT_TRUE(m_host_port->Dock());
        m_host_port->Free(false);
        const tVector relative = guest->Velocity() - m_host->Velocity();
        EXPECT_NEAR(relative.z, c.speed, c.speed * 1e-5f);
        EXPECT_NEAR(relative.x, 0, 1e-4f);
        EXPECT_NEAR(relative.y, 0, 1e-4f);
    }
}

TEST_F(DockPortTest, TheUndockShotShowsTheCarriedSimFirst)
{
    qcDirector::Create();
    CueRecord cues;
    for (bool from_host : {true, false}) {
        MakePair(0);
        ASSERT_TRUE(m_host_port->Dock());
        (from_host ? m_host_port : m_guest_port)->Free(false);
        // Entries pile up over both passes, so the second pass reads index 1. Freeing one pair
        // adds one cue, whichever port starts it.
        ASSERT_EQ(CueRecord::Entries().Count(), from_host ? 1u : 2u);
        const CueRecord::sCue& cue = CueRecord::Entries()[from_host ? 0 : 1];
        EXPECT_EQ(cue.m_event, 3u);
        EXPECT_EQ(cue.m_sim, m_guest->ID());
        EXPECT_EQ(cue.m_other, m_host->ID());
    }
    m_host_port->Free(false);
    EXPECT_EQ(CueRecord::Entries().Count(), 2u) << "a free port cues nothing";
    qcDirector::Destroy();
}

TEST_F(DockPortTest, ALoadedPortWithAnAvatarStartsIdle)
{
    KcTemplateFolder templates;
    // The avatar has to be written before the port is created, because the port's template refers
    // to it by name.
    templates.WriteTemplate("avatars/port", "[Class]\nname=KcSceneNode\n");
    const KcString url = templates.WriteTemplate(
        "subsims/port", "[Class]\nname=qcDockPort\n[Properties]\ntype_flags=1\n[Avatar]\nname=ini:/avatars/port\n");
    std::unique_ptr<KcSubsim> subsim(KcSubsim::Create(url));
    qcDockPort* port = dynamic_cast<qcDockPort*>(subsim.get());
    ASSERT_NE(port, nullptr);
    ASSERT_NE(port->Avatar(), nullptr);
    EXPECT_EQ(port->Avatar()->ChannelValue(KcMapKey<KcString>(KcString("dock"))), 0.0f);
    // Reading 0 above could also mean that there is no such channel. The avatar's template lists
    // none, so a value that can be stored and read back shows that loading the port added it.
    port->Avatar()->SetChannelValue("dock", 5);
    EXPECT_EQ(port->Avatar()->ChannelValue(KcMapKey<KcString>(KcString("dock"))), 5.0f) << "the channel exists";
}

TEST_F(DockPortTest, TheDockChannelShowsDockedIdleAndJustFreed)
{
    const KcMapKey<KcString> dock(KcString("dock"));
    MakePair(0);
    for (qcDockPort* port : {m_host_port, m_guest_port}) {
        port->AttachAvatar(new KcSceneNode());
        // These avatars are attached by hand, so the test adds the channel itself.
        port->Avatar()->AddChannel("dock", 0);
    }
    ASSERT_TRUE(m_guest_port->TryToDock());
    EXPECT_EQ(m_host_port->Avatar()->ChannelValue(dock), 1.0f);
    EXPECT_EQ(m_guest_port->Avatar()->ChannelValue(dock), 1.0f);
    m_host_port->Simulate(0.1f);
    EXPECT_EQ(m_host_port->Avatar()->ChannelValue(dock), 1.0f) << "docked";
    m_host_port->Free(false);
    EXPECT_EQ(m_host_port->Avatar()->ChannelValue(dock), -1.0f);
    EXPECT_EQ(m_guest_port->Avatar()->ChannelValue(dock), -1.0f);
    // The -1 of a port just freed lasts until its next step, which brings it back to idle; a
    // docked port keeps its 1 through a step.
    m_host_port->Simulate(0.1f);
    EXPECT_EQ(m_host_port->Avatar()->ChannelValue(dock), 0.0f);
}

TEST_F(DockPortTest, BothSimsHearOfDockingAndFreeingOnce)
{
    qcNoticingSim* host = AddSim<qcNoticingSim>(tPosition(0, 0, 0), 0);
    // The guest's port is at 12 - 5 = 7 and the host's at 5: 2 m, twice the reach at rest.
    qcNoticingSim* guest = AddSim<qcNoticingSim>(tPosition(0, 0, 12), 0);
    qcDockPort* host_port = AddPort(*host, tVector(0, 0, 5), identity);
    qcDockPort* guest_port = AddPort(*guest, tVector(0, 0, -5), facing_back);
    host_port->Reserve(guest_port);
    EXPECT_FALSE(host_port->TryToDock()) << "2 m apart";
    EXPECT_TRUE(host->m_docked.empty());
    // The failed attempt kept the reservation, so Dock works without another Reserve.
    ASSERT_TRUE(host_port->Dock());
    EXPECT_EQ(host->m_docked, std::vector<qiSim*>{guest});
    EXPECT_EQ(guest->m_docked, std::vector<qiSim*>{host});
    host_port->Lock();
    guest_port->Free(false);
    EXPECT_TRUE(host->m_freed.empty()) << "locked";
    host_port->Unlock();
    guest_port->Free(false);
    EXPECT_EQ(host->m_freed, std::vector<qiSim*>{guest});
    EXPECT_EQ(guest->m_freed, std::vector<qiSim*>{host});
    EXPECT_EQ(host->m_docked.size(), 1u);
}

TEST_F(DockPortTest, DeletingAPortOrItsSimFreesThePartner)
{
    MakePair(0);
    ASSERT_TRUE(m_host_port->Dock());
    // The port is taken off its sim first, so that the sim does not hold a pointer to a deleted
    // port.
    m_guest->RemoveSubsim(m_guest_port);
    delete m_guest_port;
    EXPECT_TRUE(m_host_port->IsFree());
    EXPECT_FALSE(m_host_port->IsDocked());

    // These sims never enter the world and are deleted by the test. Their priorities are equal and
    // the host's port starts, so the sim deleted first is the one carrying the other. The guest
    // must come out of this without a parent before it is deleted in turn.
    qiSim* host = new qiSim();
    qiSim* guest = new qiSim();
    qcDockPort* host_port = AddPort(*host, tVector(0, 0, 5), identity);
    qcDockPort* guest_port = AddPort(*guest, tVector(0, 0, -5), facing_back);
    host_port->Reserve(guest_port);
    ASSERT_TRUE(host_port->Dock());
    delete host;
    EXPECT_TRUE(guest_port->IsFree());
    EXPECT_EQ(guest->Parent(), nullptr);
    delete guest;
}
}  // namespace
