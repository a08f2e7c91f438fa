/*
 * Checks the message classes as a set: registration, round trips, copying and the refusal of
 * damaged input. A shared table pairs each class's ID, name and family with a factory, and two
 * tests loop over it, one asking the registry for empty messages and one storing, reading and
 * storing again. The field tests then look through the accessors at what the byte comparison
 * cannot show. The rest cover the ping's local receive time, the limit of 255 score rows, and
 * counts that claim more data than the message holds. The ping test drives the static application
 * timer and has to start and tick it before reading.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/net/ControlMessages.h"
#include "engine/net/GameMessages.h"
#include "engine/net/MessageWire.h"
#include "engine/utils/Archive.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeTime.h"
#include "support/MessageTesting.h"
#include "support/TestClock.h"

using message_testing::Loaded;
using message_testing::Reloaded;
using message_testing::Stored;

namespace
{
// Written as literals, so changing an ID in the engine makes these tests fail. The control family
// descends from 0xE0001; messages based directly on 0xF0001 do not.
constexpr unsigned network_control_id = 0xE0001;
constexpr unsigned multiplay_control_id = 0xF0002;
constexpr unsigned multiplay_id = 0xF0001;

// Gives each row different values so that a lost or reordered row shows up. Row 1, for example, is
// "pilot1", "red", -3, 1, 254, and even rows have an empty team. The byte casts lose nothing up to
// a count of 256, whose last row has flags 255 and died 0.
KcList<KcMultiplayGameInfo> Rows(unsigned count)
{
    KcList<KcMultiplayGameInfo> rows;
    for (unsigned i = 0; i < count; ++i)
        rows.AddTail(KcMultiplayGameInfo(("pilot" + std::to_string(i)).c_str(), i % 2 ? "red" : "",
                                         static_cast<short>(-3 * int(i)), static_cast<unsigned char>(i),
                                         static_cast<unsigned char>(255 - i)));
    return rows;
}

// Uses the top bit, so a type narrowed on the way would not compare equal.
const auto message_type = static_cast<KmMultiplayBroadcastPlayer::eBcastMessageType>(0x80000003u);

// One message of each class this library adds, with every field set.
struct sMessageCase
{
    unsigned id;
    const char* name;
    // Either of the two multiplay bases; the registration test also derives from it whether the
    // class must count as a network control message.
    unsigned base;
    // A factory, not a stored message, so no test sees an object that another has touched.
    std::function<KcPtr<KmBase>()> make;
};

// Built on the first call and shared afterwards. A class added here is picked up by both the
// registration test and the round trip test, with the ID and name given as literals to compare
// against.
const std::vector<sMessageCase>& MessageCases()
{
    static const std::vector<sMessageCase> cases = {
        {0xF0065, "KmMultiplaySendClientInfo", multiplay_control_id,
         [] { return KcPtr<KmBase>(new KmMultiplaySendClientInfo(7)); }},
        {0xF0066, "KmMultiplayClientInfo", multiplay_control_id,
         [] { return KcPtr<KmBase>(new KmMultiplayClientInfo(7, 17, "Archer")); }},
        {0xF0069, "KmMultiplayRejected", multiplay_control_id,
         [] { return KcPtr<KmBase>(new KmMultiplayRejected(7, "Server full")); }},
        {0xF006A, "KmMultiplayClientReady", multiplay_control_id,
         [] { return KcPtr<KmBase>(new KmMultiplayClientReady(7)); }},
        {0xF006B, "KmMultiplayWorldInfo", multiplay_control_id,
         [] { return KcPtr<KmBase>(new KmMultiplayWorldInfo(7, 17, "arena", "deathmatch", true)); }},
        {0xF006C, "KmMultiplayControlPing", multiplay_control_id,
         [] { return KcPtr<KmBase>(new KmMultiplayControlPing(1, 0xDEADBEEF, 12, 200)); }},
        {0xF006D, "KmMultiplayClientReply", multiplay_control_id,
         [] { return KcPtr<KmBase>(new KmMultiplayClientReply(7)); }},
        {0xF00CE, "KmMultiplayEndGame", multiplay_control_id,
         [] { return KcPtr<KmBase>(new KmMultiplayEndGame(7, Rows(3), "red", "ctf", "canyon")); }},
        {0xF00C9, "KmMultiplayDestroySim", multiplay_id,
         [] { return KcPtr<KmBase>(new KmMultiplayDestroySim(0x02000010, 1.5f)); }},
        {0xF00CC, "KmMultiplayDestroyPlayer", multiplay_id,
         [] { return KcPtr<KmBase>(new KmMultiplayDestroyPlayer(0x02000010, 1.5f, 0x03000020)); }},
        {0xF00CD, "KmMultiplayBroadcastPlayer", multiplay_id,
         [] { return KcPtr<KmBase>(new KmMultiplayBroadcastPlayer(0x02000010, 1.5f, "gg", message_type)); }},
        {0xF00D0, "KmMultiplayUser", multiplay_id,
         [] { return KcPtr<KmBase>(new KmMultiplayUser(0x02000010, 1.5f, 99, "payload")); }},
        {0xF00D1, "KmMultiplayBroadcastTeam", multiplay_id,
         [] { return KcPtr<KmBase>(new KmMultiplayBroadcastTeam(0x02000010, 1.5f, "push", "blue", message_type)); }},
        {0xF00D2, "KmMultiplayFire", multiplay_id,
         [] { return KcPtr<KmBase>(new KmMultiplayFire(0x02000010, 1.5f, "laser_1", 0x01000005, "Station")); }},
        {0xF00D3, "KmMultiplayResendRequest", multiplay_id,
         [] { return KcPtr<KmBase>(new KmMultiplayResendRequest(0x02000010, 1.5f, 0x01000005)); }},
        {0xF00D4, "KmMultiplayServerPlayerID", multiplay_id,
         [] { return KcPtr<KmBase>(new KmMultiplayServerPlayerID(0x01000030, 1.5f)); }},
        {0xF00D5, "KmMultiplayScores", multiplay_id,
         [] { return KcPtr<KmBase>(new KmMultiplayScores(0x02000010, 1.5f, Rows(2), "")); }},
    };
    return cases;
}

// Overwrites four bytes of its own copy, so the caller's string can serve several cases. memcpy
// copes with the unaligned offset 5 and writes in the machine's byte order, which has to be lowest
// byte first to match the wire. The caller must keep offset + 4 within the string.
std::string WithWord(std::string bytes, size_t offset, unsigned word)
{
    std::memcpy(&bytes[offset], &word, 4);
    return bytes;
}

// Compares in order, walking both lists in step. The count is asserted first because the loop is
// bounded only by the expected list and would otherwise run past a shorter actual one. A failed
// assertion leaves this helper but not the test that called it.
void ExpectRowsEqual(const KcList<KcMultiplayGameInfo>& actual, const KcList<KcMultiplayGameInfo>& expected)
{
    ASSERT_EQ(actual.Count(), expected.Count());
    auto a = actual.begin();
    for (const KcMultiplayGameInfo& row : expected) {
        EXPECT_TRUE(*a == row) << row.Name().CString();
        ++a;
    }
}
}  // namespace

TEST(MessageSetTest, EveryClassIsRegisteredUnderItsIdNameAndFamily)
{
    EXPECT_EQ(KmMultiplayControl::m_KmMultiplayControl_id, multiplay_control_id);
    EXPECT_TRUE(KcMessageRegistry::Instance().IsDerivedFrom(multiplay_control_id, network_control_id));
    for (const sMessageCase& c : MessageCases()) {
        KcPtr<KmBase> empty(KcMessageRegistry::Instance().CreateMessage(c.id));
        // An ID the registry does not know would leave nothing to dereference below.
        ASSERT_TRUE(empty) << c.name;
        EXPECT_STREQ(empty->Name(), c.name);
        EXPECT_EQ(empty->ID(), c.id);
        // The registry and the class's own constructor must agree on the ID; a reader picks the
        // class by the first, a sender announces the second.
        EXPECT_EQ(c.make()->ID(), c.id);
        EXPECT_TRUE(empty->IsKindOf(c.base)) << c.name;
        // Checks both directions: control messages must belong to the network control family and
        // game messages must not.
        EXPECT_EQ(empty->IsKindOf(network_control_id), c.base == multiplay_control_id) << c.name;
        EXPECT_TRUE(KIsWireMessageID(c.id)) << c.name;
    }
}

TEST(MessageSetTest, EveryMessageCrossesTheWireWhole)
{
    for (const sMessageCase& c : MessageCases()) {
        KcPtr<KmBase> sent = c.make();
        const std::string bytes = Stored(*sent);
        KcPtr<KmBase> received =
            KReadWireMessage(c.id, reinterpret_cast<const unsigned char*>(bytes.data()), unsigned(bytes.size()));
        ASSERT_TRUE(received) << c.name;
        EXPECT_EQ(received->Sender(), sent->Sender()) << c.name;
        // Storing the received message again compares all the fields that travel without naming
        // them per class. A field left out of both storing and loading would still pass, which is
        // what the field tests below are for.
        EXPECT_EQ(Stored(*received), bytes) << c.name;
        // A message one byte short is refused.
        EXPECT_FALSE(
            KReadWireMessage(c.id, reinterpret_cast<const unsigned char*>(bytes.data()), unsigned(bytes.size() - 1)))
            << c.name;
        // Discards the error left by the refused read, so that it does not linger into the next
        // message.
        KDebugLastError();
    }
}

TEST(MessageSetTest, ControlMessagesKeepTheirFields)
{
    KmMultiplayClientInfo info(7, 17, "Archer");
    const KcPtr<KmMultiplayClientInfo> client_info = Reloaded(info);
    EXPECT_EQ(client_info->Version(), 17u);
    EXPECT_EQ(client_info->Player(), KcString("Archer"));

    KmMultiplayRejected rejected(7, "Server full");
    EXPECT_EQ(Reloaded(rejected)->Reason(), KcString("Server full"));

    // The names travel before the version.
    KmMultiplayWorldInfo world(7, 17, "arena", "dm", true);
    const std::string bytes = Stored(world);
    // Skips the five byte header. The length word is 0x80000006, narrow characters and five
    // letters plus the terminator. The literal is split because the "a" of "arena" is a hex digit
    // and would otherwise be taken into the \x80 escape.
    EXPECT_EQ(bytes.substr(5, 10), std::string("\x06\0\0\x80"
                                               "arena\0",
                                               10));
    const KcPtr<KmBase> world_info = Loaded(0xF006B, bytes);
    // The cast is valid only because the ID given to Loaded is that of KmMultiplayWorldInfo;
    // Loaded itself returns the base type.
    const auto& world_read = static_cast<const KmMultiplayWorldInfo&>(*world_info);
    EXPECT_EQ(world_read.ProtocolVersion(), 17u);
    EXPECT_EQ(world_read.WorldName(), KcString("arena"));
    EXPECT_EQ(world_read.PackageName(), KcString("dm"));
    EXPECT_TRUE(world_read.ArcadeMode());

    // The three strings differ because the winning team comes first in the constructor but last on
    // the wire; a mix-up between the two orders would swap them.
    KmMultiplayEndGame end(7, Rows(3), "red", "ctf", "canyon");
    const KcPtr<KmMultiplayEndGame> end_game = Reloaded(end);
    ExpectRowsEqual(end_game->Info(), Rows(3));
    EXPECT_EQ(end_game->WinningTeam(), KcString("red"));
    EXPECT_EQ(end_game->NextPackage(), KcString("ctf"));
    EXPECT_EQ(end_game->NextMap(), KcString("canyon"));
}

TEST(MessageSetTest, GameMessagesKeepTheirFields)
{
    KmMultiplayDestroyPlayer destroy(9, 2.0f, 0x03000020);
    const KcPtr<KmMultiplayDestroyPlayer> destroyed = Reloaded(destroy);
    EXPECT_EQ(destroyed->TimeStamp(), 2.0f);
    EXPECT_EQ(destroyed->LastAttacker(), 0x03000020u);

    // Message and team are both strings, so distinct values are needed to notice an exchange.
    KmMultiplayBroadcastTeam team(9, 2.0f, "push", "blue", message_type);
    const KcPtr<KmMultiplayBroadcastTeam> to_team = Reloaded(team);
    EXPECT_EQ(to_team->BcastMessage(), KcString("push"));
    EXPECT_EQ(to_team->Team(), KcString("blue"));
    EXPECT_EQ(to_team->MessageType(), message_type);

    KmMultiplayBroadcastPlayer player(9, 2.0f, "gg", message_type);
    const KcPtr<KmMultiplayBroadcastPlayer> to_all = Reloaded(player);
    EXPECT_EQ(to_all->BcastMessage(), KcString("gg"));
    EXPECT_EQ(to_all->MessageType(), message_type);

    KmMultiplayUser user(9, 0.0f, 99, "payload");
    const KcPtr<KmMultiplayUser> user_read = Reloaded(user);
    EXPECT_EQ(user_read->UserType(), 99u);
    EXPECT_EQ(user_read->UserData(), KcString("payload"));

    KmMultiplayFire fire(9, 2.0f, "laser_1", 0x01000005, "Station");
    const KcPtr<KmMultiplayFire> fired = Reloaded(fire);
    EXPECT_EQ(fired->WeaponName(), KcString("laser_1"));
    EXPECT_EQ(fired->TargetID(), 0x01000005u);
    EXPECT_EQ(fired->TargetName(), KcString("Station"));

    KmMultiplayResendRequest resend(9, 2.0f, 0x01000005);
    EXPECT_EQ(Reloaded(resend)->ResendSim(), 0x01000005u);

    KmMultiplayScores scores(9, 2.0f, Rows(2), "blue");
    const KcPtr<KmMultiplayScores> scored = Reloaded(scores);
    ExpectRowsEqual(scored->Info(), Rows(2));
    EXPECT_EQ(scored->WinningTeam(), KcString("blue"));
}

TEST(MessageSetTest, CopiesAndAssignmentsStoreTheSameBytes)
{
    KmMultiplayEndGame end(7, Rows(2), "red", "ctf", "canyon");
    KmMultiplayEndGame end_copy(end);
    // Starts out empty, so the matching bytes can only come from the assignment, rows included.
    KmMultiplayEndGame end_assigned;
    end_assigned = end;
    EXPECT_EQ(Stored(end_copy), Stored(end));
    EXPECT_EQ(Stored(end_assigned), Stored(end));

    KmMultiplayFire fire(9, 2.0f, "laser_1", 5, "Station");
    KmMultiplayFire fire_assigned;
    fire_assigned = fire;
    EXPECT_EQ(Stored(fire_assigned), Stored(fire));
    EXPECT_EQ(Stored(*KcPtr<KmBase>(new KmMultiplayFire(fire))), Stored(fire));

    const KcMultiplayGameInfo row("Archer", "red", -7, 2, 1);
    KcMultiplayGameInfo assigned;
    assigned = row;
    EXPECT_TRUE(assigned == row);
    EXPECT_TRUE(KcMultiplayGameInfo(row) == row);
    // Each of these two rows differs from the original in a single value, the team and then the
    // last number, so equality has to look at both.
    EXPECT_FALSE(KcMultiplayGameInfo("Archer", "blue", -7, 2, 1) == row);
    EXPECT_FALSE(KcMultiplayGameInfo("Archer", "red", -7, 2, 2) == row);
}

TEST(MessageSetTest, APingReadRecordsTheApplicationTimeAndAPingWrittenKeepsIt)
{
    KcTestClock clock;
    KnTimeWin32::AppTimerStart();
    KnTimeWin32::Tick();
    // Advancing the clock between two ticks gives the application time a value other than zero.
    clock.Advance(250);
    KnTimeWin32::Tick();
    // An unread ping reports a receive time of 0, so with an application time of 0 the check after
    // loading could not tell whether anything was recorded.
    ASSERT_NE(KnTimeWin32::AppTime(), 0u);

    KmMultiplayControlPing ping(2, 1000, 0, 9);
    EXPECT_EQ(ping.ReceivedTime(), 0u);
    const std::string bytes = Stored(ping);
    // Storing must not stamp the sender's object.
    EXPECT_EQ(ping.ReceivedTime(), 0u);
    // 5 for the header, 4 for each of the two stamps and 1 for the sequence number: the receive
    // time is local and does not travel.
    EXPECT_EQ(bytes.size(), 14u);

    const KcPtr<KmBase> loaded = Loaded(0xF006C, bytes);
    const auto& received = static_cast<const KmMultiplayControlPing&>(*loaded);
    EXPECT_EQ(received.ReceivedTime(), KnTimeWin32::AppTime());
    // Starting values differ from the expected 1000 and 0, so an output left unwritten is noticed.
    unsigned first = 0, second = 1;
    received.TimeStamps(first, second);
    EXPECT_EQ(first, 1000u);
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(received.SequenceNumber(), 9);
    // The timer is static state and would otherwise keep running into later tests.
    KnTimeWin32::AppTimerStop();
}

TEST(MessageSetTest, AScoreTableKeepsItsFirst255Rows)
{
    // One row more than a single count byte can express; unclamped, 256 would wrap to 0.
    KmMultiplayScores scores(9, 2.0f, Rows(256), "red");
    const std::string bytes = Stored(scores);
    // Offset 9 is the row count, after the header's five bytes and the four of the time stamp. The
    // cast matters where char is signed, since 0xFF would then compare as -1.
    EXPECT_EQ(static_cast<unsigned char>(bytes[9]), 255);
    KcPtr<KmBase> received =
        KReadWireMessage(0xF00D5, reinterpret_cast<const unsigned char*>(bytes.data()), unsigned(bytes.size()));
    ASSERT_TRUE(received);
    const auto& read = static_cast<const KmMultiplayScores&>(*received);
    EXPECT_EQ(read.Info().Count(), 255u);
    // The team follows the rows, so reading it correctly shows that the 256th row was left out of
    // the bytes and not merely out of the count.
    EXPECT_EQ(read.WinningTeam(), KcString("red"));
}

TEST(MessageSetTest, CountsBeyondWhatTheMessageHoldsAllocateNothing)
{
    // Offsets of a row count and of a string's length word in each.
    const std::string scores = Stored(*KcPtr<KmBase>(new KmMultiplayScores(9, 2.0f, Rows(1), "")));
    const std::string rejected = Stored(*KcPtr<KmBase>(new KmMultiplayRejected(7, "no")));
    // Scores are altered at offset 9, the row count, and rejections at offset 5, the length word.
    // With a count of 2, one row of 19 bytes and an empty team of 4 leave 23 bytes, one short of
    // two smallest rows at 12 each. In the length words the top bit selects narrow characters, so
    // 0xFFFFFFFF and 0x7FFFFFFF claim the same count in either form. A wide count of 3 needs six
    // bytes where "no" and its terminator supply three.
    struct
    {
        const char* what;
        unsigned id;
        std::string bytes;
    } const cases[] = {
        {"255 rows in 10 bytes", 0xF00D5, std::string(scores.substr(0, 9)) + "\xFF"},
        {"more rows than follow", 0xF00D5, std::string(scores).replace(9, 1, "\x02")},
        {"narrow string of 2^31 - 1", 0xF0069, WithWord(rejected, 5, 0xFFFFFFFF)},
        {"wide string of 2^31 - 1", 0xF0069, WithWord(rejected, 5, 0x7FFFFFFF)},
        {"wide string past the end", 0xF0069, WithWord(rejected, 5, 0x00000003)},
    };
    for (const auto& c : cases) {
        // Drops any earlier error, so the code checked after the read is the one this read raised.
        KDebugLastError();
        EXPECT_FALSE(
            KReadWireMessage(c.id, reinterpret_cast<const unsigned char*>(c.bytes.data()), unsigned(c.bytes.size())))
            << c.what;
        EXPECT_EQ(KDebugLastError(), unsigned(error_archive_read_past_end)) << c.what;
    }
    // The row count is refused before any row is made.
    KDebugLastError();
    // KReadWireMessage gives back nothing for these bytes, so Loaded is used to get at the
    // half-read message and see that its list stayed empty.
    const KcPtr<KmBase> loaded = Loaded(0xF00D5, cases[0].bytes);
    EXPECT_EQ(static_cast<const KmMultiplayScores&>(*loaded).Info().Count(), 0u);
}
