/*
 * Holds one sound timer and five counters, built from the engine registry's user groups, and hands
 * out references so that the driver's other code updates the same objects.
 */
#include "drivers/dsaudio/Statistics.h"

namespace dsaudio
{

namespace
{

// These constructors use the registry during static initialisation, before the accessors below can
// be relied on.
KcStatisticTimer g_sound("Sound", KcStatisticRegistry::Instance().UserTimer());
KcStatistic g_total("Total sounds", KcStatisticRegistry::Instance().UserStatistics());
KcStatistic g_waveform_bytes("Waveform bytes", KcStatisticRegistry::Instance().UserStatistics());
KcStatistic g_one_shot("Playing one-shot sounds", KcStatisticRegistry::Instance().UserStatistics());
KcStatistic g_loops("Playing loop sounds", KcStatisticRegistry::Instance().UserStatistics());
KcStatistic g_streams("Streaming sounds", KcStatisticRegistry::Instance().UserStatistics());

}

KcStatisticTimer& SoundTimer()
{
    return g_sound;
}
KcStatistic& TotalSounds()
{
    return g_total;
}
KcStatistic& WaveformBytes()
{
    return g_waveform_bytes;
}
KcStatistic& PlayingOneShotSounds()
{
    return g_one_shot;
}
KcStatistic& PlayingLoopSounds()
{
    return g_loops;
}
KcStatistic& StreamingSounds()
{
    return g_streams;
}

}
