/*
 * Tests movie decoding against generated files whose pixel colours can be computed from frame
 * number and position. A movie is opened from a path or from bytes and then driven in a cycle:
 * DoFrame decodes the current frame, CopyToBuffer writes it to a surface and NextFrame moves on,
 * while Wait tells whether the frame is not yet due. Damaged input is made by overwriting or
 * cutting a good file, or by asking the fixture for a bad frame. CurrentFrame counts from 1, but
 * the fixture's colours and frame numbers count from 0.
 */
#include "platform/movie/Movie.h"

#include "support/MovieTesting.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace
{

using movie::Movie;

class MovieTest : public ::testing::Test
{
protected:
    // Calls that keep the default name write to the same path, so a test that needs two files at
    // once must name one of them.
    std::string Make(const MovieFixture& fixture, const std::string& name = "m.bik")
    {
        const std::string path = folder.Path(name);
        EXPECT_EQ(WriteMovie(path, fixture), "");
        return path;
    }

    std::vector<uint8_t> Bytes(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    KcTempFolder folder;
};

// The width is that of a buffer row in pixels, which may be larger than the movie's width.
uint32_t Word(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t x, uint32_t y)
{
    return pixels[size_t(y) * width + x];
}

// Packs red, green and blue into the low 24 bits and leaves the top byte 0: the colour (1, 2, 3)
// becomes 0x010203.
uint32_t Expected32(uint32_t k, uint32_t x, uint32_t y)
{
    const auto c = MovieColour(k, x, y);
    return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
}

TEST_F(MovieTest, EveryFrameDecodesWholeOrAsDifferenceAndWraps)
{
    for (bool difference : {false, true}) {
        MovieFixture fixture;
        fixture.difference = difference;
        auto m = Movie::Open(Make(fixture), 0);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->Width(), 64u);
        EXPECT_EQ(m->Height(), 48u);
        EXPECT_EQ(m->Frames(), 10u);
        // Pitch wider than a row and an offset, to catch either being ignored.
        const uint32_t pitch_words = 70;
        // 50 rows leave room for the 48 movie rows below an offset of 1, and the fill value marks
        // pixels that were not written.
        std::vector<uint32_t> buffer(pitch_words * 50, 0xDEADBEEF);
        for (uint32_t k = 0; k < 10; ++k) {
            EXPECT_EQ(m->CurrentFrame(), k + 1);
            ASSERT_TRUE(m->DoFrame()) << k;
            // The pitch is in bytes, 280 here, while the offsets are in pixels: movie pixel (0, 0)
            // lands in word 1 * 70 + 2 = 72.
            ASSERT_TRUE(m->CopyToBuffer(buffer.data(), pitch_words * 4, 48, 2, 1, movie::kSurface32 | movie::kCopyAll));
            for (uint32_t y : {0u, 17u, 47u}) {
                for (uint32_t x : {0u, 31u, 63u}) {
                    EXPECT_EQ(Word(buffer, pitch_words, x + 2, y + 1), Expected32(k, x, y))
                        << k << " " << x << "," << y;
                }
            }
            // The row covers columns 2 to 65, so columns 1 and 66 are its direct neighbours and
            // must keep the fill value.
            EXPECT_EQ(Word(buffer, pitch_words, 1, 1), 0xDEADBEEFu);
            EXPECT_EQ(Word(buffer, pitch_words, 66, 1), 0xDEADBEEFu);
            m->NextFrame();
        }
        // Ten steps from frame 1 wrap back to 1. The first picture must then come out right
        // although the last one decoded was frame 10.
        EXPECT_EQ(m->CurrentFrame(), 1u);
        ASSERT_TRUE(m->DoFrame());
        ASSERT_TRUE(m->CopyToBuffer(buffer.data(), pitch_words * 4, 48, 0, 0, movie::kSurface32 | movie::kCopyAll));
        EXPECT_EQ(Word(buffer, pitch_words, 5, 5), Expected32(0, 5, 5)) << "a difference frame after the wrap";
    }
}

TEST_F(MovieTest, WithoutCopyAllOnlyChangedPixelsAreWritten)
{
    MovieFixture fixture;
    // With a single frame, NextFrame wraps to the same picture, so the second decode changes no
    // pixel.
    fixture.frames = 1;
    auto m = Movie::Open(Make(fixture), 0);
    ASSERT_TRUE(m);
    std::vector<uint32_t> buffer(64 * 48, 7);
    ASSERT_TRUE(m->DoFrame());
    ASSERT_TRUE(m->CopyToBuffer(buffer.data(), 64 * 4, 48, 0, 0, movie::kSurface32));
    EXPECT_EQ(Word(buffer, 64, 10, 10), Expected32(0, 10, 10)) << "the first frame changes everything";
    m->NextFrame();
    ASSERT_TRUE(m->DoFrame());
    // Refilled so that a write would show: the unchanged pixel must stay 7 until kCopyAll asks for
    // the whole picture.
    std::fill(buffer.begin(), buffer.end(), 7);
    ASSERT_TRUE(m->CopyToBuffer(buffer.data(), 64 * 4, 48, 0, 0, movie::kSurface32));
    EXPECT_EQ(Word(buffer, 64, 10, 10), 7u);
    ASSERT_TRUE(m->CopyToBuffer(buffer.data(), 64 * 4, 48, 0, 0, movie::kSurface32 | movie::kCopyAll));
    EXPECT_EQ(Word(buffer, 64, 10, 10), Expected32(0, 10, 10));
}

TEST_F(MovieTest, SurfaceLayouts)
{
    EXPECT_EQ(movie::SurfaceTypeOf(32, 0xFF0000, 0xFF00, 0xFF), movie::kSurface32);
    EXPECT_EQ(movie::SurfaceTypeOf(24, 0xFF0000, 0xFF00, 0xFF), movie::kSurface24);
    EXPECT_EQ(movie::SurfaceTypeOf(16, 0xF800, 0x7E0, 0x1F), movie::kSurface565);
    // The depth alone does not decide the type: five bits of green instead of six, red and blue
    // swapped, and an 8-bit surface all give -1.
    EXPECT_EQ(movie::SurfaceTypeOf(16, 0x7C00, 0x3E0, 0x1F), -1);
    EXPECT_EQ(movie::SurfaceTypeOf(32, 0xFF, 0xFF00, 0xFF0000), -1);
    EXPECT_EQ(movie::SurfaceTypeOf(8, 0, 0, 0), -1);

    auto m = Movie::Open(Make({}), 0);
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->DoFrame());
    const auto c = MovieColour(0, 9, 4);
    std::vector<uint8_t> rgb24(64 * 3 * 48);
    ASSERT_TRUE(m->CopyToBuffer(rgb24.data(), 64 * 3, 48, 0, 0, movie::kSurface24 | movie::kCopyAll));
    const uint8_t* p = &rgb24[(4 * 64 + 9) * 3];
    // 24-bit pixels are stored blue, green, red, so the bytes are read backwards to compare with
    // the colour.
    EXPECT_EQ((std::array<uint8_t, 3>{p[2], p[1], p[0]}), c);
    std::vector<uint16_t> rgb565(64 * 48);
    ASSERT_TRUE(m->CopyToBuffer(rgb565.data(), 64 * 2, 48, 0, 0, movie::kSurface565 | movie::kCopyAll));
    // Keeps the top 5, 6 and 5 bits: the colour (255, 128, 64) becomes 31, 32 and 8, packed as
    // 0xFC08.
    EXPECT_EQ(rgb565[4 * 64 + 9], uint16_t((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | c[2] >> 3));
    EXPECT_FALSE(m->CopyToBuffer(rgb565.data(), 64 * 2, 48, 0, 0, 2));
    // With an offset of one pixel the row needs 65 * 2 = 130 bytes, but the pitch is 128. The next
    // call has no offset and a pitch one byte too short for 64 pixels.
    EXPECT_FALSE(m->CopyToBuffer(rgb565.data(), 64 * 2, 48, 1, 0, movie::kSurface565)) << "row past the pitch";
    EXPECT_FALSE(m->CopyToBuffer(rgb565.data(), 64 * 2 - 1, 48, 0, 0, movie::kSurface565)) << "narrow pitch";
}

TEST_F(MovieTest, CopyBeforeAnyDecodeWritesNothing)
{
    auto m = Movie::Open(Make({}), 0);
    ASSERT_TRUE(m);
    std::vector<uint32_t> buffer(64 * 48, 7);
    // Even kCopyAll has nothing to copy before the first DoFrame, so the call fails and the buffer
    // keeps its fill.
    EXPECT_FALSE(m->CopyToBuffer(buffer.data(), 64 * 4, 48, 0, 0, movie::kSurface32 | movie::kCopyAll));
    EXPECT_EQ(buffer[0], 7u);
}

TEST_F(MovieTest, FramesFallDueByTheRate)
{
    MovieFixture fixture;
    fixture.rate_num = 30000;
    fixture.rate_den = 1001;
    auto m = Movie::Open(Make(fixture), 0);
    ASSERT_TRUE(m);
    // About 33.4 ms for each frame, from 30,000 / 1001 frames a second.
    const double period = 1001.0 / 30000.0;
    // Wait returns true while the frame is not yet due. Its argument is a clock reading in
    // seconds, and this first call at 5.0 is the start from which the later due times are counted.
    EXPECT_FALSE(m->Wait(5.0)) << "the first frame is due at once";
    ASSERT_TRUE(m->DoFrame());
    m->NextFrame();
    EXPECT_TRUE(m->Wait(5.0 + period * 0.99));
    EXPECT_FALSE(m->Wait(5.0 + period * 1.01));
    ASSERT_TRUE(m->DoFrame());
    m->NextFrame();
    EXPECT_TRUE(m->Wait(5.0 + period * 1.99));
    EXPECT_FALSE(m->Wait(5.0 + period * 2.01));
}

// Offsets into the file: header at 20 (width 20, height 22, frames 24, rate
// 28 and 32, sound rate 36, channels 40, reserved 42).
TEST_F(MovieTest, DamagedHeadersFailToOpen)
{
    const std::string path = Make({});
    const std::vector<uint8_t> good = Bytes(path);
    // The untouched bytes must open, so that each failure below can be put down to its patch.
    ASSERT_TRUE(Movie::FromBytes(good, 0));
    struct Case
    {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    // Numbers are big-endian: {0x10, 0x01} is a width of 4,097, and {0, 0, 0x1F, 0x40} is a sound
    // rate of 8,000 while the channel count stays 0. The header holds 24 bytes, so a size of 23 is
    // one short. Each patch overwrites bytes in place and keeps the file's length.
    const std::vector<Case> cases = {
        {"form tag", 0, {'F', 'O', 'R', 'N'}},
        {"form type", 8, {'M', 'O', 'V', 'E'}},
        {"header tag", 12, {'M', 'H', 'D', 'X'}},
        {"header size", 16, {0, 0, 0, 23}},
        {"width 0", 20, {0, 0}},
        {"width too large", 20, {0x10, 0x01}},
        {"height too large", 22, {0xFF, 0xFF}},
        {"no frames", 24, {0, 0, 0, 0}},
        {"rate numerator 0", 28, {0, 0, 0, 0}},
        {"rate denominator 0", 32, {0, 0, 0, 0}},
        {"sound rate without channels", 36, {0, 0, 0x1F, 0x40}},
        {"three channels", 40, {0, 3}},
        {"reserved", 42, {0, 1}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + long(c.offset));
        EXPECT_FALSE(Movie::FromBytes(bytes, 0)) << c.what;
    }
    // The header ends at byte 44, so 40 bytes cut off its last fields.
    EXPECT_FALSE(Movie::FromBytes(std::vector<uint8_t>(good.begin(), good.begin() + 40), 0)) << "cut header";
    EXPECT_FALSE(Movie::Open(folder.Path("missing.bik"), 0));
    EXPECT_FALSE(Movie::Open(std::string(261, 'a'), 0));
}

TEST_F(MovieTest, DamagedFrameClosesTheMovie)
{
    MovieFixture fixture;
    fixture.damaged = 3;
    const std::string damaged = Make(fixture);
    const std::vector<uint8_t> good = Bytes(Make({}, "good.bik"));
    struct Case
    {
        const char* what;
        std::unique_ptr<Movie> movie;
        uint32_t first_bad;
    };
    // A plain array, because each Case owns its movie and could not be copied from an initialiser
    // list into a vector. first_bad counts from 0: with 3, three frames decode and the fourth
    // fails. Cutting 10 bytes off the end still lets the movie open and spoils only the last
    // frame.
    Case cases[] = {
        {"cut rows", Movie::Open(damaged, 0), 3},
        {"file cut in the last frame", Movie::FromBytes({good.begin(), good.end() - 10}, 0), 9},
    };
    for (Case& c : cases) {
        ASSERT_TRUE(c.movie) << c.what;
        for (uint32_t k = 0; k < c.first_bad; ++k) {
            ASSERT_TRUE(c.movie->DoFrame()) << c.what << " " << k;
            c.movie->NextFrame();
        }
        EXPECT_FALSE(c.movie->IsClosed());
        EXPECT_FALSE(c.movie->DoFrame()) << c.what;
        EXPECT_TRUE(c.movie->IsClosed()) << c.what;
        // A failure is final: stepping past the bad frame does not reopen the movie, and even the
        // pictures decoded earlier can no longer be copied.
        c.movie->NextFrame();
        EXPECT_FALSE(c.movie->DoFrame()) << c.what;
        std::vector<uint32_t> buffer(64 * 48);
        EXPECT_FALSE(c.movie->CopyToBuffer(buffer.data(), 64 * 4, 48, 0, 0, movie::kSurface32 | movie::kCopyAll));
    }
}

TEST_F(MovieTest, SoundComesBeforeEachFrameUnlessSilenced)
{
    MovieFixture fixture;
    fixture.sound_rate = 1000;
    fixture.channels = 2;
    const std::string path = Make(fixture);
    auto m = Movie::Open(path, 0);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->SoundRate(), 1000u);
    EXPECT_EQ(m->SoundChannels(), 2);
    EXPECT_EQ(m->Volume(), 32768);
    for (int16_t k = 0; k < 3; ++k) {
        ASSERT_TRUE(m->DoFrame());
        const std::vector<int16_t>& sound = m->Sound();
        // 200 values are 100 stereo pairs, 0.1 s at 1000 Hz, and must be exactly this frame's
        // share, not a growing total.
        ASSERT_EQ(sound.size(), 200u);
        EXPECT_EQ(sound[0], k * 100);
        EXPECT_EQ(sound[199], k * 100 + 1);
        m->NextFrame();
    }
    // The file still has its sound, but choosing kNoSoundTrack makes the movie report no channels
    // and deliver no samples.
    auto silent = Movie::Open(path, movie::kOpenSoundTrack, movie::kNoSoundTrack);
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->SoundChannels(), 0);
    ASSERT_TRUE(silent->DoFrame());
    EXPECT_TRUE(silent->Sound().empty());
}

}
