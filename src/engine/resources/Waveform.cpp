/*
 * Loads a RIFF WAVE file into a resource that owns a copy of the sample bytes and the decoded
 * format numbers. Load reads the whole file into a temporary block, FindChunks locates the two
 * chunks in it, and ReadWave copies out what is kept before the block goes away. Samples and
 * format are filled and cleared together, so a failed load leaves neither behind.
 */
#include "engine/resources/Waveform.h"

#include <algorithm>
#include <cstring>

#include "engine/resources/File.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Statistic.h"

KM_DEFINE_CLASS(KcWaveform, KiResource);

// After the class registrar above, which gives the class its id.
static KcResourceManager::Registrar waveform_registrar(KcWaveform::StaticClassID(), "sound", "wav");

namespace
{
constexpr unsigned riff_header_size = 12;
constexpr unsigned riff_chunk_header_size = 8;
constexpr unsigned least_format_size = 16;

KcStatisticTimer& WaveformLoadTimer()
{
    static KcStatisticTimer timer("Waveform load", KcStatisticRegistry::Instance().LoadTimer());
    return timer;
}

// Builds the value from the last byte down, whatever the host's byte order: 44 AC 00 00 gives
// 0xAC44, which is 44100. A count above 4 would shift the high bytes out.
std::uint32_t Little(const std::uint8_t* bytes, unsigned count)
{
    std::uint32_t value = 0;
    for (unsigned i = count; i > 0; --i)
        value = value << 8 | bytes[i - 1];
    return value;
}

// The array bound of 5 is four characters and the terminator, so an identifier of another length
// does not compile.
bool IsID(const std::uint8_t* bytes, const char (&id)[5])
{
    return std::memcmp(bytes, id, 4) == 0;
}

// What the chunk walk found inside the file's block.
struct sChunks
{
    // Both pointers point into the block that was searched and are valid as long as it is.
    const std::uint8_t* m_p_format = nullptr;
    const std::uint8_t* m_p_data = nullptr;
    std::uint32_t m_data_size = 0;

    bool Complete() const { return m_p_format && m_p_data && m_data_size; }
};

// The first "fmt " and the first "data" that is not empty. A chunk that runs
// past the block ends the walk unread. False for a format too short to read.
bool FindChunks(const std::uint8_t* block, unsigned size, sChunks& chunks)
{
    // The RIFF size leaves out its own 8-byte header, hence the addition. Offsets are 64-bit so
    // that a huge chunk length cannot wrap past the bounds checks.
    const std::uint64_t riff_end = std::uint64_t(riff_chunk_header_size) + Little(block + 4, 4);
    std::uint64_t at = riff_header_size;
    while (at < riff_end && at + riff_chunk_header_size <= size && !chunks.Complete()) {
        const std::uint8_t* chunk = block + at;
        const std::uint32_t length = Little(chunk + 4, 4);
        const std::uint64_t data_at = at + riff_chunk_header_size;
        if (data_at + length > size)
            break;
        if (IsID(chunk, "fmt ") && !chunks.m_p_format) {
            if (length < least_format_size)
                return false;
            chunks.m_p_format = block + data_at;
        } else if (IsID(chunk, "data") && (!chunks.m_p_data || !chunks.m_data_size)) {
            chunks.m_p_data = block + data_at;
            chunks.m_data_size = length;
        }
        // Chunks start at even offsets, so an odd length is followed by a pad byte. A 16-byte "fmt
        // " chunk at 12 has its content at 20 and the next chunk at 36; with a length of 17 the
        // next would be at 38.
        at = data_at + length + (length & 1);
    }
    return chunks.Complete();
}
}  // namespace

KcWaveform::KcWaveform() = default;

KcWaveform::KcWaveform(const KcWaveform&) : KcWaveform() {}

KcWaveform::~KcWaveform()
{
    Release();
}

KcWaveform& KcWaveform::operator=(const KcWaveform& other)
{
    // Without this test, Release below would throw away the samples about to be copied.
    if (this == &other)
        return *this;
    KiResource::operator=(other);
    Release();
    // The format follows the samples, so that a failed copy leaves the cleared format rather than
    // one describing samples that are not there.
    if (m_samples.CopyFrom(other.m_samples))
        m_format = other.m_format;
    return *this;
}

void KcWaveform::Release()
{
    m_samples.Release();
    m_format = sFormat();
}

// The file must stand at its beginning, as the read starts at its current position. It is neither
// closed nor deleted here.
bool KcWaveform::Load(KiFile* file)
{
    if (!file)
        return false;
    WaveformLoadTimer().Start();
    Release();
    const bool loaded = ReadWave(file);
    if (!loaded)
        Release();
    WaveformLoadTimer().Stop();
    return loaded;
}

void KcWaveform::Default() {}

bool KcWaveform::ReadWave(KiFile* file)
{
    const unsigned size = file->Size();
    KcMemoryBlock block;
    if (size < riff_header_size || !block.Allocate(size) || !file->Read(block.Data(), size))
        return false;
    const std::uint8_t* bytes = block.Data();
    sChunks chunks;
    if (!IsID(bytes, "RIFF") || !IsID(bytes + 8, "WAVE") || !FindChunks(bytes, size, chunks))
        return false;
    if (!m_samples.Allocate(chunks.m_data_size))
        return false;
    std::memcpy(m_samples.Data(), chunks.m_p_data, chunks.m_data_size);
    ReadFormat(chunks.m_p_format);
    return true;
}

// Reads 16 bytes, which FindChunks has made sure of; anything further in the chunk is ignored.
void KcWaveform::ReadFormat(const std::uint8_t* format)
{
    m_format.m_format_tag = Little(format, 2);
    m_format.m_channels = Little(format + 2, 2);
    m_format.m_samples_per_sec = static_cast<float>(Little(format + 4, 4));
    m_format.m_average_bytes_per_sec = static_cast<float>(Little(format + 8, 4));
    m_format.m_block_align = Little(format + 12, 2);
    m_format.m_bits_per_sample = Little(format + 14, 2);
}
