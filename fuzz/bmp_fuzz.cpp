// Loads arbitrary bytes as a BMP picture and checks that a loaded picture is
// whole.
#include <cstddef>
#include <cstdint>

#include "engine/resources/Bitmap.h"
#include "engine/resources/MemoryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Anything else goes to the IFF reader, which ilbm_fuzz covers.
    if (size > 1u << 20 || size < 2 || data[0] != 'B' || data[1] != 'M') {
        return 0;
    }
    KcMemoryFile input;
    if (!input.Open(const_cast<uint8_t*>(data), KiFile::mode_read, static_cast<unsigned>(size), false)) {
        return 0;
    }
    KcBitmap bitmap;
    if (bitmap.Load(&input) &&
        (bitmap.Size() != bitmap.Width() * bitmap.Height() * 3 || (bitmap.Size() && !bitmap.Data()))) {
        __builtin_trap();
    }
    return 0;
}
