#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "HostileSessionProcess.h"
#include "engine/net/ControlMessages.h"
#include "engine/net/GameMessages.h"
#include "engine/net/NetworkMessages.h"
#include "engine/utils/BitArchive.h"
#include "engine/world/MultiplayMessages.h"
#include "engine/world/SimMemento.h"
#include "platform/serverquery/QueryRequest.h"
#include "support/MessageTesting.h"
#include "support/NetTesting.h"

namespace
{
typedef KiSim::tPosition tPosition;
typedef KiSim::tVector tVector;

// A test sim named "hostile" at the position, moving at the velocity.
std::unique_ptr<KcNetTestSim> PacketSim(const tPosition& position, const tVector& velocity = tVector(KZero))
{
    auto sim = std::make_unique<KcNetTestSim>();
    sim->SetName("hostile");
    sim->SetPosition(position);
    sim->SetVelocity(velocity);
    return sim;
}

// What a client's CreateSim carries: the create packet, then a complete
// update packet.
KcBitArchive CreatePacket(const tPosition& position)
{
    const auto sim = PacketSim(position);
    KcBitArchive archive(KcArchive::Store);
    sim->WriteCreatePacket(archive);
    const std::unique_ptr<KiSimMemento> memento(sim->CreateMemento());
    bool complete = true;
    sim->WriteUpdatePacket(archive, *memento, complete);
    return archive;
}

KcBitArchive UpdatePacket(const tPosition& position)
{
    const auto sim = PacketSim(position);
    KcBitArchive archive(KcArchive::Store);
    const std::unique_ptr<KiSimMemento> memento(sim->CreateMemento());
    bool complete = true;
    sim->WriteUpdatePacket(archive, *memento, complete);
    return archive;
}

KcBitArchive CollisionPacket(const tVector& velocity)
{
    const auto sim = PacketSim(tPosition(KZero), velocity);
    KcBitArchive archive(KcArchive::Store);
    const std::unique_ptr<KiSimMemento> memento(sim->CreateMemento());
    sim->WriteCollisionPacket(archive, *memento);
    return archive;
}

bool IsNear(const sSimLine* sim, double x, double y, double z, double tolerance)
{
    return sim && std::abs(sim->m_x - x) <= tolerance && std::abs(sim->m_y - y) <= tolerance &&
           std::abs(sim->m_z - z) <= tolerance;
}

std::set<unsigned> Ids(const tSimLines& sims)
{
    std::set<unsigned> ids;
    for (const sSimLine& sim : sims)
        ids.insert(sim.m_id);
    return ids;
}
}  // namespace

namespace
{
// The "ping_K" values of a status reply.
std::vector<unsigned> QueryPings(const std::string& status)
{
    std::vector<unsigned> pings;
    for (std::size_t at = status.find("\\ping_"); at != std::string::npos; at = status.find("\\ping_", at + 1)) {
        unsigned index = 0, ping = 0;
        if (std::sscanf(status.c_str() + at, "\\ping_%u\\%u", &index, &ping) == 2)
            pings.push_back(ping);
    }
    return pings;
}

// Every game message of the set, each about the sim id given; the packets,
// texts and user data are size bytes long.
std::vector<KcPtr<KmBase>> GameMessages(unsigned sim, unsigned size = 10)
{
    KcBitArchive packet(KcArchive::Store);
    std::string filler(size, 'h');
    packet.SerialiseBytes(filler.data(), size);
    const KcString text = filler.c_str();
    const KcList<KcMultiplayGameInfo> rows;
    const KmMultiplayBroadcastPlayer::eBcastMessageType text_type{};
    return {new KmMultiplayCreateSim(sim, 1.0f, "ini:/sims/hostile", false, packet),
            new KmMultiplayUpdateSim(sim, 1.0f, 0.1f, true, packet),
            new KmMultiplayCollisionSim(sim, 1.0f, packet),
            new KmMultiplayDestroySim(sim, 1.0f),
            new KmMultiplayFire(sim, 1.0f, "gun", sim, "target"),
            new KmMultiplayUser(sim, 1.0f, 7, text),
            new KmMultiplayBroadcastPlayer(sim, 1.0f, text, text_type),
            new KmMultiplayBroadcastTeam(sim, 1.0f, text, "red", text_type),
            new KmMultiplayResendRequest(0, 1.0f, sim),
            new KmMultiplayDestroyPlayer(sim, 1.0f, sim),
            new KmMultiplayRespawnSim(sim, 1.0f, KcGenericVector<double>(1, 2, 3)),
            new KmMultiplayServerPlayerID(sim, 1.0f),
            new KmMultiplayScores(0, 1.0f, rows, "red")};
}

// The handshake messages only a server sends.
std::vector<KcPtr<KmBase>> ServerControlMessages()
{
    const KcList<KcMultiplayGameInfo> rows;
    return {new KmMultiplaySendClientInfo(1),
            new KmMultiplayWorldInfo(1, protocol_version, "elsewhere", "testpack", false),
            new KmMultiplayRejected(1, "forged"), new KmMultiplayEndGame(1, rows, "red", "testpack", "map")};
}

typedef KcHostileSessionProcessTest HostileSessionProcessTest;
}  // namespace

