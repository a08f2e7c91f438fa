/*
 * Connects script calls to the current client, which is looked up anew on each call, and to a
 * small state that outlives any one screen. Natives for the player's own scores need the game's
 * qcClient, while the messages and the end-game table manage with the engine's KcClient. Most
 * natives leave the return value unset when the client they need is absent, but the yes-or-no
 * questions IsClient and IsGameEnded answer false instead.
 */
#include "packages/qmultiplay/ClientSession.h"

#include "engine/net/NetworkDevice.h"
#include "engine/script/ScriptTask.h"
#include "engine/world/Sim.h"
#include "game/core/Ship.h"
#include "game/frontend/Client.h"
#include "game/hud/Director.h"
#include "game/hud/HUDInterface.h"
#include "game/player/Comms.h"
#include "game/player/Conversation.h"
#include "game/universe/Factions.h"
#include "packages/frame/NativeCells.h"
#include "packages/qmultiplay/ServerProcess.h"

namespace qmultiplay
{
namespace
{
// What the screens' scripts share between screens, for the life of the
// library.
struct sSharedState
{
    bool m_team_game = false;
    // Set and cleared by scripts through ClientSetRequestedToCycle, which may also pass a clearing
    // on to the client.
    bool m_requested_to_cycle = false;
    KcString m_last_address;
    KcString m_last_session;
};

// Built on the first call and shared by all the natives below, so a value set by one screen is
// there for the next.
sSharedState& Shared()
{
    static sSharedState state;
    return state;
}

// Null both when there is no client and when the client is of another type than qcClient, so
// callers need just one test.
qcClient* GameClient()
{
    return dynamic_cast<qcClient*>(KcClient::Instance());
}

// The script's number is cast without a range check, so it has to be a value of eBcastMessageType.
KcClient::eBcastMessageType MessageType(const KcArgs& args, unsigned argument)
{
    return static_cast<KcClient::eBcastMessageType>(QArgInt(args, argument));
}

// Row index of the end-game table, or null.
const KcMultiplayGameInfo* EndGameRow(const KcArgs& args)
{
    const KcClient* client = KcClient::Instance();
    if (!client) {
        return nullptr;
    }
    const int index = QArgInt(args, 0);
    int position = 0;
    // Rows are counted from 0 along the table: index 2 passes two rows and returns the third. A
    // negative index or one past the end matches no row. The pointer refers to the client's own
    // row, so use it at once and do not keep it.
    for (const KcMultiplayGameInfo& row : client->EndGameInfo()) {
        if (position++ == index) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

void ClientFragCount(KcArgs& args, KcScriptTask&)
{
    if (const qcClient* client = GameClient()) {
        QReturnValue(args, client->PlayerScore());
    }
}

void ClientKilledCount(KcArgs& args, KcScriptTask&)
{
    if (const qcClient* client = GameClient()) {
        QReturnValue(args, static_cast<int>(client->KilledCount()));
    }
}

// Clears both of the player's counts on this client and reports true; nothing is sent from here.
void ClientResetScores(KcArgs& args, KcScriptTask&)
{
    if (qcClient* client = GameClient()) {
        client->SetKilledCount(0);
        client->SetPlayerScore(0);
        QReturnBool(args, true);
    }
}

// Scripts give the recipient first and the text second, the reverse of what AddBroadcastMessage
// takes.
void ClientBroadcastMessage(KcArgs& args, KcScriptTask&)
{
    if (KcClient* client = KcClient::Instance()) {
        client->AddBroadcastMessage(QArgString(args, 1), QArgID(args, 0), MessageType(args, 2));
        QReturnBool(args, true);
    }
}

// The team is the faction of the ship in argument 0, and a ship without a faction sends under an
// empty team name. If the argument is no ship, nothing is sent and the result is false.
void ClientBroadcastTeamMessage(KcArgs& args, KcScriptTask&)
{
    KcClient* client = KcClient::Instance();
    if (!client) {
        return;
    }
    const qcShip* ship = QArgObject<qcShip>(args, 0);
    if (ship) {
        const qcFaction* faction = ship->Faction();
        client->AddBroadcastTeamMessage(faction ? faction->Name() : KcString(), QArgString(args, 1), ship->ID(),
                                        MessageType(args, 2));
    }
    QReturnBool(args, ship != nullptr);
}

// Leaves the tactical camera for the external one, then speaks in the current conversation if
// there is one. Otherwise it creates one under the calling task's ID. The camera change happens
// even when no conversation can be had.
void ClientSay(KcArgs& args, KcScriptTask& task)
{
    if (qcDirector* director = qcDirector::Instance()) {
        if (director->Camera() == qcDirector::CAM_Tactical) {
            director->ChangeCamera(qcDirector::CAM_External);
        }
    }
    qcComms* comms = qcComms::Instance();
    if (!comms) {
        return;
    }
    qcConversation* conversation = comms->CurrentConversation();
    if (!conversation) {
        conversation = comms->CreateConversation(task.ID(), false);
        if (!conversation) {
            return;
        }
        // Only a conversation made here is begun; one already current is spoken into as it is.
        conversation->Begin();
    }
    conversation->Say(QArgID(args, 0), KcString(), QArgString(args, 1), false);
}

void ClientSendUserMessage(KcArgs& args, KcScriptTask&)
{
    KcClient* client = KcClient::Instance();
    if (!client) {
        return;
    }
    // The target starts as the ID the script gave and is replaced by the sim's remote ID if it has
    // one, 0 meaning none. A sim with ID 12 and remote ID 40 is addressed as 40; a target that is
    // no sim keeps its ID.
    unsigned target = QArgID(args, 0);
    if (const KiSim* sim = QArgObject<KiSim>(args, 0); sim && sim->RemoteID() != 0) {
        target = sim->RemoteID();
    }
    client->AddUserMessage(target, static_cast<unsigned>(QArgInt(args, 1)), QArgString(args, 2));
    QReturnBool(args, true);
}

void ClientPlayerStats(KcArgs& args, KcScriptTask&)
{
    if (const qcClient* client = GameClient()) {
        QReturnString(args, client->PlayerStats());
    }
}

void ClientEndGameInfoCount(KcArgs& args, KcScriptTask&)
{
    if (const KcClient* client = KcClient::Instance()) {
        QReturnValue(args, static_cast<int>(client->EndGameInfo().Count()));
    }
}

void ClientEndGameInfoName(KcArgs& args, KcScriptTask&)
{
    // The client is tested apart from the row, so that a missing row gives an empty text while a
    // missing client gives no value at all.
    if (KcClient::Instance()) {
        const KcMultiplayGameInfo* row = EndGameRow(args);
        QReturnString(args, row ? row->Name() : KcString());
    }
}

void ClientEndGameInfoTeam(KcArgs& args, KcScriptTask&)
{
    if (KcClient::Instance()) {
        const KcMultiplayGameInfo* row = EndGameRow(args);
        QReturnString(args, row ? row->Team() : KcString());
    }
}

void ClientEndGameInfoFrags(KcArgs& args, KcScriptTask&)
{
    // Unlike the name and team, a missing row leaves the return value unset here, as it does for
    // the flags and deaths.
    if (const KcMultiplayGameInfo* row = EndGameRow(args)) {
        QReturnValue(args, row->Score());
    }
}

void ClientEndGameInfoFlags(KcArgs& args, KcScriptTask&)
{
    if (const KcMultiplayGameInfo* row = EndGameRow(args)) {
        QReturnValue(args, row->Flags());
    }
}

void ClientEndGameInfoDied(KcArgs& args, KcScriptTask&)
{
    if (const KcMultiplayGameInfo* row = EndGameRow(args)) {
        QReturnValue(args, row->Died());
    }
}

void ClientPlayerList(KcArgs& args, KcScriptTask&)
{
    if (const KcClient* client = KcClient::Instance()) {
        QReturnList(args, client->PlayerList());
    }
}

void ClientOpenHUDTauntBox(KcArgs& args, KcScriptTask&)
{
    QHUDGiveEditBoxControl(QArgString(args, 0));
}

void IsClient(KcArgs& args, KcScriptTask&)
{
    const KiNetworkDevice* device = KiNetworkDevice::Instance();
    QReturnBool(args, device && device->IsClientSession());
}

void IsGameEnded(KcArgs& args, KcScriptTask&)
{
    const KcClient* client = KcClient::Instance();
    QReturnBool(args, client && client->IsGameEnded());
}

void ClientSetLastAddress(KcArgs& args, KcScriptTask&)
{
    Shared().m_last_address = QArgString(args, 0);
}

void ClientSetLastSession(KcArgs& args, KcScriptTask&)
{
    Shared().m_last_session = QArgString(args, 0);
}

void ClientLastAddress(KcArgs& args, KcScriptTask&)
{
    QReturnString(args, Shared().m_last_address);
}

void ClientLastSession(KcArgs& args, KcScriptTask&)
{
    QReturnString(args, Shared().m_last_session);
}

void ClientRequestedToCycle(KcArgs& args, KcScriptTask&)
{
    QReturnBool(args, Shared().m_requested_to_cycle);
}

void ClientSetRequestedToCycle(KcArgs& args, KcScriptTask&)
{
    Shared().m_requested_to_cycle = QArgBool(args, 0);
    KcClient* client = KcClient::Instance();
    // Clearing the flag also withdraws the client's cycling request, but only if this process's
    // server application is spawned and a client exists. Setting the flag never touches the
    // client.
    if (!Shared().m_requested_to_cycle && qcServerProcess::Instance().IsSpawned() && client) {
        client->SetServerRequestCycling(false);
    }
}

void ClientUID(KcArgs& args, KcScriptTask&)
{
    if (const KcClient* client = KcClient::Instance()) {
        QReturnValue(args, client->ClientUID());
    }
}

void ClientIsTeamGame(KcArgs& args, KcScriptTask&)
{
    QReturnBool(args, Shared().m_team_game);
}

void ClientSetTeamGame(KcArgs& args, KcScriptTask&)
{
    Shared().m_team_game = QArgBool(args, 0);
}

// The count belongs to the class and not to an instance, so it can be read without a client.
void ClientRejectedCount(KcArgs& args, KcScriptTask&)
{
    QReturnValue(args, static_cast<int>(KcClient::RejectedCount()));
}
}  // namespace qmultiplay
