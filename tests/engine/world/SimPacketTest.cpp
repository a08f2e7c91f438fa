/*
 * Checks the bit packets that carry a sim between machines: what is written, when a block is left
 * out, and what a receiver does with good, broken, short or foreign data. An update is written
 * against a memento of the last state sent, so each write changes what the next one has to send.
 * On reading, values go straight into the sim unless the client holds a memento for it; then
 * position and orientation feed that memento instead. SimPacketTest covers sims without a client,
 * ProxyTest a mirrored sim registered with one, and the last tests send whole messages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/net/Client.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeTime.h"
#include "engine/world/MultiplayMessages.h"
#include "engine/world/Sim.h"
#include "engine/world/SimMemento.h"
#include "engine/world/World.h"
#include "support/CaptureNetworkDevice.h"
#include "support/MathsTesting.h"
#include "support/NetTesting.h"
#include "support/TestClock.h"

using KnMathsTesting::Near;

namespace
{
typedef KcGenericVector<double> Position;
typedef KcGenericVector<float> Vector;
typedef KcGenericUnitQuaternion<float> Quaternion;
typedef KcGenericMatrix3x3<float> Matrix;

constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();
constexpr unsigned server = 1;
// The top byte of an ID names the player whose machine owns the sim, so this is sim 77 of player
// 1, the server. The ownership tests rest on that byte agreeing with the sender of a message.
constexpr unsigned server_sim_id = (server << 24) | 77;

void SetMoving(KiSim& sim)
{
    // Neighbouring floats near 1e7 are a whole unit apart, so the 0.25 survives only if the
    // position travels as doubles.
    sim.SetPosition(Position(1e7 + 0.25, -3, 4.5));
    sim.SetOrientation(Quaternion(0.6f, 0, 0.8f, 0));
    sim.SetVelocity(Vector(1, 2, 3));
    sim.SetAngularVelocity(Vector(0, 0.5f, 0));
    sim.SetName("mover");
}

// The four blocks of an update packet, each written when given.
struct sUpdate
{
    const Vector* velocity = nullptr;
    const Vector* angular_velocity = nullptr;
    const Position* position = nullptr;
    const Quaternion* orientation = nullptr;
};

// Declared without a general body: only the specialisations below exist, and a block of another
// type would fail to link.
template<class T>
void StoreBlock(KcBitArchive& archive, const T* value);

template<>
void StoreBlock(KcBitArchive& archive, const Vector* value)
{
    // The presence bit is written even for a missing block, as the reader has nothing else to tell
    // it by.
    archive.StoreBit(value != nullptr);
    if (!value)
        return;
    Vector v = *value;
    archive << v.x << v.y << v.z;
}

template<>
void StoreBlock(KcBitArchive& archive, const Position* value)
{
    archive.StoreBit(value != nullptr);
    if (!value)
        return;
    Position p = *value;
    archive << p.x << p.y << p.z;
}

template<>
void StoreBlock(KcBitArchive& archive, const Quaternion* value)
{
    archive.StoreBit(value != nullptr);
    if (!value)
        return;
    Quaternion q = *value;
    archive << q.w << q.x << q.y << q.z;
}

// Builds a packet by hand with any mix of blocks. The order is part of the format, as blocks carry
// no tag: it has to match WriteUpdatePacket and ReadUpdatePacket. An empty sUpdate gives four zero
// bits.
KcBitArchive UpdatePacket(const sUpdate& update)
{
    KcBitArchive archive(KcArchive::Store);
    StoreBlock(archive, update.velocity);
    StoreBlock(archive, update.angular_velocity);
    StoreBlock(archive, update.position);
    StoreBlock(archive, update.orientation);
    return archive;
}

KcBitArchive LoadingCopy(const KcBitArchive& stored)
{
    KcBitArchive archive(KcArchive::Load);
    archive.SetBits(stored.Bytes(), stored.BitCount());
    return archive;
}

// Marks a message as sent by the given player. The returned pointer takes the message over, so
// callers pass a newly made one.
template<class M>
KcPtr<KmBase> From(unsigned char player, M* message)
{
    message->SetSenderPlayer(player);
    return KcPtr<KmBase>(message);
}

class SimPacketTest : public ::testing::Test
{
protected:
    // Writes one update packet of the sim against the memento.
    unsigned Write(bool requested = false)
    {
        m_archive.Reset();
        bool complete = requested;
        const unsigned bits = m_sim.WriteUpdatePacket(m_archive, m_sent, complete);
        m_complete = complete;
        return bits;
    }

    KcNetTestSim m_sim;
    KcTestSimMemento m_sent{m_sim};
    KcBitArchive m_archive{KcArchive::Store};
    bool m_complete = false;
};

// A client with a proxy of the server's sim server_sim_id.
class ProxyTest : public ::testing::Test
{
protected:
    ProxyTest()
    {
        m_device.SetSessions(false, true);
        KcClient::Create();
        m_proxy.SetNetRole(KiSim::net_role_server_sim);
        m_proxy.SetRemoteID(server_sim_id);
        // Instance() needs Create() first. Registering gives the sim a memento on the client, and
        // that makes ReadUpdatePacket follow a track.
        KcClient::Instance()->AddProxy(m_proxy, server_sim_id);
    }
    // The body runs before the members are destroyed, so the client is gone by the time m_proxy
    // and m_device go.
    ~ProxyTest() override { KcClient::Destroy(); }

    // Looked up by the local ID, while packets name the sim by its remote one. The dereference
    // relies on the constructor having registered the proxy.
    KiSimMemento& Memento() { return *KcClient::Instance()->MementoFromSim(m_proxy.ID()); }

    void ReadUpdate(const sUpdate& update, float time)
    {
        KcBitArchive archive = LoadingCopy(UpdatePacket(update));
        m_proxy.ReadUpdatePacket(archive, time);
    }

    KcCaptureNetworkDevice m_device;
    KcNetTestSim m_proxy;
};
}  // namespace

TEST_F(SimPacketTest, FirstUpdatePacketWritesEveryValue)
{
    SetMoving(m_sim);
    // The memento now equals the sim, so no value has changed; the packet is full because it is
    // the first. The values take 96 + 96 + 192 + 128 = 512 bits, and four presence bits make 516.
    m_sim.UpdateMemento(m_sent);
    EXPECT_EQ(Write(), 3u * 32 + 3 * 32 + 3 * 64 + 4 * 32);
    EXPECT_EQ(m_archive.BitCount(), 516u);
    EXPECT_TRUE(m_complete);
    EXPECT_EQ(m_sim.m_update_packet_count, 1);
}

TEST_F(SimPacketTest, RestingSimWritesFourBits)
{
    SetMoving(m_sim);
    Write();
    EXPECT_EQ(Write(), 0u);
    EXPECT_EQ(m_archive.BitCount(), 4u);
    EXPECT_FALSE(m_complete);
    // Asking for a complete packet gets one.
    EXPECT_EQ(Write(true), 512u);
    EXPECT_TRUE(m_complete);
}

TEST_F(SimPacketTest, EveryTenthPacketIsCompleteAndTheCounterWraps)
{
    std::vector<unsigned> complete;
    for (unsigned packet = 0; packet < 270; ++packet) {
        if (Write() != 0)
            complete.push_back(packet);
        EXPECT_EQ(m_complete, complete.size() && complete.back() == packet);
    }
    std::vector<unsigned> expected;
    // A packet is complete when the count before it divides by ten: 0, 10 and so on up to 250.
    // Packet 256 sees the wrapped count 0 and packet 266 sees 10.
    for (unsigned packet = 0; packet <= 250; packet += 10)
        expected.push_back(packet);
    // At the wrap the 8-bit count goes from 250 to 0 in 6 packets.
    expected.push_back(256);
    expected.push_back(266);
    EXPECT_EQ(complete, expected);
}

TEST_F(SimPacketTest, OnlyChangesBeyondTheThresholdsAreSent)
{
    const struct
    {
        const char* what;
        void (*change)(KiSim&, double);
        // The pairs lie on both sides of the limits, about 1e-6 for the float values and 1e-14 for
        // position. The new sims stand at the origin, where so fine a position step exists; near
        // 100 neighbouring doubles are already 1.4e-14 apart.
        double small, large;
        unsigned bits;
    } cases[] = {
        {"velocity", [](KiSim& s, double d) { s.SetVelocity(s.Velocity() + Vector(0, float(d), 0)); }, 5e-7, 2e-6, 96},
        {"angular velocity",
         [](KiSim& s, double d) { s.SetAngularVelocity(s.AngularVelocity() + Vector(float(d), 0, 0)); }, 5e-7, 2e-6,
         96},
        {"position", [](KiSim& s, double d) { s.SetPosition(s.Position() + Position(0, 0, d)); }, 5e-15, 2e-14, 192},
        {"orientation",
         [](KiSim& s, double d) {
             const Quaternion q = s.Orientation();
             s.SetOrientation(Quaternion(q.w, q.x + float(d), q.y, q.z));
         },
         5e-7, 2e-6, 128},
    };
    for (const auto& c : cases) {
        KcNetTestSim sim;
        KcTestSimMemento sent(sim);
        KcBitArchive archive(KcArchive::Store);
        bool complete = false;
        // The first packet is full in any case, so it is written ahead to bring the memento up to
        // date before a change is measured.
        sim.WriteUpdatePacket(archive, sent, complete);
        c.change(sim, c.small);
        archive.Reset();
        // The first packet set this to true; left so, it would ask for all blocks again.
        complete = false;
        EXPECT_EQ(sim.WriteUpdatePacket(archive, sent, complete), 0u) << c.what;
        c.change(sim, c.large);
        archive.Reset();
        EXPECT_EQ(sim.WriteUpdatePacket(archive, sent, complete), c.bits) << c.what;
        // What was sent is remembered: the same state costs nothing next time.
        archive.Reset();
        EXPECT_EQ(sim.WriteUpdatePacket(archive, sent, complete), 0u) << c.what;
    }
}

TEST_F(SimPacketTest, CreateMessageMakesAFaithfulCopy)
{
    SetMoving(m_sim);
    KcBitArchive packet(KcArchive::Store);
    // The receiver reads both parts from one archive, the create part first, so the update has to
    // follow without a reset.
    m_sim.WriteCreatePacket(packet);
    bool complete = true;
    m_sim.WriteUpdatePacket(packet, m_sent, complete);

    KcNetTestSim copy;
    copy.SendMessage(KcPtr<KmBase>(new KmMultiplayCreateSim(m_sim.ID(), 0, "ini:/mover", false, packet)));
    EXPECT_EQ(copy.Name(), KcString("mover"));
    EXPECT_EQ(copy.Position(), m_sim.Position());
    EXPECT_EQ(copy.Orientation(), m_sim.Orientation());
    EXPECT_EQ(copy.Velocity(), m_sim.Velocity());
    EXPECT_EQ(copy.AngularVelocity(), m_sim.AngularVelocity());
}

TEST_F(SimPacketTest, MementoRoundTrip)
{
    SetMoving(m_sim);
    m_sim.SetMass(2);
    const Matrix inertia(2, 0, 0, 0, 3, 0, 0, 0, 4);
    m_sim.SetMomentOfInertia(inertia);
    m_sim.SetAngularVelocity(Vector(0, 0.5f, 0));
    m_sent.SetTime(9);
    m_sim.UpdateMemento(m_sent);
    EXPECT_EQ(m_sent.Time(), 9.0f);  // not in a world: the time stays

    KcNetTestSim other;
    other.RecallMemento(m_sent);
    EXPECT_EQ(other.Position(), m_sim.Position());
    EXPECT_EQ(other.Orientation(), m_sim.Orientation());
    EXPECT_EQ(other.Velocity(), m_sim.Velocity());
    EXPECT_EQ(other.AngularVelocity(), m_sim.AngularVelocity());
    EXPECT_EQ(other.m_momentum, m_sim.m_momentum);
    EXPECT_EQ(other.m_angular_momentum, m_sim.m_angular_momentum);
    EXPECT_EQ(other.Mass(), 2.0f);
    EXPECT_EQ(other.MomentOfInertia(), inertia);
}

TEST_F(SimPacketTest, InAWorldTheStoredStateCarriesTheGameTime)
{
    // A running game timer, some way into the game.
    struct sGameTime
    {
        sGameTime()
        {
            KnTimeWin32::GameTimerStart();
            KnTimeWin32::Tick();
            m_clock.Advance(250);
            KnTimeWin32::Tick();
        }
        // The game timer is global, so it is stopped and reset for later tests, also when
        // ASSERT_GT leaves the test early.
        ~sGameTime()
        {
            KnTimeWin32::GameTimerStop();
            KnTimeWin32::GameTimerReset();
        }
        // As a member it is in place before the constructor body starts the timer, and it goes
        // only after the destructor body has stopped it.
        KcTestClock m_clock;
    } game_time;
    // Seconds as a float; the comparisons below are exact, so the stored time has to come out of
    // the same conversion.
    const float now = float(KnTimeWin32::GameTime() * 0.001);
    ASSERT_GT(now, 0.0f);

    // Out of a world the times stay.
    m_sent.SetTime(-1);
    m_sim.UpdateMemento(m_sent);
    Write();
    EXPECT_EQ(m_sent.Time(), -1.0f);

    KcWorld world;
    auto* sim = new KcNetTestSim();
    world.AddSim(sim);
    KcTestSimMemento memento(*sim);
    sim->UpdateMemento(memento);
    EXPECT_EQ(memento.Time(), now);
    memento.SetTime(-1);
    KcBitArchive archive(KcArchive::Store);
    bool complete = false;
    sim->WriteUpdatePacket(archive, memento, complete);
    EXPECT_EQ(memento.Time(), now);
}

TEST_F(SimPacketTest, ReceiverWithoutMementoTakesTheValues)
{
    const Vector velocity(1, 0, 0);
    const Position position(5, 6, 7);
    const Quaternion orientation(0, 1, 0, 0);
    // No client exists, so there is no track to feed. The missing angular velocity leaves the
    // sim's own value.
    KcBitArchive archive = LoadingCopy(UpdatePacket({&velocity, nullptr, &position, &orientation}));
    m_sim.ReadUpdatePacket(archive, 3);
    EXPECT_EQ(m_sim.Velocity(), velocity);
    EXPECT_EQ(m_sim.AngularVelocity(), Vector(KZero));
    EXPECT_EQ(m_sim.Position(), position);
    EXPECT_EQ(m_sim.Orientation(), orientation);
}

TEST_F(SimPacketTest, PacketsHoldingNonFiniteValuesAreDropped)
{
    SetMoving(m_sim);
    const Position position(5, 6, 7);
    const Vector bad(not_a_number, 0, 0);
    const Quaternion bad_orientation(1, std::numeric_limits<float>::infinity(), 0, 0);
    // Each row pairs a bad block with a good position. The bad velocities come before the position
    // and the bad orientation after it, so the whole packet has to be read and checked before any
    // value reaches the sim.
    const sUpdate updates[] = {{&bad, nullptr, &position, nullptr},
                               {nullptr, &bad, &position, nullptr},
                               {nullptr, nullptr, &position, &bad_orientation}};
    for (const auto& update : updates) {
        KcBitArchive archive = LoadingCopy(UpdatePacket(update));
        m_sim.ReadUpdatePacket(archive, 3);
        EXPECT_EQ(m_sim.Position(), Position(1e7 + 0.25, -3, 4.5));
        EXPECT_EQ(m_sim.Velocity(), Vector(1, 2, 3));
    }
    // A stamp that is no number is as bad.
    KcBitArchive archive = LoadingCopy(UpdatePacket({nullptr, nullptr, &position, nullptr}));
    m_sim.ReadUpdatePacket(archive, not_a_number);
    EXPECT_EQ(m_sim.Position(), Position(1e7 + 0.25, -3, 4.5));

    // Create and collision packets, and respawns.
    KcNetTestSim broken;
    broken.SetVelocity(bad);
    KcBitArchive create(KcArchive::Store);
    broken.WriteCreatePacket(create);
    KcBitArchive loading = LoadingCopy(create);
    m_sim.ReadCreatePacket(loading);
    // The name is checked too: one bad value in a create packet keeps out the fields that are fine
    // as well.
    EXPECT_EQ(m_sim.Name(), KcString("mover"));
    EXPECT_EQ(m_sim.Velocity(), Vector(1, 2, 3));

    KcTestSimMemento memento(broken);
    KcBitArchive collision(KcArchive::Store);
    broken.WriteCollisionPacket(collision, memento);
    loading = LoadingCopy(collision);
    m_sim.ReadCollisionPacket(loading);
    EXPECT_EQ(m_sim.Velocity(), Vector(1, 2, 3));

    // 1e300 is a finite double but far past the largest float, about 3.4e38, and the respawn is
    // refused.
    m_sim.SendMessage(KcPtr<KmBase>(new KmMultiplayRespawnSim(0, 1, Position(1e300, 0, 0))));
    EXPECT_EQ(m_sim.Position(), Position(1e7 + 0.25, -3, 4.5));
}

TEST_F(SimPacketTest, ShortPacketKeepsUnreadFields)
{
    SetMoving(m_sim);
    const Vector velocity(9, 9, 9);
    KcBitArchive full = UpdatePacket({&velocity, nullptr, nullptr, nullptr});
    KcBitArchive archive(KcArchive::Load);
    // The flag and x only.
    archive.SetBits(full.Bytes(), 33);
    // Called only to clear an error left from earlier; the result is not used.
    KDebugLastError();
    m_sim.ReadUpdatePacket(archive, 1);
    EXPECT_EQ(KDebugLastError(), unsigned(error_archive_read_past_end));
    // The packet holds 1 + 32 bits, so x becomes 9 while y and z keep 2 and 3. The blocks after it
    // count as absent.
    EXPECT_EQ(m_sim.Velocity(), Vector(9, 2, 3));
    EXPECT_EQ(m_sim.Position(), Position(1e7 + 0.25, -3, 4.5));

    // A create packet that ends before the name keeps the name.
    KcNetTestSim source;
    source.SetName("other");
    source.SetPosition(Position(1, 1, 1));
    KcBitArchive create(KcArchive::Store);
    source.WriteCreatePacket(create);
    KcBitArchive short_create(KcArchive::Load);
    // 192 bits of position and ten floats, 4 + 3 + 3 for orientation, velocity and angular
    // velocity, which ends right before the name.
    short_create.SetBits(create.Bytes(), 3 * 64 + 10 * 32);
    KDebugLastError();
    m_sim.ReadCreatePacket(short_create);
    EXPECT_EQ(KDebugLastError(), unsigned(error_archive_read_past_end));
    EXPECT_EQ(m_sim.Position(), Position(1, 1, 1));
    EXPECT_EQ(m_sim.Name(), KcString("mover"));
}

TEST_F(ProxyTest, ProxyFollowsTheTrackInsteadOfJumping)
{
    const Position before = m_proxy.Position();
    for (int i = 1; i <= 3; ++i) {
        const Position position(i, 0, 0);
        ReadUpdate({nullptr, nullptr, &position, nullptr}, float(i));
    }
    // The packets went into the memento as points at times 1 to 3; reading them does not move the
    // sim itself.
    EXPECT_EQ(m_proxy.Position(), before);
    EXPECT_TRUE(Near(Memento().PredictedVelocity(), Vector(1, 0, 0), 1e-6));
    EXPECT_NEAR(Memento().AngleOfEmbrace(), 180.0, 1e-9);

    // A packet without a position repeats the newest with a new time.
    ReadUpdate({}, 4);
    EXPECT_EQ(Memento().RecentPacketCount(), 3u);
    EXPECT_EQ(Memento().LastPacketPosition(), Position(3, 0, 0));
}

TEST_F(ProxyTest, EqualStampsPredictNoVelocity)
{
    for (int i = 1; i <= 3; ++i) {
        const Position position(i, 0, 0);
        ReadUpdate({nullptr, nullptr, &position, nullptr}, 2);
    }
    EXPECT_EQ(Memento().PredictedVelocity(), Vector(KZero));
}

TEST_F(ProxyTest, OrientationGoesToTheMementoOnAClient)
{
    const Quaternion orientation(0, 0, 1, 0);
    const Vector spin(0, 1, 0);
    ReadUpdate({nullptr, &spin, nullptr, &orientation}, 1);
    // The received orientation is only a target for later blending, while the spin goes both into
    // the sim and into the memento.
    EXPECT_EQ(m_proxy.Orientation(), Quaternion(1, 0, 0, 0));
    EXPECT_EQ(Memento().RecentOrientation(), orientation);
    EXPECT_EQ(Memento().TargetOrientation(), orientation);
    EXPECT_EQ(m_proxy.AngularVelocity(), spin);
    EXPECT_EQ(Memento().RecentAngularVelocity(), spin);
}

TEST_F(ProxyTest, CollisionPacketNotifiesTheLocalProxyWithTheReversedNormal)
{
    // The sender knows the other sim of the collision as other_on_server;
    // here that sim is mirrored by target.
    KcNetTestSim other_on_server;
    KcNetTestSim target;
    target.SetRemoteID(other_on_server.ID());
    KcClient::Instance()->AddProxy(target, other_on_server.ID());

    KcNetTestSim sender;
    SetMoving(sender);
    sender.SetMomentOfInertia(Matrix(1, 0, 0, 0, 2, 0, 0, 0, 3));
    KcTestSimMemento memento(sender);
    memento.SetCollisionInfo(other_on_server, Position(1, 2, 3), Vector(0, 0, 1));
    KcBitArchive packet(KcArchive::Store);
    sender.WriteCollisionPacket(packet, memento);
    // 4 + 3 + 3 + 9 floats of state, one ID, three doubles for the point and three floats for the
    // normal make 928 bits. Unlike in an update there are no presence bits.
    EXPECT_EQ(packet.BitCount(), 4u * 32 + 3 * 32 + 3 * 32 + 9 * 32 + 32 + 3 * 64 + 3 * 32);
    EXPECT_EQ(memento.m_moment_of_inertia, sender.MomentOfInertia());

    KcNetTestSim receiver;
    KcBitArchive loading = LoadingCopy(packet);
    receiver.ReadCollisionPacket(loading);
    EXPECT_EQ(receiver.Velocity(), sender.Velocity());
    EXPECT_EQ(receiver.AngularVelocity(), sender.AngularVelocity());
    EXPECT_EQ(receiver.Orientation(), sender.Orientation());
    EXPECT_EQ(receiver.MomentOfInertia(), sender.MomentOfInertia());
    // The packet names other_on_server, which lives in this process too, but the receiver goes
    // through the client's proxies and so reaches target.
    EXPECT_EQ(other_on_server.m_calls.m_network_collision, 0u);
    ASSERT_EQ(target.m_calls.m_network_collision, 1u);
    EXPECT_EQ(target.m_p_last_other, &receiver);
    EXPECT_EQ(target.m_network_point, Position(1, 2, 3));
    // Each sim sees the contact from its own side, so the sender's normal (0, 0, 1) becomes (0, 0,
    // -1) for the sim it hit.
    EXPECT_EQ(target.m_network_normal, Vector(0, 0, -1));

    // A sim nobody here mirrors: the state still applies, nobody is told.
    KcNetTestSim unknown;
    memento.SetCollisionInfo(unknown, Position(1, 2, 3), Vector(0, 0, 1));
    packet.Reset();
    sender.WriteCollisionPacket(packet, memento);
    KcNetTestSim second_receiver;
    loading = LoadingCopy(packet);
    second_receiver.ReadCollisionPacket(loading);
    EXPECT_EQ(second_receiver.Velocity(), sender.Velocity());
    EXPECT_EQ(unknown.m_calls.m_network_collision, 0u);
    EXPECT_EQ(target.m_calls.m_network_collision, 1u);
}

TEST_F(ProxyTest, MessagesAreTakenOnlyFromTheOwner)
{
    const Position position(8, 0, 0);
    KcBitArchive update = UpdatePacket({nullptr, nullptr, &position, nullptr});
    // Another client cannot state the server's sim.
    m_proxy.SendMessage(From(3, new KmMultiplayUpdateSim(server_sim_id, 1, 0, false, update)));
    EXPECT_EQ(Memento().RecentPacketCount(), 0u);
    m_proxy.SendMessage(From(3, new KmMultiplayRespawnSim(server_sim_id, 1, Position(9, 9, 9))));
    EXPECT_EQ(m_proxy.Position(), Position(KZero));
    // The server can.
    m_proxy.SendMessage(From(server, new KmMultiplayUpdateSim(server_sim_id, 1, 0, false, update)));
    EXPECT_EQ(Memento().RecentPacketCount(), 1u);
    // A respawn sets the position at once, unlike an update, which here only adds a packet to the
    // track.
    m_proxy.SendMessage(From(server, new KmMultiplayRespawnSim(server_sim_id, 1, Position(9, 9, 9))));
    EXPECT_EQ(m_proxy.Position(), Position(9, 9, 9));
}

// A state message is taken when its sender matches the top byte of the remote ID, or when the sim
// is local and the sender is 0. The one exception is a collision report to the server's own sim,
// which a client may send; the last two rows show that it covers neither another client's sim nor
// a local one.
TEST(SimOwnershipTest, StateMessagesComeOnlyFromTheOwningMachine)
{
    const struct
    {
        unsigned role;
        unsigned remote_id;
        bool server_session;
        unsigned char sender;
        bool collision;
        bool accepted;
    } cases[] = {
        {0, 0, false, 0, false, true},  // made here
        {0, 0, false, 2, false, false},  // a peer cannot touch a local sim
        {8, (3u << 24) | 5, true, 3, false, true},  // a client states its own sim on the server
        {8, (3u << 24) | 5, true, 4, false, false},  // another client cannot
        {8, (3u << 24) | 5, true, 0, false, false},
        {2, (1u << 24) | 5, false, 1, false, true},  // the server relays another player's sim
        {2, (1u << 24) | 5, false, 3, false, false},
        {4, (1u << 24) | 5, false, 1, false, true},
        {4, 0, true, 2, false, false},  // the server's own sim
        {4, 0, true, 2, true, true},  // ... takes collision reports from clients
        {8, (3u << 24) | 5, true, 4, true, false},
        {0, 0, false, 2, true, false},
    };
    for (const auto& c : cases) {
        KcCaptureNetworkDevice device;
        device.SetSessions(c.server_session, !c.server_session);
        KcNetTestSim sim;
        sim.m_net_role = KiSim::eNetRole(c.role);
        sim.SetRemoteID(c.remote_id);
        KcNetTestSim source;
        source.SetVelocity(Vector(4, 0, 0));
        // Both kinds of message carry the same velocity of 4 and the sim starts at rest, so one
        // comparison at the end tells whether it was taken. No client is created, so an update
        // goes straight into the sim.
        if (c.collision) {
            KcTestSimMemento memento(source);
            KcBitArchive packet(KcArchive::Store);
            source.WriteCollisionPacket(packet, memento);
            sim.SendMessage(From(c.sender, new KmMultiplayCollisionSim(c.remote_id, 1, packet)));
        } else {
            const Vector velocity(4, 0, 0);
            sim.SendMessage(
                From(c.sender, new KmMultiplayUpdateSim(c.remote_id, 1, 0, false, UpdatePacket({&velocity}))));
        }
        EXPECT_EQ(sim.Velocity() == Vector(4, 0, 0), c.accepted)
            << "role " << c.role << " sender " << int(c.sender) << " collision " << c.collision;
    }
}

TEST(SimMessageTest, EachMultiplayMessageIsReadAndOthersPassOn)
{
    KcNetTestSim source;
    SetMoving(source);
    KcTestSimMemento memento(source);

    KcBitArchive create(KcArchive::Store);
    source.WriteCreatePacket(create);
    bool complete = false;
    // Follows the create part in the same packet, and as the source's first update it is full
    // without being asked.
    source.WriteUpdatePacket(create, memento, complete);
    KcNetTestSim sim;
    sim.SendMessage(KcPtr<KmBase>(new KmMultiplayCreateSim(source.ID(), 0, "ini:/x", false, create)));
    EXPECT_EQ(sim.Name(), KcString("mover"));

    source.SetVelocity(Vector(-1, -1, -1));
    KcBitArchive update(KcArchive::Store);
    // complete still holds true from the first update, so this one is full as well.
    source.WriteUpdatePacket(update, memento, complete);
    sim.SendMessage(KcPtr<KmBase>(new KmMultiplayUpdateSim(source.ID(), 5, 0, false, update)));
    EXPECT_EQ(sim.Velocity(), Vector(-1, -1, -1));

    source.SetAngularVelocity(Vector(0, 0, 3));
    KcBitArchive collision(KcArchive::Store);
    source.WriteCollisionPacket(collision, memento);
    // No collision was recorded in memento, so there is no other sim to tell; the state is applied
    // all the same.
    sim.SendMessage(KcPtr<KmBase>(new KmMultiplayCollisionSim(source.ID(), 5, collision)));
    EXPECT_EQ(sim.AngularVelocity(), Vector(0, 0, 3));

    sim.SendMessage(KcPtr<KmBase>(new KmMultiplayRespawnSim(source.ID(), 5, Position(0.5, 1.5, -2))));
    EXPECT_EQ(sim.Position(), Position(0.5, 1.5, -2));

    // Not a packet message: nothing changes.
    sim.SendMessage(KcPtr<KmBase>(new KmMultiplay(source.ID(), 5)));
    sim.SendMessage(KcPtr<KmBase>(new KmBase(source.ID())));
    // An empty pointer has to be passed over before the message type is looked at.
    sim.SendMessage(KcPtr<KmBase>());
    EXPECT_EQ(sim.Position(), Position(0.5, 1.5, -2));
}
