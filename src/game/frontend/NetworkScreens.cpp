/*
 * Runs the multiplayer menus and keeps their network objects going while they are open. The
 * network and LAN screens tick the server browser after their own step. The client screens are
 * built by a script function of the session's package, and their shared Tick steps the game client
 * first, then calls TickScreen. Because that Tick also handles rejection, a derived client screen
 * puts its own work for a step in TickScreen and leaves Tick alone.
 */
#include "game/frontend/NetworkScreens.h"

#include "engine/app/Game.h"
#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/net/Client.h"
#include "engine/net/NetworkDevice.h"
#include "engine/net/ServerBrowser.h"
#include "engine/script/Args.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeTime.h"
#include "game/core/GameVersion.h"
#include "game/frontend/SpaceFlightScreenOverlay.h"

KM_DEFINE_CLASS(qcNetworkScreen, qiSPGUIScreen);
KM_DEFINE_CLASS(qcMultiplayLANScreen, qiSPGUIScreen);
Q_DEFINE_SCRIPT_SCREEN(qcMultiplayOptionsScreen, "qNetworkGUI.PlayerOptions")
Q_DEFINE_SCRIPT_SCREEN(qcMultiplayServerScreen, "qNetworkGUI.NetworkServerScreen")
Q_DEFINE_SCRIPT_SCREEN(qcMultiplayServerScreenEx, "qNetworkGUI.NetworkServerScreenAdvanced")
KM_DEFINE_ABSTRACT_CLASS(qiMultiplayClientScreen, qiSPGUIScreen);
KM_DEFINE_CLASS(qcMultiplayScreen, qiMultiplayClientScreen);
KM_DEFINE_CLASS(qcMultiplayScreenInGame, qiMultiplayClientScreen);
KM_DEFINE_CLASS(qcMultiplayTeamScreen, qiMultiplayClientScreen);

namespace
{
void TickBrowser()
{
    if (KcServerBrowser* browser = KcServerBrowser::Instance()) {
        browser->Tick();
    }
}

// Without a device the menu still opens; joining and hosting then fail.
void CreateNetworkDevice()
{
    // Opening the menu again keeps the device made earlier instead of setting it up twice.
    if (KiNetworkDevice::Instance()) {
        return;
    }
    if (!KiNetworkDevice::Create(KcGame::NetworkDevice())) {
        KTrace(0, "Unable to create network device\n");
        return;
    }
    KiNetworkDevice* device = KiNetworkDevice::Instance();
    // The GUID goes in first so that the device already has it when Initialise runs.
    device->SetApplicationGUID(QApplicationGUID());
    device->Initialise();
}
}  // namespace

bool qcNetworkScreen::Initialise()
{
    CreateNetworkDevice();
    return InitialiseThrough("qNetworkGUI.NetworkScreen");
}

void qcNetworkScreen::Tick()
{
    qiSPGUIScreen::Tick();
    TickBrowser();
}

qcMultiplayLANScreen::qcMultiplayLANScreen()
{
    // Made in the constructor, so the browser is there before Initialise calls the script that
    // builds the list.
    if (!KcServerBrowser::Instance()) {
        KcServerBrowser::SetInstance(new KcServerBrowser);
        KcServerBrowser::Instance()->Initialise("orrery2", KcServerBrowser::m_query_key);
    }
    KcScriptEngine::Instance().Resume();
}

qcMultiplayLANScreen::~qcMultiplayLANScreen()
{
    KcServerBrowser::Destroy();
}

bool qcMultiplayLANScreen::Initialise()
{
    return InitialiseThrough("qNetworkGUI.NetworkLANScreen");
}

void qcMultiplayLANScreen::Tick()
{
    qiSPGUIScreen::Tick();
    TickBrowser();
}

bool qiMultiplayClientScreen::InitialiseThroughClient()
{
    const KcClient* client = KcClient::Instance();
    if (!client) {
        return false;
    }
    // A package named "qRace" gives the function "qRace.ClientGUI".
    const KcString function = client->PackageName() + ".ClientGUI";
    return InitialiseThrough(function.CString());
}

void qiMultiplayClientScreen::Tick()
{
    if (KcClient* client = KcClient::Instance()) {
        const KcClient::eState state = client->State();
        // Rejection is handled before any other work: the screen is popped and the return keeps
        // TickScreen from running on it.
        if (state == KcClient::state_rejected) {
            if (KcGame* game = Game()) {
                game->PopScreen();
            }
            return;
        }
        if (state >= KcClient::state_disconnected) {
            client->Tick();
        }
    }
    TickScreen();
}

qcMultiplayScreen::~qcMultiplayScreen()
{
    // Restored on leaving as well as on entry, so the keyboard is not left ignored once the screen
    // is gone.
    KcInputMapper::Instance().SetIgnoreKeyboard(false);
}

bool qcMultiplayScreen::Initialise()
{
    KcInputMapper::Instance().SetIgnoreKeyboard(false);
    if (const qcSpaceFlightScreenOverlay* flight = qcSpaceFlightScreenOverlay::Current()) {
        // Otherwise the flight overlay would stay registered for input while this screen is open.
        KcInputMapper::Instance().UnregisterRecipient(flight->ID());
    }
    m_opened_milliseconds = KnTimeWin32::SystemMilliseconds();
    return InitialiseThroughClient();
}

// A cycling game goes on with the next package: the player picks it up from
// the network menu.
void qcMultiplayScreen::TickScreen()
{
    const KcClient* client = KcClient::Instance();
    // Unsigned subtraction gives the right span even when the clock wraps: opened at 4294967000
    // and now at 704 is 1000 milliseconds.
    const unsigned open = KnTimeWin32::SystemMilliseconds() - m_opened_milliseconds;
    KcGame* game = Game();
    if (game && open > cycle_milliseconds && client && client->ServerRequestCycling()) {
        // Removal comes before the add, so the overlay taken off is the one that was last before
        // the menu came.
        game->RemoveLastOverlay();
        game->AddOverlayScreen("qcNetworkScreen");
        return;
    }
    qiSPGUIScreen::Tick();
}

qcMultiplayScreenInGame::~qcMultiplayScreenInGame()
{
    KcInputMapper::Instance().SetIgnoreKeyboard(false);
}

bool qcMultiplayScreenInGame::Initialise()
{
    KcInputMapper::Instance().SetIgnoreKeyboard(false);
    KcInputMapper::Instance().Register(ID(), KcString("Multiplayer.Score"), score_command, 0x2);
    return InitialiseThroughClient();
}

void qcMultiplayScreenInGame::OnMessage(KcPtr<KmBase> message)
{
    // The null test and the ID test must come before the cast, since static_cast does not check
    // the message's type itself.
    if (message && message->ID() == KmInputButton::m_KmInputButton_id &&
        static_cast<const KmInputButton*>(message.Get())->Command() == score_command) {
        if (KcGame* game = Game()) {
            // Closes by name: the overlays above the flight go, this menu's included, and the
            // flight itself stays.
            game->RemoveOverlaysAfter(KcString("qcSpaceFlightScreenOverlay"));
        }
        return;
    }
    KcObject::OnMessage(message);
}

bool qcMultiplayTeamScreen::Initialise()
{
    return InitialiseThroughClient();
}
