/*
 * Lets scripts steer and query the game that this process hosts. The natives for rules, scores and
 * messages ask Server() anew on each call, convert the script's cells to the types of KcServer,
 * and write a result only when a server was there to answer. No state is kept here: scores, teams
 * and limits live in the server. Scripts mostly name a player by the id of his ship, which
 * PlayerIndex turns into a client index. The position natives and SetForRespawn work on a sim
 * directly and need no server.
 */
#include "packages/qmultiplay/ServerControl.h"

#include "engine/net/Server.h"
#include "engine/net/ServerResolver.h"
#include "engine/utils/Random.h"
#include "engine/world/Sim.h"
#include "game/core/Ship.h"
#include "packages/frame/NativeCells.h"

namespace qmultiplay
{
namespace
{
constexpr unsigned respawn_flag = 0x1000;

// The client index of the player ship the argument names; -1 for none.
int PlayerIndex(const KcArgs& args, const KcServer& server, unsigned argument = 0)
{
    return server.ClientIndexFromID(QArgID(args, argument));
}

// An unknown player's index matches no client: the accessors answer 0 and
// change nothing.
unsigned IndexOf(const KcArgs& args, const KcServer& server)
{
    // The cast turns -1 into 4294967295 where unsigned has 32 bits, an index beyond any real
    // client.
    return static_cast<unsigned>(PlayerIndex(args, server));
}

// Writes one coordinate of the sim in argument 0 as the script's result; the sim itself is not
// moved. Axis 0, 1 and 2 are x, y and z. The value is narrowed to float for the script cell, and
// without a sim no result is written.
void SetPosition(KcArgs& args, unsigned axis)
{
    if (const KiSim* sim = QArgObject<KiSim>(args, 0)) {
        args.SetReturnValue(KtQuillValue::FromFloat(static_cast<float>(sim->Position()[axis])));
    }
}

// Called after the change has been made, so a script reads true only when there was a server or a
// sim to act on.
void WriteTrue(KcArgs& args)
{
    QReturnBool(args, true);
}
}  // namespace

// The pointer is looked up on each call and not stored, so callers must test it for null every
// time and should not keep it between calls.
KcServer* Server()
{
    const KcServerResolver* resolver = KcServerResolver::Instance();
    return resolver ? resolver->Server() : nullptr;
}

void DebugMessage(KcArgs&, KcScriptTask&) {}

void ServerSetDebugMode(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        s->SetDebugMode(static_cast<unsigned>(QArgInt(args, 0)));
    }
}

void ServerDebugMode(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        args.SetReturnValue(KtQuillValue::FromUnsigned(s->DebugMode()));
    }
}

void DebugSimPositionX(KcArgs& args, KcScriptTask&)
{
    SetPosition(args, 0);
}

void DebugSimPositionY(KcArgs& args, KcScriptTask&)
{
    SetPosition(args, 1);
}

void DebugSimPositionZ(KcArgs& args, KcScriptTask&)
{
    SetPosition(args, 2);
}

void EndGame(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        // The end is set before the change is signalled, so whoever reacts to the signal already
        // finds the game ended.
        s->SetEndGame();
        s->SignalStateChange();
        WriteTrue(args);
    }
}

void SendScores(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        const int index = PlayerIndex(args, *s);
        // The index is tested here because the call queues a client: -1 must not reach the server
        // as a huge unsigned number.
        if (index >= 0) {
            s->AddSendScores(static_cast<unsigned>(index));
        }
    }
}

void SetGameType(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        // As in the two limit setters below, the new value is stored first and the signal follows.
        // A setter without the signal would change the query data unannounced.
        s->SetQueryGameType(QArgString(args, 0));
        s->SignalStateChange();
    }
}

void SetTimeLimit(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        // The script's integer keeps its bits in the cast, so -1 would arrive as 4294967295.
        s->SetQueryTimeLimit(static_cast<unsigned>(QArgInt(args, 0)));
        s->SignalStateChange();
    }
}

void SetFragLimit(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        s->SetQueryFragLimit(static_cast<unsigned>(QArgInt(args, 0)));
        s->SignalStateChange();
    }
}

void TimeLimit(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        args.SetReturnValue(KtQuillValue::FromUnsigned(s->QueryTimeLimit()));
    }
}

void FragLimit(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        args.SetReturnValue(KtQuillValue::FromUnsigned(s->QueryFragLimit()));
    }
}

void UseAIBots(KcArgs& args, KcScriptTask&)
{
    // The bot settings are static in KcServer, so the pointer is only tested, which keeps the rule
    // that nothing is answered without a server. The two natives below do the same.
    if (Server()) {
        QReturnBool(args, KcServer::QueryAIBots());
    }
}

void AIBotsCount(KcArgs& args, KcScriptTask&)
{
    if (Server()) {
        args.SetReturnValue(KtQuillValue::FromInt(KcServer::QueryAIBotsCount()));
    }
}

void AIBotsSkillLevel(KcArgs& args, KcScriptTask&)
{
    if (Server()) {
        args.SetReturnValue(KtQuillValue::FromFloat(KcServer::QueryAIBotsSkillLevel()));
    }
}

