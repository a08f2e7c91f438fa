#include "platform/serverquery/ServerList.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <limits>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include "platform/serverquery/QueryReply.h"
#include "platform/serverquery/QueryRequest.h"
#include "platform/udp/Socket.h"

namespace serverquery
{

namespace
{
using Clock = std::chrono::steady_clock;

uint64_t EndpointKey(const udp::sAddress& address)
{
    return (static_cast<uint64_t>(address.m_ip) << 16) | address.m_port;
}

// The limited broadcast address, or the broadcast address of one of this
// machine's interfaces.
bool IsBroadcast(std::uint32_t ip)
{
    if (ip == INADDR_BROADCAST) {
        return true;
    }
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        return false;
    }
    bool found = false;
    for (const ifaddrs* i = interfaces; i && !found; i = i->ifa_next) {
        const sockaddr* broadcast = i->ifa_broadaddr;
        found = (i->ifa_flags & IFF_BROADCAST) && broadcast && broadcast->sa_family == AF_INET &&
                ntohl(reinterpret_cast<const sockaddr_in*>(broadcast)->sin_addr.s_addr) == ip;
    }
    freeifaddrs(interfaces);
    return found;
}

int MillisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}
}  // namespace

struct ServerList
{
    // One address and port a refresh asks.
    struct Target
    {
        udp::sAddress m_address;
        bool m_broadcast = false;
        bool m_asked = false;
        bool m_sent = false;  // the machine took the query
        bool m_answered = false;
        Clock::time_point m_sent_at{};
    };

    udp::cSocket m_socket;
    int m_max_queries = 0;
    ListCallback m_callback = nullptr;
    void* m_instance = nullptr;
    ListSettings m_settings;
    ListState m_state = ListState::Idle;
    bool m_halted = false;
    // Every server found since the last Clear, each once; the records stay
    // where they are, so the callback's record outlives the callback.
    std::deque<ServerRecord> m_servers;
    std::unordered_map<uint64_t, std::size_t> m_server_at;  // address and port to server

    // Padded, so that servers answer it whole.
    const std::string m_request = PaddedRequest("\\status\\");
    // The open refresh.
    std::vector<Target> m_targets;
    std::unordered_map<uint64_t, std::size_t> m_target_at;  // address and port to target
    std::unordered_map<uint16_t, std::size_t> m_broadcast_at;  // port to a broadcast target
    std::unordered_set<uint64_t> m_answered;
    char m_reply[max_answer_length + 1];
};

namespace
{
using Target = ServerList::Target;

void Report(ServerList& list, ListMessage message, void* param1)
{
    list.m_callback(&list, message, list.m_instance, param1, nullptr);
}

void SetState(ServerList& list, ListState state)
{
    list.m_state = state;
    Report(list, ListMessage::StateChanged, nullptr);
}

void AddTarget(ServerList& list, const udp::sAddress& address, bool broadcast)
{
    const uint64_t key = EndpointKey(address);
    if (list.m_target_at.contains(key)) {
        return;
    }
    list.m_target_at.emplace(key, list.m_targets.size());
    if (broadcast) {
        list.m_broadcast_at.emplace(address.m_port, list.m_targets.size());
    }
    list.m_targets.push_back(Target{address, broadcast});
}

// Replies arriving between refreshes belong to none.
void DrainSocket(ServerList& list)
{
    udp::sAddress from;
    for (int read = 0; read < max_replies_per_read; ++read) {
        if (list.m_socket.Receive(list.m_reply, max_answer_length + 1, from) < 0) {
            return;
        }
    }
}

// The target a reply answers: its own address and port, or a broadcast on
// that port, asked already in this refresh.
Target* TargetOf(ServerList& list, const udp::sAddress& from)
{
    auto own = list.m_target_at.find(EndpointKey(from));
    if (own != list.m_target_at.end() && list.m_targets[own->second].m_sent) {
        return &list.m_targets[own->second];
    }
    auto broadcast = list.m_broadcast_at.find(from.m_port);
    if (broadcast != list.m_broadcast_at.end() && list.m_targets[broadcast->second].m_sent) {
        return &list.m_targets[broadcast->second];
    }
    return nullptr;
}

// The kept record of the server at from: the one found before, else a new
// one while there is room.
ServerRecord* RecordFor(ServerList& list, const udp::sAddress& from)
{
    const uint64_t key = EndpointKey(from);
    auto known = list.m_server_at.find(key);
    if (known != list.m_server_at.end()) {
        return &list.m_servers[known->second];
    }
    if (list.m_servers.size() >= max_kept_servers) {
        return nullptr;
    }
    list.m_server_at.emplace(key, list.m_servers.size());
    ServerRecord& record = list.m_servers.emplace_back();
    const in_addr ip{htonl(from.m_ip)};
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &ip, dotted, sizeof dotted);
    record.m_address = dotted;
    record.m_query_port = from.m_port;
    return &record;
}

