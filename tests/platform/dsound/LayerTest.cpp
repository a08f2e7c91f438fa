/*
 * Tests the DirectSound-style layer by listening to what it mixes. Most tests create buffers on
 * the fixture's device, render a number of frames on demand and judge the samples by level, by
 * pitch or against a reference computed by a script. The later tests create devices of their own
 * and go through SDL's output; there the environment has to be set and the layer reset before the
 * device is created, since the choice of driver is made at creation. Settings of 3-D sound pass
 * through a deferred state that takes effect at a commit.
 */
#include "LayerTesting.h"

#include "support/SupportScript.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <unistd.h>

using dsound::Apply;
using dsound::Ref;
using dsound::Result;
using dsound::SoundBuffer;

namespace
{

constexpr uint32_t plain = dsound::buffer_ctrl_volume | dsound::buffer_ctrl_pan | dsound::buffer_ctrl_frequency;
// Placed buffers have no pan control, so SetPan on them fails. The mute flag makes a sound beyond
// its maximum distance fully silent, which two tests below rely on.
constexpr uint32_t placed = dsound::buffer_ctrl_volume | dsound::buffer_ctrl_frequency | dsound::buffer_ctrl_3d |
                            dsound::buffer_mute_3d_at_max_distance;

}

// Each case is written once as text and used twice: the script gets the voices as arguments, and
// the loop parses the same text into calls on the layer. Both sides thus work from the same
// numbers and cannot drift apart.
TEST_F(DsoundTest, MixesByTheDocumentedLaw)
{
    const std::string stereo = Wav("stereo.wav", 44100, 2, 6000, "noise 1 12000");
    const std::string sine = Wav("sine.wav", 22050, 1, 3000, "sine 300 9000");
    const std::string mono = Wav("mono.wav", 44100, 1, 6000, "noise 2 15000");
    const std::string loud = Wav("loud.wav", 44100, 1, 700, "sine 441 30000");
    const struct
    {
        const char* what;
        std::vector<std::string> voices;
        std::function<void()> setup;
    } cases[] = {
        {"pan right and volume", {"file=" + stereo + ",volume=-600,pan=3000"}, nullptr},
        {"pan left, resampled up", {"file=" + sine + ",pan=-1500,frequency=30000"}, nullptr},
        {"3-D beside and ahead", {"file=" + mono + ",x=3,y=0,z=4,min=1,max=100,rolloff=2"}, nullptr},
        {"3-D within the minimum, left", {"file=" + mono + ",x=-0.5,y=0,z=0,min=1,max=100,rolloff=2"}, nullptr},
        {"3-D beyond the maximum", {"file=" + mono + ",x=0,y=0,z=60,min=1,max=50,rolloff=2"}, nullptr},
        {"two looping voices clip", {"file=" + loud + ",loop=1", "file=" + loud + ",loop=1,frequency=52000"}, nullptr},
    };
    Ref<dsound::Listener> listener = Listener();
    ASSERT_TRUE(listener);
    // The rolloff belongs to the listener, not to a voice, so it is set once here. It has to equal
    // the rolloff=2 that the 3-D cases pass to the script.
    listener->SetRolloffFactor(2.0f, Apply::Deferred);
    listener->CommitDeferredSettings();

    // Long enough to pass the end of the 700-frame loop several times, yet short of the end of the
    // resampled sine: 3000 frames at 30000 Hz last 0.1 s, or 4410 output frames.
    const unsigned frames = 4000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Ref<SoundBuffer>> playing;
        std::string arguments = std::to_string(frames);
        for (const std::string& voice : c.voices) {
            // The single quotes keep each voice as one argument for the shell.
            arguments += " '" + voice + "'";
            std::map<std::string, std::string> v;
            std::stringstream items(voice);
            for (std::string item; std::getline(items, item, ',');) {
                // The item is cut at its first '='. A comma ends an item, so neither a value nor
                // the path of the file may contain one.
                v[item.substr(0, item.find('='))] = item.substr(item.find('=') + 1);
            }
            const bool three_d = v.count("x") != 0;
            Ref<SoundBuffer> buffer = BufferOf(v["file"], three_d ? placed : plain);
            ASSERT_TRUE(buffer);
            // 0 is full volume. The unit is a hundredth of a decibel, so -600 means 6 dB down,
            // about half the amplitude.
            EXPECT_EQ(buffer->SetVolume(v.count("volume") ? std::stoi(v["volume"]) : 0), Result::Ok);
            // Pan is set only when the case names it, as a placed buffer would refuse even a pan
            // of 0.
            if (v.count("pan")) {
                EXPECT_EQ(buffer->SetPan(std::stoi(v["pan"])), Result::Ok);
            }
            if (v.count("frequency")) {
                EXPECT_EQ(buffer->SetFrequency(static_cast<uint32_t>(std::stoi(v["frequency"]))), Result::Ok);
            }
            if (three_d) {
                Ref<dsound::Buffer3D> position;
                ASSERT_EQ(buffer->Get3D(position), Result::Ok);
                position->SetPosition({std::stof(v["x"]), std::stof(v["y"]), std::stof(v["z"])}, Apply::Deferred);
                position->SetMinDistance(std::stof(v["min"]), Apply::Deferred);
                position->SetMaxDistance(std::stof(v["max"]), Apply::Deferred);
                // The commit comes before Play, so the first rendered frame already has the final
                // position and distances.
                listener->CommitDeferredSettings();
            }
            ASSERT_EQ(buffer->Play(0, v["loop"] == "1" ? dsound::play_looping : 0), Result::Ok);
            // Keeps a reference to each voice beyond this loop, for the rendering and for the Stop
            // calls at the end of the case.
            playing.push_back(buffer);
        }
        const std::vector<int16_t> expected = ParseSamples(RunSupportScript("mix_reference.py", arguments));
        const std::vector<int16_t> mixed = Render(frames);
        ASSERT_EQ(expected.size(), mixed.size());
        // One step of a 16-bit sample is allowed for rounding.
        EXPECT_LE(MaxDifference(mixed, expected), 1);
        // Two silent results would also agree, so the reference must be audible. The case beyond
        // the maximum distance is silent by design, and -1 lets its level of 0 pass. The
        // std::string makes this a comparison of text, not of pointers.
        EXPECT_GT(Rms(expected), c.what == std::string("3-D beyond the maximum") ? -1.0 : 100.0);
        for (const Ref<SoundBuffer>& buffer : playing) {
            // The cases share one device, so a voice left playing, above all a looping one, would
            // be mixed into the next case.
            buffer->Stop();
        }
    }
}