// Before its information is accepted a client can do nothing but give it;
// while loading it can only say so or be ready; in the game nothing takes it
// back through the handshake, and nobody sends what only a server sends. A
// message counts for the player the device admitted, whatever its header
// says, and the device's own control messages never come off the wire.
TEST_F(HostileSessionProcessTest, HandshakeMessagesCountOnlyInTurnAndForTheirRealSender)
{
    ASSERT_NO_FATAL_FAILURE(StartSession());
    const unsigned honest = m_honest;
    unsigned waiting = 0, id = 0;
    StartHostile(waiting);
    KcChildProcess& hostile = StartHostile(id);
    const auto as = [](unsigned player) { return static_cast<unsigned char>(player); };
    const auto records = [&](unsigned state) {
        return std::map<unsigned, unsigned>{{honest, 4}, {waiting, 2}, {id, state}};
    };

    // In the honest client's name, of its sims.
    const auto send_out_of_turn = [&] {
        for (KcPtr<KmBase>& message : GameMessages(honest << 24 | 5))
            Send(hostile, *message, true, as(honest));
        for (KcPtr<KmBase>& message : ServerControlMessages())
            Send(hostile, *message, true, as(honest));
    };
    // A client takes the server's messages only when they are addressed to
    // it, or to nobody: a ready taken out of turn would cut this one off.
    KmMultiplayClientReady early_ready(0x7F000001);
    KmMultiplayClientReady ready(0);
    KmMultiplayClientReply reply(0);
    Send(hostile, early_ready);
    Send(hostile, reply);
    send_out_of_turn();
    Sync(hostile);
    EXPECT_EQ(ServerRecords(), records(2));
    EXPECT_EQ(Count(hostile, "got KmMultiplayWorldInfo"), 0u);

    KmMultiplayClientInfo info(0, protocol_version, "hostile");
    Send(hostile, info, true, as(waiting));
    Sync(hostile);
    EXPECT_EQ(ServerRecords(), records(3));
    Send(hostile, info);
    send_out_of_turn();
    Sync(hostile);
    EXPECT_EQ(ServerRecords(), records(3));

    Send(hostile, ready, true, as(honest));
    Send(hostile, info);
    Send(hostile, reply);
    for (KcPtr<KmBase>& message : ServerControlMessages())
        Send(hostile, *message, true, 1);
    // Unguaranteed: a message the server's device refuses is never
    // acknowledged, and a guaranteed one would hold up the stream behind it.
    KmNetworkClientLeave leave(0, as(honest));
    KmNetworkClientJoin join(0, 77);
    KmNetworkSessionLost lost(0);
    for (KmBase* message : std::initializer_list<KmBase*>{&leave, &join, &lost})
        Send(hostile, *message, false, 1);
    Sync(hostile);
    EXPECT_EQ(ServerRecords(), records(4));
    EXPECT_EQ(Count(hostile, "got KmMultiplayWorldInfo"), 1u) << KJoined(hostile.Lines());
    EXPECT_EQ(Count(hostile, "got KmMultiplayRejected"), 0u) << KJoined(hostile.Lines());
    ExpectInGame(*m_clients[0]);
    QuitAll();
}

