// Loads arbitrary bytes as a RIFF WAVE file and checks that loaded samples
// are whole and that a failed load leaves nothing behind.
#include <cstddef>
#include <cstdint>

#include "MemoryInput.h"
#include "engine/resources/Waveform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KcMemoryFile input;
    if (!KOpenFuzzInput(input, data, size)) {
        return 0;
    }
    KcWaveform wave;
    const bool loaded = wave.Load(&input);
    if (loaded != (wave.Size() != 0) || (wave.Size() && !wave.Data()) || wave.Size() > size) {
        __builtin_trap();
    }
    return 0;
}
