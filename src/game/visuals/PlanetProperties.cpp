#include "game/visuals/PlanetProperties.h"

KM_DEFINE_CLASS(qcPlanetProperties, KcObject);
