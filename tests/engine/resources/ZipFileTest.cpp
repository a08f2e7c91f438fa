/*
 * Checks KcZipFile against archives made by the zip tool and against archives damaged or assembled
 * byte by byte. The fixture writes source files to a temporary folder, Zip packs them, and
 * OpenArchive binds the result to the shared reader, which takes over the file object. Member then
 * fetches one member's content for comparison with the source file or with unzip. Damage tests
 * load an archive into sArchiveBytes, patch its fields, save it under another name and compare the
 * error code that ErrorOf reports. A reader must be bound and then opened before it gives out
 * members, and binding again closes it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "FileTesting.h"
#include "engine/resources/DiskFile.h"
#include "engine/resources/LZOFile.h"
#include "engine/resources/ZipFile.h"

namespace
{

// The command's standard output, byte for byte.
std::string Capture(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    // Without a pipe the result is empty, the same as for a command that prints nothing.
    if (!pipe)
        return out;
    char chunk[4096];
    // The loop ends at the first read that brings nothing. Appending by count keeps zero bytes,
    // which binary members contain.
    for (size_t n; (n = fread(chunk, 1, sizeof(chunk), pipe)) > 0;)
        out.append(chunk, n);
    pclose(pipe);
    return out;
}

// Makes 76,890 bytes of near-identical lines, which deflate shrinks well. The explicit CR LF
// endings would show up any newline conversion on the way.
std::string TextContent()
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "line " + std::to_string(i) + " of a member that packs well\r\n";
    return text;
}

// Makes bytes that hardly compress, from a linear congruential generator. The seed is fixed, so
// every run gets the same bytes, and a shorter result is the beginning of a longer one.
std::string NoiseContent(size_t size)
{
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the byte is taken from
        // bits 23 to 30.
        c = static_cast<char>(state >> 23);
    }
    return bytes;
}

// Little-endian fields of an archive held in memory, for tests that damage it.
struct sArchiveBytes
{
    // The casts to an unsigned byte keep a char of 0x80 or more from being sign-extended over the
    // other byte.
    std::uint32_t Get16(size_t at) const { return std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8; }
    std::uint32_t Get32(size_t at) const { return Get16(at) | Get16(at + 2) << 16; }
    // Keeps only the low 16 bits of v, so a larger value is cut without notice.
    void Put16(size_t at, std::uint32_t v)
    {
        bytes[at] = char(v & 0xFF);
        bytes[at + 1] = char(v >> 8 & 0xFF);
    }
    void Put32(size_t at, std::uint32_t v)
    {
        Put16(at, v & 0xFFFF);
        Put16(at + 2, v >> 16);
    }

    // Archives made here carry no comment, so the end record closes them.
    size_t End() const { return bytes.size() - 22; }
    // Finds a directory entry by walking from the offset in the end record. An entry has 46 fixed
    // bytes followed by its name, extra field and comment, whose lengths stand at 28, 30 and 32.
    // The index is not checked against the number of entries.
    size_t Central(unsigned index) const
    {
        size_t at = Get32(End() + 16);
        for (unsigned i = 0; i < index; ++i)
            at += 46 + Get16(at + 28) + Get16(at + 30) + Get16(at + 32);
        return at;
    }
    size_t Local(unsigned index) const { return Get32(Central(index) + 42); }
    // Uses the lengths in the local header and not those in the directory, because the two extra
    // fields may differ in size. With a 10-byte name and no extra field, the data starts 40 bytes
    // behind the header.
    size_t Data(unsigned index) const
    {
        const size_t local = Local(index);
        return local + 30 + Get16(local + 26) + Get16(local + 28);
    }

    std::string bytes;
};

// The archive with copies of central entry index added behind its directory,
// named "c" and a number as long as the original name (at least 8 long) and
// pointing at local. The end record's count and size follow.
sArchiveBytes WithCopies(const sArchiveBytes& archive, unsigned index, unsigned copies, std::uint32_t local)
{
    const size_t at = archive.Central(index);
    const size_t length = 46 + archive.Get16(at + 28) + archive.Get16(at + 30) + archive.Get16(at + 32);
    const unsigned name_length = archive.Get16(at + 28);
    // Cutting off the end record leaves the directory as the last thing in the string, so the
    // copies can simply be appended to it.
    sArchiveBytes result{archive.bytes.substr(0, archive.End())};
    for (unsigned i = 0; i < copies; ++i) {
        // The entry is wrapped on its own so that field offsets count from its first byte.
        sArchiveBytes entry{archive.bytes.substr(at, length)};
        const std::string number = std::to_string(i);
        // The new name has exactly the old length, so the entry's length fields stay right. For
        // "text.txt" copy 37 becomes "c0000037". The digits of the highest number must fit in
        // name_length - 1, or the count of zeros would wrap.
        entry.bytes.replace(46, name_length, "c" + std::string(name_length - 1 - number.size(), '0') + number);
        entry.Put32(42, local);
        result.bytes += entry.bytes;
    }
    result.bytes += archive.bytes.substr(archive.End());
    const size_t end = result.End();
    // Both entry counts must agree or the archive would be refused for another reason. They are 16
    // bits wide, which 2 + 10000 entries fit. The directory's offset stays, since the copies lie
    // behind its start.
    result.Put16(end + 8, result.Get16(end + 8) + copies);
    result.Put16(end + 10, result.Get16(end + 10) + copies);
    result.Put32(end + 12, result.Get32(end + 12) + static_cast<std::uint32_t>(copies * length));
    return result;
}

// Appends the low width bytes of value, lowest first: the value 20 in 2 bytes gives 0x14 0x00.
void PutLe(std::string& bytes, std::uint32_t value, unsigned width)
{
    for (unsigned i = 0; i < width; ++i)
        bytes += static_cast<char>(value >> (8 * i) & 0xFF);
}

// One member "bomb" of method 8 whose headers declare size bytes unpacked
// and hold packed as its data; the CRC is never reached.
std::string DeclaredSizeArchive(const std::string& packed, std::uint32_t size)
{
    // Writes the run of fields that both headers share: method, time and date, CRC, packed size,
    // unpacked size and name length. Sharing it keeps the two headers in agreement, so a mismatch
    // between them cannot be what refuses the archive.
    auto fields = [&](std::string& out) {
        PutLe(out, 8, 2);
        PutLe(out, 0, 4);
        PutLe(out, 0, 4);
        PutLe(out, static_cast<std::uint32_t>(packed.size()), 4);
        PutLe(out, size, 4);
        PutLe(out, 4, 2);
    };
    std::string local;
    PutLe(local, 0x04034B50, 4);
    PutLe(local, 20, 2);
    PutLe(local, 0, 2);
    fields(local);
    PutLe(local, 0, 2);
    local += "bomb" + packed;
    // The central entry has one more version field than the local header, so the shared run starts
    // at 10 here and at 8 there.
    std::string central;
    PutLe(central, 0x02014B50, 4);
    PutLe(central, 20, 2);
    PutLe(central, 20, 2);
    PutLe(central, 0, 2);
    fields(central);
    // Comment length, disk, attributes, then the local header at 0.
    central += std::string(16, '\0');
    central += "bomb";
    // One entry on this disk and one in total. The directory follows the local part directly, so
    // its offset is local.size().
    std::string end;
    PutLe(end, 0x06054B50, 4);
    PutLe(end, 0, 4);
    PutLe(end, 1, 2);
    PutLe(end, 1, 2);
    PutLe(end, static_cast<std::uint32_t>(central.size()), 4);
    PutLe(end, static_cast<std::uint32_t>(local.size()), 4);
    PutLe(end, 0, 2);
    return local + central + end;
}

// A memory file that counts its reads and tells when it is deleted.
class KcWatchedFile : public KcMemoryFile
{
public:
    // Opens on the object's own string, so the caller's bytes need not outlive the call. The
    // deleted flag may be null; otherwise it must live until the file is destroyed.
    KcWatchedFile(std::string bytes, bool* deleted) : m_bytes(std::move(bytes)), m_p_deleted(deleted)
    {
        EXPECT_TRUE(Open(m_bytes.data(), KiFile::mode_read, static_cast<unsigned>(m_bytes.size()), false));
    }
    ~KcWatchedFile() override
    {
        if (m_p_deleted)
            *m_p_deleted = true;
    }
    bool Read(void* buffer, unsigned count) override
    {
        // Counts calls and not bytes, before the base class does the reading, so failed reads
        // count as well.
        ++reads;
        return KcMemoryFile::Read(buffer, count);
    }

    // Public so that a test can set it back to zero right before the step it measures.
    unsigned reads = 0;

private:
    std::string m_bytes;
    bool* m_p_deleted;
};

// Copies the names in list order, so a comparison checks the order of the directory along with its
// content.
std::vector<std::string> EntryNames(const KcList<KcString>& list)
{
    std::vector<std::string> names;
    for (auto* node = list.Head(); node; node = KcList<KcString>::Next(node))
        names.emplace_back(node->m_value.CString());
    return names;
}

class ZipFileTest : public ::testing::Test
{
protected:
    // The four files cover different cases: text that packs well, noise in a subfolder that hardly
    // packs, a file of no bytes, and a 15-byte file whose name mixes upper and lower case.
    void SetUp() override
    {
        folder.WriteBytes("text.txt", TextContent());
        folder.WriteBytes("dir/sub/noise.bin", NoiseContent(10000));
        folder.WriteBytes("empty", "");
        folder.WriteBytes("ReadMe.TXT", "Read me first.\n");
    }

    // Runs zip in the folder; members are given as zip takes them.
    void Zip(const std::string& archive, const std::string& options, const std::string& members)
    {
        // Changing into the folder makes the stored names relative to it. The assertion leaves
        // only this helper, so after a failure the calling test still runs on.
        ASSERT_TRUE(KShellSucceeds("cd " + KShellQuoted(folder.Path("")) + " && zip -q " + options + " " + archive +
                                   " " + members));
    }

    // Gives the member as unzip unpacks it, a reference independent of the reader under test.
    std::string Unzip(const std::string& archive, const std::string& member)
    {
        return Capture("unzip -p " + KShellQuoted(folder.Path(archive)) + " " + KShellQuoted(member));
    }

    sArchiveBytes Bytes(const std::string& archive) const { return {folder.ReadBytes(archive)}; }
    void Save(const std::string& archive, const sArchiveBytes& bytes) const { folder.WriteBytes(archive, bytes.bytes); }

    // Binds a disk file on the archive and reads its directory.
    bool OpenArchive(const std::string& archive)
    {
        // The reader deletes the file it is bound to, so nothing is freed here. Binding also
        // replaces the archive of an earlier call, which lets one test open several in a row.
        KcDiskFile* file = new KcDiskFile;
        EXPECT_TRUE(file->Open(folder.Path(archive).c_str(), read_mode));
        zip.BindToFile(file);
        return zip.OpenZip();
    }

    // The member's whole content, or nothing when CreateFile gives null.
    std::optional<std::string> Member(const KcString& name)
    {
        // The caller owns what CreateFile returns, and the pointer frees it on return. Callers can
        // tell an empty member, which gives an empty string, from a refused one, which gives
        // nullopt.
        std::unique_ptr<KiFile> file(zip.CreateFile(name));
        if (!file)
            return std::nullopt;
        EXPECT_TRUE(file->IsOpen() && file->IsReading() && !file->IsWriting());
        std::string content(file->Size(), '\0');
        // For an empty member this reads 0 bytes, which has to succeed as well.
        EXPECT_TRUE(file->Read(content.data(), file->Size()));
        return content;
    }

    KcTempFolder folder;
    // Declared after folder and so destroyed before it: the reader lets go of its archive file
    // before the folder object goes.
    KcZipFile zip;
};
}  // namespace

TEST_F(ZipFileTest, MembersMatchUnzipStoredAndDeflated)
{
    const char* const members[] = {"text.txt", "dir/sub/noise.bin", "empty", "ReadMe.TXT"};
    // The option is also part of the archive's name, as in "a-9.zip", so no pass adds to the
    // archive of another.
    for (const char* options : {"-0", "-9", "-1"}) {
        SCOPED_TRACE(options);
        const std::string archive = std::string("a") + options + ".zip";
        Zip(archive, options, "text.txt dir/sub/noise.bin empty ReadMe.TXT");
        ASSERT_TRUE(OpenArchive(archive));
        EXPECT_EQ(EntryNames(zip.Files()), std::vector<std::string>(std::begin(members), std::end(members)));
        for (const char* member : members) {
            const std::optional<std::string> content = Member(member);
            ASSERT_TRUE(content) << member;
            EXPECT_EQ(*content, Unzip(archive, member)) << member;
            EXPECT_EQ(*content, folder.ReadBytes(member)) << member;
        }
    }
    // The deflated archive really holds deflated data.
    EXPECT_EQ(Bytes("a-9.zip").Get16(Bytes("a-9.zip").Central(0) + 10), 8u);
}

TEST_F(ZipFileTest, LooksNamesUpWithoutRegardToCase)
{
    Zip("case.zip", "", "text.txt dir/sub/noise.bin ReadMe.TXT");
    ASSERT_TRUE(OpenArchive("case.zip"));
    const std::string noise = folder.ReadBytes("dir/sub/noise.bin");
    EXPECT_EQ(Member("DIR/SUB/NOISE.BIN"), noise);
    EXPECT_EQ(Member("readme.txt"), "Read me first.\n");
    EXPECT_EQ(Member("README.txt"), "Read me first.\n");
    EXPECT_EQ(Member("dir/sub/noise.bin"), noise);
    EXPECT_EQ(Member("missing"), std::nullopt);
    EXPECT_EQ(Member("dir/sub"), std::nullopt);
    // The list keeps the stored spelling and the directory's order, whatever spelling and order
    // the lookups above used.
    EXPECT_EQ(EntryNames(zip.Files()), (std::vector<std::string>{"text.txt", "dir/sub/noise.bin", "ReadMe.TXT"}));
}

// A request for "m" gives the unpacked content of "m.lzo" even though a plain "m" is in the
// archive too. A request for "broken", which exists only as a .lzo member that does not unpack,
// gives nothing.
TEST_F(ZipFileTest, PrefersAnLZOMemberAndUnpacksIt)
{
    const std::string text = TextContent();
    KcMemoryFileOver source(text);
    KcLZOFile packer(source.File());
    ASSERT_TRUE(packer.Compress(folder.Path("m.lzo").c_str()));
    folder.WriteBytes("m", "the plain member");
    // The length 4 is needed because the literal contains zero bytes, at which a plain conversion
    // would stop.
    folder.WriteBytes("broken.lzo", std::string("\x10\0\0\0", 4) + NoiseContent(12));
    for (const char* options : {"-0", "-9"}) {
        SCOPED_TRACE(options);
        const std::string archive = std::string("lzo") + options + ".zip";
        Zip(archive, options, "m m.lzo broken.lzo");
        ASSERT_TRUE(OpenArchive(archive));
        EXPECT_EQ(Member("m"), text);
        EXPECT_EQ(Member("M"), text);
        EXPECT_EQ(Member("m.lzo"), folder.ReadBytes("m.lzo")) << "asked by its own name, it stays packed";
        EXPECT_EQ(Member("broken"), std::nullopt);
    }
}

TEST_F(ZipFileTest, FindsTheEndRecordBehindAComment)
{
    Zip("plain.zip", "", "text.txt ReadMe.TXT");
    const sArchiveBytes plain = Bytes("plain.zip");
    // 1003 to 1009 bytes put the record across the boundary of the last two
    // windows; 65513 is the longest comment the search still reaches.
    for (unsigned length : {0u, 100u, 1003u, 1006u, 1009u, 1010u, 5000u, 65513u}) {
        SCOPED_TRACE(length);
        sArchiveBytes commented = plain;
        // The length field has to be written before the comment is appended, since End counts back
        // 22 bytes from the end of the string and would miss the record afterwards.
        commented.Put16(commented.End() + 20, length);
        commented.bytes += NoiseContent(length);
        Save("commented.zip", commented);
        ASSERT_TRUE(OpenArchive("commented.zip"));
        EXPECT_EQ(Member("readme.txt"), "Read me first.\n");
        EXPECT_EQ(Member("text.txt"), TextContent());
    }
}

TEST_F(ZipFileTest, RefusesWhatHoldsNoEndRecordWithinReach)
{
    Zip("plain.zip", "", "ReadMe.TXT");
    sArchiveBytes far = Bytes("plain.zip");
    // A 65514-byte comment and the 22-byte record make 65536 bytes, one more than the longest case
    // that is still found (65513 + 22 = 65535).
    far.Put16(far.End() + 20, 65514);
    far.bytes += std::string(65514, 'c');
    Save("far.zip", far);
    folder.WriteBytes("text.zip", TextContent());
    folder.WriteBytes("short.zip", "PK\x05\x06");
    folder.WriteBytes("nothing.zip", "");
    // An empty archive with nothing in front: its record at position 0 reads as none.
    folder.WriteBytes("empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    for (const char* archive : {"far.zip", "text.zip", "short.zip", "nothing.zip", "empty.zip"}) {
        EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(OpenArchive(archive)); }), error_zip_no_end_record) << archive;
        // After a refused archive the reader must behave as closed: no names are listed and no
        // member is given out.
        EXPECT_TRUE(EntryNames(zip.Files()).empty());
        EXPECT_EQ(zip.CreateFile("ReadMe.TXT"), nullptr);
    }
}

TEST_F(ZipFileTest, ReadsAnArchiveBehindAStub)
{
    // The offsets in plain.zip count from its own first byte. Behind the 3000-byte stub a header
    // recorded at 0 stands at 3000, so the reader has to work out the shift and add it to the
    // recorded offsets.
    Zip("plain.zip", "-9", "text.txt dir/sub/noise.bin ReadMe.TXT");
    folder.WriteBytes("stub.bin", NoiseContent(3000));
    ASSERT_TRUE(KShellSucceeds("cd " + KShellQuoted(folder.Path("")) + " && cat stub.bin plain.zip > stubbed.zip"));
    ASSERT_TRUE(OpenArchive("stubbed.zip"));
    EXPECT_EQ(Member("text.txt"), TextContent());
    EXPECT_EQ(Member("dir/sub/noise.bin"), folder.ReadBytes("dir/sub/noise.bin"));
    EXPECT_EQ(Member("ReadMe.TXT"), "Read me first.\n");
}

TEST_F(ZipFileTest, RefusesMembersItCannotUnpack)
{
    Zip("bzip2.zip", "-Z bzip2", "text.txt");
    ASSERT_TRUE(OpenArchive("bzip2.zip"));
    // The archive opens, because its directory is sound; the method matters only when the member
    // is asked for.
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(Member("text.txt"), std::nullopt); }), error_zip_unsupported_method);

    // A member streamed through a pipe has its sizes and CRC only after its data.
    ASSERT_TRUE(KShellSucceeds("cd " + KShellQuoted(folder.Path("")) + " && zip -q - text.txt | cat > streamed.zip"));
    // The first local header is at 0, with its flags at 6. Bit 3, value 8, says that sizes and CRC
    // follow the data; the check makes sure that zip really wrote the member that way.
    ASSERT_EQ(Bytes("streamed.zip").Get16(6) & 8u, 8u);
    ASSERT_TRUE(OpenArchive("streamed.zip"));
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(Member("text.txt"), std::nullopt); }), error_zip_bad_structure);
}

TEST_F(ZipFileTest, AlteredDataFailsTheCrc)
{
    for (const char* options : {"-0", "-9"}) {
        SCOPED_TRACE(options);
        Zip("good.zip", options, "ReadMe.TXT text.txt");
        sArchiveBytes bytes = Bytes("good.zip");
        // Flips one bit in the sixth data byte of text.txt, the second entry. ReadMe.TXT keeps its
        // bytes and must still be readable from the same archive.
        bytes.bytes[bytes.Data(1) + 5] ^= 0x01;
        Save("bad.zip", bytes);
        ASSERT_TRUE(OpenArchive("bad.zip"));
        // The same error is expected for both packings, whether the stored bytes differ or the
        // deflated stream no longer unpacks to the right content.
        EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(Member("text.txt"), std::nullopt); }), error_zip_bad_crc);
        EXPECT_EQ(Member("ReadMe.TXT"), "Read me first.\n");
        // zip updates an archive that already exists, so the file is removed to let the next pass
        // start afresh.
        std::remove(folder.Path("good.zip").c_str());
    }
}

// Unlike the member lookup, matching here respects case. The cases also fix how a star works: the
// text after it is taken at its first place, with no second try, and the match must finish at the
// end of the name. So "b*n*a" stops at the first "a" of "banana" and fails, while "b*n*n*a"
// arrives at the last one. A match may begin inside a name, as "ab?d" does in "xabcd", and a star
// at the end takes up nothing.
TEST_F(ZipFileTest, FindFilesMatchesWildcardsInDirectoryOrder)
{
    // Both a.ini and A.INI are written, which needs a file system that tells them apart.
    for (const char* name : {"a.ini", "dir/b.ini", "a.ini.bak", "xabcd", "abcde", "banana", "A.INI"})
        folder.WriteBytes(name, name);
    Zip("names.zip", "", "a.ini dir/b.ini a.ini.bak xabcd abcde banana A.INI");
    ASSERT_TRUE(OpenArchive("names.zip"));
    struct
    {
        const char* pattern;
        std::vector<std::string> found;
    } const cases[] = {
        {"*.ini", {"a.ini", "dir/b.ini"}},
        {"*.INI", {"A.INI"}},
        {"ab?d", {"xabcd"}},
        {"*a", {}},
        {"a.ini*", {"a.ini"}},
        {"?.ini", {"a.ini", "dir/b.ini"}},
        {"dir/**.ini", {"dir/b.ini"}},
        {"b*n*a", {}},
        {"b*n*n*a", {"banana"}},
        {"a*i*i", {"a.ini"}},
        {"*I*I", {"A.INI"}},
        {"*", {}},
        {"banana!", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EntryNames(zip.FindFiles(c.pattern)), c.found) << c.pattern;
    EXPECT_EQ(Member("DIR/B.INI"), "dir/b.ini");
}

TEST_F(ZipFileTest, RefusesEndRecordsThatDoNotAddUp)
{
    Zip("plain.zip", "", "text.txt ReadMe.TXT");
    const sArchiveBytes plain = Bytes("plain.zip");
    const size_t end = plain.End();
    // The positions are taken from the intact archive and stay valid because each case overwrites
    // bytes in a fresh copy without moving any. With wide set the field has 4 bytes, otherwise 2.
    struct
    {
        const char* what;
        size_t at;
        std::uint32_t value;
        bool wide;
        unsigned error;
    } const cases[] = {
        {"total entries differ", end + 10, 3, false, error_zip_spans_disks},
        {"directory beyond the end record", end + 16, plain.Get32(end + 16) + 1, true, error_zip_bad_structure},
        {"directory size beyond the end record", end + 12, plain.Get32(end + 12) + 1, true, error_zip_bad_structure},
        {"directory offset wraps", end + 16, 0xFFFFFFF0u, true, error_zip_bad_structure},
        {"bad first signature", plain.Central(0), 0x02014B51, true, error_zip_bad_structure},
    };
    for (const auto& c : cases) {
        sArchiveBytes bytes = plain;
        c.wide ? bytes.Put32(c.at, c.value) : bytes.Put16(c.at, c.value);
        Save("bad.zip", bytes);
        EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(OpenArchive("bad.zip")); }), c.error) << c.what;
    }

    // More entries than the directory can hold, on this disk and in total.
    sArchiveBytes crowded = plain;
    // Both counts are raised together, so they agree and the check for several disks passes. At 46
    // bytes or more an entry, 40000 entries would need at least 1,840,000 bytes.
    crowded.Put16(end + 8, 40000);
    crowded.Put16(end + 10, 40000);
    Save("crowded.zip", crowded);
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(OpenArchive("crowded.zip")); }), error_zip_bad_structure);

    // An empty archive behind a stub: its first entry is not there.
    folder.WriteBytes("empty.zip", std::string(10, 's') + std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    // The 10 bytes in front put the record at position 10, where it is found. The error therefore
    // differs from that of the same record at position 0.
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(OpenArchive("empty.zip")); }), error_zip_bad_structure);
}

TEST_F(ZipFileTest, ChecksEveryOffsetAndSizeBeforeUse)
{
    Zip("stored.zip", "-0", "ReadMe.TXT text.txt");
    Zip("deflated.zip", "-9", "ReadMe.TXT text.txt");
    // Fields of the central entry at c; the local header's copy sits 2 bytes
    // lower (CRC at 16, sizes at 20 and 24).
    auto both = [](sArchiveBytes& b, size_t c, size_t l, unsigned field, std::uint32_t v) {
        // Writing the value to both headers keeps them equal, so the range check has to refuse it
        // and not the comparison of the two. Packed size 20 in the directory is 18 in the local
        // header.
        b.Put32(c + field, v);
        b.Put32(l + field - 2, v);
    };
    struct
    {
        const char* what;
        const char* archive;
        // Receives the positions of the second entry, its local header and the directory, and
        // changes the bytes in place.
        std::function<void(sArchiveBytes&, size_t central, size_t local, std::uint32_t directory)> damage;
    } const cases[] = {
        {"local header reaching into the directory", "stored.zip",
         [](auto& b, size_t c, size_t, std::uint32_t d) { b.Put32(c + 42, d - 10); }},
        {"local header past the file", "stored.zip",
         [](auto& b, size_t c, size_t, std::uint32_t) { b.Put32(c + 42, 0x7FFFFFF0); }},
        {"stored size reaching into the directory", "stored.zip",
         [&](auto& b, size_t c, size_t l, std::uint32_t d) { both(b, c, l, 20, d), both(b, c, l, 24, d); }},
        {"huge stored size", "stored.zip",
         [&](auto& b, size_t c, size_t l, std::uint32_t) { both(b, c, l, 20, ~0u), both(b, c, l, 24, ~0u); }},
        {"compressed size reaching into the directory", "deflated.zip",
         [&](auto& b, size_t c, size_t l, std::uint32_t d) { both(b, c, l, 20, d); }},
        {"more than deflate can expand to", "deflated.zip",
         [&](auto& b, size_t c, size_t l, std::uint32_t) { both(b, c, l, 24, 0xFFFFFFF0); }},
        {"local CRC differs", "deflated.zip",
         [](auto& b, size_t, size_t l, std::uint32_t) { b.Put32(l + 14, b.Get32(l + 14) ^ 1); }},
        {"local name length differs", "stored.zip",
         [](auto& b, size_t, size_t l, std::uint32_t) { b.Put16(l + 26, 3); }},
        {"local method differs", "stored.zip", [](auto& b, size_t, size_t l, std::uint32_t) { b.Put16(l + 8, 8); }},
        {"local signature", "stored.zip", [](auto& b, size_t, size_t l, std::uint32_t) { b.Put32(l, 0); }},
    };
    for (const auto& c : cases) {
        sArchiveBytes bytes = Bytes(c.archive);
        // The positions are worked out before the damage is done, because a changed offset field
        // would lead Local astray.
        c.damage(bytes, bytes.Central(1), bytes.Local(1), bytes.Get32(bytes.End() + 16));
        Save("bad.zip", bytes);
        // Damage to the second entry must not keep the archive from opening. It shows when
        // text.txt is asked for, and the first member stays readable.
        ASSERT_TRUE(OpenArchive("bad.zip")) << c.what;
        EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(Member("text.txt"), std::nullopt); }), error_zip_bad_structure) << c.what;
        EXPECT_EQ(Member("ReadMe.TXT"), "Read me first.\n") << c.what;
    }
}

TEST_F(ZipFileTest, RefusesMembersLargerThanAnLZOFileMayBe)
{
    const std::uint32_t cap = KcLZOFile::max_unpacked_size;
    // Packed data long enough that deflate could really reach the size, so
    // that the cap and not the ratio refuses it.
    const std::string packed = NoiseContent((cap + 1u) / 1032 + 1);
    // The first size is just one over the limit. The packed length times 1032, the most deflate
    // can expand to, exceeds it, because the added byte makes up for the remainder lost in the
    // division.
    for (const std::uint32_t size : {cap + 1u, 0x7FFFFFFFu}) {
        folder.WriteBytes("bomb.zip", DeclaredSizeArchive(packed, size));
        ASSERT_TRUE(OpenArchive("bomb.zip")) << size;
        EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(Member("bomb"), std::nullopt); }), error_zip_bad_structure) << size;
    }
    // Under the cap the size passes and the data decides.
    folder.WriteBytes("bomb.zip", DeclaredSizeArchive(packed, 1000));
    ASSERT_TRUE(OpenArchive("bomb.zip"));
    // With 1000 bytes declared the size check lets the member through, and the noise then fails as
    // data, which gives a different error.
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(Member("bomb"), std::nullopt); }), error_zip_bad_crc);
}

TEST_F(ZipFileTest, RefusesEntriesThatShareOrOverlapBytesWhenItsDirectoryIsRead)
{
    Zip("two.zip", "-9", "ReadMe.TXT text.txt");
    const sArchiveBytes two = Bytes("two.zip");
    const std::uint32_t first = static_cast<std::uint32_t>(two.Local(0));
    const std::uint32_t second = static_cast<std::uint32_t>(two.Local(1));
    const std::uint32_t data = static_cast<std::uint32_t>(two.Data(1));
    // The index picks the entry whose sizes and name lengths the copies take over, and local is
    // where they point. With second - 20 the copied header starts ahead of text.txt's own, so its
    // range runs on into that member.
    struct
    {
        const char* what;
        unsigned index;
        unsigned copies;
        std::uint32_t local;
    } const cases[] = {
        {"10,000 entries naming one member", 1, 10000, second},
        {"an entry sharing another's local header", 0, 1, first},
        {"a header inside another's header", 1, 1, second + 10},
        {"a header inside another's data", 1, 1, data + 4},
        {"data running into the next member's header", 1, 1, second - 20},
    };
    for (const auto& c : cases) {
        Save("overlap.zip", WithCopies(two, c.index, c.copies, c.local));
        // Opening itself has to fail here, before any member is asked for, and no names may be
        // left behind.
        EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(OpenArchive("overlap.zip")); }), error_zip_bad_structure) << c.what;
        EXPECT_TRUE(EntryNames(zip.Files()).empty()) << c.what;
    }
    // The archive the cases were made from still opens with the same reader, so it was the added
    // entries that were refused.
    ASSERT_TRUE(OpenArchive("two.zip"));
    EXPECT_EQ(Member("text.txt"), TextContent());
    EXPECT_EQ(Member("ReadMe.TXT"), "Read me first.\n");
}

// The directory does not know a local header's extra field; opening the
// member checks that it does not push the data into the next member.
TEST_F(ZipFileTest, RefusesALocalExtraFieldThatPushesDataIntoTheNextMember)
{
    Zip("stored.zip", "-0", "ReadMe.TXT text.txt");
    sArchiveBytes bytes = Bytes("stored.zip");
    const size_t local = bytes.Local(0);
    // One more byte of extra field moves the start of the data by one. The 15 stored bytes of
    // ReadMe.TXT then end one byte inside the local header of text.txt.
    bytes.Put16(local + 28, bytes.Get16(local + 28) + 1);
    Save("pushed.zip", bytes);
    ASSERT_TRUE(OpenArchive("pushed.zip"));
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(Member("ReadMe.TXT"), std::nullopt); }), error_zip_bad_structure);
    EXPECT_EQ(Member("text.txt"), TextContent());
}

TEST_F(ZipFileTest, WalksTheDirectoryLazilyAndOnce)
{
    Zip("three.zip", "", "ReadMe.TXT text.txt empty");
    sArchiveBytes bytes = Bytes("three.zip");
    // The reader owns the file; the pointer is kept only to read the counter and is not valid once
    // another file is bound.
    auto* file = new KcWatchedFile(bytes.bytes, nullptr);
    zip.BindToFile(file);
    ASSERT_TRUE(zip.OpenZip());

    // Looking for a name that is not there walks the directory to its end, so the second search
    // below needs no reads.
    EXPECT_EQ(Member("missing"), std::nullopt);
    file->reads = 0;
    EXPECT_EQ(Member("missing"), std::nullopt);
    EXPECT_EQ(file->reads, 0u) << "the walk is over and every name is cached";
    EXPECT_EQ(Member("readme.txt"), "Read me first.\n");

    // Only the first entry is read when the archive opens, so damage further
    // on shows only when the walk gets there.
    bytes.Put32(bytes.Central(2), 0);
    ASSERT_TRUE(zip.CloseZip());
    zip.BindToFile(new KcWatchedFile(bytes.bytes, nullptr));
    ASSERT_TRUE(zip.OpenZip());
    // This is the second entry, so the walk finds it before it comes to the damaged third one.
    EXPECT_EQ(Member("text.txt"), TextContent());
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(Member("empty"), std::nullopt); }), error_zip_bad_structure);
    // The entries read before the damage stay listed and usable, although the walk ended in an
    // error.
    EXPECT_EQ(EntryNames(zip.Files()), (std::vector<std::string>{"ReadMe.TXT", "text.txt"}));
    EXPECT_EQ(Member("README.TXT"), "Read me first.\n");
}

TEST_F(ZipFileTest, FollowsItsLifecycle)
{
    Zip("one.zip", "", "ReadMe.TXT");
    const std::string bytes = folder.ReadBytes("one.zip");

    // With nothing bound, the calls fail quietly with false or null.
    EXPECT_FALSE(zip.OpenZip()) << "nothing bound";
    EXPECT_FALSE(zip.CloseZip());
    EXPECT_EQ(zip.CreateFile("ReadMe.TXT"), nullptr);

    bool first_deleted = false;
    auto* first = new KcWatchedFile(bytes, &first_deleted);
    zip.BindToFile(first);
    ASSERT_TRUE(zip.OpenZip());
    EXPECT_FALSE(zip.OpenZip()) << "already open";
    ASSERT_TRUE(zip.CloseZip());
    EXPECT_FALSE(zip.CloseZip());
    EXPECT_EQ(zip.CreateFile("ReadMe.TXT"), nullptr);
    EXPECT_TRUE(EntryNames(zip.FindFiles("*")).empty() && EntryNames(zip.Files()).empty());
    // Closing keeps the file bound, so the archive can be opened again without another BindToFile.
    ASSERT_TRUE(zip.OpenZip());
    EXPECT_EQ(Member("ReadMe.TXT"), "Read me first.\n");

    zip.BindToFile(first);
    EXPECT_FALSE(first_deleted) << "binding the same file keeps it";
    EXPECT_EQ(zip.CreateFile("ReadMe.TXT"), nullptr) << "binding closes the archive";

    // No flag is passed because the fixture's reader deletes this file only after the test body
    // has ended, when a local variable would be gone.
    auto* second = new KcWatchedFile(bytes, nullptr);
    zip.BindToFile(second);
    EXPECT_TRUE(first_deleted);
    second->Close();
    EXPECT_FALSE(zip.OpenZip()) << "bound file not open";
    // Opening the file for writing shows that an open file alone is not enough.
    second->Open(nullptr, KiFile::mode_write, 0, false);
    EXPECT_FALSE(zip.OpenZip()) << "bound file not open for reading";

    // Members outlive the archive; the archive deletes its file.
    bool archive_file_deleted = false;
    // Made on the heap so that the archive can be deleted while one of its members is still in
    // use.
    auto* archive = new KcZipFile(new KcWatchedFile(bytes, &archive_file_deleted));
    ASSERT_TRUE(archive->OpenZip());
    std::unique_ptr<KiFile> member(archive->CreateFile("readme.txt"));
    delete archive;
    EXPECT_TRUE(archive_file_deleted);
    ASSERT_TRUE(member);
    // Exactly the 15 bytes of the member, with no room for a terminator, so the string below is
    // built with an explicit length.
    char text[15];
    EXPECT_TRUE(member->Read(text, sizeof(text)));
    EXPECT_EQ(std::string(text, sizeof(text)), "Read me first.\n");
}
