// Reads arbitrary bytes as a packed star-system file and reads every field
// of what it accepts, as the objects built from the records do; then loads a
// star system from the same bytes, building its geography, opens it on the
// HUD's star map with the player's ship at its centre, walks the map for 60
// frames and drops it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "GameSingletons.h"
#include "MemoryInput.h"
#include "engine/resources/Config.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "game/HUDTesting.h"
#include "game/core/Ship.h"
#include "game/hud/HUDStarmap.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "game/universe/PackedSystemFile.h"
#include "game/universe/SolarSystem.h"
#include "support/RecordingGraphicsDevice.h"

namespace
{
// Every field the objects read, folded so that none is optimised away.
double Touch(const qcPackedRecord& record)
{
    const qcSolarSystem::sEntity& entity = record.m_entity;
    double sum = entity.Position(0) + entity.Orientation(3) + entity.ParentIndex() + entity.Name().Length();
    for (unsigned offset = qcSolarSystem::sEntity::O_Union; offset + 12 <= qcSolarSystem::sEntity::size; offset += 4) {
        const qcSolarSystem::sColour colour = entity.Colour(offset);
        sum += colour.red + entity.Float(offset) + entity.Byte(offset) + entity.Fraction(offset);
    }
    for (const KcString& name : record.m_destinations) {
        sum += name.Length();
    }
    return sum;
}

// The system file's path on disk, in a folder searched for resources.
const std::string& SystemFile()
{
    static const std::string path = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tarn_starsystem_fuzz";
        std::filesystem::create_directories(folder / "fuzz");
        KcResourceManager::Instance().AddSearchPath(folder.string().c_str());
        KDebugSuppressErrors(true);
        return (folder / "fuzz" / "system.map").string();
    }();
    return path;
}

KcRecordingGraphicsDevice& Device()
{
    static KcRecordingGraphicsDevice* device = [] {
        KcRecordingGraphicsDevice* made = KcRecordingGraphicsDevice::Create(640, 480);
        StartGameSingletons();
        qcPlayerContactList::Create();
        qcPlayerPilot::Create();
        KcArray<KcString> elements;
        elements.Add("qcHUDStarmap");
        KcConfig::Instance().SetValue("qcHUD", "elements", elements);
        qcHUD::StaticClass()->LoadConfiguration();
        return made;
    }();
    if (!device) {
        __builtin_trap();
    }
    return *device;
}

// Zoom in, out and next in turn, a command a frame.
void WalkOnMap(qcSolarSystem& system)
{
    KcRecordingGraphicsDevice& device = Device();
    auto* ship = new qcShip;
    system.AddSim(ship);
    qcPlayerPilot::Instance()->SetShip(ship);
    qcHUD& hud = *qcHUD::Create();
    auto* map = static_cast<qcHUDStarmap*>(hud.FindElement(qcHUDStarmap::StaticClass()->ID()));
    if (map) {
        KcPtr<qcHUDMenuPanel> node = qcHUDTestAccess::OpenPanel(hud, *map);
        const unsigned commands[] = {qcHUD::CMD_MenuUp, qcHUD::CMD_MenuDown, qcHUD::CMD_MenuRight};
        for (unsigned frame = 0; frame < 60; ++frame) {
            if (hud.OpenPanel() == map) {
                map->Input(commands[frame % 3]);
            }
            KnTimeWin32::Tick();
            hud.Render();
            device.Forget();
        }
        qcHUDTestAccess::SetRoots(hud, nullptr, nullptr);
    }
    qcHUD::Destroy();
    qcPlayerPilot::Instance()->SetShip(nullptr);
    KcGraphicsEngine::Instance().ReleaseTextureImage();
    KcResourceManager::Instance().PurgeUnreferencedResources();
}

void LoadSystem(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(SystemFile().c_str(), "wb");
    if (!file) {
        return;
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) == 0 && written) {
        qcSolarSystem system;
        if (system.Load("map:/fuzz/system")) {
            WalkOnMap(system);
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KcMemoryFile file;
    if (!KOpenFuzzInput(file, data, size)) {
        return 0;
    }
    KcArray<qcPackedRecord> records;
    if (QReadPackedSystem(file, records)) {
        volatile double sum = 0;
        for (const qcPackedRecord& record : records) {
            sum = sum + Touch(record);
        }
        LoadSystem(data, size);
    }
    return 0;
}
