#pragma once

class KcINIFile;

// The cargo the harness gives a session in place of the cargo, inventory and
// trade packages: the cargo types of the table's "Cargo" section (with the
// units the player starts with), then its "Categories" and "Supersets", then
// the "Trades" of its factions, all into the inventory. False, giving
// nothing more, at the first entry the inventory refuses.
bool MakeHarnessCargo(const KcINIFile& table);

// The same from the harness's own table, "ini:/harness_cargo".
bool MakeHarnessCargo();
