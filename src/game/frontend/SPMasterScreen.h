#pragma once

#include "engine/utils/String.h"
#include "game/frontend/BlankScreens.h"

class KcArchive;

// The invisible screen under a single-player session's visible ones: it
// makes the session's records and caches, starts a new game through the
// script hooks or loads the saved one, and frees it all when popped. Its
// statics are where the session starts, set before it is made and kept by
// saved games.
class qcSPMasterScreen : public qiBlankScreen
{
    KM_DECLARE_CLASS(qcSPMasterScreen);

public:
    static constexpr const char* session_hooks = "Session";
    static constexpr const char* game_hooks = "Game";

    qcSPMasterScreen();
    qcSPMasterScreen(const qcSPMasterScreen&) = delete;
    qcSPMasterScreen& operator=(const qcSPMasterScreen&) = delete;
    ~qcSPMasterScreen() override;

    // The act's entry in flight and in the base.
    static KcString ActSpaceScript() { return m_act_package + ".Main"; }
    static KcString ActBaseScript() { return m_act_package + ".BaseMain"; }
    // Where the session starts, in a saved game's order.
    static void StaticSerialise(KcArchive& archive);

    // Empty starts a new game.
    static KcString m_saved_game;
    static KcString m_start_system;
    static KcString m_start_waypoint;
    static KcString m_act_package;

    // Frees the session's records and caches, each pointer null afterwards;
    // the multiplayer session ends the same way.
    static void DestroySession();

private:
    static void CreateSession();
};
