// The network device over one UDP socket. A host answers searches and admits
// joiners through a stateless challenge; every joiner talks to the host
// alone. Each peer's messages travel in a cChannel (Channel.cpp); this file
// reads datagrams, runs the session's states and timers, and hands what
// arrived to the listener from Update.

#include "drivers/netudp/NetworkDeviceUDP.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "engine/net/MessageWire.h"
#include "engine/net/NetworkMessages.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"

using netudp::cReader;
using netudp::cWriter;
using netudp::sAddress;

namespace
{
// The class's configuration section.
KcString bind_address("0.0.0.0");
int game_port = 2302;
// In seconds. It also limits how long a join may go unanswered, and a quarter of it is the longest
// a peer is left without a datagram: 10 s gives a sign of life after 2.5 s.
float keep_alive_timeout = 10.0f;
// Players behind one router share an address; a few of them may join.
int peers_per_address = 4;

// Times in this device are counted in nanoseconds, so these intervals compare directly with
// differences of Now().
constexpr std::uint64_t millisecond = 1000000;
// Unacknowledged records are sent again after this long.
constexpr std::uint64_t resend_interval = 100 * millisecond;
// A joiner asks again after this long without an answer.
constexpr std::uint64_t join_interval = 250 * millisecond;
constexpr std::uint64_t search_interval = 300 * millisecond;
// With one send per search_interval, the fourth and last request leaves 0.9 s after the first at
// the earliest.
constexpr unsigned search_sends = 4;
// A challenge holds for the epoch it was made in and the next one.
constexpr std::uint64_t cookie_epoch = 8000 * millisecond;
// Admitted address and nonce pairs remembered, so that a replayed echo
// cannot admit anyone again.
constexpr unsigned retired_limit = 64;
// Player ids a host gives: every one above its own.
constexpr std::size_t player_ids = 255 - kcNetworkDeviceUDP::host_player;
constexpr std::uint64_t control_timeout =
    static_cast<std::uint64_t>(static_cast<double>(KiNetworkDevice::m_control_timeout) * 1e9);

std::uint32_t RandomWord()
{
    static std::random_device device;
    std::uint32_t word = 0;
    // Zero is drawn again, because HostSession takes a secret of two zero words as one not made
    // yet.
    while (word == 0) {
        word = device();
    }
    return word;
}

// The finalising steps of SplitMix64. Each step can be undone, so two different inputs never give
// the same 64-bit result; Cookie chains three calls to blend the secret with its inputs.
std::uint64_t Mix(std::uint64_t x)
{
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The configured values, read where they are used: the section may be loaded
// at any time. Out of range, the port is the default and the timeout bounded.
std::uint16_t GamePort()
{
    return game_port >= 0 && game_port <= 65535 ? static_cast<std::uint16_t>(game_port) : 2302;
}

std::size_t PeersPerAddress()
{
    // A configured zero or negative number still lets one peer in from each address.
    return static_cast<std::size_t>(std::clamp(peers_per_address, 1, 255));
}

std::uint64_t KeepAliveNanoseconds()
{
    // The test is written so that a NaN fails it and becomes 0.1 s as well. The upper bound keeps
    // the product far inside 64 bits.
    const float seconds = keep_alive_timeout >= 0.1f ? std::min(keep_alive_timeout, 3600.0f) : 0.1f;
    return static_cast<std::uint64_t>(static_cast<double>(seconds) * 1e9);
}

// The moment in then must not be later than now: the unsigned difference would wrap to a huge
// number and the interval would count as over.
bool IsAhead(std::uint64_t now, std::uint64_t then, std::uint64_t interval)
{
    return now - then >= interval;
}
}  // namespace

KM_DEFINE_CLASS(kcNetworkDeviceUDP, KiNetworkDevice);
KM_BEGIN_PROPERTIES(kcNetworkDeviceUDP)
KM_STATIC_PROPERTY(bind_address, "bind_address", KtString), KM_STATIC_PROPERTY(game_port, "game_port", KtInt),
    KM_STATIC_PROPERTY(keep_alive_timeout, "keep_alive_timeout", KtFloat),
    KM_STATIC_PROPERTY(peers_per_address, "peers_per_address", KtInt),
    KM_END_PROPERTIES(kcNetworkDeviceUDP, KiNetworkDevice);

kcNetworkDeviceUDP::kcNetworkDeviceUDP()
{
    m_protocols.AddTail("UDP/IP");
}

kcNetworkDeviceUDP::~kcNetworkDeviceUDP()
{
    Terminate();
}

// A new secret voids every challenge already sent, since Cookie no longer gives the same value for
// it.
bool kcNetworkDeviceUDP::Initialise()
{
    m_secret[0] = (static_cast<std::uint64_t>(RandomWord()) << 32) | RandomWord();
    m_secret[1] = (static_cast<std::uint64_t>(RandomWord()) << 32) | RandomWord();
    return true;
}

void kcNetworkDeviceUDP::Terminate()
{
    // The session ends before the socket closes, because the leave datagrams still have to go out
    // through it. With m_address_set cleared, neither hosting nor searching works until
    // ConnectToAddress succeeds again.
    EndSession();
    EndSessionSearch();
    m_socket.Close();
    m_address_set = false;
}

bool kcNetworkDeviceUDP::SetProtocol(int index)
{
    return index == 0;
}

// An empty address chooses the role of host; anything else is parsed as the host to search or
// join, with the configured game port handed to the parser.
bool kcNetworkDeviceUDP::ConnectToAddress(const KcString& address)
{
    // While joining or joined, datagrams are accepted only from m_remote, so changing it would cut
    // the session off from its host.
    if (IsInSession() || m_state == state_joining) {
        KTrace(1, "The UDP device cannot change its address during a session\n");
        return false;
    }
    m_host_address = address.IsEmpty();
    // Cleared before parsing, so that an address that does not parse leaves the device unconnected
    // and not pointing at the previous host.
    m_address_set = false;
    if (!m_host_address && !netudp::ParseAddress(address, GamePort(), m_remote)) {
        KTrace(1, "\"%s\" is not a host address\n", address.CString());
        return false;
    }
    m_address_set = true;
    return Connect();
}

bool kcNetworkDeviceUDP::Connect()
{
    if (!m_address_set) {
        return false;
    }
    // An open socket is kept only if it was bound for the same role, since a host and a joiner
    // bind to different ports.
    return (m_socket.IsOpen() && m_socket_hosts == m_host_address) || OpenSocket();
}

bool kcNetworkDeviceUDP::OpenSocket()
{
    sAddress local;
    if (!udp::ParseIP(bind_address.CString(), local.m_ip)) {
        KTrace(1, "The bind address \"%s\" is not an IPv4 address\n", bind_address.CString());
        return false;
    }
    // Port 0 lets the system pick a free port for a joiner.
    local.m_port = m_host_address ? GamePort() : 0;
    if (!m_socket.Open()) {
        KTrace(1, "Could not make a UDP socket: %s\n", std::strerror(errno));
        return false;
    }
    // Bind returns an errno value, with zero for success.
    if (const int error = m_socket.Bind(local)) {
        KTrace(1, "Could not bind a UDP socket to %s: %s\n", netudp::AddressText(local).CString(),
               std::strerror(error));
        m_socket.Close();
        return false;
    }
    m_socket_hosts = m_host_address;
    // Read back from the socket, because a joiner's port is known only once the system has chosen
    // it.
    local.m_port = m_socket.Port();
    KTrace(2, "UDP device bound to %s\n", netudp::AddressText(local).CString());
    return true;
}

// The socket of a host must be bound to the game port; a joiner's to any.
bool kcNetworkDeviceUDP::HostSession(const KcString& name, unsigned listener, int max_players)
{
    // Connect comes last in the test, so a socket is opened only when the other conditions already
    // hold.
    if (!m_address_set || !m_host_address || m_state != state_idle || !Connect()) {
        KTrace(1, "The UDP device can host only after connecting to an empty address\n");
        return false;
    }
    // The player limit and the length of the name each travel as one byte in the answer to a
    // search. The limit counts the host too, so 1 means a session nobody can join.
    if (max_players < 1 || max_players > 255 || name.Length() > netudp::max_session_name) {
        KTrace(1, "Cannot host \"%s\" for %d players\n", name.CString(), max_players);
        return false;
    }
    // Hosting works without an earlier call to Initialise, but challenges must never be made from
    // an unset secret.
    if (m_secret[0] == 0 && m_secret[1] == 0) {
        Initialise();
    }
    m_session_name = name;
    m_listener = listener;
    m_max_players = max_players;
    m_player = host_player;
    // The first joiner therefore gets host_player + 1.
    m_last_player = host_player;
    m_state = state_hosting;
    KTrace(2, "Hosting \"%s\" on port %u\n", name.CString(), m_socket.Port());
    return true;
}

// Starts the handshake and returns at once; true means only that asking has begun. The outcome
// comes through Update, as a KmNetworkClientJoin with our own id or a KmNetworkSessionLost.
bool kcNetworkDeviceUDP::JoinSession(int index, unsigned listener)
{
    if (m_state != state_idle || index < 0 || static_cast<unsigned>(index) >= m_found.size() || !m_socket.IsOpen()) {
        KTrace(1, "No session %d to join\n", index);
        return false;
    }
    m_remote = m_found[static_cast<unsigned>(index)].m_address;
    m_listener = listener;
    m_state = state_joining;
    // A new nonce for each attempt lets OnHostReply tell its answers from late ones to an earlier
    // attempt.
    m_nonce = RandomWord();
    m_refusal = KcString();
    // Makes SendJoinRequest send a plain join; the echo has to wait for a cookie.
    m_challenged = false;
    m_join_started = Now();
    SendJoinRequest();
    return true;
}

// The local side's own way out, from any state. Unlike LoseSession it tells the peers, posts
// nothing to the listener and throws away messages not yet delivered. Each leave is sent once; a
// peer that misses it notices the silence by its own timeout.
void kcNetworkDeviceUDP::EndSession()
{
    for (sPeer& peer : m_peers) {
        SendLeave(peer);
        EndRefusals(peer);
    }
    m_peers.clear();
    m_ready.clear();
    m_state = state_idle;
    m_player = 0;
}

void kcNetworkDeviceUDP::DisconnectClient(unsigned char player)
{
    if (m_state != state_hosting) {
        return;
    }
    for (auto peer = m_peers.begin(); peer != m_peers.end(); ++peer) {
        if (peer->m_player == player) {
            // The leave needs the peer's address and token, so it goes before the removal.
            // RemovePeer erases from the list being walked, so the loop must not go on afterwards.
            SendLeave(*peer);
            RemovePeer(player);
            return;
        }
    }
}

void kcNetworkDeviceUDP::BeginSessionSearch()
{
    m_found.clear();
    m_session_names.RemoveAll();
    m_searching = m_address_set && !m_host_address && m_socket.IsOpen();
    if (!m_searching) {
        KTrace(1, "The UDP device searches only after connecting to a host address\n");
        return;
    }
    m_search_sends = 0;
    // Dated back by one interval, so that the call to Sessions below sends the first request
    // immediately.
    m_search_asked = Now() - search_interval;
    Sessions();
}

// Polling this is what drives a search: it reads waiting answers and repeats the request when one
// is due. During a session it only returns the last list and leaves the socket to Update.
const KcList<KcString>& kcNetworkDeviceUDP::Sessions()
{
    if (!m_searching || IsInSession()) {
        return m_session_names;
    }
    Pump();
    const std::uint64_t now = Now();
    // Asking stops as soon as one session has answered, or after search_sends requests.
    if (m_found.empty() && m_search_sends < search_sends && IsAhead(now, m_search_asked, search_interval)) {
        cWriter writer;
        // Zeros that fill the request up to search_size, the length OnSearch reads.
        const unsigned char padding[netudp::search_size - 17] = {};
        writer.U8(netudp::kind_search);
        writer.GUID(ApplicationGUID());
        writer.Bytes(padding, sizeof(padding));
        Send(m_remote, writer);
        ++m_search_sends;
        m_search_asked = now;
    }
    return m_session_names;
}

int kcNetworkDeviceUDP::SessionPlayers(int index)
{
    return index >= 0 && static_cast<unsigned>(index) < m_found.size() ? m_found[index].m_players : 0;
}

int kcNetworkDeviceUDP::SessionMaxPlayers(int index)
{
    return index >= 0 && static_cast<unsigned>(index) < m_found.size() ? m_found[index].m_max_players : 0;
}

void kcNetworkDeviceUDP::EndSessionSearch()
{
    // The sessions found are kept, so an index into the list can still be given to JoinSession.
    m_searching = false;
}

// The order matters. Pump refreshes when each peer was last heard before Service judges its
// silence, Service sends the acknowledgements that Pump made due, and Deliver hands over in the
// same call whatever either of them queued.
void kcNetworkDeviceUDP::Update()
{
    Pump();
    Service();
    Deliver();
}

void kcNetworkDeviceUDP::SendMessage(unsigned char player, unsigned id, KcPtr<KmBase> message, bool guaranteed, int)
{
    if (message) {
        Send(player, id, *message, guaranteed);
    }
}

void kcNetworkDeviceUDP::SendControlMessage(unsigned char player, KcPtr<KmBase> message)
{
    if (message) {
        // Target 0 means the listener, whatever its id, as Deliver treats it. Control messages are
        // always sent reliably.
        Send(player, 0, *message, true);
    }
}

std::uint64_t kcNetworkDeviceUDP::Now() const
{
    return KnTimeWin32::Counter();
}

void kcNetworkDeviceUDP::Send(const sAddress& to, const cWriter& writer)
{
    m_socket.Send(to, writer.Data(), writer.Size());
}

void kcNetworkDeviceUDP::SendTo(sPeer& peer, const cWriter& writer)
{
    Send(peer.m_address, writer);
    // Any datagram to the peer counts, so Flush sends a bare sign of life only when nothing else
    // has gone out lately.
    peer.m_sent = Now();
}

// Bounded, so that a flood of datagrams cannot hold up the game's tick; what
// is left waits in the socket for the next update.
void kcNetworkDeviceUDP::Pump()
{
    for (unsigned i = 0; i < datagrams_per_update; ++i) {
        sAddress from;
        const int count = m_socket.Receive(m_buffer, sizeof(m_buffer), from);
        // A negative count ends the round. A count of zero is an empty datagram, which goes on to
        // ReadDatagram and is dropped there.
        if (count < 0) {
            return;
        }
        if (static_cast<unsigned>(count) > netudp::max_datagram) {
            Drop("longer than a datagram may be", from);
            continue;
        }
        ReadDatagram(m_buffer, static_cast<unsigned>(count), from);
    }
}

// Each drop is counted; traced only decides whether it is also written out, so that a run of bad
// datagrams from one peer does not fill the trace.
void kcNetworkDeviceUDP::Drop(const char* why, const sAddress& from, bool traced)
{
    ++m_dropped;
    if (traced) {
        KTrace(3, "Dropped a datagram from %s: %s\n", netudp::AddressText(from).CString(), why);
    }
}

// Closes a run of refused records and reports its length if it was more than one. It is called
// when a peer sends something readable again and before a peer is discarded, so the count is not
// lost.
void kcNetworkDeviceUDP::EndRefusals(sPeer& peer)
{
    if (const unsigned refused = peer.m_refusals.End(); refused > 1) {
        KTrace(1, "Refused %u records in a row from player %u\n", refused, peer.m_player);
    }
}

// Routes a datagram by the session's state first and its kind second, since the same kind means
// something different to a host, a joiner and a searcher.
void kcNetworkDeviceUDP::ReadDatagram(const unsigned char* bytes, unsigned count, const sAddress& from)
{
    cReader reader(bytes, count);
    const auto kind = static_cast<netudp::eKind>(reader.U8());
    if (!reader.Ok()) {
        Drop("empty", from);
        return;
    }
    if (m_state == state_hosting) {
        switch (kind) {
        case netudp::kind_search: OnSearch(reader, from); return;
        case netudp::kind_join: OnJoin(reader, from); return;
        case netudp::kind_echo: OnEcho(reader, from); return;
        case netudp::kind_data:
        case netudp::kind_leave:
            // The address only picks the peer; OnData and OnLeave then check the token before they
            // act.
            if (sPeer* peer = FindPeer(from)) {
                kind == netudp::kind_data ? OnData(reader, *peer, from) : OnLeave(reader, *peer, from);
            } else {
                Drop("not from a player of the session", from);
            }
            return;
        default: Drop("of no kind a host reads", from); return;
        }
    }
    if (m_state == state_joining || m_state == state_joined) {
        if (from != m_remote) {
            Drop("not from the host", from);
        } else if ((kind == netudp::kind_data || kind == netudp::kind_leave) && m_state == state_joined) {
            // A joiner's only peer is the host.
            kind == netudp::kind_data ? OnData(reader, m_peers.front(), from) : OnLeave(reader, m_peers.front(), from);
        } else {
            // Data or a leave that overtakes the admission also ends up here and is dropped.
            // Reliable records among it are not lost, as the host sends them again until they are
            // acknowledged.
            OnHostReply(kind, reader);
        }
        return;
    }
    if (kind == netudp::kind_session && m_searching) {
        OnSession(reader, from);
    } else {
        Drop("outside a session", from);
    }
}

void kcNetworkDeviceUDP::OnSearch(cReader& reader, const sAddress& from)
{
    const KcGUID guid = reader.GUID();
    // A search is padded to the length of the longest answer (the kind byte
    // and the GUID are 17), so a search sent under a forged address cannot
    // make the host send more than it was sent.
    reader.Bytes(netudp::search_size - 17);
    if (!reader.Whole() || !(guid == ApplicationGUID())) {
        Drop("a search for another application", from);
        return;
    }
    cWriter writer;
    writer.U8(netudp::kind_session);
    writer.GUID(guid);
    // The 1 is the host itself, which the maximum counts as well. Peers that are still finishing
    // their handshake are included here, though RefusalOf does not count them as players.
    writer.U8(static_cast<std::uint8_t>(1 + m_peers.size()));
    writer.U8(static_cast<std::uint8_t>(m_max_players));
    writer.U8(static_cast<std::uint8_t>(m_session_name.Length()));
    writer.Bytes(m_session_name.CString(), m_session_name.Length());
    Send(from, writer);
}

void kcNetworkDeviceUDP::OnJoin(cReader& reader, const sAddress& from)
{
    const KcGUID guid = reader.GUID();
    const std::uint32_t nonce = reader.U32();
    if (!reader.Whole() || !(guid == ApplicationGUID())) {
        Drop("a join for another application", from);
        return;
    }
    // Nothing is kept for a join until its echo shows that the address
    // answers: the challenge is a keyed hash the echo must bring back.
    cWriter writer;
    writer.U8(netudp::kind_challenge);
    writer.U32(nonce);
    writer.U32(Cookie(from, nonce, Now() / cookie_epoch));
    Send(from, writer);
}

void kcNetworkDeviceUDP::OnEcho(cReader& reader, const sAddress& from)
{
    const KcGUID guid = reader.GUID();
    const std::uint32_t nonce = reader.U32();
    const std::uint32_t cookie = reader.U32();
    // The epoch is the clock divided by 8 s. A challenge made at 15 s belongs to epoch 1 and its
    // echo is accepted through epoch 2, until 24 s. A challenge thus holds for between 8 and 16 s.
    const std::uint64_t epoch = Now() / cookie_epoch;
    if (!reader.Whole() || !(guid == ApplicationGUID()) ||
        (cookie != Cookie(from, nonce, epoch) && cookie != Cookie(from, nonce, epoch - 1))) {
        Drop("a join without the challenge sent to its address", from);
        return;
    }
    sPeer* peer = FindPeer(from);
    // The same echo again: our admission was lost on the way.
    if (peer && peer->m_nonce == nonce) {
        // The joiner gets the same token and player id again, and the listener is not told of a
        // second join.
        SendAccept(*peer);
        return;
    }
    // Reached only when no present peer has this nonce, so a match means a player who was admitted
    // with it and has since left.
    if (IsRetired(from, nonce)) {
        Drop("a join already admitted once", from);
        return;
    }
    // The same address joining afresh: its old player leaves first.
    if (peer) {
        RemovePeer(peer->m_player);
    }
    // Judged after the old player is removed, so a rejoin is not refused because of the place its
    // own former peer held.
    const netudp::eRefusal refusal = RefusalOf(from);
    if (refusal != netudp::refusal_none) {
        SendRefusal(from, nonce, refusal);
        return;
    }
    Admit(from, nonce);
}

// Only players the listener took in count towards the limit: joiners that
// never finish their handshake hold no slot. One address holds a few peers
// at most, whatever they are.
netudp::eRefusal kcNetworkDeviceUDP::RefusalOf(const sAddress& from) const
{
    const auto joined = std::count_if(m_peers.begin(), m_peers.end(), [](const sPeer& p) { return p.m_joined; });
    const auto same_address =
        std::count_if(m_peers.begin(), m_peers.end(), [&](const sPeer& p) { return p.m_address.m_ip == from.m_ip; });
    // With a maximum of 4, three joined players and the host make 4 and the session is full. The
    // second test counts unfinished joiners too, since each holds an id; it guarantees that
    // FreePlayerID finds one.
    if (1 + joined >= m_max_players || m_peers.size() >= player_ids)
        return netudp::refusal_full;
    return static_cast<std::size_t>(same_address) < PeersPerAddress() ? netudp::refusal_none : netudp::refusal_address;
}

// Sends the refusal in two forms, one with the reason and one with the nonce alone. Whichever
// arrives first ends the attempt, and the other is then dropped by the joiner. If only the second
// arrives, the joiner reports the session as full.
void kcNetworkDeviceUDP::SendRefusal(const sAddress& to, std::uint32_t nonce, netudp::eRefusal reason)
{
    cWriter refused;
    refused.U8(netudp::kind_refused);
    refused.U32(nonce);
    refused.U8(reason);
    Send(to, refused);
    cWriter full;
    full.U8(netudp::kind_full);
    full.U32(nonce);
    Send(to, full);
}

// Marks that the listener has taken the player in. From then on the peer counts towards the player
// limit and Service no longer applies control_timeout to it.
void kcNetworkDeviceUDP::SetPlayerJoined(unsigned char player)
{
    if (sPeer* peer = m_state == state_hosting ? FindPeer(player) : nullptr) {
        peer->m_joined = true;
    }
}

// Keyed with this device's random secret, so that only the host can make a
// challenge its echo will match.
std::uint32_t kcNetworkDeviceUDP::Cookie(const sAddress& from, std::uint32_t nonce, std::uint64_t epoch) const
{
    const std::uint64_t address = (static_cast<std::uint64_t>(from.m_ip) << 16) | from.m_port;
    // The epoch is shifted above the 32 bits of the nonce, so the two do not overlap when
    // combined.
    const std::uint64_t mixed = Mix(Mix(m_secret[0] ^ address) ^ nonce ^ (epoch << 32));
    return static_cast<std::uint32_t>(Mix(mixed ^ m_secret[1]));
}

bool kcNetworkDeviceUDP::IsRetired(const sAddress& from, std::uint32_t nonce) const
{
    return std::any_of(m_retired.begin(), m_retired.end(),
                       [&](const sRetired& r) { return r.m_address == from && r.m_nonce == nonce; });
}

void kcNetworkDeviceUDP::Admit(const sAddress& from, std::uint32_t nonce)
{
    sPeer& peer = m_peers.emplace_back();
    peer.m_address = from;
    peer.m_player = FreePlayerID();
    // The peer must repeat this token in each data or leave datagram; OnData and OnLeave drop
    // those without it.
    peer.m_token = RandomWord();
    peer.m_nonce = nonce;
    // Both timers start at the admission: m_heard for silence, m_spoke for a handshake that makes
    // no progress.
    peer.m_heard = Now();
    peer.m_spoke = peer.m_heard;
    KTrace(2, "Player %u joined from %s\n", peer.m_player, netudp::AddressText(from).CString());
    SendAccept(peer);
    Post(new KmNetworkClientJoin(0, peer.m_player));
}

// The next id after the last one given, so that a rejoin is told apart
// from the player it replaces.
unsigned char kcNetworkDeviceUDP::FreePlayerID()
{
    // After 255 the count returns to host_player + 1 and skips ids in use. The loop ends only if
    // some id is free, which RefusalOf has made sure of before Admit runs.
    unsigned char id = m_last_player;
    do {
        id = id >= 255 ? host_player + 1 : id + 1;
    } while (FindPeer(id));
    m_last_player = id;
    return id;
}

void kcNetworkDeviceUDP::SendAccept(sPeer& peer)
{
    cWriter writer;
    writer.U8(netudp::kind_accept);
    writer.U32(peer.m_nonce);
    writer.U32(peer.m_token);
    writer.U8(peer.m_player);
    SendTo(peer, writer);
}

// The player must be in m_peers, as the search result is used unchecked. Pointers and references
// to peers may be invalid afterwards; the id is taken by value, so it outlives the erased peer.
void kcNetworkDeviceUDP::RemovePeer(unsigned char player)
{
    const auto peer =
        std::find_if(m_peers.begin(), m_peers.end(), [&](const sPeer& p) { return p.m_player == player; });
    // The oldest pair makes room for the new one, which keeps the list at 64 entries or fewer.
    if (m_retired.size() >= retired_limit) {
        m_retired.pop_front();
    }
    m_retired.push_back({peer->m_address, peer->m_nonce});
    EndRefusals(*peer);
    m_peers.erase(peer);
    KTrace(2, "Player %u left\n", player);
    Post(new KmNetworkClientLeave(0, player));
}

// The pointer holds only until a peer is added or removed.
kcNetworkDeviceUDP::sPeer* kcNetworkDeviceUDP::FindPeer(const sAddress& from)
{
    const auto peer = std::find_if(m_peers.begin(), m_peers.end(), [&](const sPeer& p) { return p.m_address == from; });
    return peer == m_peers.end() ? nullptr : &*peer;
}

kcNetworkDeviceUDP::sPeer* kcNetworkDeviceUDP::FindPeer(unsigned char player)
{
    const auto peer =
        std::find_if(m_peers.begin(), m_peers.end(), [&](const sPeer& p) { return p.m_player == player; });
    return peer == m_peers.end() ? nullptr : &*peer;
}

void kcNetworkDeviceUDP::OnSession(cReader& reader, const sAddress& from)
{
    const KcGUID guid = reader.GUID();
    const int players = reader.U8();
    const int max_players = reader.U8();
    const unsigned length = reader.U8();
    const unsigned char* name = reader.Bytes(length);
    if (!reader.Whole() || !(guid == ApplicationGUID()) || from != m_remote) {
        Drop("not a session of the host searched", from);
        return;
    }
    // A repeated answer updates the entry it made before, so a host that replies to several
    // requests is listed once.
    auto found = std::find_if(m_found.begin(), m_found.end(), [&](const sFound& f) { return f.m_address == from; });
    if (found == m_found.end()) {
        if (m_found.size() >= max_search_results) {
            return;
        }
        found = m_found.insert(m_found.end(), sFound{from, 0, 0});
    }
    found->m_players = players;
    found->m_max_players = max_players;
    // The names in the order the sessions were found.
    const unsigned index = static_cast<unsigned>(found - m_found.begin());
    // The list must stay in step with m_found, because callers use one index for both. With two
    // names and index 1, the second is replaced and i ends at 2. For a new session the index is 2,
    // nothing is replaced, i ends at 2 and the name is added at the end.
    KcList<KcString> names;
    unsigned i = 0;
    for (const KcString& old : m_session_names) {
        names.AddTail(i++ == index ? KcString(reinterpret_cast<const char*>(name), length) : old);
    }
    if (i == index) {
        names.AddTail(KcString(reinterpret_cast<const char*>(name), length));
    }
    m_session_names = names;
}

void kcNetworkDeviceUDP::OnHostReply(netudp::eKind kind, cReader& reader)
{
    const std::uint32_t nonce = reader.U32();
    const std::uint32_t cookie = kind == netudp::kind_challenge ? reader.U32() : 0;
    const std::uint32_t token = kind == netudp::kind_accept ? reader.U32() : 0;
    const unsigned char player = kind == netudp::kind_accept ? reader.U8() : 0;
    // kind_full carries no reason, so it is given the one it stands for.
    const unsigned reason = kind == netudp::kind_refused ? reader.U8() : unsigned{netudp::refusal_full};
    if (!reader.Whole() || m_state != state_joining || nonce != m_nonce) {
        // Copies of the answers to an attempt that is over are harmless.
        if (!(m_state == state_joined && nonce == m_nonce)) {
            Drop("not an answer to this join", m_remote);
        }
        return;
    }
    switch (kind) {
    case netudp::kind_challenge:
        m_cookie = cookie;
        m_challenged = true;
        // The echo goes out at once, and Service repeats it while the admission does not come.
        SendJoinRequest();
        return;
    case netudp::kind_accept: {
        // Ids up to host_player are never given to a joiner. The attempt stays open and Service
        // keeps asking.
        if (player <= host_player) {
            Drop("an admission as the host", m_remote);
            return;
        }
        // This becomes the single entry in a joiner's m_peers, which ReadDatagram relies on when
        // it takes the front one. Giving it host_player lets Send find the host by that id.
        sPeer& host = m_peers.emplace_back();
        host.m_address = m_remote;
        host.m_player = host_player;
        host.m_token = token;
        host.m_nonce = m_nonce;
        host.m_heard = Now();
        m_player = player;
        m_state = state_joined;
        KTrace(2, "Joined %s as player %u\n", netudp::AddressText(m_remote).CString(), player);
        Post(new KmNetworkClientJoin(0, player));
        return;
    }
    case netudp::kind_refused:
    case netudp::kind_full: OnRefused(reason); return;
    default: Drop("of no kind a joiner reads", m_remote); return;
    }
}

void kcNetworkDeviceUDP::OnRefused(unsigned reason)
{
    // Set before the session is given up, so the reason is already there when the listener
    // receives KmNetworkSessionLost. JoinSession clears it for the next attempt.
    m_refusal = reason == netudp::refusal_address ? "The session takes no more players from this address"
                                                  : "The session is full";
    KTrace(1, "%s (%s)\n", m_refusal.CString(), netudp::AddressText(m_remote).CString());
    LoseSession();
}

void kcNetworkDeviceUDP::SendJoinRequest()
{
    cWriter writer;
    // Before the challenge a join is sent, afterwards an echo with the cookie. Service can
    // therefore repeat the current step without knowing which one it is.
    writer.U8(m_challenged ? netudp::kind_echo : netudp::kind_join);
    writer.GUID(ApplicationGUID());
    writer.U32(m_nonce);
    if (m_challenged) {
        writer.U32(m_cookie);
    }
    Send(m_remote, writer);
    m_join_asked = Now();
}

// For a session or an attempt that ends against our will. No leave is sent, and m_ready is kept,
// so messages that came earlier reach the listener ahead of KmNetworkSessionLost. References to
// peers are dead after this call.
void kcNetworkDeviceUDP::LoseSession()
{
    for (sPeer& peer : m_peers) {
        EndRefusals(peer);
    }
    m_peers.clear();
    m_state = state_idle;
    m_player = 0;
    Post(new KmNetworkSessionLost(0));
}

// Every record is read before any is acted on: one that does not read drops
// the datagram whole.
void kcNetworkDeviceUDP::OnData(cReader& reader, sPeer& peer, const sAddress& from)
{
    const std::uint32_t token = reader.U32();
    const std::uint32_t ack = reader.U32();
    if (!reader.Ok() || token != peer.m_token || !peer.m_channel.CanAcknowledge(ack)) {
        Drop("not of this peer's stream", from);
        return;
    }
    m_records.clear();
    bool reliable = false;
    bool any_record = false;
    // A datagram without records is valid: it carries only an acknowledgement or a sign of life.
    while (!reader.AtEnd()) {
        const auto type = static_cast<netudp::eRecord>(reader.U8());
        const std::uint32_t sequence = reader.U32();
        const unsigned target = reader.U32();
        const unsigned id = reader.U32();
        const unsigned length = reader.U16();
        const unsigned char* bytes = reader.Bytes(length);
        if (!reader.Ok() || (type != netudp::record_reliable && type != netudp::record_unreliable)) {
            Drop("a malformed record", from, peer.m_refusals.Refuse());
            m_records.clear();
            return;
        }
        // Noted even for a record we already have. Its arrival again suggests that our
        // acknowledgement was lost, so another one is owed.
        reliable = reliable || type == netudp::record_reliable;
        any_record = true;
        const bool wanted =
            type == netudp::record_reliable ? peer.m_channel.Wants(sequence) : peer.m_channel.IsNewUnreliable(sequence);
        if (!wanted) {
            continue;
        }
        KcPtr<KmBase> message = KReadWireMessage(id, bytes, length, &peer.m_refusals);
        if (!message) {
            Drop("a message that does not read", from, peer.m_refusals.Count() == 1);
            m_records.clear();
            return;
        }
        // The sender is taken from the peer the datagram belongs to, not from anything the message
        // says.
        message->SetSenderPlayer(peer.m_player);
        m_records.push_back({type, sequence, {target, message}});
    }
    // Reached only when the whole datagram has been read, so malformed ones do not keep a peer
    // alive.
    peer.m_heard = Now();
    if (any_record) {
        // Bare acknowledgements do not count as speaking. A joiner that merely stays alive without
        // finishing its handshake still runs into control_timeout.
        peer.m_spoke = peer.m_heard;
        EndRefusals(peer);
    }
    peer.m_ack_due = peer.m_ack_due || reliable;
    peer.m_channel.Acknowledge(ack);
    for (netudp::sRecordIn& record : m_records) {
        if (record.m_type == netudp::record_reliable) {
            // Receive is handed m_ready so that the channel can queue messages for delivery
            // itself.
            peer.m_channel.Receive(record.m_sequence, std::move(record.m_incoming), m_ready);
        } else if (peer.m_channel.IsNewUnreliable(record.m_sequence)) {
            peer.m_channel.MarkUnreliable(record.m_sequence);
            m_ready.push_back(std::move(record.m_incoming));
        }
    }
    m_records.clear();
}

void kcNetworkDeviceUDP::OnLeave(cReader& reader, sPeer& peer, const sAddress& from)
{
    // The token keeps a late leave from an earlier stay at the same address from ending the
    // present one.
    const std::uint32_t token = reader.U32();
    if (!reader.Whole() || token != peer.m_token) {
        Drop("a leave not of this peer", from);
        return;
    }
    if (m_state == state_hosting) {
        RemovePeer(peer.m_player);
    } else {
        KTrace(1, "The host ended the session\n");
        LoseSession();
    }
}

void kcNetworkDeviceUDP::Send(unsigned char player, unsigned target, KmBase& message, bool reliable)
{
    sPeer* peer = IsInSession() ? FindPeer(player) : nullptr;
    if (!peer) {
        KTrace(2, "No player %u in the session for a %s\n", player, message.Name());
        return;
    }
    m_store.Reset();
    message.Serialise(m_store);
    const unsigned length = m_store.ByteCount();
    // A message has to fit in one datagram, as nothing here splits it; its length also travels in
    // 16 bits.
    if (length > netudp::max_message) {
        KTrace(1, "Refused to send a %s of %u bytes: more than one datagram holds\n", message.Name(), length);
        return;
    }
    // The header takes 1 + 4 + 4 bytes and the record 1 + 4 + 4 + 4 + 2 before its message, so a
    // message of 100 bytes makes a datagram of 124.
    cWriter datagram;
    datagram.U8(netudp::kind_data);
    datagram.U32(peer->m_token);
    datagram.U32(peer->m_channel.Ack());
    datagram.U8(reliable ? netudp::record_reliable : netudp::record_unreliable);
    datagram.U32(reliable ? peer->m_channel.NextReliable() : peer->m_channel.TakeUnreliable());
    datagram.U32(target);
    datagram.U32(message.ID());
    datagram.U16(static_cast<std::uint16_t>(length));
    datagram.Bytes(m_store.Bytes(), length);
    // The record alone is kept, for resending with later acknowledgements.
    const unsigned char* record = datagram.Data() + netudp::data_header_size;
    // When the channel will not keep another record, the peer is given up and this datagram is not
    // sent. OnSilent destroys the peer, so nothing may touch it afterwards.
    if (reliable &&
        !peer->m_channel.Keep(std::vector<unsigned char>(record, datagram.Data() + datagram.Size()), Now())) {
        KTrace(1, "Player %u acknowledges nothing: counted as silent\n", player);
        OnSilent(*peer);
        return;
    }
    SendTo(*peer, datagram);
    // The datagram carried the current acknowledgement, so Flush need not send one of its own.
    peer->m_ack_due = false;
}

void kcNetworkDeviceUDP::SendLeave(sPeer& peer)
{
    cWriter writer;
    writer.U8(netudp::kind_leave);
    writer.U32(peer.m_token);
    SendTo(peer, writer);
}

void kcNetworkDeviceUDP::OnSilent(const sPeer& peer)
{
    if (m_state == state_hosting) {
        // The id is copied into the call; the peer reference is dead once RemovePeer has erased
        // it.
        RemovePeer(peer.m_player);
    } else {
        LoseSession();
    }
}

// Joins that went unanswered are asked again; peers heard from too long ago
// are gone; the others get what they have not acknowledged, the
// acknowledgement they are owed, or a sign of life.
void kcNetworkDeviceUDP::Service()
{
    const std::uint64_t now = Now();
    const std::uint64_t keep_alive = KeepAliveNanoseconds();
    if (m_state == state_joining) {
        // An attempt gets the same time as a silent peer, measured from its start and not from the
        // last request, so repeating does not extend it.
        if (IsAhead(now, m_join_started, keep_alive)) {
            KTrace(1, "No answer from %s\n", netudp::AddressText(m_remote).CString());
            LoseSession();
        } else if (IsAhead(now, m_join_asked, join_interval)) {
            SendJoinRequest();
        }
        return;
    }
    // The index moves on only past a peer that stays. After a removal the next peer has taken
    // place i; on a joiner, losing the host empties the list and ends the loop.
    for (std::size_t i = 0; i < m_peers.size();) {
        sPeer& peer = m_peers[i];
        if (IsAhead(now, peer.m_heard, keep_alive)) {
            KTrace(1, "Player %u fell silent\n", peer.m_player);
            OnSilent(peer);
            continue;
        }
        if (m_state == state_hosting && !peer.m_joined && IsAhead(now, peer.m_spoke, control_timeout)) {
            KTrace(1, "Player %u never finished joining\n", peer.m_player);
            // This peer may still be listening, unlike a silent one, so it is told that it has
            // been put out.
            SendLeave(peer);
            RemovePeer(peer.m_player);
            continue;
        }
        // A quarter of the timeout leaves room for a few lost signs of life before a peer with the
        // same setting gives up on us.
        Flush(peer, now, keep_alive / 4);
        ++i;
    }
}

// Packs the records due for resending into as few datagrams as their order allows. Each kept
// record includes its own type, sequence and length, so several can follow one header.
void kcNetworkDeviceUDP::Flush(sPeer& peer, std::uint64_t now, std::uint64_t quiet)
{
    cWriter datagram;
    bool any = false;
    const auto start = [&] {
        datagram.Clear();
        datagram.U8(netudp::kind_data);
        datagram.U32(peer.m_token);
        datagram.U32(peer.m_channel.Ack());
        any = false;
    };
    start();
    peer.m_channel.ForEachDue(now, resend_interval, [&](const std::vector<unsigned char>& record) {
        // The next record does not fit: what has been gathered goes out, and a new datagram begins
        // with a fresh header.
        if (record.size() > datagram.Room()) {
            SendTo(peer, datagram);
            start();
        }
        datagram.Bytes(record.data(), static_cast<unsigned>(record.size()));
        any = true;
    });
    // With no records, the header alone serves as the acknowledgement or the sign of life.
    if (any || peer.m_ack_due || IsAhead(now, peer.m_sent, quiet)) {
        SendTo(peer, datagram);
        peer.m_ack_due = false;
    }
}

void kcNetworkDeviceUDP::Post(KmBase* message)
{
    // Target 0 addresses the listener. The notice queues behind messages already received, so the
    // listener sees events in the order they happened.
    m_ready.push_back({0, KcPtr<KmBase>(message)});
}

// The listener may send, disconnect or end the session from its OnMessage,
// so it is handed a batch of its own.
void kcNetworkDeviceUDP::Deliver()
{
    // Whatever is queued while the listener runs goes into m_ready and waits for the next Update,
    // so the batch being walked does not change.
    m_delivering.swap(m_ready);
    for (netudp::sIncoming& incoming : m_delivering) {
        if (incoming.m_target != 0 && incoming.m_target != m_listener) {
            KTrace(3, "Dropped a %s for object 0x%X, which is not the listener\n", incoming.m_message->Name(),
                   incoming.m_target);
            continue;
        }
        // Looked up again for each message, because the listener may be gone after handling an
        // earlier one; the rest is then passed over.
        if (KcObject* listener = KcRegistry::Instance().FindInstance(m_listener)) {
            listener->OnMessage(incoming.m_message);
        }
    }
    m_delivering.clear();
}
