#include "game/core/Projectile.h"

KM_DEFINE_CLASS(qcCounterMeasure, qiSim);
