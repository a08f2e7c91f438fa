#pragma once

class KcINIFile;
class qcInventory;
class qcLoadout;

// A cargo table gives a test session the cargo a new game's act makes,
// without the cargo, inventory and trade packages: the cargo types of its
// "Cargo" section (with the units the player starts with), then its
// "Categories" and "Supersets", then the "Trades" of its factions, all into
// the inventory. False, giving nothing more, at the first entry the
// inventory refuses.
bool MakeCargoFromTable(const KcINIFile& table);

// The test tree's table of the sample act's cargo (support/cargo_table.ini);
// false when it does not load.
bool LoadCargoTable(KcINIFile& table);

// The sample act's cargo from that table.
bool MakeTableCargo();

// The ammunition types the act registers, so that a preset or the
// customisation screen weighs the rounds of what it may fit: every system of
// the inventory's cargo the player can fit and every magazine the presets'
// missile categories name.
void RegisterFittableAmmoTypes(qcLoadout& loadout, const qcInventory& inventory);
