#include "game/systems/LDSDrive.h"

KM_DEFINE_CLASS(qcLDSDrive, KcSubsim);
