#include "game/player/Inventory.h"

#include "game/universe/Factions.h"

void qcInventory::Serialise(KcArchive& archive)
{
    QSerialiseInstance<qcFactions>(archive);
}