TEST_F(DsoundTest, DopplerFollowsItsFactor)
{
    const std::string sine = Wav("sine.wav", 44100, 1, 44100, "sine 1000 10000");
    Ref<dsound::Listener> listener = Listener();
    ASSERT_TRUE(listener);
    // Approaching at 34.3 m/s: 1.1 times the pitch at factor 1, 1.2 at factor 2, none at 0.
    for (const float factor : {0.0f, 1.0f, 2.0f}) {
        SCOPED_TRACE(factor);
        Ref<SoundBuffer> buffer = BufferOf(sine, placed);
        Ref<dsound::Buffer3D> position;
        ASSERT_EQ(buffer->Get3D(position), Result::Ok);
        position->SetPosition({0.0f, 0.0f, 0.5f}, Apply::Deferred);
        // The source lies ahead on the z axis and the negative velocity points back at the
        // listener, so it approaches and the pitch rises.
        position->SetVelocity({0.0f, 0.0f, -34.3f}, Apply::Deferred);
        listener->SetDopplerFactor(factor, Apply::Deferred);
        listener->CommitDeferredSettings();
        ASSERT_EQ(buffer->Play(0, 0), Result::Ok);
        const double hz = ZeroCrossingFrequency(Channel(Render(8820), 0), 44100);
        // The expected pitches are 1000 Hz at factor 0, 343 / 308.7 giving 1111.1 Hz at factor 1,
        // and 343 / 274.4 giving 1250 Hz at factor 2. The 8820 frames are 0.2 s, at least 200
        // periods to count.
        EXPECT_NEAR(hz, 1000.0 * 343.0 / (343.0 - factor * 34.3), 3.0);
        buffer->Stop();
    }
}

