#pragma once

#include "engine/app/ScreenOverlayManager.h"

// The developer's layer over the game: ticked, rendered, activated,
// suspended and resumed after the top screen every frame; the console is its
// top overlay.
class KcDebugScreen : public KcScreenOverlayManager
{
    KM_DECLARE_CLASS(KcDebugScreen);

public:
    KcDebugScreen() = default;
};
