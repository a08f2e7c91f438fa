#include "game/core/RemoteMissile.h"

KM_DEFINE_CLASS(qcRemoteMissile, qcShip);
