// The session's notifications to the game client, passed on to its
// package's scripts, and the scripts' calls that hand ships around.
#include "engine/app/SoundStreamManager.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptObject.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Registry.h"
#include "game/ai/AIPilot.h"
#include "game/core/PowerUp.h"
#include "game/core/Ship.h"
#include "game/frontend/Client.h"
#include "game/hud/HUDInterface.h"
#include "game/player/Comms.h"
#include "game/player/Conversation.h"
#include "game/player/Log.h"
#include "game/player/PlayerPilot.h"

#include <cctype>

namespace
{
// Passes the session's events to the package's scripts and keeps pilots, scores and ships in step
// with them. CallScript runs a package function at once, while CallScriptTask starts it as a task;
// both build the name from the package and the function. OnSimDestruction records the attacker
// before OnShipDestroyed reads it to decide whether the player earned the kill, and a ship other
// than the player's then goes on through OnPlayerLeave. Broadcast messages go to no script: they
// end in a conversation, the log, a HUD prompt or a sound.
const unsigned broadcast_sound_slot = 2;

// Text a script reads as a string: the script engine's object, alive for
// the call.
class cScriptText
{
public:
    explicit cScriptText(const KcString& text) : m_p_string(new KcScriptString(text)) {}
    ~cScriptText()
    {
        // The string is deleted only while its handle still resolves, so one that went away during
        // the call is not deleted twice.
        if (KiScriptObject::Find(m_handle)) {
            delete m_p_string;
        }
    }
    cScriptText(const cScriptText&) = delete;
    cScriptText& operator=(const cScriptText&) = delete;
    unsigned Handle() const { return m_handle; }

private:
    KcScriptString* m_p_string;
    // Must stay declared after m_p_string, because members are initialised in declaration order
    // and this one reads the pointer.
    unsigned m_handle = m_p_string->Handle();
};

// Only a sound of the game's own folder: letters, digits, "_" and "/"
// after the prefix, and no way up out of it.
bool IsBroadcastSound(const KcString& url)
{
    static const char prefix[] = "sound:/audio/";
    const std::string text = url.CString();
    // Searching backwards from position 0 can match only at the start. sizeof counts the closing
    // null, so the prefix is 13 characters long, and a text of just those 13 names no sound.
    // "sound:/audio/ui/beep_1" passes, "sound:/audio/beep.wav" fails at its dot.
    if (text.rfind(prefix, 0) != 0 || text.size() == sizeof(prefix) - 1 || text.find("..") != std::string::npos) {
        return false;
    }
    for (std::size_t i = sizeof(prefix) - 1; i < text.size(); ++i) {
        // isalnum is undefined for negative values, which a plain char above 127 can be.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '_' && c != '/') {
            return false;
        }
    }
    return true;
}

void Say(const KcString& name, const KcString& text, unsigned speaker)
{
    qcComms* comms = qcComms::Instance();
    if (!comms) {
        return;
    }
    // A conversation already running takes the line; otherwise one is created and must begin, or
    // the message is dropped.
    qcConversation* conversation = comms->CurrentConversation(0);
    if (!conversation) {
        conversation = comms->CreateConversation(0, false);
        if (!conversation || !conversation->Begin()) {
            return;
        }
    }
    conversation->Say(speaker, name, text, false);
}
}  // namespace

// A package name that breaks the name rule reaches no script.
bool qcClient::CallScript(const KcString& function, KcArgs& args)
{
    // False here means that no function was called; otherwise the result is the script engine's
    // own.
    if (!KcPackage::IsValidName(PackageName())) {
        return false;
    }
    const KcString name = PackageName() + "." + function;
    KTrace(0, "Calling %s\n", name.CString());
    return KcScriptEngine::Instance().CallFunction(name, args);
}

void qcClient::CallScriptTask(const KcString& function, KcArgs& args)
{
    if (KcPackage::IsValidName(PackageName())) {
        KcScriptEngine::Instance().StartTask(PackageName() + "." + function, args);
    }
}

void qcClient::SetPlayerShip(qcShip* ship)
{
    qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    // Giving the player the ship already flown changes nothing, so its autopilot keeps running.
    if (!pilot || pilot->Ship() == ship) {
        return;
    }
    if (qcShip* current = pilot->Ship()) {
        current->DetachPilot();
    }
    if (!ship) {
        return;
    }
    // Whoever flies the new ship has to leave before the player's pilot is attached.
    if (ship->Pilot()) {
        ship->DetachPilot();
    }
    ship->AttachPilot(pilot);
    pilot->RemoveAutopilot();
}

void qcClient::SetAIShip(qcShip* ship)
{
    if (!ship) {
        return;
    }
    // The player leaves first, so that the check below can find the ship without a pilot. A ship
    // flown by another pilot keeps that one.
    if (const qcPlayerPilot* pilot = qcPlayerPilot::Instance(); pilot && pilot->Ship() == ship) {
        SetPlayerShip(nullptr);
    }
    if (!ship->Pilot()) {
        ship->AttachPilot(new qcAIPilot);
    }
}

