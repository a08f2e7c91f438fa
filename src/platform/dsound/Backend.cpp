/*
 * Renders sound on demand and advances the clock by the frames rendered.
 */
#include "platform/dsound/Backend.h"

namespace dsound
{

std::vector<int16_t> MemoryBackend::Render(unsigned frames)
{
    std::vector<int16_t> out(2 * static_cast<size_t>(frames));
    m_mixer.Render(out.data(), frames);
    m_clock += frames;
    return out;
}

}
