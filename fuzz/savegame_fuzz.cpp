// Reads arbitrary bytes as a save slot's file: its name, then a whole load
// into a store whose tables hold entries of their own, under a game whose
// state is the session records' chunks (each record has a target of its own
// too). A damaged file must leave the tables as they were.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/app/Game.h"
#include "engine/resources/ResourceManager.h"
#include "game/core/Cargo.h"
#include "game/core/SaveGame.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/universe/Factions.h"
#include "game/universe/Geography.h"
#include "game/universe/SolarSystem.h"

class KcFuzzedSaveGame : public KcGame
{
    KM_DECLARE_CLASS(KcFuzzedSaveGame);

public:
    void Serialise(KcArchive& archive) override
    {
        QSerialiseInstance<qcInventory>(archive);
        QSerialiseInstance<qcLoadout>(archive);
    }
};

KM_DEFINE_CLASS(KcFuzzedSaveGame, KcGame);

namespace
{
std::filesystem::path& Folder()
{
    static std::filesystem::path folder;
    return folder;
}

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
}

// The factions and an inventory of a few cargo types, for one input.
void MakeInventory()
{
    qcFactions::Create();
    qcInventory* inventory = qcInventory::Create();
    for (int type : {0, 1, 4}) {
        inventory->AddCargoType(*new qcCargo(type, "cargo", true, 1, false, 0, true, 1, "", "", false));
    }
}

// A folder of its own with "saves/" in it, made current, and the game.
void SetUp()
{
    Folder() = std::filesystem::temp_directory_path() / ("savegame_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(Folder() / "saves");
    std::filesystem::current_path(Folder());
    std::atexit(RemoveFolder);
    KcApp::m_class_name = "KcFuzzedSaveGame";
    KcApp::Create();
    qcLoadout::Create();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool set_up = (SetUp(), true);
    if (!set_up || size > 1u << 16) {
        return 0;
    }
    {
        std::ofstream out("saves/savegame0.sav", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    MakeInventory();
    qcSaveGame& store = qcSaveGame::Instance();
    store.ResetGeography();
    qcGeography station;
    station.SetGeographyIndex(3);
    store.SetDestroyed(qcSolarSystem("kestrel"), station, true);
    store.SystemsVisited().Add("kestrel");
    KcString name;
    store.NameOfSaveInSlot(0, name);
    if (!store.LoadGame(0u)) {
        // Nothing of a damaged file is taken.
        if (!store.IsDestroyed(qcSolarSystem("kestrel"), 3) || !store.SystemsVisited().Contains("kestrel")) {
            std::abort();
        }
    }
    store.SystemsVisited().RemoveAll();
    qcInventory::Destroy();
    qcFactions::Destroy();
    // The rows' fonts stay cached until purged.
    KcResourceManager::Instance().PurgeUnreferencedResources();
    return 0;
}
