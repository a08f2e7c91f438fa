/*
 * Carries out the rules side of the server: dropping clients, keeping their scores, ending a game
 * and stepping through the package cycle. Wishes for scores or an end of game are only noted in
 * m_send_scores and m_end_game_pending; RunRuleSteps acts on them later. Both steps call a hook,
 * build sorted rows with ScoreRows and send them to the clients that are not finished. The end
 * step then takes down all sims and client records before RestartWorld.
 */
#include <algorithm>
#include <limits>
#include <vector>

#include "engine/net/ControlMessages.h"
#include "engine/net/Server.h"
#include "engine/resources/INIFile.h"
#include "engine/utils/Debug.h"
#include "engine/world/ObjectTemplate.h"
#include "engine/world/Sim.h"

namespace
{
// A counter too large for its column shows the column's largest value
// rather than wrapping round to a small one.
template<class T, class V>
T Saturated(V value)
{
    // A count of 300 becomes 255 as unsigned char, and -40000 becomes -32768 as short. The limits
    // are converted to V so that the comparison is made in the wider type.
    return static_cast<T>(std::clamp<V>(value, V(std::numeric_limits<T>::min()), V(std::numeric_limits<T>::max())));
}
}  // namespace

void KcServer::RemoveClient(unsigned char id)
{
    // Takes the client's sims away but keeps its record in the table.
    DropClient(id, false);
}

void KcServer::DropClient(unsigned char id, bool leaving)
{
    KTrace(3, "Client %d tried to disconnect from the server\n", id);
    Client* client = FindClient(id);
    if (!client) {
        KTrace(3, "WARNING: Client %d is not connected - ignoring\n", id);
        return;
    }
    // Has to come before DeleteProxies: the player sim is one of the proxies deleted there.
    if (leaving && client->m_p_player_sim)
        OnPlayerLeave(client->m_p_player_sim);
    DeleteProxies(*client);
    if (leaving) {
        delete client;
        m_clients.Remove(id);
    } else {
        // The record stays: nothing in it may point at a deleted proxy.
        client->m_proxies.RemoveAll();
        client->m_p_player_sim = nullptr;
    }
    KTrace(3, "Client %d disconnected from the server\n", id);
    SignalStateChange();
}

KcList<unsigned> KcServer::TableIDs() const
{
    // A copy of the keys, so that a caller can walk the clients without holding on to the table's
    // nodes.
    KcList<unsigned> ids;
    for (auto* node = m_clients.FirstNode(); node; node = m_clients.NextNode(node))
        ids.AddTail(node->m_key);
    return ids;
}

KcList<unsigned> KcServer::PlayerList() const
{
    KcList<unsigned> ids;
    for (auto* node = m_clients.FirstNode(); node; node = m_clients.NextNode(node)) {
        if (const KiSim* sim = node->m_value->m_p_player_sim)
            ids.AddHead(sim->ID());
    }
    return ids;
}

unsigned KcServer::ClientKilledCount(unsigned index) const
{
    const Client* client = ClientAt(index);
    // An index without a client reads as 0, the same as a player who was never killed.
    return client ? client->m_killed_count : 0;
}

int KcServer::ClientFragCount(unsigned index) const
{
    const Client* client = ClientAt(index);
    return client ? client->m_frag_count : 0;
}

unsigned KcServer::ClientFlagsCount(unsigned index) const
{
    const Client* client = ClientAt(index);
    return client ? client->m_flags_count : 0;
}

unsigned KcServer::ClientID(unsigned index) const
{
    const Client* client = ClientAt(index);
    // This is the id of the player's sim, not the client's key in the table.
    return client && client->m_p_player_sim ? client->m_p_player_sim->ID() : 0;
}

void KcServer::SetClientFragCount(unsigned index, int count)
{
    if (Client* client = ClientAt(index))
        client->m_frag_count = count;
}

