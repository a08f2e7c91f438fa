/*
 * Builds the backslash-separated replies to status queries and ties the server to the query kit's
 * reporter. StartReporting gives the kit four free callbacks with the server as their user
 * pointer; each casts that pointer back and calls its Query method, which formats a reply and
 * copies it into the kit's buffer. The reporter pointer is the shared state: while it is null,
 * ProcessQueries and SignalStateChange do nothing and BoundQueryPort returns 0.
 */
#include <algorithm>
#include <cstring>

#include "engine/net/Server.h"
#include "platform/serverquery/QueryReporting.h"

// The server's answers to status queries and its use of the query kit.

namespace
{
// Key and value texts are separated by backslashes, so a value (a player's
// name comes from the client) must never hold one.
KcString QueryValue(const KcString& text)
{
    // Works on a copy and swaps one character for one, so the length never changes: a\b becomes
    // a/b.
    KcString value = text;
    for (unsigned i = 0; i < value.Length(); ++i) {
        if (value.GetAt(i) == '\\')
            value.SetAt(i, '/');
    }
    return value;
}

// The reply cut to what the buffer holds, always terminated.
void CopyReply(const KcString& reply, char* buffer, int length)
{
    if (!buffer || length <= 0)
        return;
    // One byte is held back for the terminator: a length of 8 takes at most 7 characters. The test
    // above also keeps length - 1 from going negative and turning into a huge unsigned count.
    const unsigned count = std::min(reply.Length(), unsigned(length - 1));
    std::memcpy(buffer, reply.CString(), count);
    buffer[count] = 0;
}

// The kit's lengths are ints; longer texts are cut.
constexpr unsigned game_name_limit = 1023;
constexpr unsigned key_limit = 49;

// A client names itself and its team: cut, so that every player's entry
// keeps to a bounded length.
KcString PlayerValue(const KcString& text)
{
    // Cutting before the replacement is enough, as QueryValue keeps the length.
    return QueryValue(text.Left(std::min(text.Length(), KcServer::m_query_name_limit)));
}
}  // namespace

void KcServer::QueryBasic(char* buffer, int length) const
{
    KcString reply;
    // The temporaries live until the end of the full expression, so their CString pointers hold
    // for the whole Format call.
    reply.Format("\\gamename\\%s\\gamever\\%s\\location\\%s", QueryValue(m_game_name).CString(),
                 QueryValue(m_game_version).CString(), QueryValue(m_query_location).CString());
    CopyReply(reply, buffer, length);
}

void KcServer::QueryInfo(char* buffer, int length) const
{
    KcString reply;
    reply.Format("\\hostname\\%s\\hostport\\%d\\mapname\\%s\\gametype\\%s\\numplayers\\%d\\maxplayers\\%d"
                 "\\gamemode\\%s",
                 QueryValue(m_session_name).CString(), 0, QueryValue(m_world_name).CString(),
                 QueryValue(m_game_type).CString(), int(m_clients.Count()), int(m_max_players),
                 QueryValue(m_game_mode).CString());
    CopyReply(reply, buffer, length);
}

void KcServer::QueryRules(char* buffer, int length) const
{
    KcString reply;
    reply.Format("\\timelimit\\%d\\fraglimit\\%d\\teamplay\\%d", int(m_time_limit), int(m_frag_limit), int(m_teamplay));
    CopyReply(reply, buffer, length);
}

void KcServer::QueryPlayers(char* buffer, int length) const
{
    KcString reply;
    // Numbers the players from 0 in table order, whatever their client ids are; the third client
    // fills player_2, frags_2 and so on.
    int k = 0;
    for (auto* node = m_clients.FirstNode(); node; node = m_clients.NextNode(node), ++k) {
        const Client& client = *node->m_value;
        reply.AppendFormat("\\player_%d\\%s\\frags_%d\\%d\\deaths_%d\\%d\\skill_%d\\%d\\ping_%d\\%d\\team_%d\\%s", k,
                           PlayerValue(client.m_name).CString(), k, client.m_frag_count, k, int(client.m_killed_count),
                           k, int(client.m_skill), k, int(client.m_ping), k, PlayerValue(client.m_team).CString());
    }
    CopyReply(reply, buffer, length);
}

void KcServer::SignalStateChange()
{
    if (m_p_reporter)
        serverquery::StateChanged(m_p_reporter);
}

int KcServer::BoundQueryPort() const
{
    return m_p_reporter ? serverquery::Port(m_p_reporter) : 0;
}

bool KcServer::StartReporting()
{
    const KcString game_name = m_game_name.Left(std::min(m_game_name.Length(), game_name_limit));
    const KcString full_key = QueryKey();
    const KcString key = full_key.Left(std::min(full_key.Length(), key_limit));
    const char* address = m_query_address.IsEmpty() ? nullptr : m_query_address.CString();
    serverquery::Reporter* reporter = nullptr;
    if (serverquery::Start(address, m_query_port, game_name, key, KQueryBasicCallback, KQueryInfoCallback,
                           KQueryRulesCallback, KQueryPlayersCallback, this, &reporter) != serverquery::Result::Ok)
        return false;
    // Stored only after a successful start, so a failed one leaves the member as it was. The kit
    // now holds this server's address for its callbacks: the server must outlive the reporter.
    m_p_reporter = reporter;
    return true;
}

void KcServer::ProcessQueries()
{
    if (m_p_reporter)
        serverquery::Process(m_p_reporter);
}

void KcServer::StopReporting()
{
    serverquery::Shutdown(m_p_reporter);
    // Cleared so that later calls see reporting as stopped and do not use the old reporter.
    m_p_reporter = nullptr;
}

void KQueryBasicCallback(char* buffer, int length, void* server)
{
    // The cast is valid because StartReporting passed a KcServer pointer as the user data; the
    // other three callbacks rely on the same.
    static_cast<const KcServer*>(server)->QueryBasic(buffer, length);
}

void KQueryInfoCallback(char* buffer, int length, void* server)
{
    static_cast<const KcServer*>(server)->QueryInfo(buffer, length);
}

void KQueryRulesCallback(char* buffer, int length, void* server)
{
    static_cast<const KcServer*>(server)->QueryRules(buffer, length);
}

void KQueryPlayersCallback(char* buffer, int length, void* server)
{
    static_cast<const KcServer*>(server)->QueryPlayers(buffer, length);
}
