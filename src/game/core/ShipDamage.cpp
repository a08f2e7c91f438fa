#include "game/core/Ship.h"
#include "game/systems/ShipSystem.h"

void qcShip::SimulateSystems(float dt)
{
    for (unsigned i = 0; i < SubsimArray().Count(); ++i) {
        KcSubsim* subsim = SubsimArray()[i];
        if (subsim && subsim->IsKindOf(qiShipSystem::StaticClass()))
            static_cast<qiShipSystem*>(subsim)->Simulate(dt);
    }
}
