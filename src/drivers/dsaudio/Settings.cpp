/*
 * Holds the sound settings and turns a volume and its category's level into an attenuation from
 * -10000 to 0.
 */
#include "drivers/dsaudio/Settings.h"

#include <algorithm>
#include <cmath>

namespace dsaudio
{

float distance_factor = 1.0f;
float rolloff_factor = 1.0f;
float doppler_shift_factor = 1.0f;
float effects_volume = 1.0f;
float speech_volume = 1.0f;
float music_volume = 1.0f;

float CategoryVolume(int category)
{
    switch (category) {
    case 0: return effects_volume;
    case 1: return speech_volume;
    case 2: return music_volume;
    default: return 0.0f;
    }
}

int32_t Millibels(float volume, int category)
{
    const float root = std::pow(CategoryVolume(category), 1.0f / 6.0f);
    float effective = 0.0f;
    // Keeps zero and negative products away from the logarithm; they end at -10000.
    if (std::fabs(volume) >= 1e-6f && root > 1e-6f && root * volume > 0.0f) {
        // At category level 1, volume 0.5 gives about 0.699, hence about -3010.
        effective = std::clamp(std::log10(root * volume) + 1.0f, 0.0f, 1.0f);
    }
    return static_cast<int32_t>((effective - 1.0f) * 10000.0f);
}

}
