/*
 * Runs a game server against a capturing network device and checks which messages two joined
 * players are sent, under which ids and with what delivery guarantee. A test puts sims into the
 * server's world or has a client create proxies by injected messages, lets one update pass run,
 * then searches the captured traffic. One pass serves both players, so a test runs Pass for one of
 * them and reads the other's share with SentTo before the next pass clears the capture. Ids come
 * in two numberings, the client's own (OwnID) and the server's (the sim's ID()), and much of what
 * is checked is which of them a message carries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/net/ControlMessages.h"
#include "engine/net/GameMessages.h"
#include "engine/net/NetworkMessages.h"
#include "engine/net/Server.h"
#include "engine/resources/Config.h"
#include "engine/utils/BitArchive.h"
#include "engine/world/MultiplayMessages.h"
#include "engine/world/SimMemento.h"
#include "engine/world/World.h"
#include "support/CaptureNetworkDevice.h"
#include "support/NetTesting.h"
#include "support/SceneTesting.h"
#include "support/TraceCapture.h"

namespace
{
typedef KcGenericVector<double> Position;
typedef KcGenericVector<float> Vector;

// These are network ids, not positions in the client table: player 2 joins first and shows up as
// index 0 in m_killed.
constexpr unsigned char first_player = 2;
constexpr unsigned char second_player = 3;
constexpr unsigned ship_number = 5;

// The player goes in the top byte and the sim's number below it, so player 2 with number 5 gives
// 0x02000005. The number has to stay under 0x1000000 or it would spill into the player's byte.
unsigned OwnID(unsigned char player, unsigned number = ship_number)
{
    return (unsigned(player) << 24) | number;
}

// Same layout as OwnID with a fixed number, 0x02000900 for player 2. Join stores it in the
// client's record and SentTo expects it on the messages sent to that player.
unsigned ClientObject(unsigned char player)
{
    return (unsigned(player) << 24) | 0x900;
}

// A game's server: a world of its own, ships are the players' sims, and what
// reaches the game's hooks is recorded.
class KcWorldServer : public KcServer
{
public:
    struct sFire
    {
        unsigned m_sender;
        std::string m_weapon;
        unsigned m_target;
    };

    KcWorld* CreateWorld(const KcString&) override { return new KcWorld(); }
    // The name alone decides: a proxy created as "ship" is its client's player sim, while one
    // created as "rock" or "missile" is not. CreateProxy uses "ship" unless told otherwise.
    bool IsPlayerSim(KiSim* sim) override { return sim->Name() == KcString("ship"); }
    // A fixed answer that the destroy-player message must carry back to the owner.
    unsigned FindLastAttacker(KiSim*) override { return 99; }
    // The weapon name is copied into a std::string, so the record does not depend on the argument
    // after the call. The target's name is dropped.
    void OnFire(unsigned sender, const KcString& weapon, unsigned target, const KcString&) override
    {
        m_fired.push_back({sender, weapon.CString(), target});
    }
    // The rules read the victim's scores through its owner.
    void OnPlayerKilled(KiSim* sim) override { m_killed.push_back(ClientIndexFromID(sim->ID())); }

    std::vector<sFire> m_fired;
    std::vector<int> m_killed;
};

// One message the server sent.
struct sMessage
{
    unsigned m_id;
    unsigned m_sender;
    bool m_guaranteed;
    // A real holder of the message, not just a view: as long as an sMessage lives, the server may
    // not write a new packet into that message.
    KcPtr<KmBase> m_message;
};

// The fixture starts each test with a running server and two players already in the game, neither
// of which has a ship until CreateProxy makes one.
class ServerUpdatesTest : public ::testing::Test
{
protected:
    ServerUpdatesTest()
        : m_frames(101), m_url(m_templates.WriteTemplate("sims/ship", KcTemplateFolder::ClassSection("KcNetTestSim")))
    {
        // The address has to be in the configuration before LoadConfiguration runs, and all of the
        // query settings are made before Initialise.
        KcConfig::Instance().SetValue("KcServer", "query_address", "127.0.0.1");
        KcServer::StaticClass()->LoadConfiguration();
        KcServer::SetQueryPort(0);
        KcList<KcString> protocols;
        protocols.AddTail("UDP");
        // The device gets its protocol list before Initialise asks for "UDP" by name.
        m_device.SetProtocols(protocols);
        EXPECT_TRUE(m_server.Initialise("world", "UDP", "", 4));
        m_server.Start();
        Join(first_player);
        Join(second_player);
    }
    // Terminate runs in the destructor's body, when the device, the templates and the frame clock
    // all still exist.
    ~ServerUpdatesTest() override { m_server.Terminate(); }

    // The join message creates the client's record, which is used straight after, so the server
    // must have handled the message by the time DeliverDeviceMessage returns. The state is then
    // set by hand, which takes the client into the game without going through loading.
    void Join(unsigned char player)
    {
        m_device.DeliverDeviceMessage(KcPtr<KmBase>(new KmNetworkClientJoin(0, player)));
        KcServer::Client& client = *m_server.FindClient(player);
        client.m_state = KcServer::client_in_game;
        client.m_object_id = ClientObject(player);
    }

    // A sim of the server's own world.
    KcNetTestSim* AddServerSim(const Position& position, const Vector& velocity, unsigned flags)
    {
        // Role, flags and motion are set before AddSim, so the world never sees a half-prepared
        // sim. The flags are assigned, not added, so the sim has exactly the bits the test passes.
        auto* sim = new KcNetTestSim();
        sim->SetNetRole(KiSim::net_role_server_sim);
        sim->m_flags = flags;
        sim->SetPosition(position);
        sim->SetVelocity(velocity);
        m_server.World()->AddSim(sim);
        return sim;
    }

    // The client's sim `id`, named `name`, made on the server from its
    // create message; null when the server refused it.
    KcNetTestSim* CreateProxy(unsigned char player, unsigned id, const char* name = "ship", const char* url = nullptr)
    {
        // This sim only serves as the source of the create packet and dies with the call. The name
        // set on it is what later makes IsPlayerSim true or false for the proxy.
        KcNetTestSim original;
        original.SetPosition(Position(10, 20, 30));
        original.SetName(name);
        const KcBitArchive packet = KCreatePacket(original);
        // Only a null url falls back to the fixture's template; an empty string is passed on as it
        // is, and one of the URL cases depends on that.
        KmMultiplayCreateSim create(id, 0.5f, url ? KcString(url) : m_url, false, packet);
        Inject(player, create);
        return Proxy(player, id);
    }

    // A move no memento foresees.
    static void Turn(KiSim& sim) { sim.SetPosition(sim.Position() + Position(0, 0, 1)); }

    // Looks the sim up under the client's own id, not the server's. The pointer starts as null and
    // dynamic_cast keeps null, so an id without an entry gives null, as does a sim of another
    // class. The player must still be joined, since the client record is dereferenced unchecked.
    KcNetTestSim* Proxy(unsigned char player, unsigned id)
    {
        KiSim* proxy = nullptr;
        m_server.FindClient(player)->m_proxies.Find(id, proxy);
        return dynamic_cast<KcNetTestSim*>(proxy);
    }

    // Update delivers what Inject queued, so the server has acted on the message when this
    // returns. Tests rely on that when they inject messages that live on the stack and check the
    // server's state in the next line.
    void Inject(unsigned char player, KmBase& message)
    {
        m_device.Inject(player, message);
        m_device.Update();
    }

    // One update pass, and what it sent to the player.
    std::vector<sMessage> Pass(unsigned char player)
    {
        // The capture is cleared first, so it holds the traffic of this pass alone. The frame
        // clock moves on before the server ticks, giving each pass a frame of its own.
        m_device.ClearSent();
        m_frames.Tick();
        m_server.Tick();
        return SentTo(player);
    }

    // Only filters the capture and runs nothing, so it can be called for any player after one
    // Pass. The returned entries hold their messages even after the device has dropped them.
    std::vector<sMessage> SentTo(unsigned char player) const
    {
        std::vector<sMessage> messages;
        for (const auto& sent : m_device.Sent()) {
            if (sent.m_player != player)
                continue;
            EXPECT_EQ(sent.m_id, ClientObject(player));
            messages.push_back({sent.m_message->ID(), sent.m_message->Sender(), sent.m_guaranteed, sent.m_message});
        }
        return messages;
    }

    // Both the message id and the sender must match. Each comparison adds 0 or 1.
    static unsigned Count(const std::vector<sMessage>& messages, unsigned id, unsigned sender)
    {
        unsigned count = 0;
        for (const sMessage& message : messages)
            count += message.m_id == id && message.m_sender == sender;
        return count;
    }

    // Counts regardless of sender, which lets a test prove that no message of a kind went out, not
    // merely none for one sim.
    static unsigned Count(const std::vector<sMessage>& messages, unsigned id)
    {
        unsigned count = 0;
        for (const sMessage& message : messages)
            count += message.m_id == id;
        return count;
    }

    // Returns the first match or null. The pointer leads into the caller's vector, so it is
    // invalid once that vector is cleared, reassigned or destroyed.
    static const sMessage* Find(const std::vector<sMessage>& messages, unsigned id, unsigned sender)
    {
        for (const sMessage& message : messages)
            if (message.m_id == id && message.m_sender == sender)
                return &message;
        return nullptr;
    }

    // The order of these members matters. m_url is initialised from m_templates and must come
    // after it, and m_server is declared last so that it is destroyed first, before the device and
    // the templates.
    KcGameFrames m_frames;
    KcTemplateFolder m_templates;
    KcString m_url;
    KcCaptureNetworkDevice m_device;
    KcWorldServer m_server;
};

const unsigned create_id = KmMultiplayCreateSim::m_KmMultiplayCreateSim_id;
const unsigned update_id = KmMultiplayUpdateSim::m_KmMultiplayUpdateSim_id;
const unsigned destroy_id = KmMultiplayDestroySim::m_KmMultiplayDestroySim_id;
const unsigned destroy_player_id = KmMultiplayDestroyPlayer::m_KmMultiplayDestroyPlayer_id;
const unsigned collision_id = KmMultiplayCollisionSim::m_KmMultiplayCollisionSim_id;
const unsigned respawn_id = KmMultiplayRespawnSim::m_KmMultiplayRespawnSim_id;
const unsigned fire_id = KmMultiplayFire::m_KmMultiplayFire_id;
const unsigned player_id_id = KmMultiplayServerPlayerID::m_KmMultiplayServerPlayerID_id;
const unsigned ping_id = KmMultiplayControlPing::m_KmMultiplayControlPing_id;
// Both bits are needed for a sim to be created on the clients and then kept up to date there.
constexpr unsigned moving_flags = KiSim::sim_transmit | KiSim::sim_update;
}  // namespace

// Created once, guaranteed, with the server-sim flag and the sim's template;
// a sim without the transmit bit never, one without the update bit never
// updated, however it moves.
TEST_F(ServerUpdatesTest, TransmitAndUpdateBitsDecideWhatIsSent)
{
    // Each sim has a different set of bits: update only, transmit only, and both.
    KcNetTestSim* hidden = AddServerSim(Position(1, 0, 0), Vector(1, 0, 0), KiSim::sim_update);
    KcNetTestSim* still = AddServerSim(Position(2, 0, 0), Vector(1, 0, 0), KiSim::sim_transmit);
    KcNetTestSim* moving = AddServerSim(Position(3, 0, 0), Vector(1, 0, 0), moving_flags);
    // The name is changed before the first pass because that pass writes the create message, which
    // is checked for it below.
    still->SetTemplateName("ini:/sims/still");
    for (unsigned pass = 0; pass < 4; ++pass) {
        // Leaving the foreseen path in every pass gives both sims something to send, so the lack
        // of updates for the still one can only come from its missing update bit.
        Turn(*still);
        Turn(*moving);
        const std::vector<sMessage> first_sent = Pass(first_player);
        // Reads the same pass as the line before. A second call of Pass would tick the server
        // again and compare two different passes.
        const std::vector<sMessage> second_sent = SentTo(second_player);
        for (const auto* sent : {&first_sent, &second_sent}) {
            EXPECT_EQ(Count(*sent, create_id, hidden->ID()) + Count(*sent, update_id, hidden->ID()), 0u);
            EXPECT_EQ(Count(*sent, update_id, still->ID()), 0u);
            EXPECT_EQ(Count(*sent, create_id, still->ID()), pass == 0 ? 1u : 0u);
            EXPECT_EQ(Count(*sent, create_id, moving->ID()), pass == 0 ? 1u : 0u);
            // Pass 0 carries the create and no update; passes 1 to 3 carry one update each.
            EXPECT_EQ(Count(*sent, update_id, moving->ID()), pass == 0 ? 0u : 1u) << pass;
        }
        if (pass == 0) {
            const sMessage* create = Find(first_sent, create_id, still->ID());
            ASSERT_NE(create, nullptr);
            EXPECT_TRUE(create->m_guaranteed);
            // The downcast rests on Find having matched create_id.
            const auto& message = static_cast<const KmMultiplayCreateSim&>(*create->m_message);
            EXPECT_TRUE(message.ServerSim());
            EXPECT_EQ(message.TemplateName(), KcString("ini:/sims/still"));
        }
    }
}

// Updates are deltas against the client's memento: at rest, only the
// periodic complete packet goes out.
TEST_F(ServerUpdatesTest, ASimAtRestSendsOnlyThePeriodicCompletePacket)
{
    // Back in the loading state, the second player is out of the game, which leaves the first as
    // the only client in play.
    m_server.FindClient(second_player)->m_state = KcServer::client_loading;
    KcNetTestSim* sim = AddServerSim(Position(3, 0, 0), Vector(KZero), moving_flags);
    EXPECT_EQ(Count(Pass(first_player), create_id, sim->ID()), 1u);
    std::vector<unsigned> updated;
    // The pass with the create message is not counted, so pass 1 is the first that could bring an
    // update, and complete packets are due in passes 10 and 20.
    for (unsigned pass = 1; pass <= 20; ++pass) {
        const std::vector<sMessage> sent = Pass(first_player);
        if (const sMessage* update = Find(sent, update_id, sim->ID())) {
            updated.push_back(pass);
            EXPECT_FALSE(update->m_guaranteed);
            // Every block of a complete packet: four flags, ten floats and
            // three doubles.
            const auto& message = static_cast<const KmMultiplayUpdateSim&>(*update->m_message);
            // The blocks take 4 + 320 + 192 = 516 bits. Adding 7 before the division rounds up to
            // whole bytes: 523 / 8 = 65.
            EXPECT_EQ(message.Data().Count(), (4u + 32 * (3 + 3 + 4) + 64 * 3 + 7) / 8);
        }
    }
    EXPECT_EQ(updated, (std::vector<unsigned>{10, 20}));
}

// Update messages are written again once nothing holds them: one still held
// keeps its packet while the next passes go out, and one let go is used again.
TEST_F(ServerUpdatesTest, AnUpdateMessageIsWrittenAgainOnlyWhenNothingHoldsIt)
{
    KcNetTestSim* sim = AddServerSim(Position(3, 0, 0), Vector(1, 0, 0), moving_flags);
    Pass(first_player);
    Turn(*sim);
    // This vector is the holder under test. The pointer and the reference taken from it below are
    // valid only until held.clear().
    std::vector<sMessage> held = Pass(first_player);
    const sMessage* update = Find(held, update_id, sim->ID());
    ASSERT_NE(update, nullptr);
    const auto& message = static_cast<const KmMultiplayUpdateSim&>(*update->m_message);
    // A copy of the packet, to be compared after more passes have had the chance to overwrite it.
    const std::vector<unsigned char> bytes(message.Data().begin(), message.Data().end());
    // Every message sent to either client.
    std::vector<const KmBase*> seen;
    // Notes bare addresses, not KcPtr, because a counted pointer here would itself hold the
    // messages and keep them from being used again. The addresses are only compared, never
    // followed.
    const auto note = [&] {
        for (const auto& message : m_device.Sent())
            seen.push_back(message.m_message.Get());
    };
    note();
    for (unsigned pass = 0; pass < 3; ++pass) {
        Turn(*sim);
        const std::vector<sMessage> sent = Pass(first_player);
        note();
        const sMessage* later = Find(sent, update_id, sim->ID());
        ASSERT_NE(later, nullptr);
        // The sent vector ends with each round, so the messages of these passes are let go while
        // the one in held is not. A later update must therefore be a different object.
        EXPECT_NE(later->m_message.Get(), update->m_message.Get());
    }
    EXPECT_EQ(std::vector<unsigned char>(message.Data().begin(), message.Data().end()), bytes);
    EXPECT_EQ(message.Sender(), sim->ID());

    // Both holders have to let go, the test's vector and the device's capture, before a message
    // can be written again.
    held.clear();
    m_device.ClearSent();
    Turn(*sim);
    const std::vector<sMessage> sent = Pass(first_player);
    const sMessage* again = Find(sent, update_id, sim->ID());
    ASSERT_NE(again, nullptr);
    // The update must sit at an address noted earlier; which one does not matter.
    EXPECT_NE(std::find(seen.begin(), seen.end(), again->m_message.Get()), seen.end());
}

TEST_F(ServerUpdatesTest, ARemovedSimIsDestroyedOnceForEveryClientThatKnewIt)
{
    KcNetTestSim* ship = CreateProxy(first_player, OwnID(first_player));
    ASSERT_NE(ship, nullptr);
    KcNetTestSim* rock = AddServerSim(Position(3, 0, 0), Vector(KZero), moving_flags);
    Pass(first_player);
    // The ids are copied while the sims exist, since both are gone by the time the messages are
    // checked.
    const unsigned ship_id = ship->ID();
    const unsigned rock_id = rock->ID();
    // The game destroys the ship, a player's death its owner still holds;
    // the world lets go of both at its tick.
    ship->Destroy();
    // The death hook runs inside Destroy, before any pass, and reports the owner as client index
    // 0.
    EXPECT_EQ(m_server.m_killed, std::vector<int>({0}));
    delete rock;
    std::vector<sMessage> first_sent = Pass(first_player);
    std::vector<sMessage> second_sent = SentTo(second_player);
    EXPECT_EQ(Count(first_sent, destroy_id, rock_id), 1u);
    EXPECT_EQ(Count(second_sent, destroy_id, rock_id), 1u);
    EXPECT_EQ(Count(second_sent, destroy_id, ship_id), 1u);
    // The two players hear of the ship's end differently: the owner gets a destroy-player message
    // under its own id, the other player a plain destroy under the server's id.
    ASSERT_EQ(Count(first_sent, destroy_player_id, OwnID(first_player)), 1u);
    const sMessage& destroy_player = *Find(first_sent, destroy_player_id, OwnID(first_player));
    EXPECT_TRUE(destroy_player.m_guaranteed);
    EXPECT_EQ(static_cast<const KmMultiplayDestroyPlayer&>(*destroy_player.m_message).LastAttacker(), 99u);
    EXPECT_EQ(Count(first_sent, destroy_id, ship_id), 0u);
    // Totals over all senders, one message for the rock and one for the ship, so nothing was told
    // twice or under a second id.
    EXPECT_EQ(Count(first_sent, destroy_id) + Count(first_sent, destroy_player_id), 2u);
    EXPECT_EQ(Count(second_sent, destroy_id) + Count(second_sent, destroy_player_id), 2u);

    const KcServer::Client& client = *m_server.FindClient(first_player);
    EXPECT_EQ(client.m_proxies.Count() + client.m_own_sims.Count() + client.m_known_sims.Count(), 0u);
    EXPECT_EQ(m_server.FindClient(second_player)->m_known_sims.Count(), 0u);
    // The clients' tables are empty by now, so a further pass has nothing left to announce.
    first_sent = Pass(first_player);
    EXPECT_EQ(Count(first_sent, destroy_id) + Count(first_sent, destroy_player_id) +
                  Count(SentTo(second_player), destroy_id),
              0u);
}

// The owner is told its ship's id once; the others learn the ship as a
// player's sim in its updates.
TEST_F(ServerUpdatesTest, TheOwnerLearnsItsShipsIDAndOthersSeeAPlayer)
{
    KcNetTestSim* ship = CreateProxy(first_player, OwnID(first_player));
    ASSERT_NE(ship, nullptr);
    KcNetTestSim* rock = AddServerSim(Position(3, 0, 0), Vector(1, 0, 0), moving_flags);
    std::vector<sMessage> sent = Pass(first_player);
    // The message comes under the server's id, the number the owner does not know yet. The owner
    // gets no create message, as it already has the ship.
    ASSERT_EQ(Count(sent, player_id_id, ship->ID()), 1u);
    EXPECT_FALSE(Find(sent, player_id_id, ship->ID())->m_guaranteed);
    EXPECT_EQ(Count(sent, create_id, ship->ID()), 0u);
    EXPECT_EQ(Count(SentTo(second_player), create_id, ship->ID()), 1u);
    EXPECT_EQ(Count(SentTo(second_player), player_id_id), 0u);

    Turn(*ship);
    Turn(*rock);
    sent = Pass(first_player);
    EXPECT_EQ(Count(sent, player_id_id), 0u);
    // The owner's copy of its own ship goes by the owner's id.
    EXPECT_EQ(Count(sent, update_id, OwnID(first_player)), 1u);
    // Must be read before another Pass clears the capture.
    const std::vector<sMessage> watched = SentTo(second_player);
    const sMessage* update = Find(watched, update_id, ship->ID());
    ASSERT_NE(update, nullptr);
    EXPECT_TRUE(static_cast<const KmMultiplayUpdateSim&>(*update->m_message).IsPlayerSim());
    update = Find(watched, update_id, rock->ID());
    ASSERT_NE(update, nullptr);
    EXPECT_FALSE(static_cast<const KmMultiplayUpdateSim&>(*update->m_message).IsPlayerSim());
}

TEST_F(ServerUpdatesTest, ARespawnGoesToTheOwnerAloneInPlaceOfItsUpdate)
{
    KcNetTestSim* ship = CreateProxy(first_player, OwnID(first_player));
    ASSERT_NE(ship, nullptr);
    KcNetTestSim* rock = AddServerSim(Position(3, 0, 0), Vector(1, 0, 0), moving_flags);
    Pass(first_player);
    Turn(*ship);
    Turn(*rock);
    // Replaces the position that Turn has just set, so the respawn message has to carry 40, 50,
    // 60.
    ship->SetPosition(Position(40, 50, 60));
    ship->SetSimFlag(KiSim::sim_respawn);
    const std::vector<sMessage> sent = Pass(first_player);
    ASSERT_EQ(Count(sent, respawn_id, OwnID(first_player)), 1u);
    const sMessage& respawn = *Find(sent, respawn_id, OwnID(first_player));
    EXPECT_FALSE(respawn.m_guaranteed);
    EXPECT_EQ(static_cast<const KmMultiplayRespawnSim&>(*respawn.m_message).Position(), ship->Position());
    EXPECT_EQ(Count(sent, update_id, OwnID(first_player)), 0u);
    // The respawn stands in for the update of that ship only; other sims are still updated for the
    // same client in the same pass.
    EXPECT_EQ(Count(sent, update_id, rock->ID()), 1u);
    EXPECT_EQ(Count(SentTo(second_player), respawn_id), 0u);
    EXPECT_EQ(Count(SentTo(second_player), update_id, ship->ID()), 1u);
    // The pass clears the flag once the respawn is sent, otherwise each later pass would send
    // another.
    EXPECT_FALSE(ship->IsAnySimFlagSet(KiSim::sim_respawn));
}

TEST_F(ServerUpdatesTest, TwoCollisionsInAPassMakeOneCollisionPacket)
{
    KcNetTestSim* rock = AddServerSim(Position(3, 0, 0), Vector(1, 0, 0), moving_flags);
    // Without the transmit bit this sim is unknown to the clients, yet a collision with it is
    // still reported for the rock.
    KcNetTestSim* other = AddServerSim(Position(9, 0, 0), Vector(KZero), KiSim::sim_update);
    Pass(first_player);
    m_server.OnCollision(*rock, *other, Position(4, 0, 0), Vector(1, 0, 0));
    m_server.OnCollision(*rock, *other, Position(5, 0, 0), Vector(1, 0, 0));
    Turn(*rock);
    // Elements of a braced list are evaluated from left to right, so Pass has run before SentTo
    // reads the second player's share. As function arguments the two would have no such order.
    for (const std::vector<sMessage>& sent : {Pass(first_player), SentTo(second_player)}) {
        EXPECT_EQ(Count(sent, collision_id, rock->ID()), 1u);
        EXPECT_EQ(Count(sent, update_id, rock->ID()), 0u);
    }
    // The collision was used up by the last pass, and ordinary updates resume.
    Turn(*rock);
    for (const std::vector<sMessage>& sent : {Pass(first_player), SentTo(second_player)}) {
        EXPECT_EQ(Count(sent, collision_id), 0u);
        EXPECT_EQ(Count(sent, update_id, rock->ID()), 1u);
    }
}

TEST_F(ServerUpdatesTest, AClientWithoutAPlayerSimGetsNeitherFireNorProbes)
{
    KcNetTestSim* ship = CreateProxy(first_player, OwnID(first_player));
    ASSERT_NE(ship, nullptr);
    KcNetTestSim* rock = AddServerSim(Position(3, 0, 0), Vector(KZero), moving_flags);
    // The shot waits in the server's queue until the next pass sends it.
    m_server.AddFireMessage(rock->ID(), "laser", ship->ID(), "ship");
    std::vector<sMessage> sent = Pass(first_player);
    ASSERT_EQ(Count(sent, fire_id, rock->ID()), 1u);
    const auto& fire = static_cast<const KmMultiplayFire&>(*Find(sent, fire_id, rock->ID())->m_message);
    EXPECT_EQ(fire.WeaponName(), KcString("laser"));
    EXPECT_EQ(fire.TargetID(), ship->ID());
    EXPECT_EQ(fire.TargetName(), KcString("ship"));
    EXPECT_EQ(Count(SentTo(second_player), fire_id), 0u);
    // The queue is emptied even though one client was skipped, so that client does not get the
    // shot later.
    EXPECT_EQ(m_server.FireQueue().Count(), 0u);

    unsigned probes = 0;
    for (unsigned pass = 0; pass < 25; ++pass) {
        probes += Count(Pass(first_player), ping_id);
        EXPECT_EQ(Count(SentTo(second_player), ping_id), 0u);
    }
    // Probes go out only now and then; at least two must fall within the 25 passes. The exact
    // passes are left open.
    EXPECT_GE(probes, 2u);
}

// A player's shot reaches the game and every other player, not the shooter.
TEST_F(ServerUpdatesTest, AShotOfAClientsShipGoesToTheOthers)
{
    KcNetTestSim* ship = CreateProxy(first_player, OwnID(first_player));
    // The second player needs a ship of its own, since a client without a player sim is sent no
    // fire messages.
    KcNetTestSim* other_ship = CreateProxy(second_player, OwnID(second_player));
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(other_ship, nullptr);
    KmMultiplayFire fire(OwnID(first_player), 1, "gun", 77, "target");
    Inject(first_player, fire);
    ASSERT_EQ(m_server.m_fired.size(), 1u);
    // The client named its ship by its own id, and the game is told the server's id. The target,
    // 77, is passed through unchanged.
    EXPECT_EQ(m_server.m_fired[0].m_sender, ship->ID());
    EXPECT_EQ(m_server.m_fired[0].m_weapon, "gun");
    EXPECT_EQ(m_server.m_fired[0].m_target, 77u);
    EXPECT_EQ(Count(Pass(first_player), fire_id), 0u);
    EXPECT_EQ(Count(SentTo(second_player), fire_id, ship->ID()), 1u);
}

// A client speaks for its own sims alone: naming another player's ship, by
// that player's id or the server's, does nothing.
TEST_F(ServerUpdatesTest, AClientCannotActForAnotherPlayersShip)
{
    KcNetTestSim* ship = CreateProxy(first_player, OwnID(first_player));
    ASSERT_NE(ship, nullptr);
    Pass(first_player);
    const unsigned ship_id = ship->ID();
    // Kept for comparison: after the foreign messages the server must still have this very
    // memento, with no packet added.
    const KiSimMemento* memento = m_server.MementoFromSim(ship_id);
    // Tries both numberings, because either could lead the server to the ship if it did not check
    // who is speaking.
    for (unsigned named : {OwnID(first_player), ship_id}) {
        KmMultiplayUpdateSim update(named, 5, 0, true, KcBitArchive(KcArchive::Store));
        KmMultiplayFire fire(named, 5, "gun", 0, "");
        KmMultiplayDestroySim destroy(named, 5);
        // The three messages have different types, so the list has to be spelled out as pointers
        // to their common base.
        for (KmBase* message : std::initializer_list<KmBase*>{&update, &fire, &destroy})
            Inject(second_player, *message);
    }
    EXPECT_EQ(Proxy(first_player, OwnID(first_player)), ship);
    EXPECT_EQ(m_server.MementoFromSim(ship_id), memento);
    EXPECT_EQ(memento->RecentPacketCount(), 0u);
    // Still at its starting value, so not even the time of the refused updates was noted.
    EXPECT_EQ(m_server.FindClient(second_player)->m_last_update_stamp, 0.0f);
    EXPECT_TRUE(m_server.m_fired.empty());
    EXPECT_EQ(m_server.FireQueue().Count(), 0u);
    EXPECT_EQ(m_server.FindClient(first_player)->m_p_player_sim, ship);

    // Its own ship it may remove.
    KmMultiplayDestroySim destroy(OwnID(first_player), 5);
    Inject(first_player, destroy);
    EXPECT_EQ(Proxy(first_player, OwnID(first_player)), nullptr);
    EXPECT_EQ(m_server.FindClient(first_player)->m_p_player_sim, nullptr);
    EXPECT_EQ(m_server.ResolveProxyID(OwnID(first_player)), 0u);
    // The owner removed the ship itself and is not told of its end; only the other player is.
    EXPECT_EQ(Count(Pass(first_player), destroy_player_id), 0u);
    EXPECT_EQ(Count(SentTo(second_player), destroy_id, ship_id), 1u);
}

// A collision report counts only for a sim the client was sent.
TEST_F(ServerUpdatesTest, ACollisionReportNeedsASimTheClientKnows)
{
    KcNetTestSim* known = AddServerSim(Position(3, 0, 0), Vector(KZero), moving_flags);
    // Lacks the transmit bit, so the client was never sent it. Otherwise both sims get the same
    // report.
    KcNetTestSim* unknown = AddServerSim(Position(6, 0, 0), Vector(KZero), KiSim::sim_update);
    Pass(first_player);
    for (KcNetTestSim* sim : {known, unknown}) {
        KcBitArchive packet(KcArchive::Store);
        // Nineteen floats in groups of 4, 3, 3 and 9. The second group, 0, 3, 0, is the velocity
        // that the known sim must have afterwards.
        float values[4 + 3 + 3 + 9] = {1, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (float& value : values)
            packet << value;
        unsigned other = 0;
        double point[3] = {0, 0, 0};
        float normal[3] = {1, 0, 0};
        // The values are written with their exact types, one unsigned, three doubles and three
        // floats, because the reader takes them from the bit stream in the same order and width.
        packet << other << point[0] << point[1] << point[2] << normal[0] << normal[1] << normal[2];
        KmMultiplayCollisionSim collision(sim->ID(), 1, packet);
        Inject(first_player, collision);
    }
    EXPECT_EQ(known->Velocity(), Vector(0, 3, 0));
    EXPECT_EQ(unknown->Velocity(), Vector(KZero));
}

// A resend sends the create message again over the memento the client has;
// requests count only for sims the client was sent, once each.
TEST_F(ServerUpdatesTest, AResendRequestSendsTheCreateAgainAndKeepsTheMemento)
{
    KcNetTestSim* ship = CreateProxy(first_player, OwnID(first_player));
    ASSERT_NE(ship, nullptr);
    KcNetTestSim* rock = AddServerSim(Position(3, 0, 0), Vector(1, 0, 0), moving_flags);
    KcNetTestSim* hidden = AddServerSim(Position(3, 0, 0), Vector(1, 0, 0), KiSim::sim_update);
    Pass(first_player);
    const KcServer::Client& client = *m_server.FindClient(first_player);
    KiSimMemento* memento = nullptr;
    ASSERT_TRUE(client.m_known_sims.Find(rock->ID(), memento));
    // Only the rock counts, and its repeat adds nothing. The others are refused: the client's own
    // ship, a sim it was never sent, zero, and an id that no sim has.
    for (unsigned id : {rock->ID(), rock->ID(), ship->ID(), hidden->ID(), 0u, 0x01FFFFFFu}) {
        KmMultiplayResendRequest request(0, 1, id);
        Inject(first_player, request);
    }
    EXPECT_EQ(client.m_resend_requests.Count(), 1u);
    std::vector<sMessage> sent = Pass(first_player);
    ASSERT_EQ(Count(sent, create_id, rock->ID()), 1u);
    EXPECT_TRUE(Find(sent, create_id, rock->ID())->m_guaranteed);
    EXPECT_EQ(Count(sent, create_id), 1u);
    KiSimMemento* kept = nullptr;
    ASSERT_TRUE(client.m_known_sims.Find(rock->ID(), kept));
    // The same object, not an equal one: sending the create again must not start a new memento.
    EXPECT_EQ(kept, memento);
    EXPECT_EQ(client.m_resend_requests.Count(), 0u);
    EXPECT_EQ(Count(Pass(first_player), create_id), 0u);

    // A request for a sim that then leaves the world leaves with it.
    KmMultiplayResendRequest request(0, 1, rock->ID());
    Inject(first_player, request);
    delete rock;
    // The rock is gone before the pass that would answer the request, so the request has to be
    // dropped, not looked up.
    sent = Pass(first_player);
    EXPECT_EQ(Count(sent, create_id), 0u);
    EXPECT_EQ(client.m_resend_requests.Count(), 0u);
}

TEST_F(ServerUpdatesTest, ClientsNameOnlySimTemplatesByPlainURLs)
{
    m_templates.WriteTemplate("sims/other/ship", KcTemplateFolder::ClassSection("KcNetTestSim"));
    // These templates really exist, so the refusals of other/ship and of the paths with dots come
    // from the rule on URLs and not from a missing file.
    m_templates.WriteTemplate("other/ship", KcTemplateFolder::ClassSection("KcNetTestSim"));
    const struct
    {
        const char* url;
        bool made;
    } cases[] = {
        {"ini:/sims/ship", true},
        {"ini:/sims/other/ship", true},
        {"ini:/other/ship", false},
        {"ini:/sims/../other/ship", false},
        {"ini:/sims/other/../ship", false},
        {"ini:/sims/sh*", false},
        {"ini:/sims/sh?p", false},
        {"ini:/sims/ship:parameters", false},
        {"ini:/sims/", false},
        {"", false},
    };
    // Every case uses a new number, so no case can fail or succeed because of a proxy made by an
    // earlier one.
    unsigned number = 1;
    for (const auto& test : cases) {
        // Made anew for each case, so a message traced by one refusal cannot satisfy the check of
        // the next.
        KcTraceCapture trace;
        const bool made = CreateProxy(first_player, OwnID(first_player, number++), "rock", test.url) != nullptr;
        EXPECT_EQ(made, test.made) << test.url;
        EXPECT_EQ(trace.Contains("Failed to create sim"), !test.made) << test.url;
    }
}

TEST_F(ServerUpdatesTest, AClientHoldsAFixedNumberOfLiveProxies)
{
    // Taken before any proxy exists. The temporary sim inside CreateProxy is gone when the call
    // returns and does not disturb the count.
    const int alive = KcTestSim::s_alive;
    for (unsigned number = 1; number <= KcServer::m_max_client_proxies; ++number)
        ASSERT_NE(CreateProxy(first_player, OwnID(first_player, number), "missile"), nullptr);
    KcTraceCapture trace;
    // Number 100 has to be unused for this to test the limit, so the limit must stay below 100.
    EXPECT_EQ(CreateProxy(first_player, OwnID(first_player, 100), "missile"), nullptr);
    EXPECT_TRUE(trace.Contains("Failed to create sim \"ini:/sims/ship\""));
    // The refused proxy must not leave a sim behind.
    EXPECT_EQ(KcTestSim::s_alive, alive + int(KcServer::m_max_client_proxies));
    // Another player has its own allowance, and a removed proxy frees one.
    EXPECT_NE(CreateProxy(second_player, OwnID(second_player, 1), "missile"), nullptr);
    // Removing number 1 makes room, and the creation that was refused above now succeeds under the
    // same id.
    KmMultiplayDestroySim destroy(OwnID(first_player, 1), 1);
    Inject(first_player, destroy);
    EXPECT_NE(CreateProxy(first_player, OwnID(first_player, 100), "missile"), nullptr);
}

// A proxy's updates feed its owner's memento, even when a client that was
// merely sent the proxy comes first in the table.
TEST_F(ServerUpdatesTest, UpdatesAreReadAgainstTheOwnersMemento)
{
    // The players are chosen by their place in the table, not by the constants, so that the
    // watcher is certain to come before the owner.
    const unsigned char watcher = m_server.ClientAt(0)->m_id;
    const unsigned char owner = m_server.ClientAt(1)->m_id;
    KcNetTestSim* ship = CreateProxy(owner, OwnID(owner));
    ASSERT_NE(ship, nullptr);
    // After this pass both clients know the ship, each with a memento of its own.
    Pass(watcher);
    KiSimMemento* watched = nullptr;
    KiSimMemento* owned = nullptr;
    ASSERT_TRUE(m_server.FindClient(watcher)->m_known_sims.Find(ship->ID(), watched));
    ASSERT_TRUE(m_server.FindClient(owner)->m_known_sims.Find(ship->ID(), owned));
    EXPECT_EQ(m_server.MementoFromSim(ship->ID()), owned);

    // The owner names the ship by its own id; the packet holds the position 70, 0, 0, which must
    // appear in the owner's memento only.
    KmMultiplayUpdateSim update(OwnID(owner), 2, 0, true, KPositionPacket(70));
    Inject(owner, update);
    EXPECT_EQ(owned->RecentPacketCount(), 1u);
    EXPECT_EQ(owned->LastPacketPosition(), Position(70, 0, 0));
    EXPECT_EQ(watched->RecentPacketCount(), 0u);
}

// Deleted by the world or the game, a proxy is no longer held by its owner's
// record; the owner learns of its end at the next pass. Neither that nor a
// player leaving with its ship is a death.
TEST_F(ServerUpdatesTest, AProxyDeletedElsewhereIsForgotten)
{
    KcNetTestSim* ship = CreateProxy(first_player, OwnID(first_player));
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(CreateProxy(second_player, OwnID(second_player)), nullptr);
    m_device.DeliverDeviceMessage(KcPtr<KmBase>(new KmNetworkClientLeave(0, second_player)));
    ASSERT_EQ(m_server.FindClient(second_player), nullptr);
    // A plain delete, unlike Destroy, must not reach OnPlayerKilled, but it must still clear the
    // owner's record at once, before any pass.
    delete ship;
    const KcServer::Client& client = *m_server.FindClient(first_player);
    EXPECT_EQ(client.m_proxies.Count(), 0u);
    EXPECT_EQ(client.m_p_player_sim, nullptr);
    EXPECT_EQ(m_server.ResolveProxyID(OwnID(first_player)), 0u);
    EXPECT_EQ(Count(Pass(first_player), destroy_player_id, OwnID(first_player)), 1u);
    m_device.DeliverDeviceMessage(KcPtr<KmBase>(new KmNetworkClientLeave(0, first_player)));
    EXPECT_EQ(m_server.FindClient(first_player), nullptr);
    // Checked last so that it covers the second player leaving, the deletion and the first player
    // leaving.
    EXPECT_TRUE(m_server.m_killed.empty());
}

// A client that makes a sim again under the id of one the server destroyed
// keeps the new one when the old one's end is told.
TEST_F(ServerUpdatesTest, ANewProxyUnderAnOldIDOutlivesTheOldOnesEnd)
{
    KcNetTestSim* old_ship = CreateProxy(first_player, OwnID(first_player));
    ASSERT_NE(old_ship, nullptr);
    Pass(first_player);
    old_ship->Destroy();
    // Made before the next pass, while the old ship's end is still waiting to be told under the
    // same id.
    KcNetTestSim* new_ship = CreateProxy(first_player, OwnID(first_player));
    ASSERT_NE(new_ship, nullptr);
    ASSERT_NE(new_ship, old_ship);
    // The message names an id that now belongs to the new ship, so the clean-up that goes with it
    // must leave the new entry alone, as the next two checks show.
    EXPECT_EQ(Count(Pass(first_player), destroy_player_id, OwnID(first_player)), 1u);
    EXPECT_EQ(Proxy(first_player, OwnID(first_player)), new_ship);
    EXPECT_EQ(m_server.ResolveProxyID(OwnID(first_player)), new_ship->ID());
    EXPECT_EQ(Count(Pass(first_player), destroy_player_id), 0u);
}

TEST_F(ServerUpdatesTest, ResolveProxyIDKnowsBothNumberings)
{
    KcNetTestSim* ship = CreateProxy(first_player, OwnID(first_player));
    ASSERT_NE(ship, nullptr);
    // The lookup works in both directions, own id to server id and back. Zero is the answer for an
    // unknown id, so zero itself resolves to zero.
    EXPECT_EQ(m_server.ResolveProxyID(OwnID(first_player)), ship->ID());
    EXPECT_EQ(m_server.ResolveProxyID(ship->ID()), OwnID(first_player));
    EXPECT_EQ(m_server.ResolveProxyID(0), 0u);
    EXPECT_EQ(m_server.ResolveProxyID(OwnID(second_player)), 0u);
}
