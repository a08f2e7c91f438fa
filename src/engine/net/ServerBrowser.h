#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/List.h"
#include "engine/utils/Object.h"
#include "engine/utils/String.h"

namespace serverquery
{
struct ServerList;
struct ServerRecord;
enum class ListMessage;
}  // namespace serverquery

// Finds game servers for the multiplayer screens through the server-query
// kit's list, keeps the servers found, and tells the game's scripts of each
// server and of the end of each refresh. A refresh runs whole inside
// UpdateServerList.
//
// Where it looks is set in the "KcServerBrowser" section of "tarn.ini":
// lan_addresses (the local network: loopback and the broadcast address),
// internet_hosts ("host:port" entries; there is no master server),
// reply_window (milliseconds) and query_key. Tests set lan_addresses to
// 127.0.0.1 alone, so that nothing they run leaves the machine.
class KcServerBrowser : public KcObject
{
    KM_DECLARE_CLASS(KcServerBrowser);
    KM_DECLARE_PROPERTIES()

public:
    enum eNetworkMode
    {
        NM_Internet = 1,
        NM_LAN = 2
    };

    // The first port of the local-network scan, also the servers' default
    // query port; the scan ends at the kit's last query port.
    static constexpr unsigned m_query_port = 26900;

    static KcServerBrowser* Instance();
    static void SetInstance(KcServerBrowser* browser);
    static void Create();
    static void Destroy();

    KcServerBrowser();
    ~KcServerBrowser() override;
    KcServerBrowser(const KcServerBrowser&) = delete;
    KcServerBrowser& operator=(const KcServerBrowser&) = delete;

    // A new list for another game name and key (each cut to 127
    // characters); false when the kit made none.
    bool Initialise(const KcString& game_name, const KcString& key);
    void Tick();
    void UpdateServerList(int mode, bool asynchronous);
    void ResetServerList();

    bool IsServerListComplete() const { return m_list_complete; }
    void SetServerListComplete(bool complete) { m_list_complete = complete; }
    unsigned ServerListCount() const { return m_entries.Count(); }

    void SetUpdateFunction(const KcString& name) { m_update_function = name; }
    const KcString& UpdateFunction() const { return m_update_function; }
    void SetCompletedFunction(const KcString& name) { m_completed_function = name; }
    const KcString& CompletedFunction() const { return m_completed_function; }

    // Past the end nothing is written.
    void GetServerInfoAtIndex(unsigned index, KcString& address, unsigned& port, KcString& host_name,
                              KcString& map_name, unsigned& players, unsigned& max_players, KcString& game_type,
                              unsigned& ping) const;
    void GetConnectionInfoAtIndex(unsigned index, KcString& address, unsigned& port) const;
    void QueryAddServerEntry(const KcString& address, unsigned port, const KcString& host_name,
                             const KcString& map_name, unsigned players, unsigned max_players,
                             const KcString& game_type, unsigned ping);

    static KcString m_query_key;
    static KcArray<KcString> m_lan_addresses;
    static KcArray<KcString> m_internet_hosts;
    static int m_reply_window;

private:
    struct sServerEntry
    {
        KcString m_address;
        KcString m_host_name;
        KcString m_game_type;
        KcString m_map_name;
        unsigned m_players;
        unsigned m_max_players;
        unsigned m_ping;
        unsigned m_port;
    };

    static void OnListMessage(serverquery::ServerList* list, serverquery::ListMessage message, void* instance,
                              void* param1, void* param2);
    void OnServerAnswered(const serverquery::ServerRecord& server);
    void OnListStateChanged();
    bool MakeList(const KcString& game_name, const KcString& key);
    const sServerEntry* EntryAt(unsigned index) const;
    void Configure();

    static KcServerBrowser* m_p_instance;

    KcString m_update_function;
    KcString m_completed_function;
    serverquery::ServerList* m_p_list;
    KcList<sServerEntry> m_entries;
    bool m_asynchronous;
    bool m_list_complete;
};
