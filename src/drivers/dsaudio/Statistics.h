#pragma once

#include "engine/utils/Statistic.h"

// The device's timer and statistics, made when the library loads and gone
// when it unloads.
namespace dsaudio
{

KcStatisticTimer& SoundTimer();
KcStatistic& TotalSounds();
KcStatistic& WaveformBytes();
KcStatistic& PlayingOneShotSounds();
KcStatistic& PlayingLoopSounds();
KcStatistic& StreamingSounds();

}
