#include "game/frontend/MPMasterScreen.h"

#include "engine/app/Game.h"
#include "engine/script/ScriptEngine.h"
#include "engine/world/Subsim.h"
#include "game/frontend/SPMasterScreen.h"
#include "game/player/Comms.h"
#include "game/player/EmailStore.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/Objectives.h"
#include "game/player/ScoreTable.h"
#include "game/universe/Factions.h"

KM_DEFINE_CLASS(qcMPMasterScreen, qiBlankScreen);

// Each record is made only when missing: one kept from before stays.
qcMPMasterScreen::qcMPMasterScreen()
{
    qcFactions::Create();
    qcInventory::Create();
    qcEmailStore::Create();
    qcComms::Create();
    qcScoreTable::Create();
    qcObjectives::Create();
    qcLoadout::Create();
    KiSim::CreateCache();
    KcSubsim::CreateCache();
    KcScriptEngine::Instance().Resume();
    if (KcGame* game = Game()) {
        game->PushScreen("qcPDAOverlayManager");
        game->AddOverlayScreen("qcNetworkScreen");
    }
}

// No hooks run and nothing is purged: a network session has neither.
qcMPMasterScreen::~qcMPMasterScreen()
{
    qcSPMasterScreen::DestroySession();
}
