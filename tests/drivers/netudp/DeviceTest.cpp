/*
 * Drives the UDP network device through its public interface over loopback sockets: loading the
 * plug-in, parsing addresses, hosting, joining, sending and leaving. After the first test, each
 * one builds a cTestbed, asks it for a host and for joiners that are given the host's address, and
 * then lets it run. Nothing moves between nodes unless the bed runs, so a test sends, waits with
 * RunUntil for a condition, and reads what the nodes' listeners heard. Messages carry a number in
 * their sender id, the label, by which a test tells them apart. Player 1 is the host, and joiners
 * count up from 2.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "NetTestbed.h"
#include "engine/utils/Debug.h"
#include "support/ProcessTesting.h"
#include "support/TraceCapture.h"

using netudptest::cTestbed;

namespace
{
// The port is read at the time of the call, so the host must already be bound. Its number is
// picked by the system and differs from run to run.
std::string Address(const cTestbed::sNode& host)
{
    return "127.0.0.1:" + std::to_string(host.m_device->BoundPort());
}

// Strict: adjacent_find looks for a neighbouring pair whose left label is not below its right one,
// so {1, 2, 2} fails on the repeat as well as {2, 1} on the order. An empty list or a single label
// has no pair and passes.
bool IsIncreasing(const std::vector<unsigned>& labels)
{
    return std::adjacent_find(labels.begin(), labels.end(), std::greater_equal<unsigned>()) == labels.end();
}

// Labels 1..count whose label % 3 says they were sent reliably.
std::vector<unsigned> ReliableSent(unsigned count)
{
    std::vector<unsigned> labels;
    for (unsigned label = 1; label <= count; ++label) {
        // Multiples of three are the labels sent unreliably. For a count of 7 this keeps 1, 2, 4,
        // 5 and 7; for 300 it keeps 200 labels.
        if (label % 3 != 0) {
            labels.push_back(label);
        }
    }
    return labels;
}

// The message's bytes on the wire, written by an archive of its own.
std::vector<unsigned char> Encoded(KmBase& message)
{
    // A fresh archive for every call, so bytes left over in the archives the devices reuse cannot
    // find their way into the expected value.
    KcBitArchive archive(KcArchive::Store);
    message.Serialise(archive);
    return std::vector<unsigned char>(archive.Bytes(), archive.Bytes() + archive.ByteCount());
}
}  // namespace

TEST(NetworkDeviceUDPTest, CreatedByQualifiedNameLoadsAndUnloadsThePlugIn)
{
    KcTraceCapture trace;
    // An assertion and not an expectation: were the library mapped already, the later checks on
    // loading and unloading would prove nothing.
    ASSERT_FALSE(IsMapped("libnetudp.so"));
    // A class the plug-in does not have must leave no trace of the attempt: no instance, and the
    // library unmapped again, so that the second Create starts from the same state.
    EXPECT_FALSE(KiNetworkDevice::Create("netudp.kcNoSuchDevice"));
    EXPECT_EQ(KiNetworkDevice::Instance(), nullptr);
    EXPECT_FALSE(IsMapped("libnetudp.so"));
    EXPECT_TRUE(
        trace.Contains("Creating device to implement \"KiNetworkDevice\" with class \"netudp.kcNoSuchDevice\"...\n"));
    EXPECT_TRUE(trace.Contains("Device creation failed\n"));

    ASSERT_TRUE(KiNetworkDevice::Create("netudp.kcNetworkDeviceUDP"));
    EXPECT_TRUE(trace.Contains(
        "Creating device to implement \"KiNetworkDevice\" with class \"netudp.kcNetworkDeviceUDP\"...\n"));
    EXPECT_TRUE(trace.Contains("Device creation succeeded\n"));
    EXPECT_TRUE(IsMapped("libnetudp.so"));
    KiNetworkDevice* device = KiNetworkDevice::Instance();
    ASSERT_NE(device, nullptr);
    const KcList<KcString> protocols = KiNetworkDevice::Protocols();
    // Exactly one protocol makes 0 the only valid index and 1 the first beyond the end, which is
    // what the two SetProtocol calls below rely on.
    ASSERT_EQ(protocols.Count(), 1u);
    EXPECT_TRUE(protocols.Head()->m_value.Contains("UDP"));
    EXPECT_TRUE(device->SetProtocol(0));
    EXPECT_FALSE(device->SetProtocol(1));
    EXPECT_FALSE(device->IsLobbySession());
    EXPECT_FALSE(device->JoinLobbySession(1));
    device->SetServerApplicationClass("orrery2.qcServerApp");
    // The cast holds because the instance was created by this very class name just above.
    EXPECT_STREQ(static_cast<kcNetworkDeviceUDP*>(device)->ServerApplicationClass(), "orrery2.qcServerApp");
    // Destroy unmaps the library along with the device, so the device pointer and the code behind
    // it are gone from here on.
    KiNetworkDevice::Destroy();
    EXPECT_EQ(KiNetworkDevice::Instance(), nullptr);
    EXPECT_FALSE(IsMapped("libnetudp.so"));
}

TEST(NetworkDeviceUDPTest, AddressesAreADottedAddressOrAHostNameWithAnOptionalPort)
{
    // The valid flag is the expected result of ConnectToAddress. Nobody listens for these cases,
    // so true says only that the address was accepted, not that a host answered.
    struct sCase
    {
        const char* m_text;
        bool m_valid;
    };
    // Ports run from 1 to 65535, with 0 and 65536 as the nearest values outside, and a colon must
    // be followed by digits alone. The last entry is well formed and fails because names under
    // .invalid are reserved and never resolve.
    const sCase cases[] = {
        {"127.0.0.1", true},
        {"127.0.0.1:9", true},
        {"localhost:65535", true},
        {"127.0.0.1:0", false},
        {"127.0.0.1:65536", false},
        {"127.0.0.1:", false},
        {"127.0.0.1:9x", false},
        {":9", false},
        {"127.0.0.1:9:9", false},
        {"local host", false},
        {"no_such/host", false},
        {"127.0.0.1:-9", false},
        {"no-such-host.invalid", false},
    };
    cTestbed bed;
    // Set before Idle() is called, so the port is in place when the first case, which names none,
    // is tried.
    KcRegistry::Instance().ClassFromName("kcNetworkDeviceUDP")->SetProperty("game_port", KcValue(2302));
    kcNetworkDeviceUDP& device = *bed.Idle().m_device;
    for (const sCase& c : cases) {
        // The text is streamed so that a failure names its case; the loop goes on to the remaining
        // ones.
        EXPECT_EQ(device.ConnectToAddress(c.m_text), c.m_valid) << c.m_text;
    }
}

TEST(NetworkDeviceUDPTest, TheHostBindsTheConfiguredAddressOnAPortTheSystemPicks)
{
    cTestbed bed;
    // Starts before Host() does, since the line about the bound address is traced while the host
    // is being set up.
    KcTraceCapture trace;
    kcNetworkDeviceUDP& host = *bed.Host(4).m_device;
    EXPECT_NE(host.BoundPort(), 0);
    EXPECT_TRUE(trace.Contains(("UDP device bound to 127.0.0.1:" + std::to_string(host.BoundPort())).c_str()));
    EXPECT_TRUE(host.IsServerSession());
    EXPECT_EQ(host.HostPlayerID(), 1);
    // The static query speaks for whichever device is the instance. It may not deny a server
    // session when that device is this host; with another instance the check has nothing to say.
    EXPECT_FALSE(KiNetworkDevice::IsNotServerSession() && KiNetworkDevice::Instance() == &host);
}

TEST(NetworkDeviceUDPTest, JoinersAreAdmittedAsTwoAndThreeAndTheSearchCountsPlayers)
{
    cTestbed bed;
    // The three places include the host's own, so two joiners fill the session.
    cTestbed::sNode& host = bed.Host(3);
    cTestbed::sNode& first = bed.Joiner(Address(host));
    EXPECT_STREQ(first.m_device->Sessions().Head()->m_value, "test session");
    // The count was taken when this joiner searched, before it was admitted: the host alone. The
    // second joiner's search finds 2.
    EXPECT_EQ(first.m_device->SessionPlayers(0), 1);
    EXPECT_EQ(first.m_device->SessionMaxPlayers(0), 3);
    ASSERT_TRUE(bed.RunUntil([&] { return first.m_device->IsClientSession(); }));
    cTestbed::sNode& second = bed.Joiner(Address(host));
    EXPECT_EQ(second.m_device->SessionPlayers(0), 2);
    ASSERT_TRUE(bed.RunUntil([&] { return second.m_listener->m_heard.size() == 1; }));
    EXPECT_EQ(host.m_listener->Clients(KmNetworkClientJoin::m_KmNetworkClientJoin_id), (std::vector<unsigned>{2, 3}));
    // A joiner hears its own admission only. The first is not told of player 3, while the host
    // hears of both.
    EXPECT_EQ(first.m_listener->Clients(KmNetworkClientJoin::m_KmNetworkClientJoin_id), (std::vector<unsigned>{2}));
    EXPECT_EQ(second.m_listener->Clients(KmNetworkClientJoin::m_KmNetworkClientJoin_id), (std::vector<unsigned>{3}));
    EXPECT_EQ(first.m_device->HostPlayerID(), 1);

    // Full once the listener has taken both in.
    host.m_device->SetPlayerJoined(2);
    host.m_device->SetPlayerJoined(3);
    cTestbed::sNode& third = bed.Joiner(Address(host));
    ASSERT_TRUE(bed.RunUntil([&] { return !third.m_listener->m_heard.empty(); }));
    EXPECT_EQ(third.m_listener->m_heard[0]->ID(), KmNetworkSessionLost::m_KmNetworkSessionLost_id);
    EXPECT_FALSE(third.m_device->IsInSession());
    EXPECT_EQ(third.m_device->JoinRefusal(), KcString("The session is full"));
    // Still the two joins from before: a refused joiner is never announced to the host's listener.
    EXPECT_EQ(host.m_listener->m_heard.size(), 2u);
}

// A fifth joiner from one address waited for its join to time out, untold.
TEST(NetworkDeviceUDPTest, AJoinerBeyondTheAddressBoundIsToldAtOnce)
{
    cTestbed bed;
    // Eight places against five joiners and the host, so the refusal below can only come from the
    // bound of four per address and not from a full session.
    cTestbed::sNode& host = bed.Host(8);
    for (int i = 0; i < 4; ++i) {
        cTestbed::sNode& joiner = bed.Joiner(Address(host));
        ASSERT_TRUE(bed.RunUntil([&] { return joiner.m_device->IsClientSession(); })) << i;
        EXPECT_TRUE(joiner.m_device->JoinRefusal().IsEmpty());
    }
    cTestbed::sNode& fifth = bed.Joiner(Address(host));
    // The tighter limit is what checks that the joiner is told at once; waiting for the join to
    // time out would not do.
    ASSERT_TRUE(bed.RunUntil([&] { return !fifth.m_listener->m_heard.empty(); }, 1000));
    EXPECT_EQ(fifth.m_listener->m_heard[0]->ID(), KmNetworkSessionLost::m_KmNetworkSessionLost_id);
    EXPECT_EQ(fifth.m_listener->m_heard.size(), 1u) << "the second refusal datagram is not a second loss";
    EXPECT_EQ(fifth.m_device->JoinRefusal(), KcString("The session takes no more players from this address"));
}

TEST(NetworkDeviceUDPTest, MessagesCarryTheSenderPlayerOfThePeerAndReachOnlyTheListener)
{
    cTestbed bed;
    cTestbed::sNode& host = bed.Host(4);
    cTestbed::sNode& joiner = bed.Joiner(Address(host));
    ASSERT_TRUE(bed.RunUntil([&] { return joiner.m_device->IsClientSession(); }));
    // The label goes into the sender id, and the sender player is set to a false number before the
    // message is handed to the device.
    auto labelled = [](unsigned label, unsigned char forged) {
        KcPtr<KmBase> message(new KmMultiplayCreateSim(label, 0.0f, "sim", false, TestPacket()));
        message->SetSenderPlayer(forged);
        return message;
    };
    // Listener id 0 reaches the host's listener just as its own id does. The id one above it
    // belongs to no listener here, so label 2 must vanish without holding up label 3.
    joiner.m_device->SendMessage(1, 0, labelled(1, 7), true, 0);
    joiner.m_device->SendMessage(1, host.m_listener->ID() + 1, labelled(2, 1), true, 0);
    joiner.m_device->SendMessage(1, host.m_listener->ID(), labelled(3, 1), true, 0);
    ASSERT_TRUE(bed.RunUntil([&] { return netudptest::ReliableLabels(*host.m_listener).size() == 2; }));
    // Running on after both labels are in gives a wrongly delivered message time to show itself.
    bed.Run(100);
    EXPECT_EQ(netudptest::ReliableLabels(*host.m_listener), (std::vector<unsigned>{1, 3}));
    for (const KcPtr<KmBase>& message : host.m_listener->Heard(KmMultiplayCreateSim::m_KmMultiplayCreateSim_id)) {
        // The host replaces the number in the message by that of the peer it came from: neither
        // the 7 nor the 1, which would pass for the host itself, gets through.
        EXPECT_EQ(message->SenderPlayer(), 2);
    }
}

// Both sides reuse their archives from message to message: a short message
// after a long one, of either kind, must carry nothing of the one before.
TEST(NetworkDeviceUDPTest, MessagesOfEverySizeArriveAsTheyWereWritten)
{
    cTestbed bed;
    cTestbed::sNode& host = bed.Host(4);
    cTestbed::sNode& joiner = bed.Joiner(Address(host));
    ASSERT_TRUE(bed.RunUntil([&] { return joiner.m_device->IsClientSession(); }));
    // Even places go out as KmMultiplayUpdateSim and odd ones as KmMultiplayCreateSim, so each
    // kind has its own 82 bytes followed later by something shorter, down to none at all.
    const std::vector<unsigned> sizes = {82, 3, 0, 40, 1, 82, 17, 0};
    std::vector<std::vector<unsigned char>> sent;
    for (unsigned i = 0; i < sizes.size(); ++i) {
        KcBitArchive packet(KcArchive::Store);
        // One byte more than is sent, so that size 0 still has a buffer to point to.
        std::vector<unsigned char> bytes(sizes[i] + 1);
        for (unsigned k = 0; k < bytes.size(); ++k) {
            // The pattern shifts with the message and with the position: byte 2 of message 1 is
            // 255 - 7 - 2 = 246. The lowest value is 138, for message 5 at k = 82, so no byte is
            // zero and a leftover cannot pass for a cleared one.
            bytes[k] = static_cast<unsigned char>(0xFF - 7 * i - k);
        }
        packet.SerialiseBytes(bytes.data(), sizes[i]);
        KcPtr<KmBase> message;
        if (i % 2 == 0) {
            message = new KmMultiplayUpdateSim(i + 1, 0.25f * i, 0.5f, i % 4 == 0, packet);
        } else {
            // The name grows as well, from 5 characters in message 1 to 35 in message 7, so the
            // packet starts at a different offset each time.
            message = new KmMultiplayCreateSim(i + 1, 0.0f, std::string(i * 5, 'n').c_str(), i % 3 == 0, packet);
        }
        joiner.m_device->SendMessage(1, 0, message, true, 0);
        // As heard: from the joiner's player.
        message->SetSenderPlayer(2);
        sent.push_back(Encoded(*message));
    }
    std::vector<KcPtr<KmBase>> heard;
    ASSERT_TRUE(bed.RunUntil([&] {
        // The predicate is evaluated again and again, so the list is rebuilt each time; otherwise
        // the same messages would pile up and the sizes would never agree.
        heard.clear();
        std::copy_if(host.m_listener->m_heard.begin(), host.m_listener->m_heard.end(), std::back_inserter(heard),
                     [](const KcPtr<KmBase>& message) {
                         return message->ID() == KmMultiplayUpdateSim::m_KmMultiplayUpdateSim_id ||
                                message->ID() == KmMultiplayCreateSim::m_KmMultiplayCreateSim_id;
                     });
        return heard.size() == sizes.size();
    }));
    // Comparing by index also checks the order: updates and creates arrive in one sequence, as
    // they were sent.
    for (unsigned i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(Encoded(*heard[i]), sent[i]) << "message " << i;
    }
}

TEST(NetworkDeviceUDPTest, AMessageLargerThanADatagramIsRefusedAtSend)
{
    cTestbed bed;
    cTestbed::sNode& host = bed.Host(4);
    cTestbed::sNode& joiner = bed.Joiner(Address(host));
    ASSERT_TRUE(bed.RunUntil([&] { return joiner.m_device->IsClientSession(); }));
    KcTraceCapture trace;
    // The two sizes lie on either side of what fits into one datagram. Each serves as the label
    // too, so the list of labels says which got through.
    for (unsigned size : {1300u, 1400u}) {
        KcBitArchive packet(KcArchive::Store);
        std::vector<unsigned char> bytes(size, 0xAB);
        packet.SerialiseBytes(bytes.data(), size);
        joiner.m_device->SendMessage(1, 0, new KmMultiplayCreateSim(size, 0.0f, "big", false, packet), true, 0);
    }
    ASSERT_TRUE(bed.RunUntil([&] { return netudptest::ReliableLabels(*host.m_listener).size() == 1; }));
    // Time for the larger message to turn up, had it been sent after all.
    bed.Run(200);
    EXPECT_EQ(netudptest::ReliableLabels(*host.m_listener), (std::vector<unsigned>{1300}));
    EXPECT_TRUE(trace.Contains("Refused to send a KmMultiplayCreateSim of"));
}

TEST(NetworkDeviceUDPTest, AHostThatAcknowledgesNothingIsSilentOnceTheQueueIsFull)
{
    cTestbed bed;
    cTestbed::sNode& host = bed.Host(4);
    cTestbed::sNode& joiner = bed.Joiner(Address(host));
    ASSERT_TRUE(bed.RunUntil([&] { return joiner.m_device->IsClientSession(); }));
    // The host is no longer updated.
    for (unsigned label = 0; label < netudp::send_queue_limit && joiner.m_device->IsClientSession(); ++label) {
        joiner.m_device->SendMessage(1, 0, new KmMultiplayCreateSim(label, 0.0f, "sim", false, TestPacket()), true, 0);
    }
    EXPECT_TRUE(joiner.m_device->IsClientSession());
    // One message beyond the limit ends the session within the call itself.
    joiner.m_device->SendMessage(1, 0, new KmMultiplayCreateSim(0, 0.0f, "sim", false, TestPacket()), true, 0);
    EXPECT_FALSE(joiner.m_device->IsInSession());
    // Only the joiner is updated, not the bed, so the host still cannot answer. The listener is
    // looked at after this update.
    joiner.m_device->Update();
    EXPECT_EQ(joiner.m_listener->m_heard.back()->ID(), KmNetworkSessionLost::m_KmNetworkSessionLost_id);
}

TEST(NetworkDeviceUDPTest, DisconnectEndAndLeaveAreAnnounced)
{
    cTestbed bed;
    cTestbed::sNode& host = bed.Host(8);
    cTestbed::sNode& first = bed.Joiner(Address(host));
    cTestbed::sNode& second = bed.Joiner(Address(host));
    ASSERT_TRUE(bed.RunUntil([&] { return first.m_device->IsClientSession() && second.m_device->IsClientSession(); }));
    // The host's listener hears of this leave as well, although the host itself brought it about.
    host.m_device->DisconnectClient(2);
    ASSERT_TRUE(bed.RunUntil([&] { return !first.m_device->IsInSession(); }));
    EXPECT_EQ(first.m_listener->m_heard.back()->ID(), KmNetworkSessionLost::m_KmNetworkSessionLost_id);
    EXPECT_EQ(host.m_listener->Clients(KmNetworkClientLeave::m_KmNetworkClientLeave_id), (std::vector<unsigned>{2}));

    // The same socket joining afresh is a new player.
    first.m_device->JoinSession(0, first.m_listener->ID());
    ASSERT_TRUE(bed.RunUntil([&] { return first.m_device->IsClientSession(); }));
    // Numbers are not handed out again: 2 is free by now, yet the new player gets 4, the next
    // after 3.
    EXPECT_EQ(first.m_device->PlayerID(), 4);
    second.m_device->EndSession();
    ASSERT_TRUE(bed.RunUntil(
        [&] { return host.m_listener->Clients(KmNetworkClientLeave::m_KmNetworkClientLeave_id).size() == 2; }));
    EXPECT_EQ(host.m_listener->Clients(KmNetworkClientLeave::m_KmNetworkClientLeave_id), (std::vector<unsigned>{2, 3}));

    host.m_device->EndSession();
    ASSERT_TRUE(bed.RunUntil([&] { return !first.m_device->IsInSession(); }));
    EXPECT_EQ(first.m_listener->m_heard.back()->ID(), KmNetworkSessionLost::m_KmNetworkSessionLost_id);
}

TEST(NetworkDeviceUDPTest, ASilentJoinerLeavesAfterTheKeepAliveTimeout)
{
    // A keep-alive timeout of 0.3 seconds, so the 700 ms run below spans it more than twice.
    cTestbed bed(0.3f);
    cTestbed::sNode& host = bed.Host(8);
    cTestbed::sNode& joiner = bed.Joiner(Address(host));
    ASSERT_TRUE(bed.RunUntil([&] { return joiner.m_device->IsClientSession(); }));
    // Kept alive while both are updated, well past the timeout.
    bed.Run(700);
    EXPECT_TRUE(host.m_listener->Heard(KmNetworkClientLeave::m_KmNetworkClientLeave_id).empty());
    joiner.m_device->Terminate();
    ASSERT_TRUE(
        bed.RunUntil([&] { return !host.m_listener->Heard(KmNetworkClientLeave::m_KmNetworkClientLeave_id).empty(); }));
}

TEST(NetworkDeviceUDPTest, StreamsSurviveALossyRelay)
{
    cTestbed bed;
    cTestbed::sNode& host = bed.Host(4);
    // The host has to exist first, since the relay sends on to its bound port.
    netudptest::cRelay relay(host.m_device->BoundPort(), 20261217);
    // The relay moves datagrams only when stepped. Every wait from here on has to be given this
    // function, or the two sides are cut off from each other.
    const auto step = [&] { relay.Step(); };
    cTestbed::sNode& joiner = bed.Joiner("127.0.0.1:" + std::to_string(relay.Port()), step);
    ASSERT_TRUE(bed.RunUntil([&] { return joiner.m_device->IsClientSession(); }, 10000, step));
    // In bursts the relay's socket holds.
    const unsigned count = 300;
    // Ten bursts of 30 labels in each direction, starting at 1, 31 and so on up to 271, with a
    // short run between them to empty the relay's socket.
    for (unsigned first = 1; first <= count; first += 30) {
        SendMix(*joiner.m_device, 1, first, 30);
        SendMix(*host.m_device, 2, first, 30);
        bed.Run(10, step);
    }
    const std::vector<unsigned> reliable = ReliableSent(count);
    ASSERT_TRUE(bed.RunUntil(
        [&] {
            // At least, not exactly: a duplicate would overshoot an exact count and end in a
            // timeout, while this lets the comparison below show which label came twice.
            return netudptest::ReliableLabels(*host.m_listener).size() >= reliable.size() &&
                   netudptest::ReliableLabels(*joiner.m_listener).size() >= reliable.size();
        },
        20000, step));
    // Late replays and copies still in the relay arrive and change nothing.
    bed.Run(1000, step);
    // Unless the relay really lost, doubled and replayed datagrams, the checks that follow would
    // prove nothing.
    EXPECT_GT(relay.Dropped(), 0u);
    EXPECT_GT(relay.Copied(), 0u);
    EXPECT_GT(relay.Replayed(), 0u);
    for (const netudptest::cListener* listener : {host.m_listener.get(), joiner.m_listener.get()}) {
        EXPECT_EQ(netudptest::ReliableLabels(*listener), reliable);
        const std::vector<unsigned> unreliable = netudptest::UnreliableLabels(*listener);
        // Unreliable messages may arrive in any order, so a sorted copy brings equal labels
        // together for the search for duplicates.
        std::vector<unsigned> sorted = unreliable;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
        // Of 300 labels 100 go out unreliably. Fewer must arrive, because a lost one is not sent
        // again, but not none.
        EXPECT_LT(unreliable.size(), count / 3);
        EXPECT_GT(unreliable.size(), 0u) << (listener == host.m_listener.get() ? "host" : "joiner");
    }
    EXPECT_TRUE(IsIncreasing(netudptest::ReliableLabels(*host.m_listener)));
}
