// Reads arbitrary bytes as a packed star-system file and reads every field
// of what it accepts, as the objects built from the records do; then loads a
// star system from the same bytes, building its geography, and drops it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "MemoryInput.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "game/universe/PackedSystemFile.h"
#include "game/universe/SolarSystem.h"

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

void LoadSystem(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(SystemFile().c_str(), "wb");
    if (!file) {
        return;
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) == 0 && written) {
        qcSolarSystem system;
        system.Load("map:/fuzz/system");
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
