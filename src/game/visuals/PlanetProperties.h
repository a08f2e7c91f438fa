#pragma once

#include "engine/utils/Object.h"
#include "game/core/Singleton.h"

// The looks all planets and suns share, one instance while a flight world
// is loaded. So far it holds none: the planets draw from their own tables.
class qcPlanetProperties : public KcObject, public qcSingleton<qcPlanetProperties>
{
    KM_DECLARE_CLASS(qcPlanetProperties);

public:
    using qcSingleton::Create;
};
