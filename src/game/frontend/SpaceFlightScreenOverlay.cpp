/*
 * Runs flight as a screen whose work hangs on the client's state and on one pause flag. Input
 * commands arrive as messages and either switch the pause or change the game's screens. The first
 * Tick initialises and starts the client from the static session settings, so those must be set
 * before it; later ticks drive the client or leave flight once it is rejected or disconnected.
 * Pause and Unpause halt and restart the client, cluster, sound and pilot input together, and
 * activation and deactivation go through the same pair.
 */
#include "game/frontend/SpaceFlightScreenOverlay.h"

#include "engine/app/Game.h"
#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/app/ScriptableBindings.h"
#include "engine/app/SoundDevice.h"
#include "engine/net/NetworkDevice.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/script/Args.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Registry.h"
#include "game/frontend/Client.h"
#include "game/player/Comms.h"
#include "game/player/Conversation.h"
#include "game/player/PlayerPilot.h"
#include "game/universe/Cluster.h"

// These outlive a single flight, so a choice stays in force until it is set again. The initial 0
// differs from game_type_lobby_network, which makes flying alone the default.
unsigned qcSpaceFlightScreenOverlay::m_game_type = 0;
bool qcSpaceFlightScreenOverlay::m_network_lobbied = false;
unsigned qcSpaceFlightScreenOverlay::m_network_session_index = 0;

KM_DEFINE_CLASS(qcSpaceFlightScreen, KcScreenOverlayManager);
KM_DEFINE_CLASS(qcSpaceFlightScreenOverlay, KiScreen);

namespace
{
const KcInputMapper::sRegistration commands[] = {
    {"SpaceFlight.Quit", qcSpaceFlightScreenOverlay::C_Quit, KcInputMapper::event_pressed},
    {"SpaceFlight.Pause", qcSpaceFlightScreenOverlay::C_Pause, KcInputMapper::event_pressed},
    {"SpaceFlight.PDA", qcSpaceFlightScreenOverlay::C_PDA, KcInputMapper::event_pressed},
};

void ClientSetRequestedToCycle()
{
    KcArgs args;
    args.AddInt(0);
    KcScriptEngine::Instance().CallFunction("qMultiplay.ClientSetRequestedToCycle", args);
}

// DisableInput takes the opposite sense, hence the negation. Without a pilot there is nothing to
// switch.
void EnablePilotInput(bool enable)
{
    if (qcPlayerPilot* pilot = qcPlayerPilot::Instance()) {
        pilot->DisableInput(!enable);
    }
}
}  // namespace

// The debug overlays are the application's; they come by name.
qcSpaceFlightScreen::qcSpaceFlightScreen()
{
    // The push order puts flight beneath the debug overlays. When no instance of the debug class
    // can be made, flight is the only overlay.
    Push(new qcSpaceFlightScreenOverlay);
    if (KiScreen* debug = KiScreen::CreateScreenInstance("qcDebugScreen")) {
        Push(debug);
    }
}

qcSpaceFlightScreenOverlay::qcSpaceFlightScreenOverlay() : m_p_client(new qcClient)
{
    if (qcComms* comms = qcComms::Instance()) {
        comms->SetDisplayMode(qcComms::DM_Flight);
    }
}

qcSpaceFlightScreenOverlay::~qcSpaceFlightScreenOverlay()
{
    // The client is initialised in Tick, not in the constructor, so a screen deleted before its
    // first tick has nothing to terminate.
    if (m_p_client->IsInitialised()) {
        m_p_client->Terminate();
    }
    delete m_p_client;
}

void qcSpaceFlightScreenOverlay::OnActivate()
{
    if (KiGraphicsDevice* device = KiGraphicsDevice::Instance()) {
        device->SetBackgroundColour(KcColour(0.0f, 0.0f, 0.0f));
    }
    if (KcGame* game = Game()) {
        game->SetFrameRateLimit(0);
    }
    KcInputMapper::Instance().Register(ID(), commands);
    // Coming back from a screen that paused flight, Unpause restores the sound itself; the other
    // branch covers an activation with no pause to undo.
    if (m_paused) {
        Unpause();
    } else if (KiSoundDevice* sound = KiSoundDevice::Instance()) {
        sound->Restore();
    }
}