void TakeReply(ServerList& list, int count, const udp::sAddress& from)
{
    Target* target = TargetOf(list, from);
    const uint64_t key = EndpointKey(from);
    Values values;
    if (!target || count > max_answer_length || list.m_answered.contains(key) ||
        list.m_answered.size() >= max_servers_per_refresh ||
        !ReadReply(list.m_reply, static_cast<std::size_t>(count), values)) {
        return;
    }
    ServerRecord* record = RecordFor(list, from);
    if (!record) {
        return;
    }
    list.m_answered.insert(key);
    target->m_answered = true;
    record->m_values = std::move(values);
    record->m_ping = std::max(0, MillisecondsBetween(target->m_sent_at, Clock::now()));
    Report(list, ListMessage::ServerAnswered, record);
}

// Every target asked, and each refused or answered; a broadcast may always
// bring more.
bool AllAnswered(const ServerList& list)
{
    return std::all_of(list.m_targets.begin(), list.m_targets.end(), [](const Target& target) {
        return target.m_asked && (!target.m_sent || (target.m_answered && !target.m_broadcast));
    });
}

// Sends the next queries while fewer than max_queries are in flight. A query
// is in flight until answered or until its share of the window is over; a
// late answer still counts while the refresh is open. Returns when the next
// query leaves flight.
Clock::time_point SendQueries(ServerList& list, std::size_t& next, Clock::time_point now, Clock::duration share)
{
    Clock::time_point next_free = now + share;
    int in_flight = 0;
    for (std::size_t i = 0; i < next; ++i) {
        const Target& target = list.m_targets[i];
        if (target.m_sent && !target.m_answered && now - target.m_sent_at < share) {
            ++in_flight;
            next_free = std::min(next_free, target.m_sent_at + share);
        }
    }
    for (; in_flight < list.m_max_queries && next < list.m_targets.size(); ++next) {
        Target& target = list.m_targets[next];
        target.m_asked = true;
        target.m_sent_at = now;
        // A send the machine refuses (a broadcast it does not allow, a
        // network it has no route to) skips the target.
        target.m_sent =
            list.m_socket.Send(target.m_address, list.m_request.data(), static_cast<unsigned>(list.m_request.size()));
        if (target.m_sent) {
            ++in_flight;
            next_free = std::min(next_free, now + share);
        }
    }
    return next_free;
}

void ReadReplies(ServerList& list, Clock::time_point until)
{
    // Rounded up, so that the wait reaches until.
    const int wait = std::max(0, MillisecondsBetween(Clock::now(), until + std::chrono::microseconds(999)));
    if (!list.m_socket.Wait(wait)) {
        return;
    }
    udp::sAddress from;
    for (int read = 0; read < max_replies_per_read && Clock::now() < until; ++read) {
        const int count = list.m_socket.Receive(list.m_reply, max_answer_length + 1, from);
        if (count < 0) {
            return;
        }
        TakeReply(list, count, from);
    }
}

// Asks every target, paced so that all are asked within the window with a
// share of it left for the last answers, and collects answers until the
// window closes or every target answered. Every target is asked even when
// the pace falls behind (a loaded machine); the last then still get their
// share.
void RunRefresh(ServerList& list)
{
    DrainSocket(list);
    list.m_halted = false;
    SetState(list, ListState::Querying);
    const Clock::time_point start = Clock::now();
    Clock::time_point close = start + std::chrono::milliseconds(list.m_settings.m_reply_window_ms);
    const std::size_t rounds = (list.m_targets.size() + list.m_max_queries - 1) / list.m_max_queries;
    const Clock::duration share =
        std::max<Clock::duration>((close - start) / (rounds + 1), std::chrono::milliseconds(1));
    std::size_t next = 0;
    while (!list.m_halted && !AllAnswered(list)) {
        const Clock::time_point now = Clock::now();
        const bool all_asked = next == list.m_targets.size();
        if (all_asked && now >= close) {
            break;
        }
        Clock::time_point until = close;
        if (!all_asked) {
            until = SendQueries(list, next, now, share);
            if (next == list.m_targets.size()) {
                close = std::max(close, now + share);
                until = close;
            }
        }
        ReadReplies(list, until);
    }
    list.m_targets.clear();
    list.m_target_at.clear();
    list.m_broadcast_at.clear();
    list.m_answered.clear();
    SetState(list, ListState::Idle);
}

