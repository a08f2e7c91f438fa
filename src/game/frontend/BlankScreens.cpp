#include "game/frontend/BlankScreens.h"

KM_DEFINE_ABSTRACT_CLASS(qiBlankScreen, KiScreen);
KM_DEFINE_CLASS(qcPDAOverlayManager, KcScreenOverlayManager);
KM_DEFINE_CLASS(qcSPFlightPDAScreen, qiBlankScreen);
KM_DEFINE_CLASS(qcPauseScreen, qiBlankScreen);
KM_DEFINE_CLASS(qcSPPlayerBaseScreen, qiBlankScreen);
KM_DEFINE_CLASS(qcNetworkScreen, qiBlankScreen);
