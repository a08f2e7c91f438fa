// Loads arbitrary bytes as an INI file, reads values through the typed getters
// and saves the table again.
#include <cstddef>
#include <cstdint>

#include "MemoryInput.h"
#include "engine/resources/INIFile.h"

namespace
{
void ReadValue(const KcINIFile& ini, const KcString& section, const KcString& key, unsigned index)
{
    ini.NumberedVector(section, key, index, KcGenericVector<float>(0, 0, 0));
    ini.NumberedColour(section, key, index, KcColour());
    ini.NumberedInteger(section, key, index, 0);
}

// A few values of each key and the first missing one: reading all of a huge
// numbered key would slow the fuzzer down without covering more.
void ReadValues(const KcINIFile& ini)
{
    KcMapIterator<KcString, KcINIFile::KeyTable> sections(ini.Sections());
    for (sections.First(); !sections.IsDone(); sections.Next()) {
        KcMapIterator<KcString, KcINIFile::Values> keys(sections.Current());
        for (keys.First(); !keys.IsDone(); keys.Next()) {
            const unsigned count = keys.Current().Count();
            for (unsigned i = 0; i < count && i < 8; ++i) {
                ReadValue(ini, sections.Key(), keys.Key(), i);
            }
            ReadValue(ini, sections.Key(), keys.Key(), count);
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KcMemoryFile input;
    if (size == 0 || !KOpenFuzzInput(input, data, size)) {
        return 0;
    }
    const KcINIFile ini(&input);
    ReadValues(ini);
    // Steps of a mebibyte: a key numbered up to its bound saves about that much,
    // which the default steps would copy over hundreds of times.
    KcMemoryFile output;
    if (output.SetCacheSizes(1024) && output.Open(nullptr, KiFile::mode_write, 0, false)) {
        ini.Save(&output);
    }
    return 0;
}
