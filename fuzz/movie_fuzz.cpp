// Opens arbitrary bytes as a movie, with and without sound, and decodes every
// frame into a memory surface with and without the copy-all bit; a damaged
// frame must close the movie and leave nothing more to decode.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/movie/Movie.h"

namespace
{

void Play(const uint8_t* data, size_t size, uint32_t flags)
{
    auto m = movie::Movie::FromBytes({data, data + size}, flags, movie::kNoSoundTrack);
    if (!m) {
        return;
    }
    if (m->Width() == 0 || m->Height() == 0 || m->Width() > movie::kMaxSide || m->Height() > movie::kMaxSide) {
        __builtin_trap();
    }
    // A surface one pixel wider than the frame, at an offset, with a pitch of its own.
    const uint32_t pitch = (m->Width() + 1) * 4;
    std::vector<uint8_t> surface(size_t(pitch) * (m->Height() + 1));
    const uint32_t frames = std::min<uint32_t>(m->Frames(), 64);
    for (uint32_t k = 0; k < frames; ++k) {
        if (!m->DoFrame()) {
            if (!m->IsClosed() || m->DoFrame()) {
                __builtin_trap();
            }
            return;
        }
        const uint32_t copy = movie::kSurface32 | (k % 2 ? 0 : movie::kCopyAll);
        if (!m->CopyToBuffer(surface.data(), pitch, m->Height(), 1, 1, copy)) {
            __builtin_trap();
        }
        if (m->Sound().size() % (m->SoundChannels() ? m->SoundChannels() : 1) != 0 ||
            (m->SoundChannels() == 0 && !m->Sound().empty())) {
            __builtin_trap();
        }
        m->NextFrame();
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20) {
        return 0;
    }
    Play(data, size, 0);
    Play(data, size, movie::kOpenSoundTrack);
    return 0;
}