namespace
{
// Datagrams no query is: empty, unknown, cut, padded, oversize and noise.
std::vector<std::string> QueryJunk()
{
    std::vector<std::string> junk = {"",
                                     "\\",
                                     "\\status",
                                     "status\\",
                                     "\\status\\\\status\\",
                                     "\\secure\\abcdef",
                                     "\\echo\\hello",
                                     "\\players\\x",
                                     std::string("\\status\\\0", 9),
                                     "\\status\\" + std::string(1300, 'x'),
                                     std::string(8000, '\\')};
    std::string noise;
    for (unsigned i = 0; i < 1400; ++i)
        noise += static_cast<char>((i * 7919u) >> 3);
    junk.push_back(noise);
    return junk;
}

// Datagrams at the game port from an address that is no player: noise, a
// data datagram with a made-up token, cut joins and searches.
std::vector<std::string> GamePortJunk()
{
    return {std::string("\x08\x01\x02\x03\x04\0\0\0\0\x01\0\0\0\0\0\0\0\0\x66\0\x0F\0\x05\0", 24),
            std::string("\x09\x12\x34\x56\x78", 5),
            std::string("\x03\x02", 2),
            std::string("\x01", 1),
            std::string("\x05", 1) + std::string(30, '\x11'),
            std::string(1400, '\xFF'),
            std::string()};
}

// Sends every datagram count times over, in turn.
void Flood(KcUdpTestSocket& socket, int port, const std::vector<std::string>& datagrams, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        socket.SendTo(port, datagrams[i % datagrams.size()]);
}

// The answers that arrive until none has for a while.
std::vector<std::string> Drain(KcUdpTestSocket& socket)
{
    std::vector<std::string> answers;
    while (auto answer = socket.Receive(150))
        answers.push_back(*answer);
    return answers;
}
}  // namespace

// Answers to probes never sent, stamped in the future or holding longer
// than their round trip, and probes from the future: the latencies stay
// sane and every probe is answered to its sender. Then requests the query
// kit does not know get no answer at all; a flood of known ones gets at most
// one answer each, all alike; and junk at the game port admits nobody. The
// session plays on.
TEST_F(HostileSessionProcessTest, PingsFromTheFutureAndFloodsLeaveLatenciesRepliesAndTableRight)
{
    ASSERT_NO_FATAL_FAILURE(StartSession());
    const unsigned honest = m_honest;
    unsigned id = 0;
    KcChildProcess& hostile = StartHostile(id);
    EnterGame(hostile);

    constexpr unsigned count = 100;
    const unsigned far = 0xFFFFFF00u;
    KmMultiplayControlPing future_answer(0, far, 0, 0);
    KmMultiplayControlPing long_hold(0, 0, 0xFFFFFFFFu, 0);
    KmMultiplayControlPing forged_answer(0, far, 0, 0);
    KmMultiplayControlPing future_probe(2, far, 0xFFFFFFFFu, 255);
    Send(hostile, future_answer, false, 0, count);
    Send(hostile, long_hold, false, 0, count);
    Send(hostile, forged_answer, false, static_cast<unsigned char>(honest), count);
    Send(hostile, future_probe, false, static_cast<unsigned char>(honest), count);
    Sync(hostile);

    EXPECT_EQ(ServerRecords(), (std::map<unsigned, unsigned>{{honest, 4}, {id, 4}}));
    const std::map<unsigned, unsigned> pings = ServerPings();
    ASSERT_EQ(pings.size(), 2u);
    EXPECT_EQ(pings.at(honest), 0u) << "the honest client was never probed";
    EXPECT_LT(pings.at(id), 1000u);
    const std::vector<unsigned> reported = QueryPings(Status());
    EXPECT_EQ(reported.size(), 2u);
    for (unsigned ping : reported)
        EXPECT_LT(ping, 1000u);

    // The probes' answers came back to the hostile client alone, echoing
    // its stamp; unguaranteed, a few may be lost.
    const unsigned probes_answered =
        Count(hostile, "got KmMultiplayControlPing player 1 sender 0 stamps " + std::to_string(far) + " ");
    EXPECT_GT(probes_answered, count / 2);
    EXPECT_LE(probes_answered, count);

    const std::string before = AwaitStatus(2);
    ASSERT_NE(before.find("\\final\\"), std::string::npos) << before;
    Flood(m_socket, m_query_port, QueryJunk(), 3000);
    Flood(m_socket, m_game_port, GamePortJunk(), 1000);
    std::vector<std::string> answers = Drain(m_socket);
    EXPECT_TRUE(answers.empty()) << answers.size() << " answers, the first: " << answers.front();

    constexpr unsigned requests = 2000;
    Flood(m_socket, m_query_port, {serverquery::PaddedRequest("\\status\\")}, requests);
    answers = Drain(m_socket);
    EXPECT_LE(answers.size(), requests);
    EXPECT_FALSE(answers.empty());
    for (const std::string& answer : answers)
        ASSERT_EQ(answer, before);

    EXPECT_EQ(ServerRecords(), (std::map<unsigned, unsigned>{{honest, 4}, {id, 4}}));
    EXPECT_EQ(Status(), before);
    ExpectInGame(*m_clients[0]);
    QuitAll();
}

