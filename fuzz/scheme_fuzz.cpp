// Loads arbitrary bytes as an input scheme into a mapper of its own, saves the
// scheme to memory and forms the display keys of every command.
#include <cstddef>
#include <cstdint>

#include "MemoryInput.h"
#include "engine/app/InputMapper.h"
#include "engine/resources/INIFile.h"
#include "engine/utils/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KcMemoryFile input;
    if (size == 0 || !KOpenFuzzInput(input, data, size)) {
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
