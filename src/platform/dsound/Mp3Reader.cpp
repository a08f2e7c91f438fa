/*
 * Decodes an MP3 with libmpg123 into interleaved 16-bit frames. Open settles the rate, channel
 * count and length once and holds the decoder to that one format; Read and Seek then work on the
 * same handle and count in frames. OpenMp3Reader hands out a reader only after Open succeeded, so
 * neither checks the handle.
 */
#include "platform/dsound/Format.h"
#include "platform/dsound/StreamReader.h"

#include <mpg123.h>

#include <mutex>

namespace dsound
{

namespace
{

class Mp3Reader : public StreamReader
{
public:
    ~Mp3Reader() override
    {
        if (m_handle) {
            mpg123_close(m_handle);
            mpg123_delete(m_handle);
        }
    }

    bool Open(const std::string& path)
    {
        static std::once_flag once;
        static bool initialised = false;
        // Threads that open at the same moment wait here for one mpg123_init; its result is kept,
        // so a failure makes each later Open fail too.
        std::call_once(once, [] { initialised = mpg123_init() == MPG123_OK; });
        if (!initialised) {
            return false;
        }
        m_handle = mpg123_new(nullptr, nullptr);
        if (!m_handle) {
            return false;
        }
        mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Decoded as 16-bit at the file's own rate; the mixer resamples.
        mpg123_format_none(m_handle);
        for (const long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L}) {
            mpg123_format(m_handle, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        }
        if (mpg123_open(m_handle, path.c_str()) != MPG123_OK || mpg123_scan(m_handle) != MPG123_OK) {
            return false;
        }
        long rate = 0;
        int channels = 0, encoding = 0;
        // Asking for the format also takes up the decoder's "new format" notice; left pending, it
        // would be the result of the first mpg123_read, and Read would take it for the end.
        if (mpg123_getformat(m_handle, &rate, &channels, &encoding) != MPG123_OK || rate < long(min_frequency) ||
            rate > long(max_frequency) || (channels != 1 && channels != 2) || encoding != MPG123_ENC_SIGNED_16) {
            return false;
        }
        // From here just the format found is accepted, as m_rate and m_channels cannot follow a
        // change.
        mpg123_format_none(m_handle);
        mpg123_format(m_handle, rate, channels, encoding);
        const off_t length = mpg123_length(m_handle);
        if (length <= 0) {
            return false;
        }
        m_rate = static_cast<uint32_t>(rate);
        m_channels = static_cast<uint16_t>(channels);
        m_frames = static_cast<uint64_t>(length);
        return mpg123_seek(m_handle, 0, SEEK_SET) >= 0;
    }

    uint32_t Read(int16_t* out, uint32_t frames) override
    {
        uint32_t got = 0;
        while (got < frames && !m_ended) {
            size_t done = 0;
            const size_t bytes = static_cast<size_t>(frames - got) * m_channels * 2;
            const int result =
                mpg123_read(m_handle, reinterpret_cast<unsigned char*>(out + got * m_channels), bytes, &done);
            // Counted before the result is looked at, since the call that reports the end may
            // still deliver samples. 400 bytes of stereo are 100 frames.
            got += static_cast<uint32_t>(done / (m_channels * 2u));
            // A format change mid-stream is damage: the stream ends.
            if (result != MPG123_OK || done == 0) {
                m_ended = true;
            }
        }
        return got;
    }

    bool Seek(uint64_t frame) override
    {
        // Lets reading go on after the end was reached, as a loop needs.
        m_ended = false;
        return mpg123_seek(m_handle, static_cast<off_t>(frame), SEEK_SET) >= 0;
    }

private:
    mpg123_handle* m_handle = nullptr;
    bool m_ended = false;
};

}

std::unique_ptr<StreamReader> OpenMp3Reader(const std::string& path)
{
    auto reader = std::make_unique<Mp3Reader>();
    if (!reader->Open(path)) {
        return nullptr;
    }
    return reader;
}

}
