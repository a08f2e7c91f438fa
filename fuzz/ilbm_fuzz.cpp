// Loads arbitrary bytes as an IFF ILBM or PBM picture and checks that a
// loaded picture is whole.
#include <cstddef>
#include <cstdint>

#include "MemoryInput.h"
#include "engine/resources/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // "BM" picks the BMP reader, which bmp_fuzz covers.
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        return 0;
    }
    KcMemoryFile input;
    if (!KOpenFuzzInput(input, data, size)) {
        return 0;
    }
    KcBitmap bitmap;
    if (bitmap.Load(&input) &&
        (bitmap.Size() != bitmap.Width() * bitmap.Height() * 3 || (bitmap.Size() && !bitmap.Data()))) {
        __builtin_trap();
    }
    return 0;
}
