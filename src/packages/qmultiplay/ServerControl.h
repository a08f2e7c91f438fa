#pragma once

#include "engine/script/Args.h"

class KcScriptTask;
class KcServer;

// The natives of the server's game control, scores and messages, for the
// scripts of the process that hosts the game. Without a server they do
// nothing and write no result.
namespace qmultiplay
{
// The server of the process, when it hosts a game.
KcServer* Server();

typedef void tNative(KcArgs& args, KcScriptTask& task);

tNative DebugMessage, ServerSetDebugMode, ServerDebugMode, DebugSimPositionX, DebugSimPositionY, DebugSimPositionZ,
    EndGame, SendScores, SetGameType, SetTimeLimit, SetFragLimit, TimeLimit, FragLimit, UseAIBots, AIBotsCount,
    AIBotsSkillLevel, SetForRespawn, ServerPlayerList, ServerRandomPlayer, ServerPlayerDiedCount, ServerPlayerFragCount,
    ServerPlayerFlagsCount, ServerPlayerTeam, ServerSetWinningTeam, ServerSetPlayerTeam, ServerResetTeams,
    ServerSetPlayerFlagsCount, ServerSetPlayerFragsCount, ServerSetPlayerDiedCount, ServerResetScores,
    ServerBroadcastMessage, ServerSendPlayerMessage, ServerSendUserMessage, AddBotEndGameInfo;
}  // namespace qmultiplay
