/*
 * Checks KcDeflator and KcInflator against Python's zlib in both directions, so that a mistake
 * shared by the two classes cannot hide in a round trip. Further tests cover work done in pieces,
 * an output buffer that is too small, damaged streams and empty input. The tests that call Python
 * need python3 on the shell's path and fail without it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/resources/Deflator.h"
#include "engine/resources/FileTesting.h"
#include "engine/resources/Inflator.h"

namespace
{

using Bytes = std::vector<unsigned char>;

Bytes BytesOf(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Takes the first n bytes; n must not exceed b.size(), or the range runs past the end.
std::string StringOf(const Bytes& b, std::size_t n)
{
    return std::string(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
}

std::string SampleText()
{
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        // The numbers vary while the phrase repeats, so the text packs well without being uniform:
        // i = 1 gives 44 and i = 2 gives 88. A line with a three-digit number is 32 bytes, so the
        // whole is about 95 KB, well beyond a 32 KiB window.
        text += "entry " + std::to_string(i * 104729 % 997) + ": the quick brown fox\r\n";
    }
    return text;
}

// Python's zlib, run as a separate program over files of the folder.
bool Python(const KcTempFolder& folder, const std::string& call)
{
    // The call is a Python expression that yields bytes, in which f('in') reads a file of the
    // folder. The script goes to the shell in double quotes, so it may contain single quotes only.
    // "out" is emptied before the call is evaluated, so the call cannot use it as input.
    const std::string script = "import zlib; f = lambda n: open('" + folder.Path("") + "' + n, 'rb').read(); open('" +
                               folder.Path("out") + "', 'wb').write(" + call + ")";
    return std::system(("python3 -c \"" + script + "\"").c_str()) == 0;
}

// The whole input deflated in one call into a buffer of the given capacity.
std::string Deflated(const std::string& text, std::size_t capacity)
{
    Bytes input = BytesOf(text);
    Bytes output(capacity);
    KcDeflator deflator(static_cast<unsigned>(input.size()), static_cast<unsigned>(output.size()), input.data(),
                        output.data());
    EXPECT_TRUE(deflator.DeflateFull());
    return StringOf(output, deflator.GetTotalOut());
}

TEST(DeflateTest, DeflatorOutputIsInflatedByPython)
{
    KcTempFolder folder;
    const std::string text = SampleText();
    const std::string packed = Deflated(text, text.size() + 1024);
    ASSERT_GT(packed.size(), 2u);
    EXPECT_LT(packed.size(), text.size());
    EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x78) << "zlib format, 32 KiB window";
    folder.WriteBytes("in", packed);
    ASSERT_TRUE(Python(folder, "zlib.decompress(f('in'))"));
    EXPECT_EQ(folder.ReadBytes("out"), text);
}

TEST(DeflateTest, PythonOutputIsInflated)
{
    KcTempFolder folder;
    const std::string text = SampleText();
    folder.WriteBytes("in", text);
    ASSERT_TRUE(Python(folder, "zlib.compress(f('in'), 9)"));
    Bytes packed = BytesOf(folder.ReadBytes("out"));
    Bytes output(text.size());
    KcInflator inflator(static_cast<unsigned>(packed.size()), packed.data());
    ASSERT_TRUE(inflator.InflateFull(static_cast<unsigned>(output.size()), output.data()));
    EXPECT_EQ(StringOf(output, output.size()), text);
}

TEST(DeflateTest, FullDeflateIntoTooSmallABufferFailsAndTellsWhatFitted)
{
    Bytes input = BytesOf(SampleText());
    Bytes output(64);
    KcDeflator deflator(static_cast<unsigned>(input.size()), static_cast<unsigned>(output.size()), input.data(),
                        output.data());
    EXPECT_FALSE(deflator.DeflateFull());
    // The total equals the capacity: the buffer was filled to its last byte before the call gave
    // up.
    EXPECT_EQ(deflator.GetTotalOut(), 64u);
}

TEST(DeflateTest, PartialCallsWorkPiecewise)
{
    const std::string text = SampleText();
    Bytes input = BytesOf(text);
    Bytes packed(text.size() + 1024);
    KcDeflator deflator(static_cast<unsigned>(input.size()), static_cast<unsigned>(packed.size()), input.data(),
                        packed.data());
    bool room = false;
    ASSERT_TRUE(deflator.DeflatePartial(&room));
    EXPECT_TRUE(room);
    // The partial call leaves the stream open. This one ends it, and only then is GetTotalOut the
    // length of a complete stream.
    ASSERT_TRUE(deflator.DeflateFull());

    // Inflated 1000 bytes at a time: every piece but the last fills up.
    KcInflator inflator(deflator.GetTotalOut(), packed.data());
    std::string result;
    Bytes piece(1000);
    do {
        ASSERT_TRUE(inflator.InflatePartial(static_cast<unsigned>(piece.size()), piece.data(), &room));
        // For 2500 bytes the pieces would be 1000, 1000 and 500, with room left only after the
        // last. If the length were a multiple of 1000, one more call would produce 0 bytes and
        // report room, so the loop would still end.
        const std::size_t produced = std::min(piece.size(), text.size() - result.size());
        EXPECT_EQ(room, produced < piece.size());
        result += StringOf(piece, produced);
    } while (!room);
    EXPECT_EQ(result, text);
}

TEST(DeflateTest, DamagedStreamsDoNotInflate)
{
    const std::string text = SampleText();
    const std::string packed = Deflated(text, text.size() + 1024);
    std::string bad_check = packed;
    // A zlib stream ends with the checksum of the uncompressed data, so the data still unpacks but
    // no longer matches.
    bad_check.back() = static_cast<char>(bad_check.back() ^ 1);
    std::string bad_header = packed;
    // The second header byte holds check bits over both header bytes, so one flipped bit makes the
    // header invalid.
    bad_header[1] = static_cast<char>(bad_header[1] ^ 1);
    for (const std::string& damaged : {bad_check, bad_header, packed.substr(0, packed.size() / 2)}) {
        Bytes input = BytesOf(damaged);
        Bytes output(text.size());
        KcInflator inflator(static_cast<unsigned>(input.size()), input.data());
        EXPECT_FALSE(inflator.InflateFull(static_cast<unsigned>(output.size()), output.data()));
    }
}

TEST(DeflateTest, EmptyInputMakesAValidStream)
{
    const std::string packed = Deflated("", 64);
    Bytes input = BytesOf(packed);
    // Gives the inflator a real address to go with an output size of 0.
    unsigned char sink = 0;
    KcInflator inflator(static_cast<unsigned>(input.size()), input.data());
    EXPECT_TRUE(inflator.InflateFull(0, &sink));
}

}  // namespace