// Round after round of everything a hostile client and a raw socket can
// throw at it, the server keeps no more memory than after the first (which
// fills the sanitizer's hold on freed memory).
TEST_F(HostileSessionProcessTest, RepeatedAttacksLeaveTheServersMemoryBounded)
{
    ASSERT_NO_FATAL_FAILURE(StartSession());
    const unsigned honest = m_honest;
    unsigned early = 0, id = 0;
    KcChildProcess& waiting = StartHostile(early);
    KcChildProcess& hostile = StartHostile(id);
    EnterGame(hostile);
    const std::string before = AwaitStatus(3);
    std::vector<unsigned> server_sims;
    for (const sSimLine& sim : KSims(*m_server))
        server_sims.push_back(sim.m_id);
    const std::string text(200, 't');

    constexpr unsigned rounds = 3;
    constexpr unsigned repeats = 100;
    // Large enough that a server keeping what it is sent would outgrow the
    // bound at once.
    constexpr unsigned payload = 1000;
    std::vector<long> resident;
    for (unsigned round = 0; round < rounds; ++round) {
        Flood(m_socket, m_query_port, QueryJunk(), 1000);
        Flood(m_socket, m_query_port, {serverquery::PaddedRequest("\\status\\")}, 1000);
        Flood(m_socket, m_game_port, GamePortJunk(), 500);
        for (KcChildProcess* sender : {&waiting, &hostile}) {
            for (KcPtr<KmBase>& message : GameMessages(id << 24 | 5, payload))
                Send(*sender, *message, false, static_cast<unsigned char>(honest), repeats);
            for (KcPtr<KmBase>& message : ServerControlMessages())
                Send(*sender, *message, false, 0, repeats);
            KmMultiplayControlPing future_answer(0, 0xFFFFFF00u, 0xFFFFFFFFu, 0);
            Send(*sender, future_answer, false, 0, repeats);
            Sync(*sender);
        }
        // More sims of its own than it may have, made and destroyed again;
        // requests to resend the server's sims; texts at a flood's pace.
        KmMultiplayCreateSim create(id << 24 | 100, 6.0f, rest_url, false, CreatePacket(tPosition(0, 9, 9)));
        KmMultiplayDestroySim destroy(id << 24 | 100, 6.0f);
        Send(hostile, create, true, 0, 40, true);
        Send(hostile, destroy, true, 0, 40, true);
        for (unsigned sim : server_sims) {
            KmMultiplayResendRequest resend(0, 6.0f, sim);
            Send(hostile, resend, false, 0, repeats);
        }
        KmMultiplayBroadcastPlayer flood(0, 6.0f, text.c_str(), KmMultiplayBroadcastPlayer::eBcastMessageType{});
        Send(hostile, flood, false, 0, repeats);
        Sync(hostile);
        Drain(m_socket);
        resident.push_back(KResidentKilobytes(m_server->Pid()));
    }
    ASSERT_GT(resident[0], 0);
    std::string figures;
    for (long kilobytes : resident)
        figures += " " + std::to_string(kilobytes);
    // The first round also grows the allocator's and the sanitizer's own
    // pools (by 1.3 MB on a loaded machine), so the bound holds after it.
    EXPECT_LT(resident.back() - resident[1], 2048) << "resident kilobytes after each round:" << figures;

    EXPECT_EQ(ServerRecords(), (std::map<unsigned, unsigned>{{honest, 4}, {early, 2}, {id, 4}}));
    EXPECT_EQ(Status(), before);
    ExpectInGame(*m_clients[0]);
    QuitAll();
}

