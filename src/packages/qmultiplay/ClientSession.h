#pragma once

#include "packages/qmultiplay/ServerControl.h"

// The natives of the client side of a session: the player's own scores and
// the end-of-game table, chat, team and user messages for the server, the
// HUD's taunt box, and a few flags and texts the multiplayer screens share.
// Those that read the client do nothing without one.
namespace qmultiplay
{
tNative ClientFragCount, ClientKilledCount, ClientResetScores, ClientBroadcastMessage, ClientBroadcastTeamMessage,
    ClientSay, ClientSendUserMessage, ClientPlayerStats, ClientEndGameInfoCount, ClientEndGameInfoName,
    ClientEndGameInfoTeam, ClientEndGameInfoFrags, ClientEndGameInfoFlags, ClientEndGameInfoDied, ClientPlayerList,
    ClientOpenHUDTauntBox, IsClient, IsGameEnded, ClientSetLastAddress, ClientSetLastSession, ClientLastAddress,
    ClientLastSession, ClientRequestedToCycle, ClientSetRequestedToCycle, ClientUID, ClientIsTeamGame,
    ClientSetTeamGame, ClientRejectedCount;
}  // namespace qmultiplay
