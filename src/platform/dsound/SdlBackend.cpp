#include "platform/dsound/Backend.h"
#include "platform/dsound/Format.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace dsound
{

namespace
{

class SdlBackend : public Backend
{
public:
    explicit SdlBackend(Mixer& mixer) : m_mixer(mixer) {}
    ~SdlBackend() override { Close(); }

    bool Open()
    {
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(output_rate);
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlBackend::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_device == 0) {
            return false;
        }
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    void Close() override
    {
        if (m_device != 0) {
            SDL_CloseAudioDevice(m_device);
            m_device = 0;
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    bool Threaded() const override { return true; }

private:
    static void Callback(void* self, Uint8* stream, int bytes)
    {
        static_cast<SdlBackend*>(self)->m_mixer.Render(reinterpret_cast<int16_t*>(stream),
                                                       static_cast<unsigned>(bytes) / 4);
    }

    Mixer& m_mixer;
    SDL_AudioDeviceID m_device = 0;
};

// The kernel lists ALSA's sound cards; without the list there are none.
bool SoundCardListed()
{
    std::ifstream cards("/proc/asound/cards");
    std::string first;
    return std::getline(cards, first) && first.find("no soundcards") == std::string::npos;
}

// SDL's drivers in its order, for its driver hint, without those that print
// ALSA's errors on the terminal when it finds no sound card (ALSA itself, and
// sndio, which plays through it here), and without the drivers SDL takes only
// by name (one of them writes a file).
std::string DriversButAlsa()
{
    const char* const left_out[] = {"alsa", "sndio", "dummy", "disk"};
    std::string drivers;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const char* name = SDL_GetAudioDriver(i);
        if (std::none_of(std::begin(left_out), std::end(left_out),
                         [name](const char* out) { return std::strcmp(name, out) == 0; })) {
            drivers += drivers.empty() ? name : std::string(",") + name;
        }
    }
    return drivers;
}

// One attempt on the driver SDL picks (or the one a hint names).
std::unique_ptr<Backend> TryOpen(Mixer& mixer)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return nullptr;
    }
    auto backend = std::make_unique<SdlBackend>(mixer);
    if (!backend->Open()) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return backend;
}

// SDL's own choice, or the drivers but ALSA when the machine has no sound card
// and the environment names none.
std::unique_ptr<Backend> TryMachineOutput(Mixer& mixer)
{
    const char* named = SDL_GetHint(SDL_HINT_AUDIODRIVER);
    if ((named && *named) || SoundCardListed()) {
        return TryOpen(mixer);
    }
    const std::string drivers = DriversButAlsa();
    if (drivers.empty()) {
        SDL_SetError("no sound card, and no sound driver that goes without one");
        return nullptr;
    }
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
    auto backend = TryOpen(mixer);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return backend;
}

}

std::unique_ptr<Backend> OpenSdlBackend(Mixer& mixer, std::string& note)
{
    if (auto backend = TryMachineOutput(mixer)) {
        note.clear();
        return backend;
    }
    note = std::string("No sound output opens (") + SDL_GetError() + "); playing into SDL's dummy driver";
    // Over whatever the environment names, for this one attempt.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    auto backend = TryOpen(mixer);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return backend;
}

}
