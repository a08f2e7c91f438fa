#pragma once

#include "game/hud/HUDElementBases.h"

class qcShip;
class qiShipSystem;

// The row of two-part markers across the top of the screen, one per system
// of the player's ship: health above, power below.
class qcHUDShipStatus : public qiHUDOverlayElement
{
    KM_DECLARE_CLASS(qcHUDShipStatus);

public:
    void Render() override;

    // How many markers fit a HUD of that width; the rest of the systems go
    // unshown.
    static unsigned MarkerCapacity(float hud_width);

private:
    static void DrawMarker(const qiShipSystem& system, float x, bool blink_phase);
};
