/*
 * Ties the PDA's screens to their script classes and holds a side effect for as long as certain
 * screens exist. The constructors switch something on, such as the shady bars, the options
 * registry or a pause, and the matching destructors undo it, so the effect follows the life of the
 * object and not its activation. Initialise then passes the script class name to
 * InitialiseThrough.
 */
#include "game/frontend/PDAScreens.h"

#include "engine/net/Client.h"
#include "engine/net/NetworkDevice.h"
#include "engine/script/ScriptEngine.h"
#include "game/frontend/Options.h"
#include "game/frontend/ShadyBar.h"
#include "game/frontend/SpaceFlightScreenOverlay.h"
#include "game/player/Comms.h"
#include "game/player/PlayerPilot.h"

KM_DEFINE_CLASS(qcSPMainPDAScreen, qiSPGUIScreen);
KM_DEFINE_CLASS(qcSPDemoMainScreen, qiSPGUIScreen);
KM_DEFINE_CLASS(qcSPBasePDAScreen, qiSPGUIScreen);
KM_DEFINE_CLASS(qcSPPDAOptionsScreen, qiSPGUIScreen);
KM_DEFINE_CLASS(qcSPFlightPDAScreen, qiSPGUIScreen);
KM_DEFINE_CLASS(qcRestartScreen, qiSPGUIScreen);
Q_DEFINE_SCRIPT_SCREEN(qcSPPDALoadScreen, "qPDAGUI.SPPDALoadScreen")
Q_DEFINE_SCRIPT_SCREEN(qcSPPDASaveScreen, "qPDAGUI.SPPDASaveScreen")
Q_DEFINE_SCRIPT_SCREEN(qcSPPDAControlsScreen, "qPDAGUI.SPPDAControlsScreen")
Q_DEFINE_SCRIPT_SCREEN(qcSPPDADeviceScreen, "qPDAGUI.SPPDADeviceScreen")
Q_DEFINE_SCRIPT_SCREEN(qcSPPDAGraphicsScreen, "qPDAGUI.SPPDAGraphicsScreen")
Q_DEFINE_SCRIPT_SCREEN(qcSPPDAResolutionScreen, "qPDAGUI.SPPDAResolutionScreen")
Q_DEFINE_SCRIPT_SCREEN(qcSPPDASoundScreen, "qPDAGUI.SPPDASoundScreen")
Q_DEFINE_SCRIPT_SCREEN(qcControlScreen, "qPDAGUI.ControlScreen")
Q_DEFINE_SCRIPT_SCREEN(qcFlightConfirmScreen, "qPDAGUI.FlightConfirmScreen")
Q_DEFINE_SCRIPT_SCREEN(qcInstantActionShipChoiceScreen, "qPDAGUI.InstantActionShipChoiceScreen")
Q_DEFINE_SCRIPT_SCREEN(qcMoviesScreen, "qPDAGUI.MoviesScreen")
Q_DEFINE_SCRIPT_SCREEN(qcPDAConfirmScreen, "qPDAGUI.PDAConfirmScreen")

namespace
{
// Either object may be absent, so each is looked up and tested on every call. Calls with true and
// false must pair up, as the disable is counted.
void DisableFlightControls(bool disable)
{
    if (qcPlayerPilot* pilot = qcPlayerPilot::Instance()) {
        pilot->DisableInput(disable);
    }
    if (qcComms* comms = qcComms::Instance()) {
        comms->SetPaused(disable);
    }
}
}  // namespace

// The bars are made here and not in Initialise, so they already exist when the script class is
// brought in.
qcSPMainPDAScreen::qcSPMainPDAScreen()
{
    qcShadyBar::Create();
}

qcSPMainPDAScreen::~qcSPMainPDAScreen()
{
    qcShadyBar::Destroy();
}

bool qcSPMainPDAScreen::Initialise()
{
    return InitialiseThrough("qPDAGUI.SPMainPDAScreen");
}

qcSPDemoMainScreen::qcSPDemoMainScreen()
{
    qcShadyBar::Create();
}

qcSPDemoMainScreen::~qcSPDemoMainScreen()
{
    qcShadyBar::Destroy();
}

bool qcSPDemoMainScreen::Initialise()
{
    return InitialiseThrough("qPDAGUI.SPDemoMainScreen");
}

// The suspension comes before Initialise reaches this screen's own script class, and the
// destructor must follow to let the tasks run again.
qcSPBasePDAScreen::qcSPBasePDAScreen()
{
    KcScriptEngine::Instance().SuspendAllTasks();
}

qcSPBasePDAScreen::~qcSPBasePDAScreen()
{
    KcScriptEngine::Instance().ResumeAllTasks();
}

bool qcSPBasePDAScreen::Initialise()
{
    return InitialiseThrough("qPDAGUI.SPBasePDAScreen");
}

// Pointers taken from qcOptions::Instance must not be kept beyond this screen, because the
// destructor destroys the registry.
qcSPPDAOptionsScreen::qcSPPDAOptionsScreen()
{
    qcOptions::Create();
}

qcSPPDAOptionsScreen::~qcSPPDAOptionsScreen()
{
    qcOptions::Destroy();
}

bool qcSPPDAOptionsScreen::Initialise()
{
    return InitialiseThrough("qPDAGUI.SPPDAOptionsScreen");
}

qcSPFlightPDAScreen::qcSPFlightPDAScreen()
{
    DisableFlightControls(true);
}

qcSPFlightPDAScreen::~qcSPFlightPDAScreen()
{
    DisableFlightControls(false);
}

void qcSPFlightPDAScreen::Tick()
{
    qiSPGUIScreen::Tick();
    const KiNetworkDevice* device = KiNetworkDevice::Instance();
    KcClient* client = KcClient::Instance();
    // All three conditions are needed: without a network device, outside a client session or
    // without a client object there is nothing to tick.
    if (device && device->IsClientSession() && client) {
        client->Tick();
    }
}

bool qcSPFlightPDAScreen::Initialise()
{
    return InitialiseThrough("qPDAGUI.SPFlightPDAScreen");
}

qcRestartScreen::qcRestartScreen()
{
    if (qcSpaceFlightScreenOverlay* flight = qcSpaceFlightScreenOverlay::Current()) {
        flight->Pause(false);
    }
}

qcRestartScreen::~qcRestartScreen()
{
    // The flight overlay is looked up again instead of being remembered, so one that has gone in
    // the meantime is not touched through an old pointer.
    if (qcSpaceFlightScreenOverlay* flight = qcSpaceFlightScreenOverlay::Current()) {
        flight->Unpause();
    }
}

bool qcRestartScreen::Initialise()
{
    return InitialiseThrough("qPDAGUI.RestartScreen");
}
