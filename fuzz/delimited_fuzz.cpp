// Takes arbitrary text apart field by field: the first byte is the delimiter,
// the rest the line. Every call must shorten the line, and no field can be
// longer than the line it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/utils/DelimitedField.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 16) {
        return 0;
    }
    const KcString delimiter(reinterpret_cast<const char*>(data), 1);
    KcString line(reinterpret_cast<const char*>(data + 1), static_cast<unsigned>(size - 1));
    while (!line.IsEmpty()) {
        const unsigned before = line.Length();
        const KcString field = KExtractDelimitedField(line, delimiter);
        if (line.Length() >= before || field.Length() > before) {
            std::abort();
        }
    }
    return 0;
}
