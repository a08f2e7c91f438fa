#include "game/frontend/SPMasterScreen.h"

KcString qcSPMasterScreen::m_saved_game;
KcString qcSPMasterScreen::m_start_system;
KcString qcSPMasterScreen::m_start_waypoint;
KcString qcSPMasterScreen::m_act_package;
