#pragma once

#include "game/core/Singleton.h"

class KcArchive;

// The player's inventory. So far its record in a saved game, which begins
// with the faction table.
class qcInventory : public qcSingleton<qcInventory>
{
public:
    qcInventory() = default;
    virtual ~qcInventory() = default;
    qcInventory(const qcInventory&) = delete;
    qcInventory& operator=(const qcInventory&) = delete;

    void Serialise(KcArchive& archive);
};