// A screen over flight, the PDA for one, pauses it without the pause screen.
void qcSpaceFlightScreenOverlay::OnDeactivate()
{
    if (!m_paused) {
        Pause(false);
    }
    KcInputMapper::Instance().UnregisterRecipient(ID());
}

bool qcSpaceFlightScreenOverlay::InitialiseClient() const
{
    if (!IsNetworkGame()) {
        return m_p_client->InitialiseSinglePlayer();
    }
    // The lobby flag is tested first because the session index may still hold the value of an
    // earlier join.
    if (m_network_lobbied) {
        return m_p_client->InitialiseMultiPlayerFromLobby();
    }
    return m_p_client->InitialiseMultiPlayer(static_cast<int>(m_network_session_index));
}

void qcSpaceFlightScreenOverlay::Tick()
{
    // True on the first tick only when all goes well. On failure flight is popped and the function
    // returns before the client's state is looked at.
    if (!m_p_client->IsInitialised()) {
        if (!InitialiseClient()) {
            Unpause();
            if (KcGame* game = Game()) {
                game->PopScreen();
            }
            return;
        }
        m_p_client->Start();
    }
    switch (m_p_client->State()) {
    case KcClient::state_rejected:
        Unpause();
        ReturnToNetworkScreen();
        return;
    case KcClient::state_disconnected: ReturnToNetworkScreen(); return;
    case KcClient::state_joining:
    case KcClient::state_handshake:
    case KcClient::state_world_to_create:
    case KcClient::state_creating_world:
    case KcClient::state_world_created:
    case KcClient::state_in_game: m_p_client->Tick(); return;
    default: return;
    }
}

void qcSpaceFlightScreenOverlay::Render()
{
    m_p_client->Render(nullptr);
}

void qcSpaceFlightScreenOverlay::OnMessage(KcPtr<KmBase> message)
{
    if (!message || message->ID() != KmInputButton::m_KmInputButton_id) {
        KiScreen::OnMessage(message);
        return;
    }
    switch (static_cast<const KmInputButton&>(*message).Command()) {
    case C_Quit: QuitToBase(); return;
    case C_Pause:
        // In a network game the command is ignored, although OnSuspend and OnDeactivate still
        // reach Pause.
        if (!IsNetworkGame()) {
            m_paused ? Unpause() : Pause(true);
        }
        return;
    case C_PDA: OpenPDA(); return;
    default: return;
    }
}

// Never while paused or while the world is being made.
void qcSpaceFlightScreenOverlay::OpenPDA()
{
    // The range test relies on the client's states being numbered in order, with
    // state_creating_world between the two bounds.
    const unsigned state = m_p_client->State();
    KcGame* game = Game();
    if (m_paused || (state >= KcClient::state_world_to_create && state <= KcClient::state_world_created) || !game) {
        return;
    }
    // Pausing before the push means OnDeactivate finds flight paused already, and the next
    // OnActivate sees m_paused and resumes.
    Pause(false);
    if (qcComms* comms = qcComms::Instance()) {
        if (qcConversation* conversation = comms->CurrentConversation(0)) {
            conversation->EndPhraseAudio();
        }
    }
    game->PushScreen("qcPDAOverlayManager");
    game->AddOverlayScreen("qcSPFlightPDAScreen");
}

void qcSpaceFlightScreenOverlay::Pause(bool show_pause_screen)
{
    // A second call changes nothing: after Pause(false) for the PDA, a Pause(true) returns here
    // and adds no pause screen.
    if (m_paused || m_p_client->State() != KcClient::state_in_game) {
        return;
    }
    m_p_client->Stop();
    if (qcCluster* cluster = qcCluster::Instance(); cluster && cluster->IsRunning()) {
        cluster->Stop();
    }
    m_paused = true;
    // m_pause_screen records what Unpause has to take back. Alone, Pause(true) sets it and adds
    // the listener and overlay; Pause(false), or any pause in a network game, leaves it false.
    if (!IsNetworkGame() && !m_pause_screen) {
        m_pause_screen = show_pause_screen;
        if (show_pause_screen) {
            KcRegistry::Instance().MessageListenerAdd(&PauseListener, this);
            if (KcGame* game = Game()) {
                game->AddOverlayScreen("qcPauseScreen");
            }
            KcScriptableBindings::Instance().Suspend();
        }
    }
    if (KiSoundDevice* sound = KiSoundDevice::Instance()) {
        sound->Suspend();
    }
    EnablePilotInput(false);
}

