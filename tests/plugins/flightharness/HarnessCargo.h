#pragma once

class KcINIFile;
class qcInventory;
class qcLoadout;

// The cargo the harness gives a session in place of the cargo, inventory and
// trade packages: the cargo types of the table's "Cargo" section (with the
// units the player starts with), then its "Categories" and "Supersets", then
// the "Trades" of its factions, all into the inventory. False, giving
// nothing more, at the first entry the inventory refuses.
bool MakeHarnessCargo(const KcINIFile& table);

// The same from the harness's own table, "ini:/harness_cargo".
bool MakeHarnessCargo();

// The ammunition types the loadout package registers, so that a preset or
// the customisation screen weighs the rounds of what it may fit: every
// system of the inventory's cargo the player can fit and every magazine the
// presets' missile categories name.
void RegisterHarnessAmmoTypes(qcLoadout& loadout, const qcInventory& inventory);
