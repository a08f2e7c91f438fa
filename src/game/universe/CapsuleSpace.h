#pragma once

#include "game/universe/SolarSystem.h"

// The system in which the player's ship rides the jump tunnel. It loads
// nothing of its own.
class qcCapsuleSpaceSystem : public qcSolarSystem
{
    KM_DECLARE_CLASS(qcCapsuleSpaceSystem);
};
