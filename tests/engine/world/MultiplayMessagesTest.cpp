/*
 * Stores multiplayer messages to bytes, loads them back by id and compares the fields. Packet
 * supplies bit data of a chosen length, and DataOf and ValueAt expose raw bytes, so the tests pin
 * the byte layout as well as the round trip. The last test overwrites a stored byte count and
 * expects a message without data plus a recorded error.
 */
#include "engine/world/MultiplayMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/utils/Archive.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/Debug.h"
#include "support/MessageTesting.h"

using message_testing::Loaded;
using message_testing::Stored;

namespace
{
// A packet of the given length whose bits count up from 1.
KcBitArchive Packet(unsigned bits)
{
    KcBitArchive packet(KcArchive::Store);
    for (unsigned i = 0; i < bits; ++i)
        packet.StoreBit((i % 3) == 0);
    return packet;
}

// The data as a string, so that two arrays compare in one EXPECT_EQ. An empty array gives an empty
// string without evaluating data[0].
std::string DataOf(const KcArray<unsigned char>& data)
{
    return data.Count() ? std::string(reinterpret_cast<const char*>(&data[0]), data.Count()) : std::string();
}

template<class T>
T ValueAt(const std::string& bytes, size_t offset)
{
    T value;
    // Copied rather than read through a cast pointer, because fields sit at odd offsets such as 1,
    // 5 and 9.
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}
}  // namespace

TEST(MultiplayMessagesTest, IdsAndFamily)
{
    struct
    {
        unsigned id;
        const char* name;
    } const cases[] = {{0xF00C8, "KmMultiplayCreateSim"},
                       {0xF00CA, "KmMultiplayUpdateSim"},
                       {0xF00CB, "KmMultiplayCollisionSim"},
                       {0xF00CF, "KmMultiplayRespawnSim"}};
    for (const auto& c : cases) {
        KcPtr<KmBase> message(KcMessageRegistry::Instance().CreateMessage(c.id));
        ASSERT_TRUE(message) << c.name;
        EXPECT_STREQ(message->Name(), c.name);
        EXPECT_EQ(message->ID(), c.id);
        // 0xF0001 is the family id, which differs from each message's own id.
        EXPECT_TRUE(message->IsKindOf(0xF0001)) << c.name;
    }
    EXPECT_EQ(KmMultiplay::m_KmMultiplay_id, 0xF0001u);
}

TEST(MultiplayMessagesTest, UpdateSimLayoutAndRoundTrip)
{
    // 13 bits travel as 2 bytes and come back as 16 bits.
    KmMultiplayUpdateSim sent(0x01000007, 2.5f, 0.125f, true, Packet(13));
    ASSERT_EQ(sent.Data().Count(), 2u);
    const std::string bytes = Stored(sent);
    // Offsets that follow from these sizes: leading byte 0, sender 1, time stamp 5, byte count 9,
    // data 13, delta 15, bool 19, for 20 bytes in all.
    ASSERT_EQ(bytes.size(), 1u + 4 + 4 + 4 + 2 + 4 + 1);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(ValueAt<unsigned>(bytes, 1), 0x01000007u);
    EXPECT_EQ(ValueAt<float>(bytes, 5), 2.5f);
    EXPECT_EQ(ValueAt<unsigned>(bytes, 9), 2u);
    EXPECT_EQ(bytes.substr(13, 2), DataOf(sent.Data()));
    EXPECT_EQ(ValueAt<float>(bytes, 15), 0.125f);
    EXPECT_EQ(bytes[19], 1);

    KcPtr<KmBase> loaded = Loaded(0xF00CA, bytes);
    const auto& update = static_cast<const KmMultiplayUpdateSim&>(*loaded);
    EXPECT_EQ(update.Sender(), 0x01000007u);
    EXPECT_EQ(update.TimeStamp(), 2.5f);
    EXPECT_EQ(DataOf(update.Data()), DataOf(sent.Data()));
    EXPECT_EQ(update.Delta(), 0.125f);
    EXPECT_TRUE(update.IsPlayerSim());

    // Any byte but 0 is true.
    std::string other = bytes;
    other[19] = 2;
    EXPECT_TRUE(static_cast<const KmMultiplayUpdateSim&>(*Loaded(0xF00CA, other)).IsPlayerSim());
    other[19] = 0;
    EXPECT_FALSE(static_cast<const KmMultiplayUpdateSim&>(*Loaded(0xF00CA, other)).IsPlayerSim());
}

