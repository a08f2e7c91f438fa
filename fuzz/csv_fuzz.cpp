// Reads arbitrary bytes as a text table, looks keys up in both modes, and
// removes the same lines again: that must leave no key behind.
#include <cstddef>
#include <cstdint>

#include "engine/resources/LocalisedText.h"
#include "engine/resources/MemoryFile.h"
#include "engine/utils/DeveloperMode.h"

namespace
{
// The size of the archive form of a table without keys: two bucket counts
// and the key count.
const unsigned empty_table_bytes = 12;

class cFuzzedText : public KcLocalisedText
{
public:
    cFuzzedText() = default;

    void Read(const uint8_t* data, size_t size, bool adding)
    {
        KcMemoryFile file;
        if (!file.Open(const_cast<uint8_t*>(data), KiFile::mode_read, static_cast<unsigned>(size), false)) {
            return;
        }
        if (adding) {
            AddLines(file);
        } else {
            RemoveLines(file);
        }
    }
};

// Keys made from the input itself reach its own entries, joined or not.
void LookUp(const cFuzzedText& text, const uint8_t* data, size_t size)
{
    const KcString key(reinterpret_cast<const char*>(data), static_cast<unsigned>(size < 64 ? size : 64));
    const int columns[] = {0, 1, 2, -1};
    for (int column : columns) {
        text.Field(key, column);
        text.Field(key + "+ +" + key, column);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 20) {
        return 0;
    }
    cFuzzedText text;
    text.Read(data, size, true);
    const bool developer = KcDeveloperMode::IsEnabled();
    for (bool mode : {true, false}) {
        KcDeveloperMode::Enable(mode);
        LookUp(text, data, size);
    }
    KcDeveloperMode::Enable(developer);
    const cFuzzedText copy(text);
    const KcString key(reinterpret_cast<const char*>(data), static_cast<unsigned>(size < 8 ? size : 8));
    if (copy.Field(key, 1) != text.Field(key, 1)) {
        __builtin_trap();
    }
    text.TotalMemory();
    text.Read(data, size, false);
    if (text.TotalMemory() != empty_table_bytes) {
        __builtin_trap();
    }
    return 0;
}
