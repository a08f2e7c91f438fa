#pragma once

#include <cstdint>

#include "engine/resources/Resource.h"
#include "engine/utils/MemoryBlock.h"

// A sound resource ("sound": ".wav"): the format of a RIFF WAVE file and a
// copy of its sample data, for the sound device to play.
class KcWaveform : public KiResource
{
    KM_DECLARE_CLASS(KcWaveform);

    KcWaveform();
    ~KcWaveform() override;
    // The sound, a private copy of its samples, and the name and user
    // properties; the count stays the target's own.
    KcWaveform& operator=(const KcWaveform& other);

    // A failed load leaves the waveform empty.
    bool Load(KiFile* file) override;
    // There is no built-in sound: the waveform stays empty.
    void Default() override;

    unsigned FormatTag() const { return m_format.m_format_tag; }
    unsigned NumChannels() const { return m_format.m_channels; }
    float SamplesPerSec() const { return m_format.m_samples_per_sec; }
    float AverageBytesPerSec() const { return m_format.m_average_bytes_per_sec; }
    unsigned BlockAlign() const { return m_format.m_block_align; }
    unsigned BitsPerSample() const { return m_format.m_bits_per_sample; }
    unsigned Size() const { return m_samples.Size(); }
    const std::uint8_t* Data() const { return m_samples.Data(); }

protected:
    // An empty waveform, whatever other holds.
    KcWaveform(const KcWaveform& other);

private:
    // The "fmt " chunk's numbers, copied and cleared as one.
    struct sFormat
    {
        unsigned m_format_tag = 0;
        unsigned m_channels = 0;
        float m_samples_per_sec = 0.0f;
        float m_average_bytes_per_sec = 0.0f;
        unsigned m_block_align = 0;
        unsigned m_bits_per_sample = 0;
    };

    void Release();
    bool ReadWave(KiFile* file);
    void ReadFormat(const std::uint8_t* format);

    sFormat m_format;
    KcMemoryBlock m_samples;
};
