/*
 * Runs the application around the engine's game. Initialise checks for a lobby session, registers
 * the input commands and sets up the first screen and movies; OnMessage then carries out the
 * commands as button messages arrive, and Terminate undoes the registrations. Tick, OnSuspend and
 * OnRestore share two flags that let a network client keep running without the focus while its
 * world is created. Serialise fixes the order of a saved game's records.
 */
#include "game/core/Game.h"

#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/app/Movie.h"
#include "engine/app/SoundDevice.h"
#include "engine/net/Client.h"
#include "engine/net/NetworkDevice.h"
#include "engine/resources/LocalisedText.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/Args.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/Archive.h"
#include "engine/utils/Debug.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/GUID.h"
#include "game/core/GameVersion.h"
#include "game/core/Ship.h"
#include "game/frontend/SPMasterScreen.h"
#include "game/player/EmailStore.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/Objectives.h"
#include "game/player/ScoreTable.h"

KM_DEFINE_CLASS(qcGame, KcGame);

bool qcGame::m_multiplayer_only = false;
KcArray<KcString> qcGame::m_movies;
bool qcGame::m_keelpod_discovery = false;
bool qcGame::m_base_discovery = false;
bool qcGame::m_base_entry = false;
bool qcGame::m_jail_break = false;
bool qcGame::m_outro = false;

KM_BEGIN_PROPERTIES(qcGame)
KM_STATIC_PROPERTY(qcGame::m_multiplayer_only, "multiplayer_only", KtBool),
    KM_STATIC_PROPERTY(qcGame::m_movies, "movies", KtStringArray),
    KM_STATIC_PROPERTY(qcGame::m_keelpod_discovery, "keelpod_discovery", KtBool),
    KM_STATIC_PROPERTY(qcGame::m_base_discovery, "base_discovery", KtBool),
    KM_STATIC_PROPERTY(qcGame::m_base_entry, "base_entry", KtBool),
    KM_STATIC_PROPERTY(qcGame::m_jail_break, "jail_break", KtBool),
    KM_STATIC_PROPERTY(qcGame::m_outro, "outro", KtBool), KM_END_PROPERTIES(qcGame, KcGame);

namespace
{
const char* const input_text = "csv:/text/input";
const char* const server_application_class = "orrery2.qcServerApp";

struct sCommand
{
    const char* m_name;
    qcGame::eCommand m_number;
};

// OnMessage receives only the number, so each one here needs a case in its switch.
const sCommand commands[] = {
    {"Game.Quit", qcGame::C_Quit},
    {"Game.ToggleDeveloperMode", qcGame::C_ToggleDeveloperMode},
    {"Game.DevToggleShipInformationMode", qcGame::C_NextShipInformationMode},
    {"Game.DevReverseToggleShipInformationMode", qcGame::C_PreviousShipInformationMode},
    {"Game.DevReloadModifiedResources", qcGame::C_ReloadModifiedResources},
    {"Game.DevRemoteAll", qcGame::C_RemoteAll},
};

// The ship-information modes in their forward order; 5 is not one.
const qcGame::eDebugMode debug_cycle[] = {qcGame::DM_None,       qcGame::DM_DebugPage0, qcGame::DM_DebugPage1,
                                          qcGame::DM_DebugPage2, qcGame::DM_Systems,    qcGame::DM_Factions,
                                          qcGame::DM_NameOnly};
constexpr int debug_cycle_length = sizeof(debug_cycle) / sizeof(debug_cycle[0]);

bool* EarnedMovieFlag(qcGame::eEarnableMovie movie)
{
    // Indexed by eEarnableMovie, so the order must match the enumerators' values.
    static bool* const flags[] = {&qcGame::m_keelpod_discovery, &qcGame::m_base_discovery, &qcGame::m_base_entry,
                                  &qcGame::m_jail_break, &qcGame::m_outro};
    // As an unsigned number a negative value becomes very large, so the one comparison below
    // rejects both ends of the range.
    const unsigned index = static_cast<unsigned>(movie);
    return index < sizeof(flags) / sizeof(flags[0]) ? flags[index] : nullptr;
}

}  // namespace

