// Loads arbitrary bytes as the inventory's chunk of a saved game (the faction
// table first, then units, categories, supersets and trades) into an
// inventory with cargo, a hierarchy, trades and rows of its own, then uses
// what it holds as the screens and scripts do and stores it again. A load
// that fails must leave the inventory's own part as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "MemoryInput.h"
#include "engine/gui/ListBox.h"
#include "engine/gui/WindowManager.h"
#include "engine/utils/FileArchive.h"
#include "game/core/Cargo.h"
#include "game/player/Inventory.h"
#include "game/player/Trade.h"
#include "game/universe/Factions.h"
#include "support/ArchiveTesting.h"

namespace
{
using archive_testing::Serialised;

// Types 0 to 5 (3 a hole, 5 a player system), two categories, a superset
// over both, a trade by each faction.
void Stock(qcInventory& inventory, qcFactions& factions)
{
    for (int type : {0, 1, 2, 4, 5}) {
        auto* cargo = new qcCargo(type, "cargo", true, type + 1, type == 1, 2, type != 2, 3, "", "", type == 5);
        inventory.AddCargoType(*cargo);
        inventory.Add(type, type, type == 0);
    }
    inventory.AddCargoCategory(0, "goods", "", 0, 2);
    inventory.AddCargoCategory(1, "systems", "", 4, 5);
    inventory.AddCargoSuperSet(0, "all", "", 0, 1);
    auto* trade = new qcTrade;
    trade->SetTrade(factions.FindFactionByAllegiance(1), 0, 1, qcTrade::CC_SuperSet, 0, 2, 0);
    inventory.OfferTrade(trade);
    trade = new qcTrade;
    trade->SetTrade(factions.FindFactionByAllegiance(2), 4, 1, qcTrade::CC_Category, 1, 1, 1);
    inventory.OfferTrade(trade);
}

// What the screens and scripts do with an inventory.
void Use(qcInventory& inventory)
{
    KcWindowManager manager(nullptr, KcString(), KcColour(1.0f, 1.0f, 1.0f));
    KcListBox box(&manager);
    KcList<unsigned> ids;
    inventory.FillInventoryListBox(&box, false, ids);
    inventory.FillRecyclingListBox(&box, ids);
    inventory.FillAddCargoListBox(&box, ids);
    inventory.ResetWindows();
    for (int index = -1; index < 3; ++index) {
        inventory.CargoTypeFromCategoryIndex(index);
        inventory.CargoTypeFromSupertypeIndex(index);
        inventory.NumTypesPlayerOwns(qcInventory::ST_SuperSet, index);
        inventory.NumberOfCargoInSuperSet(index);
    }
    inventory.TotalWorth();
    for (int n = 0; n < inventory.NumTrades() && n < 8; ++n) {
        qcTrade* trade = inventory.NthTrade(n);
        inventory.RuskTradeDescription(trade);
        inventory.RuskTradeAdvice(trade);
    }
    if (qcTrade* trade = inventory.NthTrade(0)) {
        if (inventory.PerformCargoTrade(trade) && inventory.NthTrade(0) != trade) {
            delete trade;  // used up: the caller's again
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KcMemoryFile file;
    if (!KOpenFuzzInput(file, data, size, size_t{1} << 16)) {
        return 0;
    }
    qcFactions* factions = qcFactions::Create();
    factions->CreateFaction("navy", 1);
    factions->CreateFaction("raiders", 2);
    {
        qcInventory inventory;
        Stock(inventory, *factions);
        const std::string before = Serialised(inventory);
        const std::size_t own_part = before.size() - Serialised(*factions).size();
        bool failed = false;
        {
            KcFileArchive archive(&file, KcArchive::Load);
            inventory.Serialise(archive);
            failed = archive.HasFailed();
        }
        const std::string after = Serialised(inventory);
        if (failed && (after.size() < own_part ||
                       after.substr(after.size() - own_part) != before.substr(before.size() - own_part))) {
            std::abort();
        }
        Use(inventory);
        Serialised(inventory);
    }
    qcFactions::Destroy();
    return 0;
}
