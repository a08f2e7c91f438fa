// Reads arbitrary bytes as a packed star-system file and reads every field
// of what it accepts, as the objects built from the records do.
#include <cstddef>
#include <cstdint>

#include "engine/resources/MemoryFile.h"
#include "game/universe/PackedSystemFile.h"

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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20) {
        return 0;
    }
    KcMemoryFile file;
    if (!file.Open(const_cast<uint8_t*>(data), KiFile::mode_read, static_cast<unsigned>(size), false)) {
        return 0;
    }
    KcArray<qcPackedRecord> records;
    if (QReadPackedSystem(file, records)) {
        volatile double sum = 0;
        for (const qcPackedRecord& record : records) {
            sum = sum + Touch(record);
        }
    }
    return 0;
}
