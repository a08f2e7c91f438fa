/*
 * Plays a movie held whole in memory: a FORM container of type MOVI with a header, zlib-packed
 * pictures and sound chunks. FromBytes checks the header and indexes the chunks; nothing is
 * unpacked until DoFrame. Wait tells whether the current frame is still to come, DoFrame decodes
 * its picture and sound, CopyToBuffer draws it, and NextFrame moves on. A difference frame builds
 * on the picture the last DoFrame left, so frames are decoded in order, once each per pass. Damage
 * closes the movie for good.
 */
#include "platform/movie/Movie.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace movie
{

namespace
{

constexpr size_t kHeaderSize = 24;
constexpr uint32_t kMaxPathLength = 260;
constexpr uint32_t kMaxSoundRate = 192000;
// The first byte of a picture chunk is one of these two kinds; the zlib data follows it.
constexpr uint8_t kWholeFrame = 0;
constexpr uint8_t kDifferenceFrame = 1;

uint32_t Big32(const uint8_t* p)
{
    // The casts come before the shifts: a top byte of 0x80 or more would otherwise be shifted into
    // the sign bit of an int.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t Big16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

bool IsTag(const uint8_t* p, const char* tag)
{
    return std::memcmp(p, tag, 4) == 0;
}

// Inflates exactly out.size() bytes; anything else is damage.
bool Inflate(const uint8_t* in, size_t in_size, std::vector<uint8_t>& out)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return false;
    }
    stream.next_in = const_cast<uint8_t*>(in);
    stream.avail_in = static_cast<uInt>(in_size);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    // Both tests are needed: a stream too long for out does not reach its end, and one too short
    // leaves room in out. inflateEnd has run by then on either path.
    return result == Z_STREAM_END && stream.avail_out == 0;
}

// rgb is in red, green, blue order, while the 24-bit surface stores blue first. In the 16-bit case
// the low bits are dropped: (255, 128, 0) gives 31, 32, 0 and so 0xFC00. memcpy is used because
// out need not be aligned.
void WritePixel(uint8_t* out, uint32_t type, const uint8_t* rgb)
{
    switch (type) {
    case kSurface24:
        out[0] = rgb[2];
        out[1] = rgb[1];
        out[2] = rgb[0];
        break;
    case kSurface32: {
        const uint32_t word = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
        std::memcpy(out, &word, 4);
        break;
    }
    default: {
        const uint16_t word = uint16_t((rgb[0] >> 3) << 11 | (rgb[1] >> 2) << 5 | rgb[2] >> 3);
        std::memcpy(out, &word, 2);
        break;
    }
    }
}

uint32_t BytesPerPixel(uint32_t type)
{
    return type == kSurface24 ? 3 : type == kSurface32 ? 4 : 2;
}

}

int SurfaceTypeOf(uint32_t bit_count, uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask)
{
    const bool rgb888 = red_mask == 0xFF0000 && green_mask == 0xFF00 && blue_mask == 0xFF;
    if (bit_count == 24 && rgb888) {
        return kSurface24;
    }
    if (bit_count == 32 && rgb888) {
        return kSurface32;
    }
    if (bit_count == 16 && red_mask == 0xF800 && green_mask == 0x7E0 && blue_mask == 0x1F) {
        return kSurface565;
    }
    return -1;
}

