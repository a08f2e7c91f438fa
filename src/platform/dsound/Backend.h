#pragma once

#include "platform/dsound/Mixer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dsound
{

// Where the mixed sound goes.
class Backend
{
public:
    virtual ~Backend() = default;
    // Called with the mixer lock free: closing may wait for a mix under way.
    virtual void Close() {}
    // Whether the mixer runs on a thread of its own (then waits for it make sense).
    virtual bool Threaded() const = 0;
};

// Output kept in memory: nothing plays until a test renders frames, and the
// frames rendered so far are the clock.
class MemoryBackend : public Backend
{
public:
    explicit MemoryBackend(Mixer& mixer) : m_mixer(mixer) {}
    bool Threaded() const override { return false; }

    // frames of interleaved stereo.
    std::vector<int16_t> Render(unsigned frames);
    uint64_t Clock() const { return m_clock; }

private:
    Mixer& m_mixer;
    uint64_t m_clock = 0;
};

// SDL2 audio at 44,100 Hz, 16-bit stereo, mixing in SDL's callback. When no
// output device opens, SDL's dummy driver takes the sound; note says so.
std::unique_ptr<Backend> OpenSdlBackend(Mixer& mixer, std::string& note);

}
