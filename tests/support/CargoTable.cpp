/*
 * Fills the inventory singleton from an INI table. LoadCargoTable reads the text into memory and
 * parses it, and MakeCargoFromTable then walks four sections in order, with EachEntry calling a
 * maker for each numbered entry. The inventory must exist beforehand, and so must the factions if
 * the table lists trades. A refusal stops the walk, but what was added before it stays in the
 * inventory. RegisterFittableAmmoTypes is a separate step that reads a filled inventory and passes
 * names to a loadout.
 */
#include "support/CargoTable.h"

#include <fstream>
#include <string>

#include "engine/resources/INIFile.h"
#include "engine/resources/MemoryFile.h"
#include "engine/utils/Debug.h"
#include "game/core/Cargo.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/Trade.h"
#include "game/universe/Factions.h"

namespace
{
// Numbered entries of a section, until the first without the key.
template<class F>
bool EachEntry(const KcINIFile& table, const char* section, const char* key, F make)
{
    // Numbering starts at 0 and may have no gaps: with entries 0, 1 and 3, the walk ends at 2 and
    // entry 3 is not read. A section without entries counts as success.
    for (unsigned i = 0; !table.NumberedString(section, key, i, KcString()).IsEmpty(); ++i) {
        if (!make(i)) {
            KTrace(0, "Cargo table: %s entry %u refused\n", section, i);
            return false;
        }
    }
    return true;
}

// A recycle or manufacture value of 0 means the type cannot be recycled or
// made.
bool MakeType(const KcINIFile& table, unsigned i, qcInventory& inventory)
{
    auto number = [&](const char* key) { return table.NumberedInteger("Cargo", key, i, 0); };
    auto* cargo =
        new qcCargo(number("type"), table.NumberedString("Cargo", "name", i, KcString()), true, number("value"),
                    number("manufacture_value") != 0, number("manufacture_value"), number("recycle_value") != 0,
                    number("recycle_value"), table.NumberedString("Cargo", "template", i, KcString()),
                    table.NumberedString("Cargo", "encyclopedia", i, KcString()), number("player_system") != 0);
    // The inventory keeps an accepted type, which is why only a refused one is deleted here.
    if (!inventory.AddCargoType(*cargo)) {
        delete cargo;
        return false;
    }
    // The units can be added only once the type is known to the inventory; a missing "units" key
    // adds 0.
    return inventory.Add(cargo->Type(), number("units"), false);
}

// Categories or supersets: the entry's index, name key and bounds; each must
// come out with a name.
bool MakeSubsets(const KcINIFile& table, const char* section, qcInventory& inventory,
                 void (qcInventory::*add)(int, const KcString&, const KcString&, int, int),
                 KcString (qcInventory::*name)(int) const)
{
    return EachEntry(table, section, "index", [&](unsigned i) {
        const int index = table.NumberedInteger(section, "index", i, -1);
        (inventory.*add)(index, table.NumberedString(section, "name", i, KcString()), KcString(),
                         table.NumberedInteger(section, "first", i, -1), table.NumberedInteger(section, "last", i, -1));
        // The add functions return nothing, so reading the name key back is how a refused index,
        // or an entry without a name, shows up.
        return !(inventory.*name)(index).IsEmpty();
    });
}

bool MakeTrade(const KcINIFile& table, unsigned i, qcInventory& inventory)
{
    qcFactions* factions = qcFactions::Instance();
    qcFaction* faction =
        factions ? factions->FindFaction(table.NumberedString("Trades", "faction", i, KcString())) : nullptr;
    // An unknown faction fails the entry before a trade is allocated, so nothing has to be freed.
    if (!faction) {
        return false;
    }
    auto number = [&](const char* key) { return table.NumberedInteger("Trades", key, i, 0); };
    auto* trade = new qcTrade;
    trade->SetTrade(faction, number("offered"), number("offered_units"), number("class"), number("wanted"),
                    number("wanted_units"), number("offers"));
    inventory.OfferTrade(trade);
    return true;
}
}  // namespace

bool MakeCargoFromTable(const KcINIFile& table)
{
    qcInventory* inventory = qcInventory::Instance();
    if (!inventory) {
        return false;
    }
    const bool types = EachEntry(table, "Cargo", "type", [&](unsigned i) { return MakeType(table, i, *inventory); });
    // Each stage runs only if the one before it succeeded, so a refused cargo type means no
    // categories, supersets or trades are made.
    const bool categories = types && MakeSubsets(table, "Categories", *inventory, &qcInventory::AddCargoCategory,
                                                 &qcInventory::CargoCategoryNameKey);
    const bool supersets = categories && MakeSubsets(table, "Supersets", *inventory, &qcInventory::AddCargoSuperSet,
                                                     &qcInventory::CargoSuperSetNameKey);
    return supersets &&
           EachEntry(table, "Trades", "faction", [&](unsigned i) { return MakeTrade(table, i, *inventory); });
}

// The table is kept with the tree's line ends; the engine's text files end
// their lines with carriage returns, as the universe's generator writes them.
bool LoadCargoTable(KcINIFile& table)
{
    std::ifstream source(TARN_TEST_SUPPORT_DIR "/cargo_table.ini");
    std::string text;
    for (std::string line; std::getline(source, line);) {
        // getline strips the line feed, so both characters of the line end are added back here.
        text += line + "\r\n";
    }
    KcMemoryFile file;
    // A file that cannot be opened yields no lines, so the empty text covers that case as well.
    // The text is declared before the memory file and therefore outlives it.
    if (text.empty() || !file.Open(text.data(), KiFile::mode_read, static_cast<unsigned>(text.size()), false) ||
        !table.Load(&file)) {
        KTrace(0, "Cargo table missing\n");
        return false;
    }
    return true;
}

bool MakeTableCargo()
{
    KcINIFile table;
    return LoadCargoTable(table) && MakeCargoFromTable(table);
}

void RegisterFittableAmmoTypes(qcLoadout& loadout, const qcInventory& inventory)
{
    for (int type = 0; type < inventory.NumberOfCargoTypes(); ++type) {
        const qcCargo* cargo = inventory.FindCargoType(type);
        // Types without a system template have no name to register, and a number with no type
        // behind it is skipped.
        if (cargo && cargo->PlayerSystem() && !cargo->ShipSystemTemplate().IsEmpty()) {
            loadout.RegisterAmmoType(cargo->ShipSystemTemplate());
        }
    }
    // These magazines are registered whether or not the inventory holds them, so a name found by
    // both loops is passed twice.
    for (const KcString& category : qcLoadout::m_missile_categories) {
        for (const KcString& magazine : loadout.Priorities("Priority", category)) {
            loadout.RegisterAmmoType(magazine);
        }
    }
}