std::unique_ptr<Movie> Movie::Open(const std::string& name, uint32_t flags, int sound_track)
{
    if (name.empty() || name.size() > kMaxPathLength) {
        return nullptr;
    }
    std::ifstream file(name, std::ios::binary);
    if (!file) {
        return nullptr;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return FromBytes(std::move(bytes), flags, sound_track);
}

std::unique_ptr<Movie> Movie::FromBytes(std::vector<uint8_t> bytes, uint32_t flags, int sound_track)
{
    std::unique_ptr<Movie> movie(new Movie);
    movie->m_bytes = std::move(bytes);
    const std::vector<uint8_t>& b = movie->m_bytes;
    // The header must be the first chunk: 12 bytes of FORM, size and MOVI, then 8 of tag and size,
    // then its 24 bytes from offset 20.
    if (b.size() < 12 + 8 + kHeaderSize || !IsTag(b.data(), "FORM") || !IsTag(b.data() + 8, "MOVI") ||
        !IsTag(b.data() + 12, "MHDR") || Big32(b.data() + 16) != kHeaderSize) {
        return nullptr;
    }
    if (!movie->ReadHeader(b.data() + 20, kHeaderSize)) {
        return nullptr;
    }
    // The form's size leaves out its own tag and size field, hence the 8; a size of 100 ends at
    // byte 108. It is capped at the bytes present.
    const size_t form_end = std::min<size_t>(b.size(), size_t(Big32(b.data() + 4)) + 8);
    movie->IndexChunks(20 + kHeaderSize, form_end);
    movie->m_silent = movie->m_channels == 0 || ((flags & kOpenSoundTrack) && sound_track != 0);
    const size_t pixels = size_t(movie->m_width) * movie->m_height;
    // Starting from black lets a difference frame come first: XOR with zero gives its own bytes.
    movie->m_pixels.assign(pixels * 3, 0);
    movie->m_changed.assign(pixels, 1);
    return movie;
}

bool Movie::ReadHeader(const uint8_t* h, uint32_t)
{
    m_width = Big16(h);
    m_height = Big16(h + 2);
    m_frame_count = Big32(h + 4);
    m_rate_num = Big32(h + 8);
    m_rate_den = Big32(h + 12);
    m_sound_rate = Big32(h + 16);
    m_channels = Big16(h + 20);
    // A movie without channels must give a sound rate of 0. The checks below also keep the rate's
    // numerator from being 0, as Wait divides by it.
    const bool sound_ok =
        m_channels == 0 ? m_sound_rate == 0 : m_channels <= 2 && m_sound_rate > 0 && m_sound_rate <= kMaxSoundRate;
    return m_width > 0 && m_height > 0 && m_width <= kMaxSide && m_height <= kMaxSide && m_frame_count > 0 &&
           m_rate_num > 0 && m_rate_den > 0 && sound_ok && Big16(h + 22) == 0;
}

// Records where each frame's picture and the sound before it lie. A chunk
// that runs past the form ends the index; the frames it lacks are damaged
// when their turn comes.
void Movie::IndexChunks(size_t offset, size_t end)
{
    std::vector<Chunk> sound;
    while (offset + 8 <= end && m_index.size() < m_frame_count) {
        const uint8_t* p = m_bytes.data() + offset;
        const Chunk chunk{offset + 8, Big32(p + 4)};
        // Written as a subtraction so that a huge size cannot overflow; the loop's condition keeps
        // chunk.offset within end.
        if (chunk.size > end - chunk.offset) {
            return;
        }
        if (IsTag(p, "FRAM")) {
            // The sound chunks gathered since the last picture go with this one; clear() makes the
            // moved-from list surely empty for the next.
            m_index.push_back({chunk, std::move(sound)});
            sound.clear();
        } else if (IsTag(p, "SND ")) {
            sound.push_back(chunk);
        }
        offset = chunk.offset + chunk.size + (chunk.size & 1);
    }
}

// Answers true while the current frame is not yet due. The first call starts the clock and answers
// false. Due times are counted from the start, so rounding does not pile up: at a rate of 15 / 1,
// the frame after 30 shown is due at m_start + 2.
bool Movie::Wait(double now)
{
    if (!m_clock_started) {
        m_clock_started = true;
        m_start = now;
    }
    const double due = m_start + double(m_shown) * m_rate_den / m_rate_num;
    return now < due;
}

bool Movie::DoFrame()
{
    if (m_closed) {
        return false;
    }
    // The index is shorter than m_frame_count when the file ends early; the movie then fails on
    // reaching the first frame it lacks.
    if (m_current >= m_index.size() || !DecodePicture(m_index[m_current].picture)) {
        Fail();
        return false;
    }
    GatherSound(m_index[m_current].sound);
    m_decoded = true;
    return true;
}

bool Movie::DecodePicture(const Chunk& chunk)
{
    if (chunk.size < 1) {
        return false;
    }
    const uint8_t kind = m_bytes[chunk.offset];
    if (kind != kWholeFrame && kind != kDifferenceFrame) {
        return false;
    }
    // Unpacked beside the current picture, which the XOR and the comparison below still need, and
    // which stays whole if inflating fails. The swap keeps both buffers for reuse.
    std::vector<uint8_t>& rows = m_scratch;
    rows.resize(m_pixels.size());
    if (!Inflate(m_bytes.data() + chunk.offset + 1, chunk.size - 1, rows)) {
        return false;
    }
    if (kind == kDifferenceFrame) {
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i] ^= m_pixels[i];
        }
    }
    for (size_t pixel = 0; pixel < m_changed.size(); ++pixel) {
        // Compared for whole frames as well, so the marks mean "differs from the picture before"
        // for either kind.
        m_changed[pixel] = std::memcmp(&rows[pixel * 3], &m_pixels[pixel * 3], 3) != 0;
    }
    m_pixels.swap(rows);
    return true;
}

