#pragma once

#include "game/frontend/BlankScreens.h"

// The invisible screen under a multiplayer session's menus: it makes the
// session's records and caches that are not there yet, opens the network
// menu over the PDA's frame, and frees them all when popped.
class qcMPMasterScreen : public qiBlankScreen
{
    KM_DECLARE_CLASS(qcMPMasterScreen);

public:
    qcMPMasterScreen();
    qcMPMasterScreen(const qcMPMasterScreen&) = delete;
    qcMPMasterScreen& operator=(const qcMPMasterScreen&) = delete;
    ~qcMPMasterScreen() override;
};
