/*
 * Speaks the device's protocol by hand from raw sockets to check that a host keeps its sessions
 * intact whatever it is sent. sBytes builds the datagrams, JoinAnswer and RawJoin go through the
 * handshake (request, challenge, echo, then admission or refusal), and the token gained that way
 * goes into the frames made by Data and Alive. The tests mix such peers with real joiners from the
 * cTestbed and judge by what the host's listener heard, which datagrams it dropped and what it
 * traced. The host answers only while the bed runs, so each exchange sends first and then runs it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>

#include "NetTestbed.h"
#include "support/AllocationRecord.h"
#include "support/TestClock.h"
#include "support/TraceCapture.h"

using netudptest::cRawSocket;
using netudptest::cTestbed;

namespace
{
// Datagrams written byte by byte, as the device's peers frame them.
struct sBytes
{
    std::vector<unsigned char> m_bytes;

    // Keeps the low eight bits only; the wider writers depend on that. Each writer returns the
    // object, so that a datagram reads from left to right in one expression.
    sBytes& U8(unsigned value)
    {
        m_bytes.push_back(static_cast<unsigned char>(value));
        return *this;
    }
    // Low byte first: 0x1234 becomes 34 12, and U32 builds on this, so 0x12345678 becomes 78 56 34
    // 12.
    sBytes& U16(unsigned value) { return U8(value & 0xFF).U8(value >> 8); }
    sBytes& U32(unsigned value) { return U16(value & 0xFFFF).U16(value >> 16); }
    sBytes& Raw(const std::vector<unsigned char>& bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    sBytes& GUID()
    {
        const KcGUID& guid = netudptest::application;
        // The three leading fields are numbers and go low byte first; the last eight bytes are
        // copied in the order they have.
        U32(guid.m_data1).U16(guid.m_data2).U16(guid.m_data3);
        for (unsigned char byte : guid.m_data4) {
            U8(byte);
        }
        return *this;
    }
};

// Message ids as they stand on the wire. The frames are built with them, and LabelsFrom picks out
// heard messages by the first two.
constexpr unsigned client_ready = 0xF006A;
constexpr unsigned create_sim = 0xF00C8;
constexpr unsigned update_sim = 0xF00CA;
constexpr unsigned scores = 0xF00D5;

// A CreateSim whose header names player 2, labelled by its sender id.
std::vector<unsigned char> CreateSimBody(unsigned label, unsigned template_word = 0x80000002)
{
    sBytes body;
    // 22 bytes in all. The template word can be replaced so that a frame is well formed up to that
    // word and false from there on.
    body.U8(2).U32(label).U32(0).U32(template_word).U8('x').U8(0).U8(0).U32(2).U8(1).U8(2);
    return body.m_bytes;
}

std::vector<unsigned char> Data(unsigned token, unsigned ack, unsigned type, unsigned sequence, unsigned id,
                                const std::vector<unsigned char>& body, unsigned length_word)
{
    sBytes frame;
    // Nine bytes of datagram header (kind, token, acknowledgement) come first, then a record of 15
    // bytes before its body. The length word is passed separately from the body so that a frame
    // can lie about it.
    frame.U8(8).U32(token).U32(ack).U8(type).U32(sequence).U32(0).U32(id).U16(length_word).Raw(body);
    return frame.m_bytes;
}

std::vector<unsigned char> Data(unsigned token, unsigned id, const std::vector<unsigned char>& body)
{
    // The plain form: no acknowledgement, sequence 0 and the true length. Since the sequence is
    // fixed, two records built this way for one peer are the same record to the host once the
    // first has been taken.
    return Data(token, 0, 1, 0, id, body, static_cast<unsigned>(body.size()));
}

struct sAdmission
{
    // The zeros remain when a join fails, after RawJoin has reported it.
    unsigned m_token = 0;
    unsigned char m_player = 0;
    std::vector<unsigned char> m_echo;
};

// Asks to join and echoes the challenge; the host's answer to the echo (an
// admission or a refusal), empty when none came.
std::vector<unsigned char> JoinAnswer(cTestbed& bed, cRawSocket& socket, unsigned short port, unsigned nonce,
                                      std::vector<unsigned char>* echo = nullptr)
{
    std::vector<unsigned char> reply;
    unsigned short from = 0;
    socket.Send(port, sBytes().U8(3).GUID().U32(nonce).m_bytes);
    // The bed has to run while the socket is polled, as the host answers only when updated.
    EXPECT_TRUE(bed.RunUntil([&] { return socket.Receive(reply, from); }));
    if (reply.size() != 9 || reply[0] != 4) {
        ADD_FAILURE() << "no challenge";
        return {};
    }
    // Only the last four of the challenge's nine bytes are returned, behind the same nonce as in
    // the request: the host expects the pair as it gave it out.
    const std::vector<unsigned char> echoed =
        sBytes().U8(5).GUID().U32(nonce).Raw({reply.begin() + 5, reply.end()}).m_bytes;
    if (echo) {
        *echo = echoed;
    }
    socket.Send(port, echoed);
    // Without this the challenge would still be in the buffer and be returned as the answer if
    // nothing more came.
    reply.clear();
    // Other datagrams that arrive meanwhile are read and passed over; the wait ends at an
    // admission (6) or a refusal (7).
    bed.RunUntil([&] { return socket.Receive(reply, from) && (reply[0] == 6 || reply[0] == 7); });
    return reply;
}

sAdmission RawJoin(cTestbed& bed, cRawSocket& socket, unsigned short port, unsigned nonce)
{
    sAdmission admission;
    const std::vector<unsigned char> reply = JoinAnswer(bed, socket, port, nonce, &admission.m_echo);
    if (reply.size() != 10 || reply[0] != 6) {
        ADD_FAILURE() << "no admission";
        return admission;
    }
    // The token is sent low byte first, so 78 56 34 12 gives 0x12345678. The top byte is made
    // unsigned before the shift, because as an int a value of 0x80 or more would run into the sign
    // bit.
    admission.m_token = reply[5] | reply[6] << 8 | reply[7] << 16 | static_cast<unsigned>(reply[8]) << 24;
    admission.m_player = reply[9];
    return admission;
}

// A data datagram of no records: a sign of life.
std::vector<unsigned char> Alive(unsigned token)
{
    return sBytes().U8(8).U32(token).U32(0).m_bytes;
}

std::vector<unsigned> LabelsFrom(const netudptest::cListener& listener, unsigned char player)
{
    std::vector<unsigned> labels;
    for (const KcPtr<KmBase>& message : listener.m_heard) {
        // The two kinds cover the labels a mix sends reliably; its unreliable third is left out,
        // which lets callers compare the result with the reliable labels alone.
        if ((message->ID() == create_sim || message->ID() == client_ready) && message->SenderPlayer() == player) {
            labels.push_back(message->Sender());
        }
    }
    return labels;
}
}  // namespace

TEST(UDPHostileTest, ForgedAndMalformedDatagramsAreDroppedWhileHonestStreamsGoOn)
{
    cTestbed bed;
    cTestbed::sNode& host = bed.Host(8);
    const unsigned short port = host.m_device->BoundPort();
    const std::string address = "127.0.0.1:" + std::to_string(port);
    cTestbed::sNode& first = bed.Joiner(address);
    cTestbed::sNode& second = bed.Joiner(address);
    ASSERT_TRUE(bed.RunUntil([&] { return first.m_device->IsClientSession() && second.m_device->IsClientSession(); }));

    // The hostile peer joins as the protocol asks, and so holds a token.
    cRawSocket hostile;
    cRawSocket stranger;
    const sAdmission admission = RawJoin(bed, hostile, port, 77);
    const unsigned token = admission.m_token;
    const unsigned char hostile_player = admission.m_player;
    // Players 2 and 3 are the honest joiners, and later checks depend on telling the hostile one
    // from them.
    ASSERT_EQ(hostile_player, 4);

    // A valid frame, 46 bytes long. It is cut short below, sent by a stranger under a token that
    // is not the stranger's, and finally sent by its rightful peer.
    const std::vector<unsigned char> honest = Data(token, create_sim, CreateSimBody(900));
    // The frames carry labels 901 to 909 where they have one, so that a message wrongly taken
    // names its frame. Among them are another token, a length word far beyond the datagram, string
    // lengths far beyond the body and a body with a byte too many.
    std::vector<std::vector<unsigned char>> frames = {
        Data(token, 0xE0003, sBytes().U8(0).U32(0).U8(2).m_bytes),
        Data(token, 0xE0004, sBytes().U8(0).U32(0).m_bytes),
        Data(token + 1, create_sim, CreateSimBody(901)),
        Data(token, 0, 1, 0, create_sim, CreateSimBody(902), 0xFFFF),
        Data(token, 1000, 1, 0, create_sim, CreateSimBody(903), 20),
        Data(token, 0, 3, 0, create_sim, CreateSimBody(904), 20),
        Data(token, create_sim, CreateSimBody(905, 0x7FFFFFFF)),
        Data(token, create_sim, CreateSimBody(906, 0xFFFFFFFF)),
        Data(token, update_sim, sBytes().U8(2).U32(907).U32(0).U32(0x7FFFFFFF).U32(0).U8(0).m_bytes),
        Data(token, create_sim, sBytes().Raw(CreateSimBody(908)).U8(0).m_bytes),
        sBytes().U8(9).U32(token + 1).m_bytes,
        sBytes().U8(5).GUID().U32(78).U32(0x12345678).m_bytes,
        Data(token, scores, sBytes().U8(2).U32(909).U32(0).U8(255).m_bytes),
        sBytes().U8(42).m_bytes,
        sBytes().U8(1).GUID().m_bytes,
    };
    // Every proper prefix of the valid frame but one: 44 frames, which makes 59 with the 15 above.
    for (unsigned length = 1; length < honest.size(); ++length) {
        // Nine bytes are a whole datagram with no records.
        if (length != 9) {
            frames.emplace_back(honest.begin(), honest.begin() + length);
        }
    }
    // Taken after the joins, so that only what is dropped from here on counts.
    const unsigned dropped_before = host.m_device->DroppedDatagrams();
    // Watching starts once the frames are built. A host that believed one of the false lengths
    // would show it by a huge allocation.
    g_watching_allocations = true;
    unsigned label = 1;
    for (const std::vector<unsigned char>& frame : frames) {
        // Each round sends three labels per joiner, two of them reliably, so the honest streams
        // are under way between any two bad frames. After 59 rounds label stands at 178, with 118
        // reliable labels sent.
        SendMix(*first.m_device, 1, label, 3);
        SendMix(*second.m_device, 1, label, 3);
        label += 3;
        hostile.Send(port, frame);
        stranger.Send(port, honest);
        // The challenge bytes given to the hostile peer, echoed from another socket and with
        // another nonce. A challenge is good only for the one it was given to, so this admits
        // nobody.
        stranger.Send(port,
                      sBytes().U8(5).GUID().U32(79).Raw({admission.m_echo.end() - 4, admission.m_echo.end()}).m_bytes);
        bed.Run(1);
    }
    // The same record four times over: the first is taken and the other three are recognised as
    // repeats.
    for (int replay = 0; replay < 4; ++replay) {
        hostile.Send(port, honest);
        bed.Run(1);
    }
    const std::vector<unsigned> reliable = [&] {
        std::vector<unsigned> labels;
        for (unsigned l = 1; l < label; ++l) {
            if (l % 3 != 0) {
                labels.push_back(l);
            }
        }
        return labels;
    }();
    ASSERT_TRUE(bed.RunUntil([&] {
        return LabelsFrom(*host.m_listener, 2).size() == reliable.size() &&
               LabelsFrom(*host.m_listener, 3).size() == reliable.size();
    }));
    bed.Run(200);
    g_watching_allocations = false;

    EXPECT_EQ(LabelsFrom(*host.m_listener, 2), reliable);
    EXPECT_EQ(LabelsFrom(*host.m_listener, 3), reliable);
    EXPECT_EQ(LabelsFrom(*host.m_listener, hostile_player), std::vector<unsigned>{900});
    // Counts messages of every kind, where LabelsFrom sees only two, so an update or a scores
    // message let through would show up here.
    EXPECT_EQ(std::count_if(host.m_listener->m_heard.begin(), host.m_listener->m_heard.end(),
                            [&](const KcPtr<KmBase>& message) { return message->SenderPlayer() == hostile_player; }),
              1);
    EXPECT_TRUE(host.m_listener->Heard(KmNetworkClientLeave::m_KmNetworkClientLeave_id).empty());
    // Three joins and no more: none of the stranger's echoes was accepted.
    EXPECT_EQ(host.m_listener->Clients(KmNetworkClientJoin::m_KmNetworkClientJoin_id),
              (std::vector<unsigned>{2, 3, 4}));
    EXPECT_TRUE(first.m_device->IsClientSession());
    EXPECT_TRUE(second.m_device->IsClientSession());
    // The stranger alone accounts for two dropped datagrams per round. What the hostile peer sent
    // is left out of the bound, since a refused record need not mean a dropped datagram.
    EXPECT_GE(host.m_device->DroppedDatagrams() - dropped_before, 2 * frames.size());
    EXPECT_LE(g_largest_allocation.load(), 4 * netudp::max_datagram);
}

TEST(UDPHostileTest, AnAddressJoiningAfreshLeavesFirstAndAReplayedEchoAdmitsNobody)
{
    cTestbed bed;
    cTestbed::sNode& host = bed.Host(8);
    const unsigned short port = host.m_device->BoundPort();
    cRawSocket peer;
    const sAdmission first = RawJoin(bed, peer, port, 5);
    // The same socket with a new nonce. The host takes it for a fresh start: player 2 leaves, and
    // the address comes back as player 3 with a token of its own.
    const sAdmission second = RawJoin(bed, peer, port, 6);
    EXPECT_EQ(first.m_player, 2);
    EXPECT_EQ(second.m_player, 3);
    EXPECT_NE(first.m_token, second.m_token);
    // This echo was good once. Accepted again, it would add a leave and a join to the three
    // messages expected below.
    peer.Send(port, first.m_echo);
    bed.Run(100);
    const std::vector<KcPtr<KmBase>>& heard = host.m_listener->m_heard;
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0]->ID(), KmNetworkClientJoin::m_KmNetworkClientJoin_id);
    EXPECT_EQ(static_cast<KmNetworkClientLeave&>(*heard[1]).ClientUID(), 2);
    EXPECT_EQ(heard[1]->ID(), KmNetworkClientLeave::m_KmNetworkClientLeave_id);
    EXPECT_EQ(static_cast<KmNetworkClientJoin&>(*heard[2]).ClientUID(), 3);
}

// Seven peers from one address echo their challenges and keep alive with
// empty datagrams, never finishing a handshake; an honest joiner from
// another address still gets in.
TEST(UDPHostileTest, OneAddressHoldsAFewPeersAndLeavesRoomForAnHonestJoin)
{
    cTestbed bed;
    cTestbed::sNode& host = bed.Host(8);
    const unsigned short port = host.m_device->BoundPort();
    // A deque leaves its elements where they are as it grows, so a socket stays in place while
    // later ones are added.
    std::deque<cRawSocket> sockets;
    std::vector<sAdmission> admitted;
    for (unsigned nonce = 1; nonce <= 7; ++nonce) {
        cRawSocket& socket = sockets.emplace_back(2);
        std::vector<unsigned char> echo;
        const std::vector<unsigned char> answer = JoinAnswer(bed, socket, port, nonce, &echo);
        // The peers over the bound must be answered too, with a refusal, and not left waiting.
        ASSERT_FALSE(answer.empty());
        if (answer[0] == 6) {
            admitted.push_back(
                sAdmission{answer[5] | answer[6] << 8 | answer[7] << 16 | static_cast<unsigned>(answer[8]) << 24,
                           answer[9], echo});
        }
    }
    EXPECT_EQ(admitted.size(), 4u);
    const auto keep_alive = [&] {
        for (std::size_t i = 0; i < admitted.size(); ++i) {
            // Pairs admissions with sockets by index, which holds because the first four to ask
            // are the ones admitted.
            sockets[i].Send(port, Alive(admitted[i].m_token));
        }
    };
    // The four send their signs of life throughout the search and the join, so they are still
    // present when the honest joiner arrives and have not simply timed out.
    cTestbed::sNode& honest = bed.Joiner("127.0.0.1:" + std::to_string(port), keep_alive);
    EXPECT_TRUE(bed.RunUntil([&] { return honest.m_device->IsClientSession(); }, 5000, keep_alive));
}

// A peer whose handshake the listener never finished holds no slot, and
// leaves one control timeout after it last sent a message, however often it
// shows signs of life; a player the listener took in stays.
TEST(UDPHostileTest, AHalfOpenPeerHoldsNoSlotAndLeavesAfterOneControlTimeout)
{
    // Declared before the bed, so the devices run on this clock from the start and are gone before
    // it is.
    KcTestClock clock;
    // A keep-alive of 60 seconds, with a sign of life for every second the clock is moved, rules
    // out silence as the reason for the leave.
    cTestbed bed(60.0f);
    // Room for the host and one more. The honest joiner can get in only if the half-open peer,
    // admitted before it, takes no place.
    cTestbed::sNode& host = bed.Host(2);
    const unsigned short port = host.m_device->BoundPort();
    cRawSocket half_open(2);
    const sAdmission admission = RawJoin(bed, half_open, port, 1);
    ASSERT_EQ(admission.m_player, 2);
    cTestbed::sNode& honest = bed.Joiner("127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(bed.RunUntil([&] { return honest.m_device->IsClientSession(); }));
    // Now the one place is taken, and the next to ask is refused.
    host.m_device->SetPlayerJoined(honest.m_device->PlayerID());
    cRawSocket late(3);
    const std::vector<unsigned char> refusal = JoinAnswer(bed, late, port, 2);
    ASSERT_FALSE(refusal.empty());
    EXPECT_EQ(refusal[0], 7) << "the session is full";

    const unsigned timeout_ms = static_cast<unsigned>(KiNetworkDevice::m_control_timeout * 1000);
    const auto left = [&] { return host.m_listener->Clients(KmNetworkClientLeave::m_KmNetworkClientLeave_id); };
    // Stops within the last second before the timeout: were it 5000 ms, four rounds would bring
    // the clock to 4000. The peer must still be there at that point.
    for (unsigned ms = 0; ms + 1000 < timeout_ms; ms += 1000) {
        half_open.Send(port, Alive(admission.m_token));
        clock.Advance(1000);
        bed.Run(2);
    }
    EXPECT_TRUE(left().empty());
    half_open.Send(port, Alive(admission.m_token));
    // Two seconds on from there is past the timeout, whatever its value. The sign of life sent
    // just before must not put the leave off.
    clock.Advance(2000);
    EXPECT_TRUE(bed.RunUntil([&] { return !left().empty(); }));
    // Player 2 alone: the honest player, whom the listener took in, is not subject to this
    // timeout.
    EXPECT_EQ(left(), std::vector<unsigned>{2});
    EXPECT_TRUE(honest.m_device->IsClientSession());
}

// A peer sending records the host refuses is traced once for the run, and
// the run's count is traced when a record of its is taken again.
TEST(UDPHostileTest, RefusedRecordsOfOnePeerAreTracedOncePerRunWithTheirCount)
{
    cTestbed bed;
    cTestbed::sNode& host = bed.Host(8);
    const unsigned short port = host.m_device->BoundPort();
    cRawSocket peer;
    const sAdmission admission = RawJoin(bed, peer, port, 9);
    KcTraceCapture trace;
    const unsigned refused = 40;
    for (unsigned i = 0; i < refused; ++i) {
        // Sequence 0 each time, like the good record after the loop. A refused record does not use
        // up its sequence number, otherwise that one would be passed over as a repeat.
        peer.Send(port, Data(admission.m_token, 0xE0003, sBytes().U8(0).U32(0).U8(2).m_bytes));
        bed.Run(1);
    }
    peer.Send(port, Data(admission.m_token, create_sim, CreateSimBody(900)));
    // The count is traced when a good record ends the run, so the text may be read only after this
    // message has arrived.
    ASSERT_TRUE(bed.RunUntil([&] { return LabelsFrom(*host.m_listener, admission.m_player).size() == 1; }));
    const std::string text = trace.Text().CString();
    const auto count = [&](const std::string& line) {
        std::size_t found = 0;
        // Searching on from one past each hit finds them all, and the loop ends at npos when none
        // is left.
        for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
            ++found;
        }
        return found;
    };
    EXPECT_EQ(count("Dropped a message with id 0xE0003"), 1u);
    EXPECT_EQ(count("a message that does not read"), 1u);
    // The run's length and the player are both part of the line searched for, so a run split in
    // two or counted short would not match.
    EXPECT_EQ(count("Refused " + std::to_string(refused) + " records in a row from player " +
                    std::to_string(admission.m_player)),
              1u);
}
