/*
 * Supplies the class definition for the abstract screen that draws nothing.
 */
#include "game/frontend/BlankScreens.h"

KM_DEFINE_ABSTRACT_CLASS(qiBlankScreen, KiScreen);
