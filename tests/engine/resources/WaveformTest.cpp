/*
 * Checks KcWaveform against sound files written by Python and sox and against RIFF bytes put
 * together in memory. The builders nest: Format and Data make chunks, Riff wraps them in a header,
 * and LoadBytes hands the result to Load through a memory file. Two tests run external commands in
 * a temporary folder, so they need python3 and sox on the path. The last test goes through the
 * resource manager instead, with a file on disk.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/resources/FileTesting.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/Waveform.h"
#include "support/ByteStrings.h"

namespace
{
// Builds a chunk from id, little-endian length and data, with a zero pad byte after an odd length.
// The length is passed apart from the data so that a case can state a false one; the padding
// follows the real size.
std::string RiffChunk(const std::string& id, const std::string& data, unsigned stated_size)
{
    return id + KLittle32(stated_size) + data + (data.size() % 2 ? std::string(1, '\0') : "");
}

std::string RiffChunk(const std::string& id, const std::string& data)
{
    return RiffChunk(id, data, static_cast<unsigned>(data.size()));
}

std::string Riff(const std::string& chunks)
{
    // The RIFF length leaves out its own 8-byte header but counts the "WAVE" tag, hence the 4.
    return "RIFF" + KLittle32(static_cast<unsigned>(chunks.size() + 4)) + "WAVE" + chunks;
}

// 8-bit mono at 11025 samples per second.
std::string Format(unsigned size = 16)
{
    const std::string fields =
        KLittle16(1) + KLittle16(1) + KLittle32(11025) + KLittle32(11025) + KLittle16(1) + KLittle16(8);
    // The fields take 16 bytes and the zeros bring them to 20, so size may run from 0 to 20.
    // Format(14) loses the bits per sample, Format(18) gains two zero bytes.
    return RiffChunk("fmt ", (fields + std::string(4, '\0')).substr(0, size));
}

std::string Data(const std::string& samples)
{
    return RiffChunk("data", samples);
}

std::string Shell(const std::string& command, KcTempFolder& folder, const std::string& output)
{
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return folder.ReadBytes(output);
}

bool LoadBytes(KcWaveform& wave, const std::string& bytes)
{
    KcMemoryFileOver file(bytes);
    return wave.Load(&file.File());
}

std::string SamplesOf(const KcWaveform& wave)
{
    // Data can be null, as after a failed load, and a string must not be built from a null
    // pointer.
    return wave.Data() ? std::string(reinterpret_cast<const char*>(wave.Data()), wave.Size()) : std::string();
}

void ExpectEmpty(const KcWaveform& wave)
{
    EXPECT_EQ(wave.Size(), 0u);
    EXPECT_EQ(wave.Data(), nullptr);
    EXPECT_EQ(wave.NumChannels(), 0u);
    EXPECT_EQ(wave.SamplesPerSec(), 0.0f);
}

TEST(WaveformTest, LoadsWhatPythonsWaveModuleWrites)
{
    KcTempFolder folder;
    const std::string script = "import wave\n"
                               "w = wave.open('" +
                               folder.Path("tone.wav") +
                               "', 'wb')\n"
                               "w.setnchannels(2); w.setsampwidth(2); w.setframerate(22050)\n"
                               "w.writeframes(bytes((i * 7 + 3) % 256 for i in range(4 * 301)))\n"
                               "w.close()\n";
    folder.WriteBytes("make.py", script);
    const std::string file = Shell("python3 '" + folder.Path("make.py") + "'", folder, "tone.wav");
    std::string frames;
    // Repeats the script's formula: 301 frames of two 16-bit channels make 1204 bytes. At 22050
    // frames of 4 bytes a second, that gives the 88200 expected below.
    for (unsigned i = 0; i < 4 * 301; ++i)
        frames += char((i * 7 + 3) % 256);

    KcWaveform wave;
    ASSERT_TRUE(LoadBytes(wave, file));
    EXPECT_EQ(wave.FormatTag(), 1u);
    EXPECT_EQ(wave.NumChannels(), 2u);
    EXPECT_EQ(wave.SamplesPerSec(), 22050.0f);
    EXPECT_EQ(wave.AverageBytesPerSec(), 88200.0f);
    EXPECT_EQ(wave.BlockAlign(), 4u);
    EXPECT_EQ(wave.BitsPerSample(), 16u);
    EXPECT_EQ(SamplesOf(wave), frames);
}

TEST(WaveformTest, LoadsWhatSoxWrites)
{
    KcTempFolder folder;
    const std::string wav = folder.Path("beep.wav"), raw = folder.Path("beep.raw");
    const std::string file =
        Shell("sox -q -n -r 8000 -c 1 -b 8 -e unsigned-integer '" + wav + "' synth 0.05 sine 440 2>/dev/null", folder,
              "beep.wav");
    // sox strips the header itself, which gives reference samples that owe nothing to the loader.
    // At 8000 samples a second, 0.05 seconds of 8-bit mono come to 400 bytes.
    const std::string samples = Shell("sox -q '" + wav + "' -t raw '" + raw + "'", folder, "beep.raw");

    KcWaveform wave;
    ASSERT_TRUE(LoadBytes(wave, file));
    EXPECT_EQ(wave.NumChannels(), 1u);
    EXPECT_EQ(wave.SamplesPerSec(), 8000.0f);
    EXPECT_EQ(wave.BitsPerSample(), 8u);
    EXPECT_EQ(wave.Size(), 400u);
    EXPECT_EQ(SamplesOf(wave), samples);
}

struct sWave
{
    const char* m_what;
    std::string m_bytes;
    const char* m_samples;  // null: the load fails
};

TEST(WaveformTest, ChunkWalk)
{
    const std::string list = RiffChunk("LIST", "INFOabc");  // odd: one pad byte follows
    // The length 0xFFFFFFF0 would wrap a 32-bit position it is added to. In "RIFF ends before
    // data" the 4 + 24 cover the WAVE tag and the fmt chunk (8 + 16), so the data chunk lies
    // outside. A RIFF length beyond the file is accepted, and the data is still found.
    const std::vector<sWave> cases = {
        {"plain", Riff(Format() + Data("abcd")), "abcd"},
        {"LIST before fmt", Riff(list + Format() + Data("abcd")), "abcd"},
        {"data before fmt", Riff(Data("xyz") + Format()), "xyz"},
        {"longer fmt", Riff(Format(18) + Data("abcd")), "abcd"},
        {"empty first data", Riff(Format() + Data("") + list + Data("later")), "later"},
        {"second data ignored", Riff(Format() + Data("one") + Data("two")), "one"},
        {"14-byte fmt", Riff(Format(14) + Data("abcd")), nullptr},
        {"only empty data", Riff(Format() + Data("")), nullptr},
        {"no fmt", Riff(list + Data("abcd")), nullptr},
        {"no data", Riff(Format()), nullptr},
        {"not RIFF", "RIFX" + Riff(Format() + Data("abcd")).substr(4), nullptr},
        {"not WAVE", Riff(Format() + Data("abcd")).replace(8, 4, "AVI "), nullptr},
        {"header only", "RIFF" + KLittle32(4) + "WAVE", nullptr},
        {"shorter than a header", "RIFF", nullptr},
        {"empty file", "", nullptr},
        {"data past the file", Riff(Format() + RiffChunk("data", "abcd", 0xFFFFFFF0)), nullptr},
        {"fmt past the file", Riff(RiffChunk("fmt ", "", 0x40000000) + Data("abcd")), nullptr},
        {"RIFF ends before data", "RIFF" + KLittle32(4 + 24) + "WAVE" + Format() + Data("abcd"), nullptr},
        {"RIFF length past the file", "RIFF" + KLittle32(0xFFFFFFFF) + "WAVE" + Format() + Data("ab"), "ab"},
    };
    for (const sWave& c : cases) {
        KcWaveform wave;
        // The wave holds samples before each case, so a failed load has to clear them and cannot
        // pass by leaving a fresh object empty.
        ASSERT_TRUE(LoadBytes(wave, Riff(Format() + Data("before"))));
        const bool loaded = LoadBytes(wave, c.m_bytes);
        EXPECT_EQ(loaded, c.m_samples != nullptr) << c.m_what;
        if (!c.m_samples) {
            ExpectEmpty(wave);
            continue;
        }
        EXPECT_EQ(SamplesOf(wave), c.m_samples) << c.m_what;
        EXPECT_EQ(wave.SamplesPerSec(), 11025.0f) << c.m_what;
    }
}

TEST(WaveformTest, NullFileFailsAndDefaultStaysEmpty)
{
    KcWaveform wave;
    EXPECT_FALSE(wave.Load(nullptr));
    wave.Default();
    ExpectEmpty(wave);
}

TEST(WaveformTest, CopyAssignmentCopiesSamplesAndName)
{
    KcWaveform source, target;
    ASSERT_TRUE(LoadBytes(source, Riff(Format() + Data("samples"))));
    source.SetName("sound:/source");
    // The reference count belongs to the object and not to its content, so the assignment must
    // leave the target's count at 1.
    target.IncRef();
    target = source;
    EXPECT_EQ(SamplesOf(target), "samples");
    EXPECT_NE(target.Data(), source.Data());
    EXPECT_EQ(target.BitsPerSample(), 8u);
    EXPECT_STREQ(target.Name().CString(), "sound:/source");
    EXPECT_EQ(target.RefCount(), 1u);
    target.DecRef();
}

TEST(WaveformTest, ResourceManagerLoadsSounds)
{
    KcTempFolder folder;
    folder.Enter();
    KcResourceManager& manager = KcResourceManager::Instance();
    manager.Initialise();
    folder.WriteBytes("audio/ping.wav", Riff(Format() + Data("ping")));

    auto* ping = dynamic_cast<KcWaveform*>(manager.Load("sound:/audio/ping"));
    ASSERT_NE(ping, nullptr);
    EXPECT_EQ(SamplesOf(*ping), "ping");
    // A sound that cannot be loaded still gives a waveform, an empty one, and not null. It stays
    // registered, as purging it below succeeds.
    auto* missing = dynamic_cast<KcWaveform*>(manager.Load("sound:/audio/missing"));
    ASSERT_NE(missing, nullptr);
    ExpectEmpty(*missing);
    EXPECT_TRUE(manager.PurgeResource("sound:/audio/ping"));
    EXPECT_TRUE(manager.PurgeResource("sound:/audio/missing"));
}
}  // namespace
