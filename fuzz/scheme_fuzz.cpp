// Loads arbitrary bytes as an input scheme into a mapper of its own, saves the
// scheme to memory and forms the display keys of every command.
#include <cstddef>
#include <cstdint>

#include "engine/app/InputMapper.h"
#include "engine/resources/INIFile.h"
#include "engine/resources/MemoryFile.h"
#include "engine/utils/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 20) {
        return 0;
    }
    KcMemoryFile input;
    if (!input.Open(const_cast<uint8_t*>(data), KiFile::mode_read, static_cast<unsigned>(size), false)) {
        return 0;
    }
    const KcINIFile ini(&input);
    KcObject* object = KcRegistry::Instance().CreateInstance("KcInputMapper");
    if (!object) {
        return 0;
    }
    auto* mapper = static_cast<KcInputMapper*>(object);
    mapper->ApplyScheme(ini);
    KcMemoryFile output;
    if (output.Open(nullptr, KiFile::mode_write, 0, false)) {
        mapper->Save(output);
    }
    KcMapIterator<KcString, KcINIFile::KeyTable> sections(ini.Sections());
    for (sections.First(); !sections.IsDone(); sections.Next()) {
        mapper->KeyString(sections.Key());
    }
    delete object;
    return 0;
}
