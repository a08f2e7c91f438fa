// Loads arbitrary bytes as the loadout's record of a saved game into a live
// loadout with state of its own, then uses and empties it and stores it
// again: a damaged record must leave the live loadout as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "MemoryInput.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/FileArchive.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "support/ArchiveTesting.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KcMemoryFile file;
    if (!KOpenFuzzInput(file, data, size, size_t{1} << 16)) {
        return 0;
    }
    // Emptying a loaded ship returns its items into the inventory, which
    // goes with its fonts afterwards.
    qcInventory::Create();
    qcLoadout loadout;
    loadout.SetCargo(3);
    const std::string before = archive_testing::Serialised(loadout);
    bool failed = false;
    {
        KcFileArchive archive(&file, KcArchive::Load);
        loadout.Serialise(archive);
        failed = archive.HasFailed();
    }
    if ((failed && archive_testing::Serialised(loadout) != before) || loadout.Ship() >= qcLoadout::ship_count) {
        std::abort();
    }
    loadout.GoodToGo();
    loadout.ShipName(loadout.Ship());
    loadout.CalculateLoadout(loadout.CurrentLoadout());
    loadout.SetShip(qcLoadout::S_CommandSection);
    archive_testing::Serialised(loadout);
    qcInventory::Destroy();
    KcResourceManager::Instance().PurgeUnreferencedResources();
    return 0;
}
