#include "game/core/Ship.h"

KM_DEFINE_CLASS(qcShip, qiThrusterSim);