void qcGame::SetEarnedMovie(eEarnableMovie movie, bool earned)
{
    if (bool* flag = EarnedMovieFlag(movie)) {
        *flag = earned;
    }
}

bool qcGame::GotEarnedMovie(eEarnableMovie movie)
{
    const bool* flag = EarnedMovieFlag(movie);
    return flag && *flag;
}

bool qcGame::Initialise(void* window)
{
    // The engine's part comes first; if it fails, nothing of the game's own is set up.
    if (!KcGame::Initialise(window)) {
        return false;
    }
    bool skip_movies = CheckLobby();
    KcLocalisedText::Instance().Add(input_text);
    RegisterCommands();
    // A session named beforehand skips the movies just as a lobby session does.
    if (!SessionName().IsEmpty()) {
        skip_movies = true;
    }
    // Set before the movies, which push their screens on top of it and uncover it when they end.
    SetScreen("qcFrontEndOverlayManager");
    if (!skip_movies) {
        PlayMovies();
    }
    return true;
}

bool qcGame::CheckLobby()
{
    // Without a configured device class, or if it cannot be created, there is no lobby to look for
    // and the movies are not skipped.
    if (NetworkDevice().IsEmpty() || !KiNetworkDevice::Create(NetworkDevice())) {
        return false;
    }
    KiNetworkDevice* device = KiNetworkDevice::Instance();
    // The device needs to be initialised before it can be asked about a lobby session.
    device->SetApplicationGUID(QApplicationGUID());
    device->Initialise();
    device->SetServerApplicationClass(server_application_class);
    if (device->IsLobbySession()) {
        return true;
    }
    // The device was made only for the question, so outside a lobby it is taken down again; in a
    // lobby session it stays alive.
    device->Terminate();
    KiNetworkDevice::Destroy();
    return false;
}

void qcGame::RegisterCommands()
{
    for (const sCommand& command : commands) {
        // Registered under this object's id, which is how Terminate removes them all with one
        // call.
        KcInputMapper::Instance().Register(ID(), command.m_name, command.m_number, 0x1);
    }
}

// Each movie pushes its screen over the ones before, so the list is played
// from its end to leave the first movie on top.
void qcGame::PlayMovies()
{
    // The counter stays one above the index, since an unsigned index could not fall below zero to
    // end the loop. An empty list plays nothing.
    for (unsigned i = m_movies.Count(); i > 0; --i) {
        KcMovie::Play(m_movies[i - 1], false);
    }
}

void qcGame::OnMessage(KcPtr<KmBase> message)
{
    // Null messages and anything but a button go to the base handler.
    if (!message || message->ID() != KmInputButton::m_KmInputButton_id) {
        KcObject::OnMessage(message);
        return;
    }
    switch (static_cast<const KmInputButton*>(message.Get())->Command()) {
    case C_Quit: RequestQuit(); break;
    case C_ToggleDeveloperMode: KcDeveloperMode::Enable(!KcDeveloperMode::IsEnabled()); break;
    case C_NextShipInformationMode: StepDebugMode(true); break;
    case C_PreviousShipInformationMode: StepDebugMode(false); break;
    case C_ReloadModifiedResources: KcResourceManager::Instance().ReloadModifiedResources(); break;
    case C_RemoteAll: RemoteAllShips(); break;
    default: break;
    }
}

void qcGame::StepDebugMode(bool forward)
{
    for (int i = 0; i < debug_cycle_length; ++i) {
        if (debug_cycle[i] == m_debug_mode) {
            // Stepping back is stepping forward by one less than the length, which keeps the index
            // from going negative. With seven modes, back from DM_None is (0 + 6) % 7 = 6,
            // DM_NameOnly, and forward from there is (6 + 1) % 7 = 0. A mode outside the cycle
            // matches nothing and is left as it is.
            const int step = forward ? 1 : debug_cycle_length - 1;
            m_debug_mode = debug_cycle[(i + step) % debug_cycle_length];
            return;
        }
    }
}