void KcServer::SetClientKilledCount(unsigned index, unsigned count)
{
    if (Client* client = ClientAt(index))
        client->m_killed_count = count;
}

void KcServer::SetClientFlagsCount(unsigned index, unsigned count)
{
    if (Client* client = ClientAt(index))
        client->m_flags_count = count;
}

void KcServer::SetClientTeamName(unsigned index, const KcString& name)
{
    if (Client* client = ClientAt(index))
        client->m_team = name;
}

KcString KcServer::ClientTeamName(unsigned index) const
{
    const Client* client = ClientAt(index);
    return client ? client->m_team : KcString();
}

void KcServer::ResetClientScores()
{
    for (auto* node = m_clients.FirstNode(); node; node = m_clients.NextNode(node)) {
        node->m_value->m_frag_count = 0;
        node->m_value->m_killed_count = 0;
        node->m_value->m_flags_count = 0;
    }
}

void KcServer::SetEndGame()
{
    // Only a note for RunRuleSteps, so the clients are not torn down under the caller, and several
    // calls before the next step end the game once.
    m_end_game_pending = true;
}

bool KcServer::IsOpponentSim(KiSim*, KiSim*)
{
    return false;
}

void KcServer::OnPlayerKilled(KiSim*) {}

void KcServer::RestartWorld() {}

void KcServer::OnFinalScores() {}

void KcServer::OnEndGame() {}

void KcServer::OnUpdateScores() {}

bool KcServer::CompareFrags(const KcMultiplayGameInfo& a, const KcMultiplayGameInfo& b)
{
    // Must stay a strict comparison: sorting needs equal scores to count as neither before the
    // other.
    return a.Score() > b.Score();
}

void KcServer::SortInFragOrder(KcList<KcMultiplayGameInfo>& rows)
{
    // Reversed first, so that a stable sort puts later rows before earlier
    // ones of the same score.
    std::vector<KcMultiplayGameInfo> sorted;
    sorted.reserve(rows.Count());
    for (const KcMultiplayGameInfo& row : rows)
        sorted.push_back(row);
    // Rows A 3, B 5, C 3 are reversed to C, B, A and then sorted to B, C, A.
    std::reverse(sorted.begin(), sorted.end());
    std::stable_sort(sorted.begin(), sorted.end(), CompareFrags);
    rows.RemoveAll();
    for (const KcMultiplayGameInfo& row : sorted)
        rows.AddTail(row);
}

KcList<KcMultiplayGameInfo> KcServer::ScoreRows()
{
    KcList<KcMultiplayGameInfo> rows;
    for (auto* node = m_clients.FirstNode(); node; node = m_clients.NextNode(node)) {
        const Client& client = *node->m_value;
        if (!client.m_name.IsEmpty()) {
            rows.AddTail(KcMultiplayGameInfo(client.m_name, client.m_team, Saturated<short>(client.m_frag_count),
                                             Saturated<unsigned char>(client.m_flags_count),
                                             Saturated<unsigned char>(client.m_killed_count)));
        }
    }
    for (const KcMultiplayGameInfo& row : m_bot_rows)
        rows.AddTail(row);
    // Bot rows serve one table only and must be filed again before the next. Both steps call a
    // hook just before the rows are built.
    m_bot_rows.RemoveAll();
    SortInFragOrder(rows);
    return rows;
}

void KcServer::RunRuleSteps()
{
    // Scores go first, because the end step empties the client table and would leave nobody to
    // send them to.
    if (m_send_scores.Count())
        RunScoresStep();
    if (m_end_game_pending)
        RunEndGameStep();
}

void KcServer::RunScoresStep()
{
    OnUpdateScores();
    const KcList<KcMultiplayGameInfo> rows = ScoreRows();
    unsigned index = 0;
    for (unsigned id : TableIDs()) {
        bool requested = false;
        for (unsigned wanted : m_send_scores)
            requested = requested || wanted == index;
        // Requests name positions in the table, not ids: with keys 3, 7 and 9, a request for 1
        // goes to client 7. The index therefore advances for skipped clients too.
        ++index;
        Client* client = FindClient(static_cast<unsigned char>(id));
        if (client && client->m_state != client_finished && requested)
            SendScoresMessage(*client, rows);
    }
    m_send_scores.RemoveAll();
}

