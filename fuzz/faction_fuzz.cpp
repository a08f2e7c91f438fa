// Loads arbitrary bytes as the faction table's record of a saved game into a
// live table with factions of its own, then stores the table again: a
// damaged record must leave the live factions as they were.
#include <cstddef>
#include <cstdint>

#include "MemoryInput.h"
#include "engine/utils/FileArchive.h"
#include "game/universe/Factions.h"

namespace
{
void StoreAgain(qcFactions& table)
{
    KcMemoryFile file;
    if (file.Open(nullptr, KiFile::mode_write, 0, false)) {
        KcFileArchive archive(&file, KcArchive::Store);
        table.Serialise(archive);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KcMemoryFile file;
    if (!KOpenFuzzInput(file, data, size, size_t{1} << 16)) {
        return 0;
    }
    qcFactions table;
    table.CreateFaction("navy", 1);
    table.CreateFaction("raiders", 2);
    {
        KcFileArchive archive(&file, KcArchive::Load);
        table.Serialise(archive);
    }
    // The table as every caller uses it: feelings between whatever it holds.
    for (qcFaction* faction : table.Factions()) {
        if (faction) {
            const unsigned other = table.FindFactionByAllegiance(2)->FactionID();
            faction->AdjustFeeling(other, -1.0f);
            qcFactions::FeelingType(faction->Feeling(other));
        }
    }
    StoreAgain(table);
    return 0;
}
