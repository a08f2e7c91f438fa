/*
 * Reads PCM samples from a RIFF WAVE file and gives them out as 16-bit frames. Open checks the
 * RIFF header and walks the chunks to find the format and the sample data, leaving the file at the
 * first sample. Read and Seek then share the file position and m_at, which must move together.
 * Whatever the file's sample size, Read's output is 16-bit.
 */
#include "platform/dsound/Format.h"
#include "platform/dsound/StreamReader.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace dsound
{

namespace
{

// Builds a little-endian number from its last byte down, for a count of up to 4: 44 AC 00 00 (hex)
// gives 0xAC44, which is 44100.
uint32_t Little(const uint8_t* bytes, unsigned count)
{
    uint32_t value = 0;
    for (unsigned i = count; i > 0; --i) {
        value = value << 8 | bytes[i - 1];
    }
    return value;
}

class WavReader : public StreamReader
{
public:
    ~WavReader() override
    {
        if (m_file) {
            std::fclose(m_file);
        }
    }

    bool Open(const std::string& path)
    {
        m_file = std::fopen(path.c_str(), "rb");
        if (!m_file || std::fseek(m_file, 0, SEEK_END) != 0) {
            return false;
        }
        const long size = std::ftell(m_file);
        // A failed ftell gives -1 and is caught here too.
        if (size < 12 || std::fseek(m_file, 0, SEEK_SET) != 0) {
            return false;
        }
        uint8_t header[12];
        if (std::fread(header, 1, 12, m_file) != 12 || std::memcmp(header, "RIFF", 4) != 0 ||
            std::memcmp(header + 8, "WAVE", 4) != 0) {
            return false;
        }
        return FindChunks(static_cast<uint64_t>(size));
    }

    uint32_t Read(int16_t* out, uint32_t frames) override
    {
        // Cannot wrap below zero: Seek refuses frames past m_frames, and Read adds no more than
        // was left.
        const uint64_t left = m_frames - m_at;
        const uint32_t want = static_cast<uint32_t>(frames < left ? frames : left);
        if (want == 0) {
            return 0;
        }
        const size_t bytes = static_cast<size_t>(want) * m_format.block_align;
        m_raw.resize(bytes);
        // The division drops a part frame at the end of a file cut short.
        const size_t got = std::fread(m_raw.data(), 1, bytes, m_file) / m_format.block_align;
        const size_t samples = got * m_channels;
        for (size_t i = 0; i < samples; ++i) {
            // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512.
            out[i] = m_format.bits_per_sample == 8 ? static_cast<int16_t>((m_raw[i] - 128) * 256)
                                                   : static_cast<int16_t>(Little(&m_raw[2 * i], 2));
        }
        m_at += got;
        if (got < want) {
            // The file is shorter than its header said: it ends here.
            m_frames = m_at;
        }
        return static_cast<uint32_t>(got);
    }

    bool Seek(uint64_t frame) override
    {
        // The frame just past the last is allowed; the next Read then answers 0.
        if (frame > m_frames) {
            return false;
        }
        if (std::fseek(m_file, static_cast<long>(m_data_at + frame * m_format.block_align), SEEK_SET) != 0) {
            return false;
        }
        m_at = frame;
        return true;
    }

private:
    // The first "fmt " chunk and the "data" chunk after it; every size is
    // checked against the file's size before it is used.
    bool FindChunks(uint64_t size)
    {
        uint64_t at = 12;
        bool have_format = false;
        while (at + 8 <= size) {
            uint8_t chunk[8];
            if (std::fseek(m_file, static_cast<long>(at), SEEK_SET) != 0 || std::fread(chunk, 1, 8, m_file) != 8) {
                return false;
            }
            // Held in 64 bits so that the sums below cannot wrap, even for a length near 4 GB.
            const uint64_t length = Little(chunk + 4, 4);
            const uint64_t body = at + 8;
            if (std::memcmp(chunk, "fmt ", 4) == 0 && !have_format) {
                uint8_t format[16];
                if (length < 16 || body + length > size || std::fread(format, 1, 16, m_file) != 16) {
                    return false;
                }
                // The 16 bytes are format tag, channels, sample rate, bytes per second, block
                // align and bits per sample. Any extension after them is skipped with the rest of
                // the chunk.
                m_format = {static_cast<uint16_t>(Little(format, 2)),
                            static_cast<uint16_t>(Little(format + 2, 2)),
                            Little(format + 4, 4),
                            Little(format + 8, 4),
                            static_cast<uint16_t>(Little(format + 12, 2)),
                            static_cast<uint16_t>(Little(format + 14, 2)),
                            0};
                if (!m_format.IsPlayable()) {
                    return false;
                }
                have_format = true;
            } else if (std::memcmp(chunk, "data", 4) == 0 && have_format) {
                // A data chunk longer than the file plays what is there.
                const uint64_t bytes = body + length > size ? size - body : length;
                m_data_at = body;
                // Whole frames only: 1001 bytes at 4 bytes a frame make 250.
                m_frames = bytes / m_format.block_align;
                m_rate = m_format.samples_per_sec;
                m_channels = m_format.channels;
                return m_frames > 0 && std::fseek(m_file, static_cast<long>(body), SEEK_SET) == 0;
            }
            // RIFF pads chunks to an even length, so a body of 5 bytes takes 6. Unknown chunks,
            // and a data chunk before the format, are stepped over here.
            at = body + length + (length & 1);
        }
        return false;
    }

    std::FILE* m_file = nullptr;
    WaveFormat m_format;
    // m_data_at is a byte offset in the file; m_at is a frame number counted from there.
    uint64_t m_data_at = 0, m_at = 0;
    std::vector<uint8_t> m_raw;
};

}

std::unique_ptr<StreamReader> OpenWavReader(const std::string& path)
{
    auto reader = std::make_unique<WavReader>();
    if (!reader->Open(path)) {
        return nullptr;
    }
    return reader;
}

}