TEST_F(DsoundTest, ThreeDSettingsWaitForTheCommit)
{
    const std::string mono = Wav("mono.wav", 44100, 1, 4410, "noise 5 9000");
    Ref<SoundBuffer> buffer = BufferOf(mono, placed);
    Ref<dsound::Buffer3D> position;
    ASSERT_EQ(buffer->Get3D(position), Result::Ok);
    ASSERT_EQ(position->SetPosition({0.0f, 0.0f, 200.0f}, Apply::Deferred), Result::Ok);
    ASSERT_EQ(position->SetMaxDistance(100.0f, Apply::Deferred), Result::Ok);
    // A deferred change shows in Settings at once, while Committed, which the mixer follows, still
    // has the old position.
    EXPECT_EQ(position->Settings().position.z, 200.0f);
    EXPECT_EQ(position->Committed().position.z, 0.0f);
    ASSERT_EQ(buffer->Play(0, 0), Result::Ok);
    EXPECT_GT(Rms(Render(441)), 100.0);
    m_device->CommitDeferred();
    // The commit puts the source at distance 200 with a maximum of 100, and the mute flag makes
    // that exactly zero. The three renders take 1323 of the 4410 frames, so the sound hasn't
    // simply run out.
    EXPECT_EQ(Rms(Render(441)), 0.0);
    ASSERT_EQ(position->SetPosition({0.0f, 0.0f, 0.0f}, Apply::Immediate), Result::Ok);
    EXPECT_GT(Rms(Render(441)), 100.0);
}

TEST_F(DsoundTest, BuffersCheckTheirControlsAndRanges)
{
    // 100 mono frames of 16 bits are 200 bytes, so the position 200 tried below is the first one
    // past the end.
    const std::string mono = Wav("mono.wav", 22050, 1, 100, "noise 1 100");
    Ref<SoundBuffer> plain_buffer = BufferOf(mono, plain);
    Ref<SoundBuffer> placed_buffer = BufferOf(mono, placed);
    // The calls run while this table is being built, from top to bottom; the loop afterwards only
    // compares the stored results.
    const struct
    {
        const char* what;
        Result result;
        Result expected;
    } cases[] = {
        {"volume too high", plain_buffer->SetVolume(1), Result::InvalidParam},
        {"volume too low", plain_buffer->SetVolume(-10001), Result::InvalidParam},
        {"volume at silence", plain_buffer->SetVolume(-10000), Result::Ok},
        {"pan out of range", plain_buffer->SetPan(10001), Result::InvalidParam},
        {"pan on a 3-D buffer", placed_buffer->SetPan(0), Result::ControlUnavailable},
        {"frequency too low", plain_buffer->SetFrequency(99), Result::InvalidParam},
        {"frequency too high", plain_buffer->SetFrequency(100001), Result::InvalidParam},
        {"frequency at the top", plain_buffer->SetFrequency(100000), Result::Ok},
        {"no 3-D without the control",
         [&] {
             // Get3D needs a Ref to fill, so a lambda called on the spot supplies one.
             Ref<dsound::Buffer3D> none;
             return plain_buffer->Get3D(none);
         }(),
         Result::NoInterface},
        {"rewind past the end", plain_buffer->SetCurrentPosition(200), Result::InvalidParam},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.what;
    }
    // A stereo 3-D buffer, an unplayable format and a zero-sized buffer are refused.
    const dsound::WaveFormat stereo{dsound::format_pcm, 2, 22050, 88200, 4, 16, 0};
    // Rate, block size and bytes per second agree with each other (22050 times 4 is 88200), which
    // leaves the sample type as the reason for refusal.
    const dsound::WaveFormat float_format{3, 1, 22050, 88200, 4, 32, 0};
    // Two channels of 16 bits need blocks of 4 bytes, not 3.
    const dsound::WaveFormat misaligned{dsound::format_pcm, 2, 22050, 88200, 3, 16, 0};
    Ref<SoundBuffer> refused;
    for (const auto& [format, flags, bytes, expected] : {std::tuple{&stereo, placed, 400u, Result::InvalidParam},
                                                         {&float_format, plain, 400u, Result::BadFormat},
                                                         {&misaligned, plain, 400u, Result::BadFormat},
                                                         {&stereo, plain, 0u, Result::InvalidParam}}) {
        dsound::BufferDesc desc;
        desc.flags = flags;
        desc.buffer_bytes = bytes;
        desc.format = format;
        EXPECT_EQ(m_device->CreateSoundBuffer(desc, refused), expected);
    }
}

