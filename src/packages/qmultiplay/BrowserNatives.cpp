#include "packages/qmultiplay/BrowserNatives.h"

#include "engine/net/ServerBrowser.h"
#include "engine/resources/LocalisedText.h"
#include "packages/frame/NativeCells.h"
#include "packages/qmultiplay/Sessions.h"

namespace qmultiplay
{
namespace
{
constexpr const char* full_colour_start = "<FONT color=#FF0000>";
constexpr const char* full_colour_end = "</FONT>";
constexpr const char* page_format =
    "<HTML><BODY><P><IMG src=\"images/gui/gamespy.lbm\" width=148 height=32 align=top></P><P>%s: <TAB offset=150> "
    "%s <BR>%s: <TAB offset=150> %s <BR>%s%s: <TAB offset=150> %s <BR></P></BODY></HTML>";
constexpr const char* players_format = "%s: <TAB offset=150> %d/%d <BR>";

// One entry as the browser keeps it; empty or 0 where there is none.
struct sEntry
{
    KcString m_address;
    unsigned m_port = 0;
    KcString m_name;
    KcString m_map;
    unsigned m_players = 0;
    unsigned m_max_players = 0;
    KcString m_game_type;
    unsigned m_ping = 0;
};

sEntry EntryAt(const KcServerBrowser& browser, int index)
{
    sEntry entry;
    if (index >= 0) {
        browser.GetServerInfoAtIndex(static_cast<unsigned>(index), entry.m_address, entry.m_port, entry.m_name,
                                     entry.m_map, entry.m_players, entry.m_max_players, entry.m_game_type,
                                     entry.m_ping);
    }
    return entry;
}

sEntry ArgEntry(const KcArgs& args, const KcServerBrowser& browser)
{
    return EntryAt(browser, QArgInt(args, 0));
}

KcString Label(const char* key)
{
    return KcLocalisedText::Instance().Field(key, 0);
}

KcString Escaped(const KcString& text)
{
    KcString escaped;
    for (unsigned i = 0; i < text.Length(); ++i) {
        switch (const char c = text[i]) {
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '&': escaped += "&amp;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += KcString(c); break;
        }
    }
    return escaped;
}

// A native that gives one field of the entry the first argument names.
template<auto field>
void ReturnField(KcArgs& args)
{
    const KcServerBrowser* browser = KcServerBrowser::Instance();
    if (!browser) {
        return;
    }
    const auto value = ArgEntry(args, *browser).*field;
    if constexpr (std::is_same_v<decltype(value), const KcString>) {
        QReturnString(args, value);
    } else {
        args.SetReturnValue(KtQuillValue::FromInt(static_cast<int>(value)));
    }
}

void Begin(KcServerBrowser& browser, KcServerBrowser::eNetworkMode mode)
{
    browser.ResetServerList();
    browser.UpdateServerList(mode, true);
}
}  // namespace

KcString ServerBrowserPage(const KcServerBrowser& browser, unsigned index)
{
    const sEntry entry = EntryAt(browser, static_cast<int>(index));
    KcString game_type_key = "mp_game_type_" + entry.m_game_type;
    game_type_key.MakeLowerCase();
    KcString players;
    players.Format(players_format, Escaped(Label("mp_network_players")).CString(), static_cast<int>(entry.m_players),
                   static_cast<int>(entry.m_max_players));
    if (entry.m_players >= entry.m_max_players) {
        players = full_colour_start + players + full_colour_end;
    }
    KcString page;
    page.Format(page_format, Escaped(Label("mp_server_game_type")).CString(),
                Escaped(KcLocalisedText::Instance().Field(game_type_key, 0)).CString(),
                Escaped(Label("mp_server_map")).CString(), Escaped(entry.m_map).CString(), players.CString(),
                Escaped(Label("mp_server_ip_address")).CString(), Escaped(entry.m_address).CString());
    return page;
}

void ServerBrowserSetQuillFunctions(KcArgs& args, KcScriptTask&)
{
    if (KcServerBrowser* browser = KcServerBrowser::Instance()) {
        browser->SetUpdateFunction(QArgString(args, 0));
        browser->SetCompletedFunction(QArgString(args, 1));
    }
}

void ServerBrowserCreate(KcArgs&, KcScriptTask&)
{
    if (!KcServerBrowser::Instance()) {
        KcServerBrowser::Create();
    }
}

void ServerBrowserDestroy(KcArgs&, KcScriptTask&)
{
    KcServerBrowser::Destroy();
}

void ServerBrowserBeginInternet(KcArgs&, KcScriptTask&)
{
    if (KcServerBrowser* browser = KcServerBrowser::Instance()) {
        Begin(*browser, KcServerBrowser::NM_Internet);
    }
}

void ServerBrowserBeginLAN(KcArgs&, KcScriptTask&)
{
    if (KcServerBrowser* browser = KcServerBrowser::Instance()) {
        Begin(*browser, KcServerBrowser::NM_LAN);
    }
}

void ServerBrowserUpdateComplete(KcArgs& args, KcScriptTask&)
{
    if (const KcServerBrowser* browser = KcServerBrowser::Instance()) {
        QReturnBool(args, browser->IsServerListComplete());
    }
}

void ServerBrowserCount(KcArgs& args, KcScriptTask&)
{
    if (const KcServerBrowser* browser = KcServerBrowser::Instance()) {
        args.SetReturnValue(KtQuillValue::FromInt(static_cast<int>(browser->ServerListCount())));
    }
}

void ServerBrowserAddress(KcArgs& args, KcScriptTask&)
{
    ReturnField<&sEntry::m_address>(args);
}

void ServerBrowserPort(KcArgs& args, KcScriptTask&)
{
    ReturnField<&sEntry::m_port>(args);
}

void ServerBrowserSessionName(KcArgs& args, KcScriptTask&)
{
    ReturnField<&sEntry::m_name>(args);
}

void ServerBrowserDisplayItem(KcArgs& args, KcScriptTask&)
{
    if (const KcServerBrowser* browser = KcServerBrowser::Instance()) {
        const int index = QArgInt(args, 0);
        // A negative index names no entry, as one past the end does.
        QReturnString(
            args, ServerBrowserPage(*browser, index < 0 ? browser->ServerListCount() : static_cast<unsigned>(index)));
    }
}

void ServerBrowserPlayers(KcArgs& args, KcScriptTask&)
{
    ReturnField<&sEntry::m_players>(args);
}

void ServerBrowserMaxPlayers(KcArgs& args, KcScriptTask&)
{
    ReturnField<&sEntry::m_max_players>(args);
}

void ServerBrowserPing(KcArgs& args, KcScriptTask&)
{
    ReturnField<&sEntry::m_ping>(args);
}

void ServerBrowserGameType(KcArgs& args, KcScriptTask&)
{
    ReturnField<&sEntry::m_game_type>(args);
}

void ServerBrowserMapName(KcArgs& args, KcScriptTask&)
{
    ReturnField<&sEntry::m_map>(args);
}

void ServerBrowserSessionIndex(KcArgs& args, KcScriptTask&)
{
    if (const KcServerBrowser* browser = KcServerBrowser::Instance()) {
        const sEntry entry = ArgEntry(args, *browser);
        // An index that names no entry has no address to connect to.
        const int found = entry.m_address.IsEmpty() ? -1 : SessionIndexFromName(entry.m_address, entry.m_name, false);
        args.SetReturnValue(KtQuillValue::FromInt(found));
    }
}
}  // namespace qmultiplay
