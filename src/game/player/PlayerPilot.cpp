#include "game/player/PlayerPilot.h"

KM_DEFINE_CLASS(qcPlayerPilot, qiPilot);
