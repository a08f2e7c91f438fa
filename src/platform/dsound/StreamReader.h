#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace dsound
{

// Decoded 16-bit samples of a file, read block by block.
class StreamReader
{
public:
    virtual ~StreamReader() = default;
    uint32_t Rate() const { return m_rate; }
    uint16_t Channels() const { return m_channels; }
    // The whole length in frames (for MP3, as far as a scan of the file tells).
    uint64_t Frames() const { return m_frames; }
    // Up to frames frames into out (interleaved); 0 at the end or on damage.
    virtual uint32_t Read(int16_t* out, uint32_t frames) = 0;
    // Continues from the given frame; false leaves the position unknown.
    virtual bool Seek(uint64_t frame) = 0;

protected:
    uint32_t m_rate = 0;
    uint16_t m_channels = 0;
    uint64_t m_frames = 0;
};

// A RIFF WAVE file of 8- or 16-bit PCM, read in blocks; null when the file is
// missing or its header is not one the mixer plays.
std::unique_ptr<StreamReader> OpenWavReader(const std::string& path);
// An MP3 file through libmpg123; null when it does not decode.
std::unique_ptr<StreamReader> OpenMp3Reader(const std::string& path);

}