// Brings a ship to rest and then flags it. A sim that is not a ship only gets the flag, and true
// is answered in both cases.
void SetForRespawn(KcArgs& args, KcScriptTask&)
{
    KiSim* sim = QArgObject<KiSim>(args, 0);
    if (!sim) {
        return;
    }
    if (qcShip* ship = dynamic_cast<qcShip*>(sim)) {
        ship->SetVelocity(KiSim::tVector());
        ship->SetAngularVelocity(KiSim::tVector());
        ship->EnableDrift(false);
        // The controls are zeroed along with the motion; a throttle or turn left over from before
        // would set the ship moving again.
        qiPilot::sYoke& yoke = ship->Yoke();
        yoke.m_turn = qcEuler();
        yoke.m_lateral = 0;
        yoke.m_vertical = 0;
        yoke.m_direct_thrust = 0;
        yoke.m_throttle = 0;
    }
    sim->SetSimFlag(respawn_flag);
    WriteTrue(args);
}

void ServerPlayerList(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        QReturnList(args, s->PlayerList());
    }
}

void ServerRandomPlayer(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        const unsigned count = s->ClientCount();
        // An empty server gives no result, and the return also keeps the remainder below from
        // dividing by zero.
        if (count == 0) {
            return;
        }
        // The random number is made unsigned before the remainder, so the index cannot be
        // negative: 7 with 3 clients gives client 1. A single client is chosen without drawing a
        // number.
        const unsigned index = count == 1 ? 0 : static_cast<unsigned>(KRand()) % count;
        QReturnID(args, s->ClientID(index));
    }
}

void ServerPlayerDiedCount(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        args.SetReturnValue(KtQuillValue::FromUnsigned(s->ClientKilledCount(IndexOf(args, *s))));
    }
}

void ServerPlayerFragCount(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        // Frags are answered as a signed value, unlike deaths and flags, so a score below zero
        // reaches the script as it is.
        args.SetReturnValue(KtQuillValue::FromInt(s->ClientFragCount(IndexOf(args, *s))));
    }
}

void ServerPlayerFlagsCount(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        args.SetReturnValue(KtQuillValue::FromUnsigned(s->ClientFlagsCount(IndexOf(args, *s))));
    }
}

void ServerPlayerTeam(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        QReturnString(args, s->ClientTeamName(IndexOf(args, *s)));
    }
}

void ServerSetWinningTeam(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        s->SetWinningTeamName(QArgString(args, 0));
    }
}

void ServerSetPlayerTeam(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        // Argument 0 is the player's ship and argument 1 the new value, an order shared by the
        // setters of flags, frags and deaths below.
        s->SetClientTeamName(IndexOf(args, *s), QArgString(args, 1));
    }
}

void ServerResetTeams(KcArgs&, KcScriptTask&) {}

void ServerSetPlayerFlagsCount(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        s->SetClientFlagsCount(IndexOf(args, *s), static_cast<unsigned>(QArgInt(args, 1)));
    }
}

void ServerSetPlayerFragsCount(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        // No cast to unsigned here, since a frag count may be negative.
        s->SetClientFragCount(IndexOf(args, *s), QArgInt(args, 1));
    }
}

void ServerSetPlayerDiedCount(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        s->SetClientKilledCount(IndexOf(args, *s), static_cast<unsigned>(QArgInt(args, 1)));
    }
}

void ServerResetScores(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        s->ResetClientScores();
        WriteTrue(args);
    }
}

void ServerBroadcastMessage(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        // Argument 2 is the number of the message type, so the scripts' numbers must stay in step
        // with the values of the enum.
        s->BroadcastMessage(QArgID(args, 0), QArgString(args, 1),
                            static_cast<KmMultiplayBroadcastPlayer::eBcastMessageType>(QArgInt(args, 2)));
    }
}

void ServerSendPlayerMessage(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        // Argument 0 is the client index itself, not a ship's id as in the score natives, and so
        // it does not pass through PlayerIndex.
        s->SendClientMessage(static_cast<unsigned>(QArgInt(args, 0)), QArgString(args, 1),
                             static_cast<KmMultiplayBroadcastPlayer::eBcastMessageType>(QArgInt(args, 2)));
    }
}

void ServerSendUserMessage(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        s->AddUserMessage(QArgID(args, 0), static_cast<unsigned>(QArgInt(args, 1)), QArgString(args, 2));
        WriteTrue(args);
    }
}

void AddBotEndGameInfo(KcArgs& args, KcScriptTask&)
{
    if (KcServer* s = Server()) {
        // The numbers are cut to the width of their fields: 300 in argument 3 or 4 becomes 44, and
        // 40000 in argument 2 becomes -25536 as a short.
        s->AddBotEndGameInfo(KcMultiplayGameInfo(
            QArgString(args, 0), QArgString(args, 1), static_cast<short>(QArgInt(args, 2) & 0xFFFF),
            static_cast<unsigned char>(QArgInt(args, 3) & 0xFF), static_cast<unsigned char>(QArgInt(args, 4) & 0xFF)));
    }
}
}  // namespace qmultiplay
