// The package of multiplayer games: the server's game control, scores and
// messages, network sessions, the server lists and the dedicated server
// process. Its table keeps the natives in their registration order; each
// group's natives live in a file pair of their own.
#include "packages/frame/PackageFrame.h"
#include "packages/qmultiplay/ServerControl.h"
#include "packages/qmultiplay/Sessions.h"

extern const char q_package_name[] = "qMultiplay";

namespace qmultiplay
{
namespace
{
const qcNativeTable natives = {
    {"DebugMessage", &DebugMessage},
    {"ServerSetDebugMode", &ServerSetDebugMode},
    {"ServerDebugMode", &ServerDebugMode},
    {"DebugSimPositionX", &DebugSimPositionX},
    {"DebugSimPositionY", &DebugSimPositionY},
    {"DebugSimPositionZ", &DebugSimPositionZ},
    {"EndGame", &EndGame},
    {"SendScores", &SendScores},
    {"SetGameType", &SetGameType},
    {"SetTimeLimit", &SetTimeLimit},
    {"SetFragLimit", &SetFragLimit},
    {"TimeLimit", &TimeLimit},
    {"FragLimit", &FragLimit},
    {"UseAIBots", &UseAIBots},
    {"AIBotsCount", &AIBotsCount},
    {"AIBotsSkillLevel", &AIBotsSkillLevel},
    {"SetForRespawn", &SetForRespawn},
    {"ServerPlayerList", &ServerPlayerList},
    {"ServerRandomPlayer", &ServerRandomPlayer},
    {"ServerPlayerDiedCount", &ServerPlayerDiedCount},
    {"ServerPlayerFragCount", &ServerPlayerFragCount},
    {"ServerPlayerFlagsCount", &ServerPlayerFlagsCount},
    {"ServerPlayerTeam", &ServerPlayerTeam},
    {"ServerSetWinningTeam", &ServerSetWinningTeam},
    {"ServerSetPlayerTeam", &ServerSetPlayerTeam},
    {"ServerResetTeams", &ServerResetTeams},
    {"ServerSetPlayerFlagsCount", &ServerSetPlayerFlagsCount},
    {"ServerSetPlayerFragsCount", &ServerSetPlayerFragsCount},
    {"ServerSetPlayerDiedCount", &ServerSetPlayerDiedCount},
    {"ServerResetScores", &ServerResetScores},
    {"ServerBroadcastMessage", &ServerBroadcastMessage},
    {"ServerSendPlayerMessage", &ServerSendPlayerMessage},
    {"ServerSendUserMessage", &ServerSendUserMessage},
    {"AddBotEndGameInfo", &AddBotEndGameInfo},
    // The client side of a session joins here, IsClient and IsGameEnded
    // last, before the network natives.
    {"NetworkIsLobbySession", &NetworkIsLobbySession},
    {"NetworkSessionCount", &NetworkSessionCount},
    {"NetworkProtocolCount", &NetworkProtocolCount},
    {"NetworkSessionItem", &NetworkSessionItem},
    {"NetworkSessionPlayers", &NetworkSessionPlayers},
    {"NetworkSessionMaxPlayers", &NetworkSessionMaxPlayers},
    {"NetworkProtocolItem", &NetworkProtocolItem},
    {"NetworkBeginSessionSearch", &NetworkBeginSessionSearch},
    {"NetworkEndSessionSearch", &NetworkEndSessionSearch},
    {"NetworkSetProtocol", &NetworkSetProtocol},
    {"NetworkConnect", &NetworkConnect},
    {"NetworkConnectHost", &NetworkConnectHost},
    {"NetworkReset", &NetworkReset},
    {"ServerAppSpawn", &ServerAppSpawn},
    {"IsServerAppSpawned", &IsServerAppSpawned},
    {"ServerAppTerminate", &ServerAppTerminate},
    // The server browser's natives join here.
    {"ServerSessionIndexFromName", &ServerSessionIndexFromName},
    {"GetServerPackageList", &GetServerPackageList},
    {"ServerPackageListItem", &ServerPackageListItem},
    {"GetServerShipList", &GetServerShipList},
    {"ServerShipListItem", &ServerShipListItem},
};
}  // namespace
}  // namespace qmultiplay
