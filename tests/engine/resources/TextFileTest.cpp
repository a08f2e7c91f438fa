/*
 * Checks how KcTextFile translates between bytes in a file and text whose lines end in a bare
 * "\n". Input travels from a byte string through an in-memory file into the reading helpers, which
 * gather characters or whole lines for comparison. Output takes the opposite path: a callback
 * writes through the text object and the raw bytes are then inspected. The remaining tests cover
 * length limits, read and write failures, and the behaviour when a file is bound, swapped or
 * absent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileTesting.h"
#include "engine/resources/TextFile.h"

namespace
{
std::string Characters(const std::string& bytes)
{
    // Declared before the text object, which is handed a pointer to its file, so it is also
    // destroyed after it.
    KcMemoryFileOver over(bytes);
    KcTextFile text(&over.File());
    std::string read;
    char c = 0;
    while (text.ReadChar(c))
        read += c;
    return read;
}

std::vector<std::string> Lines(const std::string& bytes)
{
    KcMemoryFileOver over(bytes);
    KcTextFile text(&over.File());
    std::vector<std::string> lines;
    KcString line;
    // The loop has to test Eof() rather than the result of ReadString, which also returns true at
    // the end and would add empty lines forever. Empty input therefore gives no lines at all.
    while (!text.Eof()) {
        EXPECT_TRUE(text.ReadString(line));
        lines.emplace_back(line.CString(), line.Length());
    }
    return lines;
}

// What the text functions write, as bytes.
template<class F>
std::string Written(F&& write)
{
    KcInspectedMemoryFile file;
    EXPECT_TRUE(file.Open(nullptr, KiFile::mode_write, 0, false));
    KcTextFile text(&file);
    // The callback does the writing and holds its own expectations; the bytes are collected only
    // after it returns.
    write(text);
    return file.Content();
}
}  // namespace

// A CR counts as a line end with or without an LF after it. "\r\r\n\r" gives three: the lone CR,
// the CR LF pair, and the CR at the end of the file.
TEST(TextFile, ReadCharTurnsEveryCrIntoALineEnd)
{
    struct
    {
        const char* bytes;
        const char* characters;
    } const cases[] = {
        {"A\r\nB", "A\nB"}, {"A\rB", "A\nB"}, {"A\r", "A\n"}, {"\r\r\n\r", "\n\n\n"}, {"a\nb", "a\nb"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Characters(c.bytes), c.characters) << c.bytes;
}

// Unlike ReadChar, only the CR LF pair ends a line here. The "\n" stays on the returned line, so a
// last line without a line end, such as "y", can be told apart.
TEST(TextFile, ReadStringEndsLinesAtCrLf)
{
    struct
    {
        const char* bytes;
        std::vector<std::string> lines;
    } const cases[] = {
        {"x\r\ny", {"x\n", "y"}},
        {"one\r\ntwo\r\n", {"one\n", "two\n"}},
        {"a\nb\r\n", {"a\nb\n"}},  // a lone LF is an ordinary character
        {"first\nsecond\nlast", {"first\nsecond\nlast"}},
        {"\r\n\r\nend", {"\n", "\n", "end"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lines(c.bytes), c.lines) << c.bytes;
}

TEST(TextFile, ReadStringAtTheEndGivesAnEmptyLine)
{
    KcMemoryFileOver over("");
    KcTextFile text(&over.File());
    // The old text shows that ReadString empties its argument even when there is nothing left to
    // read.
    KcString line("stale");
    EXPECT_TRUE(text.ReadString(line));
    EXPECT_TRUE(line.IsEmpty());
}

TEST(TextFile, ReadStringRefusesCrWithoutLf)
{
    // The two inputs cover a CR followed by another character and a CR followed by the end of the
    // file.
    for (const char* bytes : {"a\rb", "a\r"}) {
        KcMemoryFileOver over(bytes);
        KcTextFile text(&over.File());
        KcString line;
        EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(text.ReadString(line)); }), error_file_text_read) << bytes;
    }
}

TEST(TextFile, LongLinesComeBackInPieces)
{
    // The longest line that still comes back whole, with its line end attached.
    const std::string exact(KcTextFile::max_line_length - 1, 'e');
    EXPECT_EQ(Lines(exact + "\r\n"), std::vector<std::string>{exact + "\n"});

    const std::string longer(5000, 'x');
    // 5000 characters split as 4095 + 905. Only the last piece carries "\n", so a caller can
    // recognise an unfinished line by its absence.
    const std::vector<std::string> pieces = {std::string(4095, 'x'), std::string(905, 'x') + "\n"};
    EXPECT_EQ(Lines(longer + "\r\n"), pieces);
}

// A read that fails before the end is a text error; at the end it is not.
TEST(TextFile, ReadFailureBeforeTheEndIsAnError)
{
    std::string content = "ab";
    KcMemoryFile writing;
    ASSERT_TRUE(writing.Open(content.data(), KiFile::mode_write | KiFile::mode_append, 2, false));
    // Puts the position two bytes before the end, so the refused reads on this write-mode file
    // count as errors.
    ASSERT_TRUE(writing.Seek(0, KiFile::FromStart));
    KcTextFile text(&writing);
    char c = 0;
    KcString line;
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(text.ReadChar(c)); }), error_file_text_read);
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(text.ReadString(line)); }), error_file_text_read);

    KcMemoryFileOver over("");
    // Rebinding the same text object to an empty file gives the other case: ReadChar still returns
    // false, but without the text error.
    text.BindToFile(&over.File());
    EXPECT_NE(ErrorOf([&] { EXPECT_FALSE(text.ReadChar(c)); }), error_file_text_read);
}

TEST(TextFile, WritesLineEndsAsCrLf)
{
    EXPECT_EQ(Written([](KcTextFile& t) { EXPECT_TRUE(t.WriteString("a\nb")); }), "a\r\nb");
    EXPECT_EQ(Written([](KcTextFile& t) { EXPECT_TRUE(t.WriteChar('\n')); }), "\r\n");
    EXPECT_EQ(Written([](KcTextFile& t) { EXPECT_TRUE(t.WriteFormatted("%d-%s\n", 7, "x")); }), "7-x\r\n");
    EXPECT_EQ(Written([](KcTextFile& t) { EXPECT_TRUE(t.WriteString("")); }), "");
}

// Text reaches the file in runs between line ends, not a character a call.
TEST(TextFile, AStringGoesToTheFileARunAtATime)
{
    // Counts the calls that reach the file, while passing the bytes on so that the content can be
    // compared too.
    class cCountingFile : public KcInspectedMemoryFile
    {
    public:
        bool Write(const void* buffer, unsigned count) override
        {
            ++m_writes;
            return KcMemoryFile::Write(buffer, count);
        }
        unsigned m_writes = 0;
    } file;
    ASSERT_TRUE(file.Open(nullptr, KiFile::mode_write, 0, false));
    KcTextFile text(&file);
    const std::string line(500, 'x');
    EXPECT_TRUE(text.WriteString((line + "\n\n" + line).c_str()));
    EXPECT_EQ(file.Content(), line + "\r\n\r\n" + line);
    // Two runs of 500 characters and two line ends need at most four writes; one call per
    // character would take over a thousand.
    EXPECT_LE(file.m_writes, 4u);
}

// Overlong output is shortened, yet WriteFormatted still returns true, so the result doesn't tell
// a caller that text was lost.
TEST(TextFile, FormattedOutputIsCutAt1023Characters)
{
    const std::string long_text(2000, 'f');
    const std::string written = Written([&](KcTextFile& t) { EXPECT_TRUE(t.WriteFormatted("%s", long_text.c_str())); });
    EXPECT_EQ(written, std::string(KcTextFile::max_formatted_length, 'f'));
}

TEST(TextFile, WrittenLinesReadBack)
{
    const std::string bytes = Written([](KcTextFile& t) {
        EXPECT_TRUE(t.WriteString("[Section]\n"));
        EXPECT_TRUE(t.WriteFormatted("key=%d\n", 42));
        EXPECT_TRUE(t.WriteString("tail"));
    });
    EXPECT_EQ(Lines(bytes), (std::vector<std::string>{"[Section]\n", "key=42\n", "tail"}));
}

TEST(TextFile, WritingToAReadingFileFails)
{
    KcMemoryFileOver over("abc");
    KcTextFile text(&over.File());
    EXPECT_FALSE(text.WriteChar('x'));
    EXPECT_FALSE(text.WriteString("xy"));
    EXPECT_FALSE(text.WriteFormatted("%d", 1));
    // The refused writes must leave the read position where it was.
    EXPECT_EQ(over.File().Where(), 0u);
}

TEST(TextFile, UnboundFileAnswersNothing)
{
    KcTextFile text;
    EXPECT_EQ(text.BoundFile(), nullptr);
    // Eof() is false without a file, so a loop that waits for it must also stop when a read fails.
    EXPECT_FALSE(text.Eof() || text.IsOpen() || text.IsReading() || text.IsWriting());
    char c = 0;
    KcString line;
    EXPECT_FALSE(text.Read(&c, 1));
    EXPECT_FALSE(text.Write(&c, 1));
    EXPECT_FALSE(text.Seek(0, KiFile::FromStart));
    EXPECT_EQ(text.Where(), 0u);
    EXPECT_EQ(text.Size(), 0u);
    EXPECT_FALSE(text.ReadChar(c));
    EXPECT_FALSE(text.ReadString(line));
    EXPECT_FALSE(text.WriteChar('a'));
    EXPECT_FALSE(text.WriteString("a"));
    EXPECT_FALSE(text.WriteFormatted("a"));
}

TEST(TextFile, ForwardsToTheBoundFile)
{
    KcMemoryFileOver over("abcdef");
    KcTextFile text(&over.File());
    EXPECT_EQ(text.BoundFile(), &over.File());
    EXPECT_TRUE(text.IsOpen() && text.IsReading());
    EXPECT_FALSE(text.IsWriting() || text.Eof());
    EXPECT_EQ(text.Size(), 6u);
    // Two back from the end of six bytes is position 4, which leaves "ef" to read and then the
    // end.
    EXPECT_TRUE(text.Seek(-2, KiFile::FromEnd));
    EXPECT_EQ(text.Where(), 4u);
    char out[2] = {};
    EXPECT_TRUE(text.Read(out, 2));
    EXPECT_EQ(std::string(out, 2), "ef");
    EXPECT_TRUE(text.Eof());
    // Unbinding only drops the pointer: the text object reports closed while the file itself stays
    // open for its owner.
    text.BindToFile(nullptr);
    EXPECT_FALSE(text.IsOpen());
    EXPECT_TRUE(over.File().IsOpen());
}
