#pragma once

#include <cstddef>
#include <cstdint>

#include "MemoryInput.h"
#include "engine/resources/Bitmap.h"

// Loads the input as a picture and checks that a loaded picture is whole.
inline int KFuzzBitmapLoad(const uint8_t* data, size_t size)
{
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
