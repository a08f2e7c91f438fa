/*
 * Stands in for a network without opening a connection: setup calls report success, and session
 * queries answer from two flags that the test sets. Messages sent through either send method end
 * up in one list, which the test reads back through Sent.
 */
#pragma once

#include <vector>

#include "engine/net/NetworkDevice.h"

// A network device that only records what it is asked to send, registered by
// class name as a real device is.
class KcRecordingNetworkDevice : public KiNetworkDevice
{
    KM_DECLARE_CLASS(KcRecordingNetworkDevice);

public:
    // One message as passed to the device, with the fields in the order that the send methods'
    // brace initialisers rely on.
    struct sSent
    {
        unsigned char m_player;
        unsigned m_id;
        KcPtr<KmBase> m_message;
        bool m_guaranteed;
        int m_reserved;
    };

    bool IsLobbySession() const override { return false; }
    bool Initialise() override { return true; }
    void SetServerApplicationClass(const KcString&) override {}
    void Terminate() override {}
    bool SetProtocol(int) override { return true; }
    bool ConnectToAddress(const KcString&) override { return true; }
    bool Connect() override { return true; }
    void BeginSessionSearch() override {}
    // Nothing here fills the list, so a search finds no sessions.
    const KcList<KcString>& Sessions() override { return m_sessions; }
    int SessionPlayers(int) override { return 0; }
    int SessionMaxPlayers(int) override { return 0; }
    void EndSessionSearch() override {}
    bool HostSession(const KcString&, unsigned, int) override { return true; }
    bool JoinSession(int, unsigned) override { return true; }
    bool JoinLobbySession(unsigned) override { return false; }
    void EndSession() override {}
    unsigned char HostPlayerID() const override { return 1; }
    bool IsServerSession() const override { return m_server; }
    bool IsClientSession() const override { return m_client; }
    // Hosting, joining or both count as being in a session; hosting or joining through the device
    // leaves the flags as they are.
    bool IsInSession() const override { return m_server || m_client; }
    void DisconnectClient(unsigned char) override {}
    void Update() override {}
    void SendMessage(unsigned char player, unsigned id, KcPtr<KmBase> message, bool guaranteed, int reserved) override;
    using KiNetworkDevice::SendMessage;
    void SendControlMessage(unsigned char player, KcPtr<KmBase> message) override;

    void SetSessions(bool server, bool client);
    // The reference follows later sends, but a further send may move the elements.
    const std::vector<sSent>& Sent() const { return m_sent; }

private:
    bool m_server = false;
    bool m_client = false;
    std::vector<sSent> m_sent;
    KcList<KcString> m_sessions;
};
