/*
 * Checks a network device that records what it is told to send and lets a test play the other
 * side. Outgoing messages end up in Sent, while injected ones wait in the device until Update
 * hands them to the listener whose ID was given when the session was hosted or joined. A test
 * therefore opens a session, injects, calls Update and only then looks at the listener. Results of
 * calls such as Initialise or JoinSession can be set beforehand through Answers.
 */
#include "support/CaptureNetworkDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/net/ControlMessages.h"
#include "engine/net/GameMessages.h"
#include "engine/net/NetworkMessages.h"
#include "engine/utils/Debug.h"
#include "support/MessageTesting.h"

namespace
{
// The listener of a session: records what reaches it.
class CaptureListener : public KcObject
{
    KM_DECLARE_CLASS(CaptureListener);

    // Keeps the pointer itself, so the test can still read the message after Update has returned.
    void OnMessage(KcPtr<KmBase> message) override { m_received.push_back(message); }

    std::vector<KcPtr<KmBase>> m_received;
};

KM_DEFINE_CLASS(CaptureListener, KcObject);
}  // namespace

TEST(CaptureNetworkDeviceTest, CapturesWhatItIsAskedToSend)
{
    KcCaptureNetworkDevice device;
    KcPtr<KmBase> ready(new KmMultiplayClientReady(4));
    KcPtr<KmBase> update(new KmMultiplayDestroySim(4, 1.0f));
    // Control and game messages share one list in the order of sending, told apart by their
    // control flag.
    device.SendControlMessage(1, ready);
    device.SendMessage(1, 0x01000009, update, false, 0);

    ASSERT_EQ(device.Sent().size(), 2u);
    const auto& control = device.Sent()[0];
    EXPECT_EQ(control.m_player, 1);
    // The very object passed in is recorded, not a copy of it.
    EXPECT_EQ(control.m_message.Get(), ready.Get());
    EXPECT_TRUE(control.m_control);
    const auto& game = device.Sent()[1];
    EXPECT_EQ(game.m_id, 0x01000009u);
    EXPECT_FALSE(game.m_guaranteed);
    EXPECT_FALSE(game.m_control);
}

TEST(CaptureNetworkDeviceTest, AnswersAsTheTestSays)
{
    KcCaptureNetworkDevice device;
    CaptureListener listener;
    // Turns down each of these calls, to show that a refused host or join leaves no session
    // behind.
    device.Answers().m_initialise = false;
    device.Answers().m_set_protocol = false;
    device.Answers().m_connect_to_address = false;
    device.Answers().m_host_session = false;
    device.Answers().m_join_session = false;
    device.Answers().m_host_player_id = 3;
    KcList<KcString> protocols;
    protocols.AddTail("UDP");
    device.SetProtocols(protocols);

    EXPECT_FALSE(device.Initialise());
    EXPECT_FALSE(device.SetProtocol(0));
    EXPECT_FALSE(device.ConnectToAddress("127.0.0.1"));
    EXPECT_FALSE(device.HostSession("game", listener.ID(), 4));
    EXPECT_FALSE(device.JoinSession(0, listener.ID()));
    EXPECT_FALSE(device.IsInSession());
    EXPECT_EQ(device.HostPlayerID(), 3);
    // The protocol list belongs to the interface class and is read without a device.
    ASSERT_EQ(KiNetworkDevice::Protocols().Count(), 1u);
    EXPECT_EQ(*KiNetworkDevice::Protocols().begin(), KcString("UDP"));

    // Only this answer changes. Joining opens a client session, where hosting would have made the
    // device the server.
    device.Answers().m_join_session = true;
    EXPECT_TRUE(device.JoinSession(0, listener.ID()));
    EXPECT_TRUE(device.IsClientSession());
    EXPECT_FALSE(device.IsServerSession());
    EXPECT_EQ(device.Listener(), listener.ID());
    device.EndSession();
    EXPECT_FALSE(device.IsInSession());
}

TEST(CaptureNetworkDeviceTest, InjectedMessagesCrossTheWireAndReachTheListenerInUpdate)
{
    KcCaptureNetworkDevice device;
    CaptureListener listener;
    ASSERT_TRUE(device.HostSession("game", listener.ID(), 4));

    // The header byte says player 9; the device says who sent it.
    KmMultiplayClientInfo info(0x02000001, 17, "Archer");
    info.SetSenderPlayer(9);
    // With no address given, the message goes to the listener of the session.
    device.Inject(2, info);
    device.Inject(3, *KcPtr<KmBase>(new KmMultiplayDestroySim(0x03000002, 1.0f)), listener.ID());
    // Addressed to an ID one above the listener's, so of the four messages injected only three
    // arrive.
    device.Inject(3, *KcPtr<KmBase>(new KmMultiplayDestroySim(0x03000003, 1.0f)), listener.ID() + 1);
    device.InjectDeviceMessage(new KmNetworkClientJoin(0, 3));
    // Nothing is delivered at the time of injection.
    EXPECT_TRUE(listener.m_received.empty());

    device.Update();
    ASSERT_EQ(listener.m_received.size(), 3u);
    // The cast relies on delivery in the order of injection, which puts the client info first.
    const auto& read = static_cast<const KmMultiplayClientInfo&>(*listener.m_received[0]);
    // A different object arrives, because the message was written out and read back on the way.
    EXPECT_NE(&read, &info);
    // Player 2 comes from the Inject call and replaces the 9 set in the message.
    EXPECT_EQ(read.SenderPlayer(), 2);
    EXPECT_EQ(read.Sender(), 0x02000001u);
    EXPECT_EQ(read.Player(), KcString("Archer"));
    EXPECT_EQ(listener.m_received[1]->Sender(), 0x03000002u);
    EXPECT_EQ(listener.m_received[1]->SenderPlayer(), 3);
    EXPECT_EQ(listener.m_received[2]->ID(), KmNetworkClientJoin::m_KmNetworkClientJoin_id);

    // The first update emptied the queue, so nothing is delivered twice.
    device.Update();
    EXPECT_EQ(listener.m_received.size(), 3u);
}

TEST(CaptureNetworkDeviceTest, WhatTheWireReaderRefusesNeverArrives)
{
    KcCaptureNetworkDevice device;
    CaptureListener listener;
    ASSERT_TRUE(device.JoinSession(0, listener.ID()));
    const std::string leave = message_testing::Stored(*KcPtr<KmBase>(new KmNetworkClientLeave(0, 2)));
    const std::string ready = message_testing::Stored(*KcPtr<KmBase>(new KmMultiplayClientReady(1)));
    // A peer cannot make the device's own messages, nor send a short one.
    device.InjectWire(1, KmNetworkClientLeave::m_KmNetworkClientLeave_id, {leave.begin(), leave.end()});
    // One byte is cut from the end. The same bytes are sent whole right after, which shows that
    // the length alone caused the refusal.
    device.InjectWire(1, KmMultiplayClientReady::m_KmMultiplayClientReady_id, {ready.begin(), ready.end() - 1});
    device.InjectWire(1, KmMultiplayClientReady::m_KmMultiplayClientReady_id, {ready.begin(), ready.end()});

    device.Update();
    // Reads off any error the refused messages left, so it does not linger into a later test.
    KDebugLastError();
    // Counts the device's own message and the short one; the complete one is not among them.
    EXPECT_EQ(device.Dropped(), 2u);
    ASSERT_EQ(listener.m_received.size(), 1u);
    EXPECT_EQ(listener.m_received[0]->ID(), KmMultiplayClientReady::m_KmMultiplayClientReady_id);
}
