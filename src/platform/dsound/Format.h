#pragma once

#include <cstdint>

namespace dsound
{

constexpr uint16_t format_pcm = 1;
// The output the mixer produces.
constexpr uint32_t output_rate = 44100;
constexpr uint32_t min_frequency = 100, max_frequency = 100000;

struct WaveFormat
{
    uint16_t format_tag = 0;
    uint16_t channels = 0;
    uint32_t samples_per_sec = 0;
    uint32_t average_bytes_per_sec = 0;
    uint16_t block_align = 0;
    uint16_t bits_per_sample = 0;
    uint16_t extra_size = 0;

    // PCM of 8 or 16 bits, one or two channels, a rate the mixer can play and
    // a block alignment that matches; nothing else is mixed.
    bool IsPlayable() const
    {
        return format_tag == format_pcm && (channels == 1 || channels == 2) &&
               (bits_per_sample == 8 || bits_per_sample == 16) && block_align == channels * bits_per_sample / 8 &&
               samples_per_sec >= min_frequency && samples_per_sec <= max_frequency;
    }
};

}
