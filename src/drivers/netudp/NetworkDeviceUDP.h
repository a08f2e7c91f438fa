#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "drivers/netudp/Address.h"
#include "drivers/netudp/Channel.h"
#include "drivers/netudp/Datagram.h"
#include "engine/net/NetworkDevice.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/Debug.h"

// The network device over UDP on the game thread: one non-blocking socket,
// read in Update. The host is player 1 and admits joiners as 2, 3 ...; every
// joiner talks to the host alone. A joiner is admitted once it has echoed a
// challenge sent to its address, and its later datagrams carry the token the
// host gave it. A joiner counts towards the session's limit once the
// host's listener says it joined; until then it leaves one control timeout
// after it last sent a record. No lobby.
class kcNetworkDeviceUDP : public KiNetworkDevice
{
    KM_DECLARE_CLASS(kcNetworkDeviceUDP);
    KM_DECLARE_PROPERTIES();

public:
    kcNetworkDeviceUDP();
    ~kcNetworkDeviceUDP() override;

    bool IsLobbySession() const override { return false; }
    bool Initialise() override;
    void SetServerApplicationClass(const KcString& class_name) override { m_server_class = class_name; }
    void Terminate() override;
    bool SetProtocol(int index) override;
    bool ConnectToAddress(const KcString& address) override;
    bool Connect() override;
    void BeginSessionSearch() override;
    const KcList<KcString>& Sessions() override;
    int SessionPlayers(int index) override;
    int SessionMaxPlayers(int index) override;
    void EndSessionSearch() override;
    bool HostSession(const KcString& name, unsigned listener, int max_players) override;
    bool JoinSession(int index, unsigned listener) override;
    bool JoinLobbySession(unsigned) override { return false; }
    void EndSession() override;
    unsigned char HostPlayerID() const override { return host_player; }
    bool IsServerSession() const override { return m_state == state_hosting; }
    bool IsClientSession() const override { return m_state == state_joined; }
    bool IsInSession() const override { return IsServerSession() || IsClientSession(); }
    void DisconnectClient(unsigned char player) override;
    void Update() override;
    void SendMessage(unsigned char player, unsigned id, KcPtr<KmBase> message, bool guaranteed, int reserved) override;
    using KiNetworkDevice::SendMessage;
    void SendControlMessage(unsigned char player, KcPtr<KmBase> message) override;
    void SetPlayerJoined(unsigned char player) override;

    // The port the socket is bound to; 0 while none is open.
    std::uint16_t BoundPort() const { return m_socket.Port(); }
    // This machine's player id in the session; 0 outside one.
    unsigned char PlayerID() const { return m_player; }
    KcString JoinRefusal() const override { return m_refusal; }
    const KcString& ServerApplicationClass() const { return m_server_class; }
    // Datagrams refused since the device was made: malformed, from an
    // address or with a token not of the session, or of an unknown kind.
    unsigned DroppedDatagrams() const { return m_dropped; }

    // Reads one datagram as if it had arrived from that address; the entry
    // of the socket loop, and of the fuzz target.
    void ReadDatagram(const unsigned char* bytes, unsigned count, const netudp::sAddress& from);

    static constexpr unsigned char host_player = 1;
    // Datagrams read in one Update (and in one call of Sessions).
    static constexpr unsigned datagrams_per_update = 512;
    // Sessions kept from one search.
    static constexpr unsigned max_search_results = 32;

private:
    enum eState
    {
        state_idle,
        state_joining,
        state_joined,
        state_hosting
    };

    struct sPeer
    {
        netudp::sAddress m_address;
        unsigned char m_player = 0;
        std::uint32_t m_token = 0;
        std::uint32_t m_nonce = 0;
        std::uint64_t m_heard = 0;
        // When it was admitted or last sent a record; a peer the listener
        // has not taken in leaves one control timeout after.
        std::uint64_t m_spoke = 0;
        bool m_joined = false;
        std::uint64_t m_sent = 0;
        bool m_ack_due = false;
        netudp::cChannel m_channel;
        // Records refused since the last one taken.
        KcRefusalRun m_refusals;
    };

    struct sFound
    {
        netudp::sAddress m_address;
        int m_players = 0;
        int m_max_players = 0;
    };

