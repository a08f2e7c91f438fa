#pragma once

#include <cstdint>

// The device class's configuration, from its section of the engine
// configuration, and the volume rule every sound follows.
namespace dsaudio
{

extern float distance_factor;
extern float rolloff_factor;
extern float doppler_shift_factor;
extern float effects_volume;
extern float speech_volume;
extern float music_volume;

// The volume of a category (0 effects, 1 speech, 2 music); 0 for any other.
float CategoryVolume(int category);
// A sound's volume in its category as hundredths of a decibel, -10000..0:
// e = log10(c^(1/6) v) + 1 clamped to 0..1 (0 for a silent v or c), sent as
// (e - 1) * 10000 truncated.
int32_t Millibels(float volume, int category);

}
