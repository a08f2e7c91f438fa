#pragma once

#include "packages/qmultiplay/ServerControl.h"

// The natives of the server browser: its making and ending, refreshes of the
// internet and LAN lists, the script functions it calls back, its entries
// field by field, an entry's page for a text window, and the network session
// of an entry. Without a browser all but the making and ending do nothing.
namespace qmultiplay
{
tNative ServerBrowserSetQuillFunctions, ServerBrowserCreate, ServerBrowserDestroy, ServerBrowserBeginInternet,
    ServerBrowserBeginLAN, ServerBrowserUpdateComplete, ServerBrowserCount, ServerBrowserAddress, ServerBrowserPort,
    ServerBrowserSessionName, ServerBrowserDisplayItem, ServerBrowserPlayers, ServerBrowserMaxPlayers,
    ServerBrowserPing, ServerBrowserGameType, ServerBrowserMapName, ServerBrowserSessionIndex;
}  // namespace qmultiplay