bool ReadHost(const std::string& host, udp::sAddress& address)
{
    const std::size_t colon = host.rfind(':');
    if (colon == std::string::npos) {
        return false;
    }
    char* end = nullptr;
    const std::string port_text = host.substr(colon + 1);
    const long port = std::strtol(port_text.c_str(), &end, 10);
    if (port_text.empty() || *end != '\0' || port < 1 || port > 65535) {
        return false;
    }
    address.m_port = static_cast<uint16_t>(port);
    return udp::ParseIP(host.substr(0, colon).c_str(), address.m_ip);
}
}  // namespace

int IntValue(const ServerRecord& server, const char* key, int fallback)
{
    const char* text = StringValue(server, key, nullptr);
    if (!text || !*text) {
        return fallback;
    }
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || errno == ERANGE || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max()) {
        return fallback;
    }
    return static_cast<int>(value);
}

const char* StringValue(const ServerRecord& server, const char* key, const char* fallback)
{
    if (key) {
        for (const auto& [name, value] : server.m_values) {
            if (name == key) {
                return value.c_str();
            }
        }
    }
    return fallback;
}

ServerList* NewList(const char* game_name, const char* engine_name, const char* key, int max_queries,
                    ListCallback callback, void* instance)
{
    // Without a master server the names and the key are sent nowhere: they
    // are checked and not kept.
    if (!game_name || !engine_name || !key || max_queries < 1 || !callback) {
        return nullptr;
    }
    ServerList* list = new (std::nothrow) ServerList;
    if (!list) {
        return nullptr;
    }
    if (!list->m_socket.Open() || list->m_socket.Bind(udp::sAddress{}) != 0) {
        delete list;
        return nullptr;
    }
    list->m_socket.AllowBroadcast();
    list->m_max_queries = max_queries;
    list->m_callback = callback;
    list->m_instance = instance;
    return list;
}

void Configure(ServerList* list, const ListSettings& settings)
{
    if (!list || list->m_state != ListState::Idle) {
        return;
    }
    list->m_settings = settings;
    list->m_settings.m_reply_window_ms = std::clamp(settings.m_reply_window_ms, 0, max_reply_window_ms);
}

Result LANUpdate(ServerList* list, bool, int first_port, int last_port, int step)
{
    if (!list || list->m_state != ListState::Idle || first_port < 1 || last_port > 65535 || first_port > last_port ||
        step < 1) {
        return Result::BadArgument;
    }
    const std::size_t ports = static_cast<std::size_t>((last_port - first_port) / step + 1);
    if (ports * list->m_settings.m_lan_addresses.size() > max_targets) {
        return Result::BadArgument;
    }
    for (const std::string& dotted : list->m_settings.m_lan_addresses) {
        udp::sAddress address;
        if (!udp::ParseIP(dotted.c_str(), address.m_ip)) {
            continue;
        }
        const bool broadcast = IsBroadcast(address.m_ip);
        for (int port = first_port; port <= last_port; port += step) {
            address.m_port = static_cast<uint16_t>(port);
            AddTarget(*list, address, broadcast);
        }
    }
    RunRefresh(*list);
    return Result::Ok;
}

Result InternetUpdate(ServerList* list, bool)
{
    if (!list || list->m_state != ListState::Idle || list->m_settings.m_hosts.size() > max_targets) {
        return Result::BadArgument;
    }
    for (const std::string& host : list->m_settings.m_hosts) {
        udp::sAddress address;
        if (ReadHost(host, address)) {
            AddTarget(*list, address, IsBroadcast(address.m_ip));
        }
    }
    RunRefresh(*list);
    return Result::Ok;
}

void Halt(ServerList* list)
{
    if (list) {
        list->m_halted = true;
    }
}

void Clear(ServerList* list)
{
    if (list) {
        list->m_servers.clear();
        list->m_server_at.clear();
    }
}

void Think(ServerList* list)
{
    // A refresh is only ever open inside its update call, where it reads for
    // itself; between refreshes whatever arrived is stale.
    if (list && list->m_state == ListState::Idle) {
        DrainSocket(*list);
    }
}

ListState State(const ServerList* list)
{
    return list ? list->m_state : ListState::Idle;
}

void Free(ServerList* list)
{
    delete list;
}

}  // namespace serverquery