void Movie::GatherSound(const std::vector<Chunk>& chunks)
{
    m_sound.clear();
    if (m_silent) {
        return;
    }
    // Not 0, since a movie without channels is silent and has returned above.
    const size_t frame_bytes = 2u * m_channels;
    for (const Chunk& chunk : chunks) {
        // A trailing part frame is left out so channels stay in step.
        const size_t usable = chunk.size - chunk.size % frame_bytes;
        const uint8_t* p = m_bytes.data() + chunk.offset;
        for (size_t i = 0; i < usable; i += 2) {
            // Samples are little-endian, unlike the big-endian chunk sizes: 34 12 (hex) is 0x1234.
            m_sound.push_back(int16_t(uint16_t(p[i] | p[i + 1] << 8)));
        }
    }
}

void Movie::NextFrame()
{
    if (m_closed || !m_decoded) {
        return;
    }
    // Goes on counting when m_current wraps to 0, so Wait's due times keep rising over repeats.
    ++m_shown;
    m_current = m_current + 1 >= m_frame_count ? 0 : m_current + 1;
}

void Movie::Fail()
{
    m_closed = true;
    // Makes CopyToBuffer and NextFrame refuse from now on, along with DoFrame.
    m_decoded = false;
    m_sound.clear();
}

bool Movie::CopyToBuffer(void* dest, uint32_t pitch, uint32_t height, uint32_t x, uint32_t y, uint32_t flags) const
{
    // What remains without kCopyAll must be exactly one surface type; any other bit set makes the
    // call fail.
    const uint32_t type = flags & ~kCopyAll;
    if (!m_decoded || !dest || (type != kSurface24 && type != kSurface32 && type != kSurface565)) {
        return false;
    }
    const uint32_t size = BytesPerPixel(type);
    // A pitch too narrow for the row would write past it into the next.
    if (uint64_t(pitch) < (uint64_t(x) + m_width) * size) {
        return false;
    }
    const bool all = flags & kCopyAll;
    const uint32_t rows = std::min(height, m_height);
    auto* base = static_cast<uint8_t*>(dest);
    for (uint32_t row = 0; row < rows; ++row) {
        uint8_t* line = base + size_t(y + row) * pitch + size_t(x) * size;
        const size_t first = size_t(row) * m_width;
        for (uint32_t column = 0; column < m_width; ++column) {
            // Without kCopyAll, unchanged pixels are not written, so dest must still hold the
            // previous picture at the same place.
            if (all || m_changed[first + column]) {
                WritePixel(line + size_t(column) * size, type, &m_pixels[(first + column) * 3]);
            }
        }
    }
    return true;
}

}
