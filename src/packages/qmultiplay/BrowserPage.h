#pragma once

#include "engine/utils/String.h"

class KcServerBrowser;

namespace qmultiplay
{
// One entry as the browser keeps it; empty or 0 where there is none.
struct sBrowserEntry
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

// Entry index of the browser; a negative index names none.
sBrowserEntry BrowserEntryAt(const KcServerBrowser& browser, int index);

// The page of entry index for a text window: every text a server reported
// is escaped, so that none of it reads as markup.
KcString ServerBrowserPage(const KcServerBrowser& browser, unsigned index);
}  // namespace qmultiplay
