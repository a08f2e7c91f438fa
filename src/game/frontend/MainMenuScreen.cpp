#include "game/frontend/MainMenuScreen.h"

KM_DEFINE_CLASS(qcMainMenuScreen, qiBlankScreen);