TEST_F(DsoundTest, LocksWrapInTwoPartsAndDuplicatesShareSamples)
{
    const std::string mono = Wav("mono.wav", 44100, 1, 1000, "noise 4 9000");
    Ref<SoundBuffer> buffer = BufferOf(mono, plain);
    void *part1 = nullptr, *part2 = nullptr;
    uint32_t bytes1 = 0, bytes2 = 0;
    // The buffer has 2000 bytes. From 1900 there are 100 left to the end, and the other 200 wrap
    // round to the start as the second part.
    ASSERT_EQ(buffer->Lock(1900, 300, &part1, &bytes1, &part2, &bytes2, 0), Result::Ok);
    EXPECT_EQ(bytes1, 100u);
    EXPECT_EQ(bytes2, 200u);
    // The code below goes on using the pointers and sizes of the first Lock, so this refused call
    // has to leave them as they were.
    EXPECT_EQ(buffer->Lock(0, 2, &part1, &bytes1, &part2, &bytes2, 0), Result::InvalidCall);
    // Clears frames 950 to 999, and the second part clears frames 0 to 99; the noise between them
    // stays.
    std::memset(part1, 0, bytes1);
    std::memset(part2, 0, bytes2);
    ASSERT_EQ(buffer->Unlock(part1, bytes1, part2, bytes2), Result::Ok);

    Ref<SoundBuffer> copy;
    ASSERT_EQ(m_device->DuplicateSoundBuffer(buffer.Get(), copy), Result::Ok);
    ASSERT_EQ(copy->Play(0, 0), Result::Ok);
    // The buffer runs at the output rate, so frame n of the result is frame n of the sound, and
    // 1000 frames reach its end exactly. Samples are interleaved in stereo, hence the factor 2 in
    // the indices below.
    const std::vector<int16_t> from_copy = Render(1000);
    ASSERT_EQ(copy->SetVolume(-10000), Result::Ok);
    // Starts at a value that differs from the expected 0, so the call must really write it. The
    // original keeps its own volume and play position although it shares the samples.
    int32_t volume = 1;
    EXPECT_EQ(buffer->GetVolume(volume), Result::Ok);
    EXPECT_EQ(volume, 0);
    uint32_t at = 1;
    EXPECT_EQ(buffer->GetCurrentPosition(&at, nullptr), Result::Ok);
    EXPECT_EQ(at, 0u);
    // The copy played the zeroed samples of the original.
    EXPECT_EQ(from_copy[2 * 960], 0);
    EXPECT_EQ(from_copy[2 * 10], 0);
    EXPECT_NE(from_copy[2 * 500], 0);
    uint32_t status = 1;
    ASSERT_EQ(copy->GetStatus(status), Result::Ok);
    EXPECT_EQ(status, 0u) << "a one-shot stops at its end";
}

