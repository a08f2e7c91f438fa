/*
 * Checks the exact bytes that network messages take on the wire. A table of factories builds the
 * messages; their stored bytes are measured, then passed in one batch to a separate decoder whose
 * text listing must equal the one assembled from the table. Byte strings written by hand go the
 * opposite way, through KReadWireMessage, to fix the forms of strings and booleans. The last test
 * sends a packet whose length is no multiple of eight bits through both directions. The layouts
 * share a five byte header, one zero byte and the four byte sender, and their fields follow
 * without padding.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/ControlMessages.h"
#include "engine/net/GameMessages.h"
#include "engine/net/MessageWire.h"
#include "engine/utils/BitArchive.h"
#include "support/ArchiveReader.h"
#include "support/MessageTesting.h"

using message_testing::Stored;

namespace
{
// 13 bits, every third one set: 0x49 0x12.
KcBitArchive Packet13()
{
    KcBitArchive packet(KcArchive::Store);
    // Bits fill each byte from its lowest position: 0, 3 and 6 give 0x01 + 0x08 + 0x40 = 0x49,
    // while 9 and 12 become positions 1 and 4 of the second byte, 0x02 + 0x10 = 0x12.
    for (unsigned i = 0; i < 13; ++i)
        packet.StoreBit(i % 3 == 0);
    return packet;
}

KcList<KcMultiplayGameInfo> Rows(std::initializer_list<KcMultiplayGameInfo> rows)
{
    KcList<KcMultiplayGameInfo> list;
    for (const KcMultiplayGameInfo& row : rows)
        list.AddTail(row);
    return list;
}

// The values probe the field widths: a negative score needs a signed field, 300 needs more than
// one byte, and 255 is the largest a byte holds. On the wire archer takes 11 + 8 + 2 + 1 + 1 = 23
// bytes and bot, with its empty team, 6 + 4 + 4 = 14.
const KcMultiplayGameInfo archer("Archer", "red", -7, 2, 1);
const KcMultiplayGameInfo bot("b", "", 300, 0, 255);

// Captures the arguments by value, so the factory can run long after the table row was built, and
// each call makes a new message. The types in A are deduced from the arguments as written, which
// is why the table spells out KcString, the u suffixes and the casts.
template<class T, class... A>
std::function<KcPtr<KmBase>()> Make(A... arguments)
{
    return [=] { return KcPtr<KmBase>(new T(arguments...)); };
}

// The top bit is set, so the decoder's 2147483651 shows that the type travels as a full unsigned
// 32-bit value.
const auto broadcast_type = static_cast<KmMultiplayBroadcastPlayer::eBcastMessageType>(0x80000003u);
}  // namespace

// Every message's bytes as an independent decoder reads them, field by field.
TEST(MessageLayoutTest, EveryMessageHasItsLayout)
{
    const struct
    {
        const char* what;
        std::function<KcPtr<KmBase>()> make;
        // Whole message, header included. ClientInfo, for example, is 5 for the header, 4 for the
        // version, 4 for the string's length word and 7 for "Archer" with its terminator, 20 in
        // all.
        size_t size;
        // Only what follows the header, in wire order, which can differ from the constructor's
        // order. RespawnSim's doubles travel in four bytes each (9 + 3 * 4 = 21), so its
        // coordinates are values a float holds exactly.
        const char* fields;
    } cases[] = {
        {"SendClientInfo", Make<KmMultiplaySendClientInfo>(7u), 5, ""},
        {"ClientInfo, 6 characters", Make<KmMultiplayClientInfo>(7u, 17u, KcString("Archer")), 20,
         "version 17\nplayer Archer\n"},
        {"Rejected, empty reason", Make<KmMultiplayRejected>(7u, KcString()), 9, "reason \n"},
        {"ClientReady", Make<KmMultiplayClientReady>(8u), 5, ""},
        {"WorldInfo, names before the version",
         Make<KmMultiplayWorldInfo>(7u, 17u, KcString("arena"), KcString("dm"), true), 27,
         "world arena\npackage dm\nprotocol 17\narcade true\n"},
        {"ControlPing", Make<KmMultiplayControlPing>(1u, 1000u, 20u, static_cast<unsigned char>(9)), 14,
         "first 1000\nsecond 20\nsequence 9\n"},
        {"ClientReply", Make<KmMultiplayClientReply>(9u), 5, ""},
        {"EndGame, no rows, winning team last",
         Make<KmMultiplayEndGame>(7u, KcList<KcMultiplayGameInfo>(), KcString("red"), KcString("ctf"),
                                  KcString("canyon")),
         33, "rows 0\nnext_package ctf\nnext_map canyon\nwinning_team red\n"},
        {"EndGame, two rows", Make<KmMultiplayEndGame>(7u, Rows({archer, bot}), KcString(), KcString(), KcString()), 55,
         "rows 2\nname Archer\nteam red\nscore -7\nflags 2\ndied 1\nname b\nteam \nscore 300\nflags 0\ndied 255\n"
         "next_package \nnext_map \nwinning_team \n"},
        {"CreateSim, 13 bits in 2 bytes", Make<KmMultiplayCreateSim>(7u, 1.5f, KcString("t"), true, Packet13()), 22,
         "stamp 1.5\ntemplate t\nserver_sim true\ndata count 2 4912\n"},
        {"DestroySim", Make<KmMultiplayDestroySim>(7u, 1.5f), 9, "stamp 1.5\n"},
        {"UpdateSim, data before delta", Make<KmMultiplayUpdateSim>(7u, 1.5f, 0.125f, true, Packet13()), 20,
         "stamp 1.5\ndata count 2 4912\ndelta 0.125\nplayer_sim true\n"},
        {"CollisionSim", Make<KmMultiplayCollisionSim>(7u, 1.5f, Packet13()), 15, "stamp 1.5\ndata count 2 4912\n"},
        {"DestroyPlayer", Make<KmMultiplayDestroyPlayer>(7u, 1.5f, 0x0300002Au), 13,
         "stamp 1.5\nlast_attacker 50331690\n"},
        {"BroadcastPlayer", Make<KmMultiplayBroadcastPlayer>(7u, 1.5f, KcString("gg"), broadcast_type), 20,
         "stamp 1.5\nmessage gg\ntype 2147483651\n"},
        {"RespawnSim", Make<KmMultiplayRespawnSim>(7u, 1.5f, KcGenericVector<double>(1.0, -2.5, 0.25)), 21,
         "stamp 1.5\nx 1\ny -2.5\nz 0.25\n"},
        {"User, no world", Make<KmMultiplayUser>(7u, 0.0f, 99u, KcString("u")), 19,
         "stamp 0\nuser_type 99\nuser_data u\n"},
        {"BroadcastTeam", Make<KmMultiplayBroadcastTeam>(7u, 1.5f, KcString("a"), KcString("blue"), broadcast_type), 28,
         "stamp 1.5\nmessage a\nteam blue\ntype 2147483651\n"},
        {"Fire", Make<KmMultiplayFire>(7u, 1.5f, KcString("gun"), 5u, KcString()), 25,
         "stamp 1.5\nweapon gun\ntarget_id 5\ntarget \n"},
        {"ResendRequest", Make<KmMultiplayResendRequest>(7u, 1.5f, 42u), 13, "stamp 1.5\nsim 42\n"},
        {"ServerPlayerID", Make<KmMultiplayServerPlayerID>(0x01000030u, 1.5f), 9, "stamp 1.5\n"},
        {"Scores", Make<KmMultiplayScores>(7u, 1.5f, Rows({archer}), KcString("blue")), 42,
         "stamp 1.5\nrows 1\nname Archer\nteam red\nscore -7\nflags 2\ndied 1\nwinning_team blue\n"},
    };
    // One run of the decoder over all of them: it starts slowly.
    std::vector<std::pair<unsigned, std::string>> stored;
    std::string expected;
    for (const auto& c : cases) {
        const KcPtr<KmBase> message = c.make();
        const std::string bytes = Stored(*message);
        EXPECT_EQ(bytes.size(), c.size) << c.what;
        // The ID goes beside the bytes because the stored form does not contain it; a reader has
        // to be told which class to build.
        stored.emplace_back(message->ID(), bytes);
        // Room enough for any ID: ten characters of prefix, at most eight hex digits, the newline
        // and the terminator make 20.
        char id[32];
        std::snprintf(id, sizeof id, "message 0x%X\n", message->ID());
        expected += std::string(id) + "player 0\nsender " + std::to_string(message->Sender()) + "\n" + c.fields;
    }
    // The "rest 0" line closes the whole listing once, not each message.
    EXPECT_EQ(DecodeWireMessages(stored), expected + "rest 0\n");
}

// Bytes written by hand, read by the engine's reader.
TEST(MessageLayoutTest, StringsAndBooleansHaveTheirWireForm)
{
    // The length is passed explicitly because the literal contains zero bytes, at which the plain
    // constructor would stop. The sender 7 is stored lowest byte first.
    const std::string header("\0\7\0\0\0", 5);
    EXPECT_EQ(Stored(*KcPtr<KmBase>(new KmMultiplayRejected(7, ""))), header + std::string(4, '\0'));
    // The length word is 0x80000002: the top bit marks 8-bit characters and the rest counts "x"
    // plus its terminator. An empty string is a zero word with no characters after it.
    EXPECT_EQ(Stored(*KcPtr<KmBase>(new KmMultiplayRejected(7, "x"))), header + std::string("\2\0\0\x80x\0", 6));

    // The third form has the top bit clear, so its count of 3 means 16-bit units, "h", "i" and the
    // terminator, six bytes in all. The reader accepts it and yields the same text as a narrow
    // string would.
    const struct
    {
        const char* what;
        std::string bytes;
        const char* reason;
    } reads[] = {
        {"empty", header + std::string(4, '\0'), ""},
        {"one character", header + std::string("\2\0\0\x80x\0", 6), "x"},
        {"16-bit characters", header + std::string("\3\0\0\0h\0i\0\0\0", 10), "hi"},
    };
    for (const auto& r : reads) {
        KcPtr<KmBase> read =
            KReadWireMessage(0xF0069, reinterpret_cast<const unsigned char*>(r.bytes.data()), unsigned(r.bytes.size()));
        ASSERT_TRUE(read) << r.what;
        EXPECT_EQ(static_cast<const KmMultiplayRejected&>(*read).Reason(), KcString(r.reason)) << r.what;
    }

    for (const unsigned char value : {0, 1, 2, 0xFF}) {
        std::string world = Stored(*KcPtr<KmBase>(new KmMultiplayWorldInfo(7, 17, "", "", false)));
        // The arcade flag is the last byte of the message, so replacing it leaves the other fields
        // intact. Any value but zero must read as true, not just 1.
        world.back() = static_cast<char>(value);
        KcPtr<KmBase> read =
            KReadWireMessage(0xF006B, reinterpret_cast<const unsigned char*>(world.data()), unsigned(world.size()));
        ASSERT_TRUE(read);
        EXPECT_EQ(static_cast<const KmMultiplayWorldInfo&>(*read).ArcadeMode(), value != 0) << int(value);
    }
}

// The receiver rebuilds a packet of whole bytes: 13 bits come back as 16.
TEST(MessageLayoutTest, APacketOf13BitsArrivesAs16)
{
    KmMultiplayCreateSim sent(7, 1.5f, "t", true, Packet13());
    const std::string bytes = Stored(sent);
    KcPtr<KmBase> read =
        KReadWireMessage(0xF00C8, reinterpret_cast<const unsigned char*>(bytes.data()), unsigned(bytes.size()));
    ASSERT_TRUE(read);
    const auto& data = static_cast<const KmMultiplayCreateSim&>(*read).Data();
    // Stops the test here on a wrong count, since the lines below index both bytes.
    ASSERT_EQ(data.Count(), 2u);
    KcBitArchive packet(KcArchive::Load);
    // The message carries a count of bytes, not bits, so 2 * 8 = 16 is all the receiver can tell.
    // The three extra bits arrive as zeros, which is why the second byte is still exactly 0x12.
    packet.SetBits(&data[0], data.Count() * 8);
    EXPECT_EQ(packet.BitsLeft(), 16u);
    EXPECT_EQ(data[0], 0x49);
    EXPECT_EQ(data[1], 0x12);
}
