#include "engine/app/DebugScreen.h"

KM_DEFINE_CLASS(KcDebugScreen, KcScreenOverlayManager);