// Exact ships only: the class lists its own instances, not those of the
// classes derived from it.
void qcGame::RemoteAllShips()
{
    if (!KcDeveloperMode::IsEnabled() || !qcShip::StaticClass()) {
        return;
    }
    KcMapIterator<unsigned, KcObject*> it = qcShip::StaticClass()->InstanceIterator();
    for (it.First(); !it.IsDone(); it.Next()) {
        static_cast<qcShip*>(it.Current())->SetRemoteProtocols(true);
    }
}

void qcGame::Tick()
{
    // Checked every tick while the window is not restored, because the client can enter or leave
    // the world-creating state at any time meanwhile.
    if (!m_window_restored && KcClient::Instance()) {
        KeepClientRunning();
    }
    KcGame::Tick();
}

// A windowed client that loses the focus while it creates its world goes on,
// silently, so that its replies to the server go on too.
void qcGame::KeepClientRunning()
{
    if (KcClient::Instance()->State() != KcClient::state_creating_world) {
        // World creation is over, or has not begun, and the window is still not restored, so the
        // game is suspended as usual. The test keeps this from repeating every tick.
        if (!IsSuspended()) {
            OnSuspend();
        }
        return;
    }
    // Nothing to do if the game already runs; a full-screen game stays suspended.
    if (!IsSuspended() || m_full_screen) {
        return;
    }
    // The base version is called on purpose: the override would set m_window_restored, and Tick
    // would then stop watching the client.
    KcGame::OnRestore();
    if (KiSoundDevice* sound = KiSoundDevice::Instance()) {
        sound->Suspend();
    }
    // Tells OnRestore that the sound was suspended separately and has to be restored by it.
    m_sound_held = true;
}

void qcGame::OnSuspend()
{
    m_window_restored = false;
    // The whole game is suspended from here on, so the sound is no longer held apart from it.
    m_sound_held = false;
    KcGame::OnSuspend();
}

void qcGame::OnRestore()
{
    m_window_restored = true;
    if (m_sound_held) {
        // Undoes the separate Suspend of KeepClientRunning before the base restores the rest.
        if (KiSoundDevice* sound = KiSoundDevice::Instance()) {
            sound->Restore();
        }
        m_sound_held = false;
    }
    KcGame::OnRestore();
}

// A dedicated server this machine started is stopped by the script, which
// need not exist.
void qcGame::Terminate()
{
    KcArgs args;
    KcScriptEngine::Instance().CallFunction("qMultiplay.ServerAppTerminate", args);
    KcLocalisedText::Instance().Remove(input_text);
    // Input must not be sent to this id once the game is gone.
    KcInputMapper::Instance().UnregisterRecipient(ID());
    KcGame::Terminate();
}

void qcGame::Serialise(KcArchive& archive)
{
    // Loading reads the records in the order saving wrote them, so moving, adding or removing a
    // line changes the save format.
    qcSPMasterScreen::StaticSerialise(archive);
    QSerialiseInstance<qcObjectives>(archive);
    QSerialiseInstance<qcInventory>(archive);
    QSerialiseInstance<qcLoadout>(archive);
    QSerialiseInstance<qcEmailStore>(archive);
    QSerialiseInstance<qcScoreTable>(archive);
    KcGame::Serialise(archive);
    KcLocalisedText::Instance().Serialise(archive);
}

KcPendingLoad* QSetPendingLoad(KcArchive& archive, KcPendingLoad* pending)
{
    return archive.SetPendingLoad(pending);
}

bool qcGame::HasSession()
{
    // These are the same five that Serialise passes to QSerialiseInstance; a singleton added there
    // belongs here as well.
    return qcObjectives::Instance() && qcInventory::Instance() && qcLoadout::Instance() && qcEmailStore::Instance() &&
           qcScoreTable::Instance();
}