TEST_F(DsoundTest, LostBuffersStayQuietUntilRestored)
{
    const std::string mono = Wav("mono.wav", 44100, 1, 4410, "noise 6 9000");
    Ref<SoundBuffer> buffer = BufferOf(mono, plain);
    ASSERT_EQ(buffer->Play(0, dsound::play_looping), Result::Ok);
    buffer->MarkLost();
    uint32_t status = 0;
    ASSERT_EQ(buffer->GetStatus(status), Result::Ok);
    // Equality means that the playing and looping bits are gone as well, not just that the lost
    // bit is set.
    EXPECT_EQ(status, dsound::status_buffer_lost);
    EXPECT_EQ(buffer->Play(0, 0), Result::BufferLost);
    EXPECT_EQ(Rms(Render(441)), 0.0);
    ASSERT_EQ(buffer->Restore(), Result::Ok);
    // The loss ended playback, so Play is called again. The samples were not written anew, and the
    // noise must still be there.
    ASSERT_EQ(buffer->Play(0, dsound::play_looping), Result::Ok);
    EXPECT_GT(Rms(Render(441)), 100.0);
}

TEST_F(DsoundTest, NothingPlaysBeforeACooperativeLevel)
{
    // Replaces the fixture's device with a fresh one that has no cooperative level yet. A buffer
    // can be created at this point, but Play and Compact are refused until the level is set.
    m_device = Ref<dsound::Device>();
    ASSERT_EQ(dsound::Device::Create(m_device), Result::Ok);
    const std::string mono = Wav("mono.wav", 44100, 1, 441, "noise 6 9000");
    Ref<SoundBuffer> buffer = BufferOf(mono, plain);
    EXPECT_EQ(buffer->Play(0, 0), Result::PriorityLevelNeeded);
    EXPECT_EQ(m_device->Compact(), Result::PriorityLevelNeeded);
    ASSERT_EQ(m_device->SetCooperativeLevel(this, dsound::CooperativeLevel::Normal), Result::Ok);
    EXPECT_EQ(buffer->Play(0, 0), Result::Ok);
}

TEST(DsoundResultTest, NamesItsOwnResultsOnly)
{
    EXPECT_STREQ(dsound::ResultName(dsound::Result::BufferLost), "BUFFERLOST");
    EXPECT_STREQ(dsound::ResultName(dsound::Result::Intermediate), "STATE_INTERMEDIATE");
    // A value without a name gives null, not a substitute text, so a caller has to check before
    // printing it.
    EXPECT_EQ(dsound::ResultName(static_cast<dsound::Result>(0x7777)), nullptr);
}