TEST(MultiplayMessagesTest, CreateSimRoundTrip)
{
    KmMultiplayCreateSim sent(42, 1.0f, "ini:/sims/probe", true, Packet(70));
    // 70 bits need 9 bytes, since 8 bytes hold only 64.
    const std::string bytes = Stored(sent);
    // Header, stamp, string (word, 15 characters, terminator), bool, count,
    // 9 bytes.
    EXPECT_EQ(bytes.size(), 5u + 4 + 4 + 16 + 1 + 4 + 9);
    KcPtr<KmBase> loaded = Loaded(0xF00C8, bytes);
    const auto& create = static_cast<const KmMultiplayCreateSim&>(*loaded);
    EXPECT_EQ(create.Sender(), 42u);
    EXPECT_EQ(create.TemplateName(), KcString("ini:/sims/probe"));
    EXPECT_TRUE(create.ServerSim());
    EXPECT_EQ(DataOf(create.Data()), DataOf(sent.Data()));
}

TEST(MultiplayMessagesTest, CollisionAndRespawnRoundTrip)
{
    KmMultiplayCollisionSim collision(9, 3.0f, Packet(8));
    KcPtr<KmBase> loaded = Loaded(0xF00CB, Stored(collision));
    EXPECT_EQ(DataOf(static_cast<const KmMultiplayCollisionSim&>(*loaded).Data()), DataOf(collision.Data()));

    // The position travels in single precision: 21 bytes in all.
    KmMultiplayRespawnSim respawn(9, 3.0f, KcGenericVector<double>(1.0, -2.5, 1e10 + 0.3));
    const std::string bytes = Stored(respawn);
    // 1 + 4 + 4 for the header and stamp, then three floats of 4 bytes each.
    EXPECT_EQ(bytes.size(), 21u);
    loaded = Loaded(0xF00CF, bytes);
    const auto position = static_cast<const KmMultiplayRespawnSim&>(*loaded).Position();
    EXPECT_EQ(position.x, 1.0);
    EXPECT_EQ(position.y, -2.5);
    // Floats near 1e10 are 1024 apart, so the 0.3 is lost and z comes back as 1e10. The values 1.0
    // and -2.5 fit a float exactly and return unchanged.
    EXPECT_EQ(position.z, double(float(1e10 + 0.3)));
}

TEST(MultiplayMessagesTest, ByteCountBeyondTheMessageLeavesNoData)
{
    // The message really holds 2 bytes: 3 is one too many, and 0xFFFFFFFF would wrap a 32-bit sum
    // of offset and count.
    for (unsigned claimed : {3u, 1000u, 0xFFFFFFFFu}) {
        KmMultiplayCollisionSim sent(9, 3.0f, Packet(16));
        std::string bytes = Stored(sent);
        // The count follows the leading byte, sender and time stamp: 1 + 4 + 4 = 9.
        std::memcpy(&bytes[9], &claimed, 4);
        // The result is dropped; the call keeps an earlier error from being mistaken for one
        // raised by the load below.
        KDebugLastError();
        KcPtr<KmBase> loaded = Loaded(0xF00CB, bytes);
        EXPECT_EQ(static_cast<const KmMultiplayCollisionSim&>(*loaded).Data().Count(), 0u) << claimed;
        EXPECT_EQ(KDebugLastError(), unsigned(error_archive_read_past_end)) << claimed;
    }
}