// A hostile client names another player's ship and the server's sims in
// every message about a sim, floods creates and replays its own stale
// updates: the ship keeps its place on the server and with the watcher, no
// sim of anybody else's is made or removed, and the hostile client's own
// sims stay within their number and follow their newest update.
TEST_F(HostileSessionProcessTest, AClientActsOnlyForItsOwnSims)
{
    ASSERT_NO_FATAL_FAILURE(StartPlayers());
    KcChildProcess& alpha = Client(0);
    KcChildProcess& bravo = Client(1);
    KcChildProcess& hostile = *m_hostiles.back();
    const unsigned id = m_hostile_id;

    alpha.WriteLine("move 5 6 7");
    const auto ship_placed = [&](const tSimLines& sims) {
        return IsNear(KFindSim(sims, ship_url, "alpha"), 5, 6, 7, 0.5);
    };
    const tSimLines server_before = KAwaitSims(*m_server, ship_placed);
    const tSimLines bravo_before = KAwaitSims(bravo, ship_placed);
    const sSimLine* ship = KFindSim(server_before, ship_url, "alpha");
    ASSERT_TRUE(ship_placed(server_before)) << KJoined(server_before);
    ASSERT_TRUE(ship_placed(bravo_before)) << KJoined(bravo_before);
    const unsigned ship_id = ship->m_id;
    const unsigned ship_own_id = ship->m_remote_id;

    // Its own ship, then updates, then the same updates again, late.
    const unsigned own = id << 24 | 1;
    KmMultiplayCreateSim create(own, 1.0f, ship_url, false, CreatePacket(tPosition(10, 0, 0)));
    Send(hostile, create);
    for (unsigned stamp = 2; stamp <= 5; ++stamp) {
        KmMultiplayUpdateSim update(own, float(stamp), 0.0f, true, UpdatePacket(tPosition(10.0 * stamp, 0, 0)));
        Send(hostile, update, false);
    }
    for (unsigned stamp = 5; stamp >= 1; --stamp) {
        KmMultiplayUpdateSim stale(own, float(stamp) - 0.5f, 0.0f, true, UpdatePacket(tPosition(-500, 0, 0)));
        Send(hostile, stale, false);
    }

    // A client may report its collisions with any sim it was sent: alpha's
    // ship is only ever steered by alpha's updates.
    for (unsigned target : {ship_id, ship_own_id}) {
        KmMultiplayCollisionSim collision(target, 6.0f, CollisionPacket(tVector(300, 300, 300)));
        Send(hostile, collision, false);
    }
    // Everybody else's sims, in the server's numbering and in their owners'.
    std::vector<unsigned> targets = {ship_id, ship_own_id};
    for (const sSimLine& sim : server_before)
        if (sim.m_id != ship_id)
            targets.push_back(sim.m_id);
    for (unsigned target : targets) {
        KmMultiplayDestroySim destroy(target, 6.0f);
        KmMultiplayUpdateSim update(target, 6.0f, 0.0f, true, UpdatePacket(tPosition(900, 900, 900)));
        KmMultiplayFire fire(target, 6.0f, "gun", ship_id, "alpha");
        KmMultiplayResendRequest resend(0, 6.0f, target);
        Send(hostile, destroy);
        Send(hostile, update, false);
        Send(hostile, fire, false);
        Send(hostile, resend, false, 0, 50);
    }

    // Creates of no lawful template, an oversize one, and more sims than a
    // client may own.
    const std::vector<std::string> templates = {"ini:/sims/../sims/ship", "ini:/sims/*", "ini:/sims/ship?x=1",
                                                "file:/sims/ship", "ini:/sims/" + std::string(1000, 'a')};
    unsigned next = 2;
    for (const std::string& url : templates) {
        KmMultiplayCreateSim unlawful(id << 24 | next++, 6.0f, url.c_str(), false, CreatePacket(tPosition(1, 1, 1)));
        Send(hostile, unlawful);
    }
    KcBitArchive oversize = CreatePacket(tPosition(2, 2, 2));
    std::string padding(1100, '\x7F');
    oversize.SerialiseBytes(padding.data(), static_cast<unsigned>(padding.size()));
    KmMultiplayCreateSim large(id << 24 | next++, 6.0f, rest_url, false, oversize);
    Send(hostile, large);
    for (unsigned i = 0; i < 40; ++i) {
        KmMultiplayCreateSim more(id << 24 | next++, 6.0f, rest_url, false, CreatePacket(tPosition(i, 3, 3)));
        Send(hostile, more);
    }
    Sync(hostile);
    // Long enough for a sim pushed off its track to show it.
    usleep(500000);

    const tSimLines server_after = KSims(*m_server);
    const tSimLines bravo_after = KSims(bravo);
    EXPECT_TRUE(ship_placed(server_after)) << KJoined(server_after);
    EXPECT_TRUE(ship_placed(bravo_after)) << KJoined(bravo_after);
    const std::set<unsigned> server_ids = Ids(server_after), bravo_ids = Ids(bravo_after);
    for (const sSimLine& sim : server_before)
        EXPECT_EQ(server_ids.count(sim.m_id), 1u) << "gone from the server:" << KJoined(server_before);
    for (const sSimLine& sim : bravo_before)
        EXPECT_EQ(bravo_ids.count(sim.m_id), 1u) << "gone from bravo:" << KJoined(bravo_before);

    // What is new is the hostile client's, within its number; its ship went
    // by its newest update.
    std::set<unsigned> hostile_proxies;
    for (const sSimLine& sim : server_after)
        if (sim.m_remote_id >> 24 == id)
            hostile_proxies.insert(sim.m_id);
    EXPECT_EQ(server_after.size(), server_before.size() + hostile_proxies.size());
    EXPECT_LE(hostile_proxies.size(), 32u);
    const std::set<unsigned> bravo_known = Ids(bravo_before);
    for (const sSimLine& sim : bravo_after) {
        if (!bravo_known.count(sim.m_id)) {
            EXPECT_EQ(hostile_proxies.count(sim.m_remote_id), 1u) << KJoined(bravo_after);
        }
    }
    const sSimLine* own_ship = KFindSim(server_after, ship_url, "hostile");
    ASSERT_NE(own_ship, nullptr) << KJoined(server_after);
    EXPECT_GE(own_ship->m_x, 40.0) << KJoined(server_after);

    // Nobody heard a shot of alpha's.
    for (KcChildProcess* program : {&alpha, &bravo, m_server.get()})
        EXPECT_EQ(Count(*program, "fire alpha "), 0u) << KJoined(program->Lines());
    const tSimLines alpha_after = KSims(alpha);
    EXPECT_TRUE(ship_placed(alpha_after)) << KJoined(alpha_after);
    ExpectInGame(alpha);
    ExpectInGame(bravo);
    QuitAll();
}

