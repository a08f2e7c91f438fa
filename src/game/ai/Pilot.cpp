#include "game/ai/Pilot.h"

KM_DEFINE_ABSTRACT_CLASS(qiPilot, KcObject);
