/*
 * Keeps a server-query list and turns its messages into stored entries and script calls.
 * UpdateServerList copies the static address settings into the list and starts a scan; the list
 * reports back through OnListMessage, which hands an answer to OnServerAnswered and a state change
 * to OnListStateChanged. Entries pile up in m_entries, in order of arrival, until ResetServerList
 * empties them, and the getters read them by index. One browser can be published through Instance,
 * while the settings are static and so shared by all browsers.
 */
#include "engine/net/ServerBrowser.h"

#include "engine/script/Args.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptObject.h"
#include "platform/serverquery/ServerList.h"

KM_DEFINE_CLASS(KcServerBrowser, KcObject);

namespace
{
constexpr unsigned max_name_length = 127;
constexpr int max_queries = 10;

KcArray<KcString> DefaultLANAddresses()
{
    KcArray<KcString> addresses;
    addresses.Add("127.0.0.1");
    addresses.Add("255.255.255.255");
    return addresses;
}

std::vector<std::string> Texts(const KcArray<KcString>& array)
{
    std::vector<std::string> texts;
    for (unsigned i = 0; i < array.Count(); ++i) {
        texts.emplace_back(array[i].CString());
    }
    return texts;
}

// Text of 127 characters passes whole; at 128 the last character is dropped.
KcString Cut(const KcString& text)
{
    return text.Length() > max_name_length ? text.Left(max_name_length) : text;
}

// Counts are never negative: a negative one reads as 0, as one that does not
// parse does.
unsigned CountValue(const serverquery::ServerRecord& server, const char* key)
{
    const int value = serverquery::IntValue(server, key, 0);
    // The sign is tested before the cast, since -1 cast straight to a 32-bit unsigned would read
    // as 4294967295 players.
    return value > 0 ? static_cast<unsigned>(value) : 0u;
}

KcString Number(unsigned value)
{
    KcString text;
    text.Format("%u", value);
    return text;
}
}  // namespace

KcString KcServerBrowser::m_query_key = "Qm7x28";
KcArray<KcString> KcServerBrowser::m_lan_addresses = DefaultLANAddresses();
KcArray<KcString> KcServerBrowser::m_internet_hosts;
int KcServerBrowser::m_reply_window = 1000;

// Binds the statics to property names. The addresses, hosts and reply window are read again at
// each update, but the constructor reads query_key once, so a later change needs a new browser or
// a call to Initialise.
KM_BEGIN_PROPERTIES(KcServerBrowser)
KM_STATIC_PROPERTY(KcServerBrowser::m_query_key, "query_key", KtString),
    KM_STATIC_PROPERTY(KcServerBrowser::m_lan_addresses, "lan_addresses", KtStringArray),
    KM_STATIC_PROPERTY(KcServerBrowser::m_internet_hosts, "internet_hosts", KtStringArray),
    KM_STATIC_PROPERTY(KcServerBrowser::m_reply_window, "reply_window", KtInt),
    KM_END_PROPERTIES(KcServerBrowser, KcObject);

KcServerBrowser* KcServerBrowser::m_p_instance = nullptr;

KcServerBrowser* KcServerBrowser::Instance()
{
    return m_p_instance;
}

// Replaces the pointer without deleting the browser it held. Destroy deletes whatever is set here,
// so that browser must come from new.
void KcServerBrowser::SetInstance(KcServerBrowser* browser)
{
    m_p_instance = browser;
}

void KcServerBrowser::Create()
{
    Destroy();
    m_p_instance = new KcServerBrowser();
}

void KcServerBrowser::Destroy()
{
    delete m_p_instance;
    m_p_instance = nullptr;
}

// The list pointer has to be null before the body runs, because MakeList begins by freeing the old
// one.
KcServerBrowser::KcServerBrowser() : m_p_list(nullptr), m_asynchronous(false), m_list_complete(false)
{
    MakeList("orrery2", m_query_key);
}

KcServerBrowser::~KcServerBrowser()
{
    serverquery::Free(m_p_list);
    // Only the published browser clears the shared pointer; the end of any other browser leaves
    // Instance as it was.
    if (m_p_instance == this) {
        m_p_instance = nullptr;
    }
}

bool KcServerBrowser::Initialise(const KcString& game_name, const KcString& key)
{
    return MakeList(Cut(game_name), Cut(key));
}

// The old list is freed first, so a failure leaves the browser with no list rather than the former
// one. Passing this lets the static callback find its browser, which must therefore stay at the
// same address while the list lives. Entries already stored are kept.
bool KcServerBrowser::MakeList(const KcString& game_name, const KcString& key)
{
    serverquery::Free(m_p_list);
    m_p_list = serverquery::NewList(game_name, game_name, key, max_queries, OnListMessage, this);
    return m_p_list != nullptr;
}

void KcServerBrowser::Tick()
{
    serverquery::Think(m_p_list);
}

void KcServerBrowser::Configure()
{
    serverquery::ListSettings settings;
    settings.m_lan_addresses = Texts(m_lan_addresses);
    settings.m_hosts = Texts(m_internet_hosts);
    settings.m_reply_window_ms = m_reply_window;
    serverquery::Configure(m_p_list, settings);
}

