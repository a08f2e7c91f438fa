// Reads arbitrary bytes as a packed star-system file and reads every field
// of what it accepts, as the objects built from the records do.
#include <cstddef>
#include <cstdint>

#include "MemoryInput.h"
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
    }
    return 0;
}
