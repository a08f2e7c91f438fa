/*
 * Fetches one entry from the browser by value and builds a small HTML page from it by joining
 * strings. Labels come from the localised texts, and Line sets each label beside its value. Line
 * escapes the label but not the value, so whoever calls it must pass text that is already escaped
 * or cannot hold markup.
 */
#include "packages/qmultiplay/BrowserPage.h"

#include "engine/net/ServerBrowser.h"
#include "engine/resources/LocalisedText.h"

namespace qmultiplay
{
namespace
{
constexpr const char* full_colour_start = "<FONT color=#FF0000>";
constexpr const char* full_colour_end = "</FONT>";
// This leaves a paragraph open for the lines, which page_end closes; the two must be changed
// together.
constexpr const char* page_start =
    "<HTML><BODY><P><IMG src=\"images/gui/gamespy.lbm\" width=148 height=32 align=top></P><P>";
constexpr const char* page_end = "</P></BODY></HTML>";

KcString Label(const char* key)
{
    return KcLocalisedText::Instance().Field(key, 0);
}

// Goes through the text once, character by character, so the ampersands it writes are not escaped
// again: "a<b" becomes "a&lt;b".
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

// A page's line. The page is joined rather than formatted: its reported
// texts escaped may run past any format buffer, which would cut the page's
// own markup off.
KcString Line(const char* label_key, const KcString& text)
{
    return Escaped(Label(label_key)) + ": <TAB offset=150> " + text + " <BR>";
}

KcString Number(unsigned count)
{
    KcString number;
    number.Format("%d", static_cast<int>(count));
    return number;
}
}  // namespace

// A negative index must be caught before the cast, since -1 would turn into 4294967295. An index
// past the end is passed on to GetServerInfoAtIndex.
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
    // The key is put in lower case, so the case a server reports does not matter: "Duel" looks up
    // "mp_game_type_duel".
    KcString game_type_key = "mp_game_type_" + entry.m_game_type;
    game_type_key.MakeLowerCase();
    KcString players = Line("mp_network_players", Number(entry.m_players) + "/" + Number(entry.m_max_players));
    // A full server's line is coloured: 8/8 is, 7/8 is not. An entry that does not exist counts as
    // 0/0 and is coloured too.
    if (entry.m_players >= entry.m_max_players) {
        players = full_colour_start + players + full_colour_end;
    }
    return page_start + Line("mp_server_game_type", Escaped(KcLocalisedText::Instance().Field(game_type_key, 0))) +
           Line("mp_server_map", Escaped(entry.m_map)) + players +
           Line("mp_server_ip_address", Escaped(entry.m_address)) + page_end;
}
}  // namespace qmultiplay
