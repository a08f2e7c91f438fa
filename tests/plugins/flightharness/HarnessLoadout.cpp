/*
 * Takes a ship through the player's loadout singletons, from stocking the inventory to building,
 * and strips it again at the end. Round traces on both sides of these steps let the ship's and
 * inventory's counts be compared.
 */
#include "HarnessLoadout.h"

#include "support/CargoTable.h"

#include "engine/utils/Debug.h"
#include "game/core/Ship.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "plugins/qflighttrace/FlightTraces.h"

namespace
{
// The fighter's two linked cannons, launcher and countermeasures have their
// nearest mounts on the fast attack ship.
const qcLoadout::eShip loadout_ship = qcLoadout::S_FastAttackShip;
}  // namespace

qcShip* CreateHarnessLoadoutShip(int preset)
{
    qcInventory* inventory = qcInventory::Instance();
    qcLoadout* loadout = qcLoadout::Instance();
    // The range check must precede the cast to eLoadout below, since the preset arrives as a plain
    // integer.
    if (!inventory || !loadout || preset < qcLoadout::L_Standard || preset > qcLoadout::L_ECM) {
        KTrace(0, "Harness loadout %d refused\n", preset);
        return nullptr;
    }
    inventory->AddFastAttackShip();
    // The hull and ammunition types are entered before the ship is chosen and the preset
    // calculated.
    RegisterFittableAmmoTypes(*loadout, *inventory);
    if (!loadout->SetShip(loadout_ship)) {
        return nullptr;
    }
    loadout->CalculateLoadout(static_cast<qcLoadout::eLoadout>(preset));
    qcShip* ship = loadout->CreatePlayerShip();
    if (!ship) {
        KTrace(0, "Harness loadout %d built no ship\n", preset);
        return nullptr;
    }
    TraceLoadoutBuilt(*ship);
    TraceShipRounds(*ship, "loaded");
    return ship;
}

void StripHarnessLoadoutShip(qcShip& ship)
{
    qcLoadout* loadout = qcLoadout::Instance();
    if (!loadout || !loadout->LoadoutActive()) {
        return;
    }
    // Traced before stripping, as StripShip changes what the second trace reads.
    TraceShipRounds(ship, "aboard");
    loadout->StripShip(&ship);
    TraceShipRounds(ship, "stripped");
}
