/*
 * These tests run KnDiskFileWin32 against real files in a temporary folder that the fixture enters
 * first, so the relative names given to Open land there. One file object per test goes through
 * open, use and close, and it has to be closed before it can open another name. Results are mostly
 * read back with the standard library, so a mistake in the tested class can't hide itself. Counts
 * of the process's descriptors show what is held open and when it is given back.
 */
#include "engine/utils/NativeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/utils/NativeFileSystem.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace
{
// Each option is a bit of its own, so a test can combine them with | in the flags argument of
// Open.
const unsigned read_mode = 0x1;
const unsigned write_mode = 0x2;
const unsigned keep_existing = 0x4;
const unsigned write_through = 0x10;
const unsigned random_access = 0x20;

class NativeFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test creates files
        // without a folder to hold them.
        ASSERT_FALSE(m_folder.Path().empty());
        m_folder.Enter();
    }

    std::string Content(const fs::path& relative) const
    {
        // Binary mode compares the bytes as stored. A missing file gives an empty string, just as
        // an empty file does, so tests that care about the difference ask fs::exists.
        std::ifstream in(m_folder.Path() / relative, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string ReadAll(unsigned bytes)
    {
        std::string text(bytes, '\0');
        // Cutting the string to the count Read returned makes a short read visible: asking for 100
        // bytes with 5 left gives a string of 5, not one padded with zeros.
        text.resize(m_file.Read(text.data(), bytes));
        return text;
    }

    unsigned WriteText(const std::string& text)
    {
        return m_file.Write(text.data(), static_cast<unsigned>(text.size()));
    }

    static unsigned OpenDescriptors()
    {
        unsigned count = 0;
        // The iterator needs a descriptor of its own while it walks the folder, and that one is
        // counted too. It is there in each call, so only the difference between two counts means
        // something.
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
            ++count;
        return count;
    }

    // Members are destroyed in reverse order, so a file that a test leaves open is closed before
    // the folder object goes.
    KcTempFolder m_folder;
    KnDiskFileWin32 m_file;
};

TEST_F(NativeFileTest, WritesThenReadsBackWithSeekAndSize)
{
    ASSERT_TRUE(m_file.Open("out.bin", write_mode));
    EXPECT_EQ(WriteText("hello world"), 11u);
    EXPECT_EQ(m_file.Size(), 11u);
    // Position 6 is just behind "hello ", so the five new bytes replace "world" in place and the
    // length stays 11.
    EXPECT_EQ(m_file.Seek(6), 6u);
    EXPECT_EQ(WriteText("WORLD"), 5u);
    EXPECT_TRUE(m_file.Close());
    EXPECT_EQ(Content("out.bin"), "hello WORLD");

    ASSERT_TRUE(m_file.Open("out.bin", read_mode));
    EXPECT_EQ(m_file.Size(), 11u);
    EXPECT_EQ(ReadAll(5), "hello");
    // The read before left the position at 5, on the space; seeking to 6 skips it.
    EXPECT_EQ(m_file.Seek(6), 6u);
    // Asking past the end gives what there is.
    EXPECT_EQ(ReadAll(100), "WORLD");
    EXPECT_EQ(ReadAll(1), "");
    // Nothing can be written through a file opened for reading.
    EXPECT_EQ(WriteText("x"), 0u);
    EXPECT_TRUE(m_file.Close());
}

struct sModeCase
{
    const char* what;
    unsigned flags;
    bool opens;
    const char* content_after;  // after writing "AB" when opened
};

TEST_F(NativeFileTest, ModeBitsChooseAccessAndWhatHappensToAnExistingFile)
{
    // The file holds "abcdef" before each case. Without the keeping bit, opening for writing cuts
    // it to nothing and "AB" is all that remains; with it, "AB" overwrites the first two bytes and
    // "cdef" stays. Where reading is also asked for, the open succeeds but the write has no
    // effect.
    const sModeCase cases[] = {
        {"write empties", write_mode, true, "AB"},
        {"write keeping", write_mode | keep_existing, true, "ABcdef"},
        {"write through", write_mode | write_through, true, "AB"},
        {"random access", write_mode | random_access, true, "AB"},
        {"read wins over write", read_mode | write_mode, true, "abcdef"},
        {"no access", 0, false, "abcdef"},
        {"keeping alone", keep_existing, false, "abcdef"},
        {"hints alone", write_through | random_access, false, "abcdef"},
    };
    for (const sModeCase& c : cases) {
        m_folder.Write("data.bin", "abcdef");
        EXPECT_EQ(m_file.Open("data.bin", c.flags), c.opens) << c.what;
        // This runs for the modes that did not open as well: the write must then leave "abcdef"
        // untouched.
        WriteText("AB");
        // Without this the next case would fail to open, since an open file refuses a second Open.
        m_file.Close();
        EXPECT_EQ(Content("data.bin"), c.content_after) << c.what;
    }
}

TEST_F(NativeFileTest, WritingCreatesAMissingFileAndReadingDoesNot)
{
    EXPECT_FALSE(m_file.Open("missing.bin", read_mode));
    EXPECT_FALSE(fs::exists(m_folder.Path() / "missing.bin"));
    // The keeping bit does not demand that a file exists; a missing one is still created, with
    // size 0.
    ASSERT_TRUE(m_file.Open("created.bin", write_mode | keep_existing));
    EXPECT_EQ(m_file.Size(), 0u);
    EXPECT_TRUE(m_file.Close());
    EXPECT_TRUE(fs::exists(m_folder.Path() / "created.bin"));
    // Opening for writing creates the file only, not the folders on the way to it.
    EXPECT_FALSE(m_file.Open("no\\such\\folder.bin", write_mode));
    EXPECT_FALSE(m_file.Open("", write_mode));
}

TEST_F(NativeFileTest, DirectoriesDoNotOpen)
{
    m_folder.MakeFolder("Folder");
    EXPECT_FALSE(m_file.Open("folder", read_mode));
    // The different case matters here: had "folder" not been matched to "Folder", this open would
    // have created a new file and succeeded.
    EXPECT_FALSE(m_file.Open("folder", write_mode));
    EXPECT_FALSE(m_file.Close());
}

TEST_F(NativeFileTest, NamesResolveAsTheFileSystemResolvesThem)
{
    m_folder.Write("Data/Ships.INI", "[Class]");
    ASSERT_TRUE(m_file.Open("data\\ships.ini", read_mode));
    EXPECT_EQ(ReadAll(7), "[Class]");
    EXPECT_TRUE(m_file.Close());

    // The folder part is matched to the existing "Data" whatever its case, while the new file gets
    // its name exactly as written.
    ASSERT_TRUE(m_file.Open("DATA\\New.ini", write_mode));
    EXPECT_TRUE(m_file.Close());
    EXPECT_TRUE(fs::exists(m_folder.Path() / "Data/New.ini"));
}

TEST_F(NativeFileTest, ClosedFileDoesNothing)
{
    char buffer[4] = {};
    EXPECT_FALSE(m_file.Close());
    EXPECT_EQ(m_file.Read(buffer, 4), 0u);
    EXPECT_EQ(m_file.Write(buffer, 4), 0u);
    EXPECT_EQ(m_file.Seek(2), 0u);
    EXPECT_EQ(m_file.Size(), 0u);

    m_folder.Write("data.bin", "abcd");
    ASSERT_TRUE(m_file.Open("data.bin", read_mode));
    EXPECT_TRUE(m_file.Close());
    EXPECT_FALSE(m_file.Close());
    EXPECT_EQ(m_file.Read(buffer, 4), 0u);
}

TEST_F(NativeFileTest, OpeningAnOpenFileFailsAndKeepsTheFirst)
{
    m_folder.Write("first.bin", "first");
    m_folder.Write("second.bin", "second");
    ASSERT_TRUE(m_file.Open("first.bin", read_mode));
    // Counted with the first file already open, so an equal count after the refused Open shows
    // that it left no descriptor behind.
    unsigned descriptors = OpenDescriptors();
    EXPECT_FALSE(m_file.Open("second.bin", read_mode));
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_EQ(ReadAll(5), "first");
}

TEST_F(NativeFileTest, DeletingAnOpenFileClosesIt)
{
    unsigned descriptors = OpenDescriptors();
    // Held by pointer so that the destructor runs at a chosen moment, with no call to Close before
    // it.
    auto file = std::make_unique<KnDiskFileWin32>();
    ASSERT_TRUE(file->Open("out.bin", write_mode));
    EXPECT_EQ(OpenDescriptors(), descriptors + 1);
    file->Write("abc", 3);
    file.reset();
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_EQ(Content("out.bin"), "abc");
}

// Under a look-up scope, a folder that files are opened in one after another
// is held open for them from the fourth on: a few folders at most, each
// closed with the scope, and the names still resolve as outside one.
TEST_F(NativeFileTest, FilesOpenedInOneFolderUnderAScopeComeFromItAsItWas)
{
    // Twelve folders are more than the eight that the counts below allow to be held, and five
    // files in each take every folder past its fourth open.
    for (int folder = 0; folder < 12; ++folder) {
        for (int file = 0; file < 5; ++file)
            m_folder.Write("Set" + std::to_string(folder) + "/Item" + std::to_string(file) + ".TXT",
                           std::to_string(folder) + "." + std::to_string(file));
    }
    const unsigned descriptors = OpenDescriptors();
    {
        const KnFileSystemWin32::KcLookupScope scope;
        for (int folder = 0; folder < 12; ++folder) {
            for (int file = 0; file < 5; ++file) {
                if (file == 3) {
                    // Three files of this folder have been opened and closed, so only earlier
                    // folders are held. For folder 2 that is 2 here and 3 after its last file;
                    // from folder 8 on the count stays at 8.
                    EXPECT_EQ(OpenDescriptors(), descriptors + std::min(folder, 8)) << folder;
                }
                const std::string name = "set" + std::to_string(folder) + "\\item" + std::to_string(file) + ".txt";
                ASSERT_TRUE(m_file.Open(name.c_str(), read_mode)) << name;
                EXPECT_EQ(ReadAll(8), std::to_string(folder) + "." + std::to_string(file)) << name;
                EXPECT_TRUE(m_file.Close());
            }
            EXPECT_EQ(OpenDescriptors(), descriptors + std::min(folder + 1, 8)) << folder;
        }
        EXPECT_FALSE(m_file.Open("set0\\.", read_mode));
        EXPECT_FALSE(m_file.Open("set0\\..", read_mode));

        // Written through the held folder, and seen at once.
        ASSERT_TRUE(m_file.Open("SET1\\Made.txt", write_mode));
        EXPECT_EQ(WriteText("made"), 4u);
        EXPECT_TRUE(m_file.Close());
        EXPECT_EQ(Content("Set1/Made.txt"), "made");
        EXPECT_TRUE(KnFileSystemWin32::Exists("set1\\made.txt"));

        // A folder replaced from outside is the one first looked at until the
        // scope ends.
        for (const char* name : {"set2\\item0.txt", "set2\\item1.txt", "set2\\item3.txt", "set2\\item4.txt"}) {
            ASSERT_TRUE(m_file.Open(name, read_mode)) << name;
            EXPECT_TRUE(m_file.Close());
        }
        fs::rename(m_folder.Path() / "Set2", m_folder.Path() / "Old2");
        m_folder.Write("Set2/Item2.TXT", "new");
        ASSERT_TRUE(m_file.Open("set2\\item2.txt", read_mode));
        // The new Set2 has "new" in this file, so reading "2.2" proves that the open went through
        // the folder now called Old2.
        EXPECT_EQ(ReadAll(8), "2.2");
        EXPECT_TRUE(m_file.Close());
    }
    EXPECT_EQ(OpenDescriptors(), descriptors);
    // With the scope gone the path is looked up afresh and leads to the replacement folder.
    ASSERT_TRUE(m_file.Open("set2\\item2.txt", read_mode));
    EXPECT_EQ(ReadAll(8), "new");
}
}  // namespace
