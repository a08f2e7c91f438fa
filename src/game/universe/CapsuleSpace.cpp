#include "game/universe/CapsuleSpace.h"

KM_DEFINE_CLASS(qcCapsuleSpaceSystem, qcSolarSystem);
