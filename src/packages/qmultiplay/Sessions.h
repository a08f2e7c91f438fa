#pragma once

#include "engine/utils/String.h"
#include "packages/qmultiplay/ServerControl.h"

// The natives of network sessions, the server lists read from the disk and
// the dedicated server process. Those of the network device do nothing
// without one.
namespace qmultiplay
{
tNative NetworkIsLobbySession, NetworkSessionCount, NetworkProtocolCount, NetworkSessionItem, NetworkSessionPlayers,
    NetworkSessionMaxPlayers, NetworkProtocolItem, NetworkBeginSessionSearch, NetworkEndSessionSearch,
    NetworkSetProtocol, NetworkConnect, NetworkConnectHost, NetworkReset, ServerAppSpawn, IsServerAppSpawned,
    ServerAppTerminate, ServerSessionIndexFromName, GetServerPackageList, ServerPackageListItem, GetServerShipList,
    ServerShipListItem;

// Rounds of a session search, and the polls of a round while no session is
// listed.
constexpr unsigned session_search_rounds = 16;
constexpr unsigned session_search_polls = 100;
constexpr unsigned session_poll_milliseconds = 100;

// The position of the session of that name on the host at the address, -1
// when the host cannot be reached or lists none of the name; traced on the
// first failure when asked.
int SessionIndexFromName(const KcString& address, const KcString& name, bool trace);
}  // namespace qmultiplay
