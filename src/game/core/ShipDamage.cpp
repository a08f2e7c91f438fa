#include "game/core/Ship.h"
#include "game/systems/ShipSystem.h"

void qcShip::SimulateSystems(float dt)
{
    for (unsigned i = 0; i < SubsimArray().Count(); ++i) {
        if (qiShipSystem* system = dynamic_cast<qiShipSystem*>(SubsimArray()[i]))
            system->Simulate(dt);
    }
}
