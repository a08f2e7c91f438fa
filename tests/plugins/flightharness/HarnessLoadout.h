#pragma once

class qcShip;

// The player's ship as the loadout package will make it: the fast attack
// ship, owned, its ammunition types registered, fitted from the preset out
// of the inventory and built by the loadout; null when the loadout cannot
// build it. Traces the rounds each system loaded. The caller owns the ship.
qcShip* CreateHarnessLoadoutShip(int preset);

// The ship's rounds and links back into the inventory at the end of the
// session, traced with the rounds left aboard and those then held.
void StripHarnessLoadoutShip(qcShip& ship);
