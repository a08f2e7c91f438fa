#include "packages/qmultiplay/BrowserPage.h"

#include "engine/net/ServerBrowser.h"
#include "engine/resources/LocalisedText.h"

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
}  // namespace

sBrowserEntry BrowserEntryAt(const KcServerBrowser& browser, int index)
{
    sBrowserEntry entry;
    if (index >= 0) {
        browser.GetServerInfoAtIndex(static_cast<unsigned>(index), entry.m_address, entry.m_port, entry.m_name,
                                     entry.m_map, entry.m_players, entry.m_max_players, entry.m_game_type,
                                     entry.m_ping);
    }
    return entry;
}

KcString ServerBrowserPage(const KcServerBrowser& browser, unsigned index)
{
    const sBrowserEntry entry = BrowserEntryAt(browser, static_cast<int>(index));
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
}  // namespace qmultiplay