void qcSpaceFlightScreenOverlay::Unpause()
{
    // Callers such as Tick and OnResume need not know whether flight is paused.
    if (!m_paused) {
        return;
    }
    m_p_client->Start();
    if (qcCluster* cluster = qcCluster::Instance(); cluster && !cluster->IsRunning()) {
        cluster->Start();
    }
    // Only a pause that showed its screen added a listener and an overlay, so the flag must be
    // read before it is cleared below.
    if (m_pause_screen) {
        KcRegistry::Instance().MessageListenerRemove(&PauseListener);
        if (KcGame* game = Game()) {
            game->RemoveLastOverlay();
        }
    }
    m_paused = false;
    m_pause_screen = false;
    if (KiSoundDevice* sound = KiSoundDevice::Instance()) {
        sound->Restore();
    }
    EnablePilotInput(true);
    KcScriptableBindings::Instance().Resume();
}

// While paused alone only flight's own commands get through.
bool qcSpaceFlightScreenOverlay::PauseListener(KcPtr<KmBase> message, KcObject* target, void* user)
{
    // The pointer is the one Pause registered. Passing the overlay its own messages here lets a
    // C_Pause press reach Unpause, even though the result is false without a client session.
    auto* overlay = static_cast<qcSpaceFlightScreenOverlay*>(user);
    if (target == overlay) {
        overlay->OnMessage(message);
    }
    const KiNetworkDevice* device = KiNetworkDevice::Instance();
    return device && device->IsClientSession();
}

// A session chosen by index after a lobby's join is the one joined.
void qcSpaceFlightScreenOverlay::JoinNetworkGame(unsigned session_index)
{
    m_game_type = game_type_lobby_network;
    // InitialiseClient would otherwise take the lobby path: with the flag cleared, index 2 leads
    // to InitialiseMultiPlayer(2).
    m_network_lobbied = false;
    m_network_session_index = session_index;
}

void qcSpaceFlightScreenOverlay::JoinNetworkGameFromLobby()
{
    m_game_type = game_type_lobby_network;
    m_network_lobbied = true;
}

void qcSpaceFlightScreenOverlay::ReturnToNetworkScreen()
{
    // The script is told before the screens change, and even when there is no game to change them
    // in.
    ClientSetRequestedToCycle();
    if (KcGame* game = Game()) {
        game->PopScreen();
        game->PushScreen("qcPDAOverlayManager");
        game->AddOverlayScreen("qcNetworkScreen");
    }
}

void qcSpaceFlightScreenOverlay::QuitToBase()
{
    if (IsNetworkGame()) {
        ReturnToNetworkScreen();
    } else if (KcGame* game = Game()) {
        game->SetScreen("qcSPPlayerBaseScreen");
    }
}

void qcSpaceFlightScreenOverlay::QuitToPDA()
{
    // Counted before the branch, so quits from network games are included.
    ++m_quits;
    KTrace(1, "Space flight: quit to the PDA\n");
    if (IsNetworkGame()) {
        ReturnToNetworkScreen();
    } else if (KcGame* game = Game()) {
        game->PopScreensTo("qcSPMasterScreen");
        game->PopScreen();
    }
}

qcSpaceFlightScreenOverlay* qcSpaceFlightScreenOverlay::Current()
{
    const KcGame* game = Game();
    // Null at any step gives null. Only the current screen is searched, so a flight lying under
    // another screen is not found.
    auto* manager = game ? KObjectCast<KcScreenOverlayManager>(game->CurrentScreen()) : nullptr;
    return manager ? KObjectCast<qcSpaceFlightScreenOverlay>(manager->TopOfClass("qcSpaceFlightScreenOverlay"))
                   : nullptr;
}
