// Feeds arbitrary bytes to the stream player as a ".wav" file and plays a
// bounded number of blocks: no crash, and positions stay within the length.
#include "StreamBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20) {
        return 0;
    }
    PlayStreamBytes(data, size, ".wav");
    return 0;
}