void qcClient::OnSimDestruction(KiSim* sim, unsigned attacker)
{
    auto* game_sim = dynamic_cast<qiSim*>(sim);
    if (!game_sim) {
        KcClient::OnSimDestruction(sim, attacker);
        return;
    }
    // An attacker of 0 leaves the last recorded aggressor in place, so an earlier hit can still
    // count as the kill.
    if (attacker) {
        game_sim->SetLastAggressor(attacker);
    }
    game_sim->SetSimFlag(KiSim::sim_destruction_confirmed);
    KcClient::OnSimDestruction(sim, attacker);
    if (auto* ship = dynamic_cast<qcShip*>(game_sim)) {
        OnShipDestroyed(*ship);
    } else if (auto* power_up = dynamic_cast<qcPowerUp*>(game_sim);
               power_up && !power_up->IsSimFlagSet(KiSim::sim_hidden)) {
        power_up->OnKilled();
    }
    // The handlers above may already have killed the sim, and then it is not destroyed again.
    if (!game_sim->IsKilled()) {
        game_sim->Destroy();
    }
}

// Another ship counts for the player only when the player hit it last.
void qcClient::OnShipDestroyed(qcShip& ship)
{
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    const qcShip* player = pilot ? pilot->Ship() : nullptr;
    KcArgs none;
    if (player == &ship) {
        ++m_killed_count;
        if (qcPlayerPilot* pilot = qcPlayerPilot::Instance()) {
            pilot->RemoveAutopilot();
        }
        CallScript("ClientPlayerKilled", none);
    } else {
        // The score rises before the script is called, so a script that reads it sees the new
        // value.
        if (player && ship.LastAggressor(false) == player->ID()) {
            ++m_player_score;
            KcArgs args;
            args.Add(ship.ID());
            CallScript("ClientOpponentKilled", args);
        }
        OnPlayerLeave(&ship);
    }
    if (!ship.IsKilled()) {
        ship.OnKilled();
    }
}

void qcClient::ForwardBroadcastMessage(const KcString& text, unsigned sender, eBcastMessageType type)
{
    // A sender of 0, or one with no named sim here, appears as "***"; without a sim the speaker id
    // is 0.
    const unsigned id = sender ? ResolveProxyID(sender) : 0;
    const auto* sim = id ? dynamic_cast<KiSim*>(KcRegistry::Instance().FindInstance(id)) : nullptr;
    const KcString name = sim && !sim->Name().IsEmpty() ? sim->Name() : KcString("***");
    switch (static_cast<unsigned>(type)) {
    case 1: Say(name, text, sim ? sim->ID() : 0); return;
    case 2:
        if (qcLog* log = qcLog::Instance()) {
            log->LogEvent(qcLog::E_ScriptEvent, name + " : " + text, 0);
        }
        return;
    case 3: QHUDSetPrompt(name, text, false); return;
    case 4:
        if (KcSoundStreamManager* streams = KcSoundStreamManager::Instance(); streams && IsBroadcastSound(text)) {
            streams->Play(broadcast_sound_slot, text, false, false);
        }
        return;
    default: return;
    }
}

void qcClient::OnEndGame(const KcList<KcMultiplayGameInfo>&, const KcString& winning_team, bool cycling)
{
    // The arguments carry only the handle, so the text has to outlive the CallScript below; this
    // local does.
    const cScriptText team(winning_team);
    KcArgs args;
    args.Add(team.Handle());
    args.AddInt(cycling ? 1 : 0);
    CallScript("ClientEndGame", args);
}

void qcClient::OnScores(const KcList<KcMultiplayGameInfo>&, const KcString& winning_team)
{
    const cScriptText team(winning_team);
    KcArgs args;
    args.Add(team.Handle());
    CallScript("ClientScores", args);
}

void qcClient::OnRespawn(unsigned sim)
{
    qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    // Only the player's own ship has its pilot reset and drift turned off; the script hears of
    // every respawn.
    if (qcShip* ship = pilot ? pilot->Ship() : nullptr; ship && ship->ID() == sim) {
        pilot->Reset();
        ship->EnableDrift(false);
    }
    KcArgs args;
    args.Add(sim);
    CallScript("ClientRespawn", args);
}

void qcClient::OnNewPlayer(KiSim* sim)
{
    if (dynamic_cast<qcShip*>(sim)) {
        KcArgs args;
        args.Add(sim->ID());
        CallScript("ClientPlayerEnter", args);
    }
    KcClient::OnNewPlayer(sim);
}

void qcClient::OnPlayerLeave(KiSim* sim)
{
    // The script hears of the ship before the engine's handler runs; sims that are not ships go to
    // the engine alone.
    if (dynamic_cast<qcShip*>(sim)) {
        KcArgs args;
        args.Add(sim->ID());
        CallScript("ClientPlayerLeave", args);
    }
    KcClient::OnPlayerLeave(sim);
}

// The task owns the text it is given.
void qcClient::OnUserMessage(unsigned sender, unsigned type, const KcString& data)
{
    KcArgs args;
    args.Add(sender);
    args.Add(type);
    // Not a cScriptText, whose destructor would delete the string on return, when the started task
    // may still have to read it.
    auto* text = new KcScriptString(data);
    args.Add(text->Handle());
    CallScriptTask("ClientOnUserMessage", args);
}