void KcServer::RunEndGameStep()
{
    // Lowered before the hooks run, so that a SetEndGame made inside one is kept for the next
    // pass.
    m_end_game_pending = false;
    OnEndGame();
    // Taken after OnEndGame, which can still change the scores, and before OnFinalScores, whose
    // changes no longer reach the table sent out.
    const KcList<KcMultiplayGameInfo> rows = ScoreRows();
    OnFinalScores();
    const KcList<unsigned> ids = TableIDs();
    for (unsigned id : ids) {
        Client* client = FindClient(static_cast<unsigned char>(id));
        if (client && client->m_state != client_finished)
            SendEndGameMessage(*client, rows);
    }
    for (unsigned id : ids)
        RemoveClient(static_cast<unsigned char>(id));
    // The records go only after all proxies are gone, since deleting a proxy searches the client
    // table for its owner.
    for (auto* node = m_clients.FirstNode(); node; node = m_clients.NextNode(node))
        delete node->m_value;
    m_clients.RemoveAll();
    RestartWorld();
}

void KcServer::SendScoresMessage(Client& client, const KcList<KcMultiplayGameInfo>& rows)
{
    SendToClient(client, new KmMultiplayScores(0, GameStamp(), rows, m_winning_team), false);
    KTrace(3, "Sent Scores Message for client id %u\n", unsigned(client.m_id));
}

void KcServer::SendEndGameMessage(Client& client, const KcList<KcMultiplayGameInfo>& rows)
{
    KcString package;
    KcString map;
    GetNextCycleInfo(package, map);
    // Sent as guaranteed, unlike the scores, because it goes out once: the state set below keeps
    // both steps from sending to this client again.
    SendToClient(client, new KmMultiplayEndGame(0, rows, m_winning_team, package, map), true);
    KTrace(3, "Sent End Game Message for client id %u\n", unsigned(client.m_id));
    client.m_state = client_finished;
}

void KcServer::GetNextCycleInfo(KcString& package, KcString& map) const
{
    // Without a cycle both texts are emptied. A stale index or a description that is not found
    // leaves them as the caller set them, which for SendEndGameMessage means empty.
    if (!IsCycling()) {
        package.MakeEmpty();
        map.MakeEmpty();
        return;
    }
    // An index left past the end by a shorter cycle names no package.
    if (m_cycle_index >= m_cycle_packages.Count())
        return;
    const KcString url = "ini:/multiplayer/packages/" + m_cycle_packages[m_cycle_index];
    KcINIFile description;
    bool found = false;
    KLoadObjectTemplate(url, description, found);
    if (!found)
        return;
    package = description.String("Default", "PackageName", KcString());
    map = description.String("Default", "Map", KcString());
    if (package.IsEmpty())
        KTrace(0, "Could not find a package entry in %s\n", url.CString());
    if (map.IsEmpty())
        KTrace(0, "Could not find a map entry in %s\n", url.CString());
}

void KcServer::SetNextCycle()
{
    // Three packages give 0, 1, 2, 0. An index past the end, or an empty cycle, also leads back to
    // 0.
    m_cycle_index = m_cycle_index + 1 < m_cycle_packages.Count() ? m_cycle_index + 1 : 0;
}

void KcServer::SetNextPackage(const KcString& name)
{
    // Replaces the whole cycle with this one package, so SetNextCycle stays on it until another
    // cycle is set.
    KcArray<KcString> cycle;
    cycle.Add(name);
    SetCyclePackages(cycle);
}

void KcServer::SetCyclePackages(const KcArray<KcString>& names)
{
    m_cycle_packages = names;
    m_cycle_index = 0;
}
