#pragma once

#include "game/frontend/GUIOverlayManager.h"

// The frame of the front end: the game starts on it, and it opens the main
// menu as its first overlay, so that the menu and the screens its rows open
// over it stand between the shady bars, which grow in from the screen's
// edges as it comes on top.
class qcFrontEndOverlayManager : public qiGUIOverlayManager
{
    KM_DECLARE_CLASS(qcFrontEndOverlayManager);

public:
    void OnActivate() override;
};
