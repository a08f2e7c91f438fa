/*
 * Builds a single-player session in its constructor and takes it apart in its destructor. The
 * records and caches come first, then either a saved game is loaded or the script states are
 * cleared for a new one, and last the enter hooks run and the first visible screen is pushed.
 * Where the session starts is held in statics, which StaticSerialise writes to an archive and
 * reads back.
 */
#include "game/frontend/SPMasterScreen.h"

#include "engine/app/Game.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/Archive.h"
#include "engine/utils/Debug.h"
#include "engine/world/Subsim.h"
#include "game/core/SavedGeography.h"
#include "game/frontend/ScriptHooks.h"
#include "game/player/Comms.h"
#include "game/player/EmailStore.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/Objectives.h"
#include "game/player/ScoreTable.h"
#include "game/universe/Factions.h"

KM_DEFINE_CLASS(qcSPMasterScreen, qiBlankScreen);

KcString qcSPMasterScreen::m_saved_game;
KcString qcSPMasterScreen::m_start_system;
KcString qcSPMasterScreen::m_start_waypoint;
KcString qcSPMasterScreen::m_act_package;

// A saved game that fails to load still opens the base, over whatever the
// load left: the player can load another from there.
qcSPMasterScreen::qcSPMasterScreen()
{
    qiSavedGeography::Current().ResetGeography();
    CreateSession();
    const char* hooks = game_hooks;
    const char* first_screen = "qcSpaceFlightScreen";
    if (!m_saved_game.IsEmpty()) {
        if (qiSavedGeography::Current().LoadGame(m_saved_game)) {
            KTrace(1, "Saved game %s loaded\n", m_saved_game.CString());
        } else {
            KTrace(0, "Saved game %s did not load\n", m_saved_game.CString());
        }
        hooks = session_hooks;
        first_screen = "qcSPPlayerBaseScreen";
    } else {
        // Either path runs the session hooks once. A new game runs them here, on cleared script
        // states, and the game hooks after them; a loaded one runs them below in place of the game
        // hooks.
        KcScriptEngine::Instance().DestroyAllStates();
        QRunScriptHooks(session_hooks, "enter");
    }
    QRunScriptHooks(hooks, "enter");
    if (KcGame* game = dynamic_cast<KcGame*>(KcApp::Instance())) {
        game->PushScreen(first_screen);
    }
}

// The exit hooks still see the whole session.
qcSPMasterScreen::~qcSPMasterScreen()
{
    QRunScriptHooks(session_hooks, "exit");
    DestroySession();
    KcScriptEngine::Instance().DestroyAllStates();
    // Purging drops only what nothing refers to, so it comes after the records and script states,
    // which may hold references, are gone.
    KcPackage::PurgeUnreferenced();
    KcResourceManager::Instance().PurgeUnreferencedResources();
}

void qcSPMasterScreen::CreateSession()
{
    qcFactions::Create();
    qcInventory::Create();
    qcEmailStore::Create();
    qcComms::Create();
    qcObjectives::Create();
    qcScoreTable::Create();
    KcSubsim::CreateCache();
    KiSim::CreateCache();
    qcLoadout::Create();
}

// Close to the reverse of CreateSession, with the factions, made first, freed last. A record added
// there needs its Destroy here.
void qcSPMasterScreen::DestroySession()
{
    qcLoadout::Destroy();
    KiSim::DestroyCache();
    KcSubsim::DestroyCache();
    qcScoreTable::Destroy();
    qcObjectives::Destroy();
    qcComms::Destroy();
    qcInventory::Destroy();
    qcEmailStore::Destroy();
    qcFactions::Destroy();
}

void qcSPMasterScreen::StaticSerialise(KcArchive& archive)
{
    if (!archive.IsLoading()) {
        archive << m_start_system << m_start_waypoint << m_act_package;
        return;
    }
    // Read aside: a load refused later in the file must leave the session's start as it was.
    KcString system;
    KcString waypoint;
    KcString act;
    archive << system << waypoint << act;
    // The lambda captures copies, so it does not depend on these locals still existing when the
    // archive runs it.
    archive.WhenWhole([system, waypoint, act] {
        m_start_system = system;
        m_start_waypoint = waypoint;
        m_act_package = act;
    });
}
