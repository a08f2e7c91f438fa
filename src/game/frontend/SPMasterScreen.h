#pragma once

#include "engine/utils/String.h"

// The single-player master screen. So far only where a session starts,
// which saved games keep.
class qcSPMasterScreen
{
public:
    // Empty for a new game.
    static KcString m_saved_game;
    static KcString m_start_system;
    static KcString m_start_waypoint;
    static KcString m_act_package;
};