// SDL's disk driver writes what the mixer makes to a file, a block every 5 ms.
TEST(DsoundSdlTest, APlayedSineReachesSdlOutput)
{
    KcTempFolder folder;
    const std::string output = folder.Path("out.raw");
    // Declared outside the block because the file is read only after the block has ended and the
    // device is gone.
    size_t playing_until = 0;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "5", 1);
    dsound::Layer::Reset();
    {
        Ref<dsound::Device> device;
        ASSERT_EQ(dsound::Device::Create(device), Result::Ok);
        // An empty note means the requested driver was opened; the fallback test below finds its
        // text here.
        EXPECT_EQ(device->OutputNote(), "");
        ASSERT_EQ(device->SetCooperativeLevel(&folder, dsound::CooperativeLevel::Priority), Result::Ok);
        ASSERT_EQ(MakeWav(folder.Path("sine.wav"), 22050, 1, 16, 2205, "sine 750 12000"), "");
        std::unique_ptr<dsound::StreamReader> reader = dsound::OpenWavReader(folder.Path("sine.wav"));
        ASSERT_TRUE(reader);
        std::vector<int16_t> samples(2205);
        reader->Read(samples.data(), 2205);
        const dsound::WaveFormat format{dsound::format_pcm, 1, 22050, 44100, 2, 16, 0};
        dsound::BufferDesc desc;
        desc.flags = plain;
        // 2205 frames of 2 bytes. They last 0.1 s, which holds exactly 75 periods of 750 Hz, so
        // the loop joins without a jump that would disturb the measured pitch.
        desc.buffer_bytes = 4410;
        desc.format = &format;
        Ref<SoundBuffer> buffer;
        ASSERT_EQ(device->CreateSoundBuffer(desc, buffer), Result::Ok);
        void *part1 = nullptr, *part2 = nullptr;
        uint32_t bytes1 = 0, bytes2 = 0;
        // The flag asks for the whole buffer whatever the offset and size say, so everything lies
        // in the first part.
        ASSERT_EQ(buffer->Lock(0, 0, &part1, &bytes1, &part2, &bytes2, dsound::lock_entire_buffer), Result::Ok);
        std::memcpy(part1, samples.data(), bytes1);
        buffer->Unlock(part1, bytes1, part2, bytes2);
        ASSERT_EQ(buffer->Play(0, dsound::play_looping), Result::Ok);
        // SDL wrote silence until now; two seconds of the sine follow.
        const size_t started = std::filesystem::file_size(output) / 2;
        // The wait is for 4 * 44100 samples, two seconds of stereo. The deadline ends it if the
        // file stops growing.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::filesystem::file_size(output) / 2 < started + 4u * 44100 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Taken while the device still exists, so the samples before this mark were written during
        // playback.
        playing_until = std::filesystem::file_size(output) / 2;
    }
    unsetenv("SDL_AUDIODRIVER");
    const std::vector<int16_t> written = ReadRawSamples(output);
    // The half second examined below begins 52292 samples before the mark, and this bound keeps
    // that start inside the file.
    ASSERT_GE(playing_until, 2u * 44100);
    ASSERT_GE(written.size(), playing_until);
    // Half a second that was written while the sound played, well after it started.
    const std::vector<int16_t> second(written.begin() + static_cast<long>(playing_until) - 44100 - 8192,
                                      written.begin() + static_cast<long>(playing_until) - 8192);
    // The slice holds 22050 stereo frames and ends 4096 frames before the mark. The mono sound
    // must appear in both channels at the same pitch.
    EXPECT_NEAR(ZeroCrossingFrequency(Channel(second, 0), 44100), 750.0, 2.0);
    EXPECT_NEAR(ZeroCrossingFrequency(Channel(second, 1), 44100), 750.0, 2.0);
}

TEST(DsoundSdlTest, WithoutOutputTheDummyDriverPlays)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    dsound::Layer::Reset();
    Ref<dsound::Device> device;
    ASSERT_EQ(dsound::Device::Create(device), Result::Ok);
    // Creation succeeds although the named driver does not exist; the note is how a caller learns
    // that the dummy driver took its place.
    EXPECT_NE(device->OutputNote().find("dummy"), std::string::npos) << device->OutputNote();
    device = Ref<dsound::Device>();
    unsetenv("SDL_AUDIODRIVER");
}

// ALSA prints its errors on the terminal when it finds no sound card; the
// device then leaves it untried. With a card or without, nothing is printed.
TEST(DsoundSdlTest, TheMachinesOwnOutputPrintsNothing)
{
    unsetenv("SDL_AUDIODRIVER");
    KcTempFolder folder;
    std::fflush(stderr);
    // The redirection works on the file descriptor, because a C library writes there directly.
    // This copy is what brings the real stderr back afterwards.
    const int terminal = dup(STDERR_FILENO);
    const int captured = open(folder.Path("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(terminal, 0);
    ASSERT_GE(captured, 0);
    dup2(captured, STDERR_FILENO);
    // Descriptor 2 now refers to the file as well, so this one is no longer needed.
    close(captured);
    dsound::Layer::Reset();
    Ref<dsound::Device> device;
    // The result is kept and checked only after stderr is back; a failed ASSERT here would leave
    // the function with the output still redirected.
    const Result created = dsound::Device::Create(device);
    // Released while stderr is still captured, so that anything printed on closing the output is
    // caught too.
    device = Ref<dsound::Device>();
    // Text still held by stdio has to reach the file before the descriptor is switched back.
    std::fflush(stderr);
    dup2(terminal, STDERR_FILENO);
    close(terminal);
    EXPECT_EQ(created, Result::Ok);
    EXPECT_EQ(folder.ReadBytes("stderr.txt"), "");
}