void KcServerBrowser::UpdateServerList(int mode, bool asynchronous)
{
    m_asynchronous = asynchronous;
    // Cleared before the scan starts, because the end of the scan, which sets it again, can be
    // reported before the update call returns. With no list or an unknown mode it stays false.
    m_list_complete = false;
    if (!m_p_list) {
        return;
    }
    Configure();
    if (mode == NM_Internet) {
        serverquery::InternetUpdate(m_p_list, asynchronous);
    } else if (mode == NM_LAN) {
        serverquery::LANUpdate(m_p_list, asynchronous, m_query_port, serverquery::last_query_port, 1);
    }
}

// Empties both the kit's list and the browser's own entries, after halting the queries. The
// completion flag keeps its last value.
void KcServerBrowser::ResetServerList()
{
    serverquery::Halt(m_p_list);
    serverquery::Clear(m_p_list);
    m_entries.RemoveAll();
}

// Walks the list from its head, so the cost grows with the index: for index 2 it passes two
// entries and returns the third. The pointer refers to the stored entry itself and must not be
// held across ResetServerList.
const KcServerBrowser::sServerEntry* KcServerBrowser::EntryAt(unsigned index) const
{
    unsigned i = 0;
    for (const sServerEntry& entry : m_entries) {
        if (i++ == index) {
            return &entry;
        }
    }
    return nullptr;
}

void KcServerBrowser::GetServerInfoAtIndex(unsigned index, KcString& address, unsigned& port, KcString& host_name,
                                           KcString& map_name, unsigned& players, unsigned& max_players,
                                           KcString& game_type, unsigned& ping) const
{
    const sServerEntry* entry = EntryAt(index);
    if (!entry) {
        return;
    }
    address = entry->m_address;
    port = entry->m_port;
    host_name = entry->m_host_name;
    map_name = entry->m_map_name;
    players = entry->m_players;
    max_players = entry->m_max_players;
    game_type = entry->m_game_type;
    ping = entry->m_ping;
}

void KcServerBrowser::GetConnectionInfoAtIndex(unsigned index, KcString& address, unsigned& port) const
{
    const sServerEntry* entry = EntryAt(index);
    if (entry) {
        address = entry->m_address;
        port = entry->m_port;
    }
}

void KcServerBrowser::QueryAddServerEntry(const KcString& address, unsigned port, const KcString& host_name,
                                          const KcString& map_name, unsigned players, unsigned max_players,
                                          const KcString& game_type, unsigned ping)
{
    // The braces fill sServerEntry in its field order, not the parameter order: game type comes
    // before map name, and port comes last. Swapping two counts or two strings would still
    // compile.
    m_entries.AddTail(sServerEntry{address, host_name, game_type, map_name, players, max_players, ping, port});
}

void KcServerBrowser::OnListMessage(serverquery::ServerList*, serverquery::ListMessage message, void* instance,
                                    void* param1, void*)
{
    // The instance pointer is the one MakeList gave to NewList. The first parameter is read as a
    // server record only for an answer, and an answer without a record is ignored.
    KcServerBrowser& browser = *static_cast<KcServerBrowser*>(instance);
    if (message == serverquery::ListMessage::ServerAnswered && param1) {
        browser.OnServerAnswered(*static_cast<const serverquery::ServerRecord*>(param1));
    } else if (message == serverquery::ListMessage::StateChanged) {
        browser.OnListStateChanged();
    }
}

void KcServerBrowser::OnServerAnswered(const serverquery::ServerRecord& server)
{
    const KcString host_name = serverquery::StringValue(server, "hostname", "");
    const unsigned players = CountValue(server, "numplayers");
    const unsigned max_players = CountValue(server, "maxplayers");
    const unsigned ping = static_cast<unsigned>(server.m_ping);
    // Stored before the script is called, so the script already finds this server in the count and
    // at the last index. Missing texts are stored as empty strings.
    QueryAddServerEntry(server.m_address.c_str(), CountValue(server, "hostport"), host_name,
                        serverquery::StringValue(server, "mapname", ""), players, max_players,
                        serverquery::StringValue(server, "gametype", ""), ping);
    if (m_update_function.IsEmpty()) {
        return;
    }
    // The strings belong to this call: a script that keeps a handle finds
    // nothing once it is over.
    KcScriptString name(host_name);
    KcScriptString player_count(Number(players));
    KcScriptString ping_text(Number(ping));
    KcArgs args;
    args.Add(name.Handle());
    args.Add(player_count.Handle());
    args.Add(ping_text.Handle());
    // The last argument tells whether the server is full: 16 of 16 gives 1, 15 of 16 gives 0. A
    // server that reports no maximum has 0 there and so counts as full.
    args.AddInt(players >= max_players ? 1 : 0);
    // Copied: the function may change the browser's functions.
    const KcString function = m_update_function;
    KcScriptEngine::Instance().CallFunction(function, args);
}

void KcServerBrowser::OnListStateChanged()
{
    // Only the return to idle ends a refresh; other state changes pass without effect.
    if (serverquery::State(m_p_list) != serverquery::ListState::Idle) {
        return;
    }
    // Set before the call, so that the completed function already sees the list as complete.
    m_list_complete = true;
    if (!m_completed_function.IsEmpty()) {
        KcArgs args;
        const KcString function = m_completed_function;
        KcScriptEngine::Instance().CallFunction(function, args);
    }
}
