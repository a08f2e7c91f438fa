#pragma once

#include <cstdint>

#include "engine/resources/Resource.h"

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

    unsigned FormatTag() const { return m_format_tag; }
    unsigned NumChannels() const { return m_channels; }
    float SamplesPerSec() const { return m_samples_per_sec; }
    float AverageBytesPerSec() const { return m_average_bytes_per_sec; }
    unsigned BlockAlign() const { return m_block_align; }
    unsigned BitsPerSample() const { return m_bits_per_sample; }
    unsigned Size() const { return m_size; }
    const std::uint8_t* Data() const { return m_p_data; }

protected:
    // An empty waveform, whatever other holds.
    KcWaveform(const KcWaveform& other);

private:
    void Release();
    bool ReadWave(KiFile* file);
    void ReadFormat(const std::uint8_t* format);

    unsigned m_format_tag;
    unsigned m_channels;
    float m_samples_per_sec;
    float m_average_bytes_per_sec;
    unsigned m_block_align;
    unsigned m_bits_per_sample;
    unsigned m_size;
    std::uint8_t* m_p_data;
};
