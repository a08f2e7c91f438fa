#pragma once

#include "game/frontend/BlankScreens.h"

// The first screen the game shows. Its menu is built by the front end's
// scripts; until they exist it shows nothing.
class qcMainMenuScreen : public qiBlankScreen
{
    KM_DECLARE_CLASS(qcMainMenuScreen);
};
