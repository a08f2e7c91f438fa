// Loads arbitrary bytes as a BMP picture and checks that a loaded picture is
// whole.
#include <cstddef>
#include <cstdint>

#include "BitmapFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Anything else goes to the IFF reader, which ilbm_fuzz covers.
    if (size < 2 || data[0] != 'B' || data[1] != 'M') {
        return 0;
    }
    return KFuzzBitmapLoad(data, size);
}
