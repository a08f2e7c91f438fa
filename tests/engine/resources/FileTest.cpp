#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "FileTesting.h"
#include "engine/resources/DiskFile.h"
#include "engine/resources/MemoryFile.h"
#include "engine/resources/TextFile.h"

// Each code with the value other modules and saved logs know it by, and an
// operation that records it.
TEST(FileErrors, CodesAndWhatRecordsThem)
{
    KcTempFolder folder;
    struct
    {
        eFileError code;
        unsigned value;
        std::function<void()> record;
    } const cases[] = {
        {error_file_bad_argument, 0x100001, [] { KcMemoryFile().Open(nullptr, 0, 0, false); }},
        {error_file_cache_sizes_while_open, 0x100002,
         [] {
             KcMemoryFile file;
             file.Open(nullptr, KiFile::mode_write, 0, false);
             file.SetCacheSizes(1);
         }},
        {error_file_native_open_failed, 0x100003,
         [&] { KcDiskFile().Open(folder.Path("missing").c_str(), KiFile::mode_read); }},
        // A native close that fails cannot be brought about from here.
        {error_file_native_close_failed, 0x100004, nullptr},
        {error_file_already_open, 0x100005,
         [] {
             KcMemoryFile file;
             file.Open(nullptr, KiFile::mode_write, 0, false);
             file.Open(nullptr, KiFile::mode_write, 0, false);
         }},
        {error_file_not_open, 0x100006, [] { KcMemoryFile().Close(); }},
        {error_file_not_opened_for_writing, 0x100007, [] { KcMemoryFileOver("abc").File().Write("x", 1); }},
        {error_file_opened_for_writing, 0x100008,
         [] {
             KcMemoryFile file;
             char byte = 0;
             file.Open(nullptr, KiFile::mode_write, 0, false);
             file.Read(&byte, 1);
         }},
        {error_file_short_read, 0x100009,
         [] {
             char bytes[4] = {};
             KcMemoryFileOver("abc").File().Read(bytes, 4);
         }},
        {error_file_short_write, 0x10000A,
         [] {
             KcMemoryFile file;
             file.Open(nullptr, KiFile::mode_write, 0, false);
             file.Write("x", UINT_MAX);
         }},
        {error_file_bad_seek, 0x10000B, [] { KcMemoryFileOver("abc").File().Seek(4, KiFile::FromStart); }},
        {error_file_text_read, 0x100064,
         [] {
             KcMemoryFileOver over("a\rb");
             KcString line;
             KcTextFile(&over.File()).ReadString(line);
         }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unsigned(c.code), c.value);
        if (c.record) {
            EXPECT_EQ(ErrorOf(c.record), c.value) << std::hex << c.value;
        }
    }
}