    // An address and join nonce that was admitted once; its echo is stale.
    struct sRetired
    {
        netudp::sAddress m_address;
        std::uint32_t m_nonce = 0;
    };

    std::uint64_t Now() const;
    bool OpenSocket();
    void Send(const netudp::sAddress& to, const netudp::cWriter& writer);
    void SendTo(sPeer& peer, const netudp::cWriter& writer);
    // Reads what has arrived, at most datagrams_per_update datagrams.
    void Pump();
    void Drop(const char* why, const netudp::sAddress& from, bool traced = true);

    // Host side.
    void OnSearch(netudp::cReader& reader, const netudp::sAddress& from);
    void OnJoin(netudp::cReader& reader, const netudp::sAddress& from);
    void OnEcho(netudp::cReader& reader, const netudp::sAddress& from);
    std::uint32_t Cookie(const netudp::sAddress& from, std::uint32_t nonce, std::uint64_t epoch) const;
    bool IsRetired(const netudp::sAddress& from, std::uint32_t nonce) const;
    netudp::eRefusal RefusalOf(const netudp::sAddress& from) const;
    void SendRefusal(const netudp::sAddress& to, std::uint32_t nonce, netudp::eRefusal reason);
    void Admit(const netudp::sAddress& from, std::uint32_t nonce);
    unsigned char FreePlayerID();
    void SendAccept(sPeer& peer);
    // Forgets the player and announces its leave.
    void RemovePeer(unsigned char player);
    sPeer* FindPeer(const netudp::sAddress& from);
    sPeer* FindPeer(unsigned char player);

    // Joiner side.
    void OnSession(netudp::cReader& reader, const netudp::sAddress& from);
    void OnHostReply(netudp::eKind kind, netudp::cReader& reader);
    void OnRefused(unsigned reason);
    void SendJoinRequest();
    void LoseSession();

    // Both sides.
    void OnData(netudp::cReader& reader, sPeer& peer, const netudp::sAddress& from);
    void OnLeave(netudp::cReader& reader, sPeer& peer, const netudp::sAddress& from);
    void Send(unsigned char player, unsigned target, KmBase& message, bool reliable);
    void SendLeave(sPeer& peer);
    // A peer that stopped answering or acknowledging.
    void OnSilent(const sPeer& peer);
    // Traces the count of the peer's run of refused records, if it had one.
    void EndRefusals(sPeer& peer);
    void Service();
    // Sends what is due to the peer; an empty datagram when it is owed an
    // acknowledgement or was sent nothing for quiet nanoseconds.
    void Flush(sPeer& peer, std::uint64_t now, std::uint64_t quiet);
    void Post(KmBase* message);
    void Deliver();

    KcString m_server_class;
    KcString m_session_name;
    udp::cSocket m_socket;
    // Set by ConnectToAddress: hosting, or the host to search and join.
    bool m_address_set = false;
    bool m_host_address = false;
    // Whether the open socket was bound for hosting.
    bool m_socket_hosts = false;
    netudp::sAddress m_remote;

    eState m_state = state_idle;
    KcString m_refusal;
    unsigned m_listener = 0;
    unsigned char m_player = 0;
    int m_max_players = 0;
    unsigned char m_last_player = host_player;
    std::uint64_t m_secret[2] = {0, 0};
    std::deque<sPeer> m_peers;
    std::deque<sRetired> m_retired;

    // Joining: the nonce of this attempt and when it began and last asked.
    std::uint32_t m_nonce = 0;
    std::uint32_t m_cookie = 0;
    bool m_challenged = false;
    std::uint64_t m_join_started = 0;
    std::uint64_t m_join_asked = 0;

    bool m_searching = false;
    unsigned m_search_sends = 0;
    std::uint64_t m_search_asked = 0;
    KcList<KcString> m_session_names;
    std::vector<sFound> m_found;

    // Reused for every message sent, so that sending allocates nothing.
    KcBitArchive m_store{KcArchive::Store};
    // The records of the data datagram being read, reused likewise.
    std::vector<netudp::sRecordIn> m_records;
    // Messages for the listener, received or made here, in order.
    std::vector<netudp::sIncoming> m_ready;
    std::vector<netudp::sIncoming> m_delivering;
    unsigned m_dropped = 0;
    unsigned char m_buffer[netudp::max_datagram + 1];
};
