#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/serverquery/QueryReporting.h"

// The list side of the server-query kit: asks servers for their status over
// UDP, either every query port of the configured local-network addresses or
// the configured internet hosts, and reports each server that answers. A
// refresh runs whole inside its update call: it sends, collects replies for
// the reply window, reports every server once through the callback and then
// reports that the list is idle again.
//
// Nothing here is asynchronous: an update returns when its refresh is over,
// whatever flag it is given. There is no master server: an internet update
// asks the hosts the settings list.
namespace serverquery
{

// The longest reply window; a refresh holds its caller this long at most.
constexpr int max_reply_window_ms = 10000;
// The most addresses and ports one refresh asks.
constexpr std::size_t max_targets = 4096;
// The most servers one refresh reports, and the most a list keeps.
constexpr std::size_t max_servers_per_refresh = 512;
constexpr std::size_t max_kept_servers = 1024;
// Reads between looks at the clock, so that a flood cannot hold a refresh
// past its window.
constexpr int max_replies_per_read = 64;

enum class ListState
{
    Idle,
    Querying
};

enum class ListMessage
{
    StateChanged = 1,  // the list's state changed; see State
    // param1 is the server's record, which the list keeps (and updates when
    // the server answers again) until Clear or Free.
    ServerAnswered = 2
};

// One server that answered: where from, how fast, and its reported values.
struct ServerRecord
{
    std::string m_address;  // dotted IPv4 text
    int m_query_port = 0;
    int m_ping = 0;  // milliseconds from request to reply
    std::vector<std::pair<std::string, std::string>> m_values;
};

// The value reported under key, or fallback when absent or not a number.
int IntValue(const ServerRecord& server, const char* key, int fallback);
const char* StringValue(const ServerRecord& server, const char* key, const char* fallback);

struct ServerList;

using ListCallback = void (*)(ServerList* list, ListMessage message, void* instance, void* param1, void* param2);

// Where and how long a list asks; the owner fills these from its settings.
struct ListSettings
{
    // Local-network addresses whose query ports a LAN update scans.
    std::vector<std::string> m_lan_addresses{"127.0.0.1"};
    // "host:port" of each server an internet update asks; dotted IPv4 hosts
    // only, so that a refresh never waits on a name lookup.
    std::vector<std::string> m_hosts;
    // How long a refresh collects replies (0 to max_reply_window_ms).
    int m_reply_window_ms = 1000;
};

// Null with a missing name, key or callback, max_queries below 1, or when no
// socket could be made.
ServerList* NewList(const char* game_name, const char* engine_name, const char* key, int max_queries,
                    ListCallback callback, void* instance);
// Ignored while a refresh is open.
void Configure(ServerList* list, const ListSettings& settings);
// Asks every port from first_port to last_port, step apart, of each LAN
// address. A broadcast address the machine refuses is skipped.
// BadArgument for ports outside 1 to 65535, a step below 1, more than
// max_targets to ask, or a refresh already open.
Result LANUpdate(ServerList* list, bool asynchronous, int first_port, int last_port, int step);
// Asks every listed host; with none it completes at once.
Result InternetUpdate(ServerList* list, bool asynchronous);
// Ends a refresh in progress (from inside the callback).
void Halt(ServerList* list);
// Forgets the servers found.
void Clear(ServerList* list);
// Between refreshes, discards what has arrived since: it answers none.
void Think(ServerList* list);
ListState State(const ServerList* list);
// Closes the socket and frees the list; null is allowed.
void Free(ServerList* list);

}  // namespace serverquery