// A hostile client speaks as another player's ship, as the server's sims
// and as nobody, at length and at a flood's pace: every text it gets through
// goes out in its own ship's name, none beyond the length a text may have,
// and its user messages reach no client.
TEST_F(HostileSessionProcessTest, TextsAndUserMessagesSpeakOnlyForTheirSender)
{
    ASSERT_NO_FATAL_FAILURE(StartPlayers());
    KcChildProcess& alpha = Client(0);
    KcChildProcess& bravo = Client(1);
    KcChildProcess& hostile = *m_hostiles.back();
    const unsigned id = m_hostile_id;
    KmMultiplayCreateSim create(id << 24 | 1, 1.0f, ship_url, false, CreatePacket(tPosition(-20, 0, 0)));
    Send(hostile, create);
    const auto all_ships = [&](const tSimLines& sims) {
        return KFindSim(sims, ship_url, "alpha") && KFindSim(sims, ship_url, "hostile");
    };
    const tSimLines server_sims = KAwaitSims(*m_server, all_ships);
    ASSERT_TRUE(all_ships(server_sims)) << KJoined(server_sims);
    ASSERT_TRUE(all_ships(KAwaitSims(bravo, all_ships)));
    const sSimLine* ship = KFindSim(server_sims, ship_url, "alpha");

    const KmMultiplayBroadcastPlayer::eBcastMessageType type{};
    std::set<unsigned> speakers = {ship->m_remote_id, 0, id << 24 | 1};
    for (const sSimLine& sim : server_sims)
        speakers.insert(sim.m_id);
    for (unsigned speaker : speakers) {
        KmMultiplayBroadcastPlayer text(speaker, 2.0f, "forged", type);
        KmMultiplayBroadcastTeam team_text(speaker, 2.0f, "forged", "red", type);
        KmMultiplayUser user(speaker, 2.0f, 9, ("about-" + std::to_string(speaker)).c_str());
        Send(hostile, text, false);
        Send(hostile, team_text, false);
        Send(hostile, user, false);
    }
    const std::string long_text(256, 'L');
    KmMultiplayBroadcastPlayer too_long(id << 24 | 1, 2.0f, long_text.c_str(), type);
    KmMultiplayBroadcastTeam too_long_team(id << 24 | 1, 2.0f, "long team", long_text.c_str(), type);
    const std::string long_data(1024, 'D');
    KmMultiplayUser too_much(id << 24 | 1, 2.0f, 9, long_data.c_str());
    Send(hostile, too_long, false);
    Send(hostile, too_long_team, false);
    Send(hostile, too_much, false);
    KmMultiplayBroadcastPlayer flood(id << 24 | 1, 2.0f, "flood", type);
    constexpr unsigned floods = 200;
    Send(hostile, flood, false, 0, floods);
    Sync(hostile);
    // A text of alpha's own marks the end of what the clients are sent.
    alpha.WriteLine("text over");
    for (KcChildProcess* client : {&alpha, &bravo})
        ASSERT_NE(KAwaitLineStartingWith(*client, "text alpha 0 over", line_wait_ms), "") << KJoined(client->Lines());

    for (KcChildProcess* client : {&alpha, &bravo}) {
        unsigned forged = 0, flooded = 0;
        for (const std::string& line : client->Lines()) {
            EXPECT_NE(line.rfind("user ", 0), 0u) << "a user message relayed: " << line;
            if (line.rfind("text ", 0) != 0 || line == "text alpha 0 over")
                continue;
            EXPECT_EQ(line.rfind("text hostile ", 0), 0u) << "not in its sender's name: " << line;
            EXPECT_LE(line.size(), std::string("text hostile 0 ").size() + 255) << line;
            forged += line.find(" forged") != std::string::npos;
            flooded += line.find(" flood") != std::string::npos;
        }
        EXPECT_GT(forged, 0u) << KJoined(client->Lines());
        EXPECT_LT(flooded, floods) << "the flood went through whole";
    }
    // The server's game hears of a sim the hostile client owns or was sent,
    // of nothing else (a few may have gone over the client's share of a
    // pass); of long data not at all.
    m_server->WriteLine("clients");
    ASSERT_TRUE(m_server->WaitForLine("end", line_wait_ms));
    const std::set<unsigned> unknown = {ship->m_remote_id, 0, KFindSim(server_sims, local_url)->m_id};
    for (const std::string& line : m_server->Lines()) {
        char from[64] = "";
        unsigned about = 0;
        if (std::sscanf(line.c_str(), "user %63s 9 about-%u", from, &about) == 2 && unknown.count(about)) {
            EXPECT_STREQ(from, "-") << line;
        }
        EXPECT_LE(line.size(), std::string("user hostile 9 ").size() + 1023);
    }
    ExpectInGame(alpha);
    ExpectInGame(bravo);
    QuitAll();
}
