#pragma once

#include <deque>
#include <vector>

#include "engine/net/NetworkDevice.h"

// A network device that captures what it is asked to send and delivers what
// the test injects, registered by class name as a real device is. Injected
// wire messages take the same road as a real device's: stored, read back by
// their id alone, and stamped with the sender player the test names.
class KcCaptureNetworkDevice : public KiNetworkDevice
{
    KM_DECLARE_CLASS(KcCaptureNetworkDevice);

public:
    struct sSent
    {
        unsigned char m_player;
        unsigned m_id;
        KcPtr<KmBase> m_message;
        bool m_guaranteed;
        int m_reserved;
        // Sent with SendControlMessage.
        bool m_control;
    };

    // What the operations answer; a test changes them before the call.
    struct sAnswers
    {
        bool m_lobby_session = false;
        bool m_initialise = true;
        bool m_set_protocol = true;
        bool m_connect_to_address = true;
        bool m_connect = true;
        bool m_host_session = true;
        bool m_join_session = true;
        bool m_join_lobby_session = false;
        unsigned char m_host_player_id = 1;
        KcString m_join_refusal;
    };

    // Its making, Initialise, Terminate and its end go to the call log as
    // "network.<operation>", the server application class after
    // "network.SetServerApplicationClass ". It starts with the answers of new
    // devices.
    KcCaptureNetworkDevice();
    ~KcCaptureNetworkDevice() override;

    bool IsLobbySession() const override { return m_answers.m_lobby_session; }
    bool Initialise() override;
    void SetServerApplicationClass(const KcString& class_name) override;
    void Terminate() override;
    bool SetProtocol(int) override { return m_answers.m_set_protocol; }
    bool ConnectToAddress(const KcString&) override { return m_answers.m_connect_to_address; }
    bool Connect() override { return m_answers.m_connect; }
    void BeginSessionSearch() override {}
    const KcList<KcString>& Sessions() override { return m_sessions; }
    int SessionPlayers(int) override { return 0; }
    int SessionMaxPlayers(int) override { return 0; }
    void EndSessionSearch() override {}
    // A session that starts makes the device a host or a client with the
    // listener given.
    bool HostSession(const KcString&, unsigned listener, int) override;
    bool JoinSession(int, unsigned listener) override;
    bool JoinLobbySession(unsigned listener) override;
    void EndSession() override;
    unsigned char HostPlayerID() const override { return m_answers.m_host_player_id; }
    bool IsServerSession() const override { return m_server; }
    bool IsClientSession() const override { return m_client; }
    bool IsInSession() const override { return m_server || m_client; }
    void DisconnectClient(unsigned char player) override { m_disconnected.push_back(player); }
    void SetPlayerJoined(unsigned char player) override { m_joined.push_back(player); }
    KcString JoinRefusal() const override { return m_answers.m_join_refusal; }
    // Delivers everything injected so far, in order.
    void Update() override;
    void SendMessage(unsigned char player, unsigned id, KcPtr<KmBase> message, bool guaranteed, int reserved) override;
    using KiNetworkDevice::SendMessage;
    void SendControlMessage(unsigned char player, KcPtr<KmBase> message) override;

    sAnswers& Answers() { return m_answers; }
    // What devices made from now on answer; tests reset it when done.
    static sAnswers& AnswersOfNewDevices();
    void SetSessions(bool server, bool client);
    void SetProtocols(const KcList<KcString>& protocols) { m_protocols = protocols; }
    unsigned Listener() const { return m_listener; }
    const std::vector<sSent>& Sent() const { return m_sent; }
    void ClearSent() { m_sent.clear(); }
    const std::vector<unsigned char>& Disconnected() const { return m_disconnected; }
    // The players the listener said joined, in order.
    const std::vector<unsigned char>& Joined() const { return m_joined; }

    // A message from another machine's player to the object target (0: to
    // the listener), in its wire form.
    void Inject(unsigned char sender_player, KmBase& message, unsigned target = 0);
    // Bytes as they came off the wire with the id the transport framed them
    // with; the reader decides what they are.
    void InjectWire(unsigned char sender_player, unsigned id, const std::vector<unsigned char>& bytes,
                    unsigned target = 0);
    // A message the device makes itself (join, leave, session lost), handed
    // over as it is.
    void InjectDeviceMessage(KcPtr<KmBase> message);
    // The same, delivered at once with everything injected before it.
    void DeliverDeviceMessage(KcPtr<KmBase> message);
    // Wire messages the reader refused.
    unsigned Dropped() const { return m_dropped; }

private:
    struct sInjected
    {
        unsigned char m_player;
        unsigned m_id;
        std::vector<unsigned char> m_bytes;
        unsigned m_target;
        // A device message, delivered without the wire.
        KcPtr<KmBase> m_device_message;
    };

    bool StartSession(bool answer, unsigned listener, bool server);
    void Deliver(const sInjected& injected);

    sAnswers m_answers;
    bool m_server = false;
    bool m_client = false;
    unsigned m_listener = 0;
    unsigned m_dropped = 0;
    std::vector<sSent> m_sent;
    std::vector<unsigned char> m_disconnected;
    std::vector<unsigned char> m_joined;
    std::deque<sInjected> m_injected;
    KcList<KcString> m_sessions;
};
