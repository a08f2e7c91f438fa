/*
 * Defines the home base's screens, each of which is filled by a script function whose name it
 * passes to InitialiseThrough. The base screen also brackets the time spent in the base: its
 * constructor sets the script engine going, installs the comms panel and runs the entry scripts,
 * and its destructor takes these down and leaves the engine paused.
 */
#include "game/frontend/BaseScreens.h"

#include "engine/script/Args.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/DeveloperMode.h"
#include "game/frontend/PopUpCommsScreen.h"
#include "game/frontend/SPMasterScreen.h"
#include "game/frontend/ScriptHooks.h"
#include "game/player/Comms.h"
#include "game/player/Loadout.h"

KM_DEFINE_CLASS(qcSPBaseScreen, qiSPGUIScreen);
KM_DEFINE_CLASS(qcSPCustomiseScreen, qiSPGUIScreen);
// Each line here needs its Q_DECLARE_SCRIPT_SCREEN partner in the header, which declares the
// Initialise that this one defines.
Q_DEFINE_SCRIPT_SCREEN(qcSPHangarScreen, "qBaseGUI.SPHangarScreen")
Q_DEFINE_SCRIPT_SCREEN(qcSPLoadoutScreen, "qBaseGUI.SPLoadoutScreen")
Q_DEFINE_SCRIPT_SCREEN(qcSPManifestScreen, "qBaseGUI.SPManifestScreen")
Q_DEFINE_SCRIPT_SCREEN(qcSPShipTypeScreen, "qBaseGUI.SPShipTypeScreen")
Q_DEFINE_SCRIPT_SCREEN(qcSPCommsMainMenuScreen, "qBaseGUI.SPCommsMainMenuScreen")
Q_DEFINE_SCRIPT_SCREEN(qcSPComputerCommsScreen, "qBaseGUI.SPComputerCommsScreen")
Q_DEFINE_SCRIPT_SCREEN(qcSPComputerMenuScreen, "qBaseGUI.SPComputerMenuScreen")
Q_DEFINE_SCRIPT_SCREEN(qcSPInboxScreen, "qBaseGUI.SPInboxScreen")
Q_DEFINE_SCRIPT_SCREEN(qcSPArchiveScreen, "qBaseGUI.SPArchiveScreen")
Q_DEFINE_SCRIPT_SCREEN(qcSPMessagesScreen, "qBaseGUI.SPMessagesScreen")
Q_DEFINE_SCRIPT_SCREEN(qcSPEncyclopaediaScreen, "qBaseGUI.SPEncyclopaediaScreen")
Q_DEFINE_SCRIPT_SCREEN(qcSPComputerPuzzleScreen, "SPComputerPuzzle.Main")
Q_DEFINE_SCRIPT_SCREEN(qcSPComputerTradingScreen, "qBaseGUI.SPTradingScreen")
Q_DEFINE_SCRIPT_SCREEN(qcSPInventoryScreen, "qBaseGUI.SPInventoryScreen")
Q_DEFINE_SCRIPT_SCREEN(qcSPAddCargoScreen, "qBaseGUI.SPCargoScreen")
Q_DEFINE_SCRIPT_SCREEN(qcSPRecyclingScreen, "qBaseGUI.SPRecyclingScreen")
Q_DEFINE_SCRIPT_SCREEN(qcSPManufacturingScreen, "qBaseGUI.SPManufacturingScreen")
Q_DEFINE_SCRIPT_SCREEN(qcSPStatisticsScreen, "qBaseGUI.SPStatisticsScreen")

qcSPBaseScreen::qcSPBaseScreen()
{
    KcScriptEngine& scripts = KcScriptEngine::Instance();
    // Resumed before the hooks and the act's script are run; the destructor pauses it again.
    scripts.Resume();
    // In place before the first base script runs, so that the scripts can find it.
    qcPopUpCommsScreen::SetInstance(new qcPopUpCommsScreen);
    QRunScriptHooks(KcString("Base"), KcString("enter"));
    KcArgs none;
    scripts.CallFunction(qcSPMasterScreen::ActBaseScript(), none);
}

// The conversation ends before the exit hooks see the base go.
qcSPBaseScreen::~qcSPBaseScreen()
{
    if (qcComms* comms = qcComms::Instance()) {
        comms->Abort(false);
    }
    delete qcPopUpCommsScreen::Instance();
    // Cleared before the exit hooks run, so a hook that asks for the panel gets null and not a
    // deleted object.
    qcPopUpCommsScreen::SetInstance(nullptr);
    QRunScriptHooks(KcString("Base"), KcString("exit"));
    KcScriptEngine& scripts = KcScriptEngine::Instance();
    // After the exit hooks, so that tasks they start are halted too, and before the pause, so that
    // none waits for the next resume.
    scripts.HaltAllTasks();
    scripts.Pause();
}

bool qcSPBaseScreen::Initialise()
{
    return InitialiseThrough("qBaseGUI.SPBaseScreen");
}

void qcSPCustomiseScreen::Render()
{
    qiSPGUIScreen::Render();
    const qcLoadout* loadout = qcLoadout::Instance();
    // The loadout may not exist, and the ordinary screen is then all that is drawn.
    if (KcDeveloperMode::IsEnabled() && loadout) {
        loadout->RenderLoadoutDebugInfo();
    }
}

bool qcSPCustomiseScreen::Initialise()
{
    return InitialiseThrough("qBaseGUI.SPCustomiseScreen");
}
