#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace movie
{

// Open flags.
constexpr uint32_t kOpenSoundTrack = 0x4000;  // use the track chosen by the sound-track argument
constexpr uint32_t kOpenNoThreadIO = 0x0800;  // read on the caller's thread (the only way this reader reads)
// Copy flag: write every pixel, not only those the last decode changed.
constexpr uint32_t kCopyAll = 0x80000000u;
constexpr int kNoSoundTrack = -1;

// Pixel layouts the copy writes, as answered by SurfaceType.
enum SurfaceType : int
{
    kSurface24 = 1,  // B, G, R bytes
    kSurface32 = 3,  // 32-bit words 0x00RRGGBB
    kSurface565 = 10,
};

// The layout for a surface of the given bit count and colour masks; -1 when
// the copy cannot write it.
int SurfaceTypeOf(uint32_t bit_count, uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask);

// Largest frame side accepted; larger headers are refused before any allocation.
constexpr uint32_t kMaxSide = 4096;

// An open movie. Frames are decoded in order; a damaged frame closes it
// (IsClosed) and nothing more is decoded.
class Movie
{
public:
    // Null when the file is missing or its header is damaged. The name is at
    // most 260 characters. Without kOpenSoundTrack, or with track
    // kNoSoundTrack, the movie is silent.
    static std::unique_ptr<Movie> Open(const std::string& name, uint32_t flags, int sound_track = 0);
    static std::unique_ptr<Movie> FromBytes(std::vector<uint8_t> bytes, uint32_t flags, int sound_track = 0);

    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    uint32_t Frames() const { return m_frame_count; }
    // 1-based number of the frame the next decode produces (after the last
    // NextFrame of the last frame, Frames() + 1 wraps to 1).
    uint32_t CurrentFrame() const { return m_current + 1; }
    uint32_t SoundRate() const { return m_silent ? 0 : m_sound_rate; }
    uint16_t SoundChannels() const { return m_silent ? 0 : m_channels; }
    bool IsClosed() const { return m_closed; }

    // True while the current frame is not yet due at now (seconds on the
    // caller's clock); the first call starts the movie's clock.
    bool Wait(double now);
    // Decodes the current frame; false (and closed) when it is damaged.
    bool DoFrame();
    // Moves on to the next frame, wrapping after the last.
    void NextFrame();
    // Copies the decoded frame into locked memory with the given pitch, at
    // (x, y), at most height rows; flags hold the SurfaceType and kCopyAll.
    // False when the layout is unknown, the pitch cannot hold a row from x or
    // nothing is decoded.
    bool CopyToBuffer(void* dest, uint32_t pitch, uint32_t height, uint32_t x, uint32_t y, uint32_t flags) const;

    // Interleaved 16-bit samples that came before the last decoded frame
    // (empty when silent).
    const std::vector<int16_t>& Sound() const { return m_sound; }
    // Volume, 32768 normal.
    void SetVolume(int32_t volume) { m_volume = volume; }
    int32_t Volume() const { return m_volume; }

private:
    struct Chunk
    {
        size_t offset;
        uint32_t size;
    };
    struct FrameIndex
    {
        Chunk picture;
        std::vector<Chunk> sound;
    };

    Movie() = default;
    bool ReadHeader(const uint8_t* data, uint32_t size);
    void IndexChunks(size_t offset, size_t end);
    bool DecodePicture(const Chunk& chunk);
    void GatherSound(const std::vector<Chunk>& chunks);
    void Fail();

    std::vector<uint8_t> m_bytes;
    std::vector<FrameIndex> m_index;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_frame_count = 0;
    uint32_t m_rate_num = 0;
    uint32_t m_rate_den = 0;
    uint32_t m_sound_rate = 0;
    uint16_t m_channels = 0;
    bool m_silent = true;
    int32_t m_volume = 32768;

    uint32_t m_current = 0;
    bool m_closed = false;
    bool m_decoded = false;
    bool m_clock_started = false;
    double m_start = 0;
    uint64_t m_shown = 0;  // frames decoded since the clock started, for timing across loops
    std::vector<uint8_t> m_pixels;  // R, G, B per pixel, rows top down
    std::vector<uint8_t> m_changed;  // 1 where the last decode changed the pixel
    std::vector<uint8_t> m_scratch;  // the frame being decoded, kept to spare an allocation a frame
    std::vector<int16_t> m_sound;
};

}
