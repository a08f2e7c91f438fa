/*
 * Times how KcZipFile opens archives, finds members and unpacks them, with bare zlib inflation as
 * the baseline. The KcZipFile benchmarks first build a complete archive in a string, outside the
 * timed loop, then read it through a memory file or a disk file. Names and texts come from
 * counters, so that every run works on the same bytes.
 */
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/resources/DiskFile.h"
#include "engine/resources/MemoryFile.h"
#include "engine/resources/ZipFile.h"

namespace
{
struct sMember
{
    std::string name;
    std::string content;
};

void Put16(std::string& out, std::uint32_t v)
{
    out += char(v & 0xFF);
    out += char(v >> 8 & 0xFF);
}

// Low half first, and low byte first within it, as zip fields are stored: 0x04034B50 goes out as
// the bytes 50 4B 03 04.
void Put32(std::string& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

std::string RawDeflate(const std::string& content)
{
    z_stream stream{};
    // Negative window bits give a raw deflate stream without zlib's header and checksum, the form
    // a zip member holds.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case, so that the single Z_FINISH call below can complete the stream; the
    // bound depends on the settings made by deflateInit2, which must come first.
    std::string packed(deflateBound(&stream, content.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

// A plain PKZIP archive: local headers with their data, the central
// directory, the end record.
std::string MakeArchive(const std::vector<sMember>& members, bool deflated)
{
    std::string archive;
    std::string directory;
    for (const sMember& m : members) {
        const std::string data = deflated ? RawDeflate(m.content) : m.content;
        // The checksum covers the unpacked content, also when the data is deflated.
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(m.content.data()), static_cast<uInt>(m.content.size())));
        // Taken before the local header is appended, so that the directory entry points at the
        // header's signature.
        const auto offset = static_cast<std::uint32_t>(archive.size());
        const std::uint32_t method = deflated ? 8 : 0;
        Put32(archive, 0x04034B50);
        for (std::uint32_t v : {20u, 0u, method})
            Put16(archive, v);
        // The leading zero fills the time and date fields; the packed size comes before the
        // unpacked one.
        for (std::uint32_t v : {0u, crc, std::uint32_t(data.size()), std::uint32_t(m.content.size())})
            Put32(archive, v);
        Put16(archive, static_cast<std::uint32_t>(m.name.size()));
        Put16(archive, 0);
        archive += m.name + data;

        Put32(directory, 0x02014B50);
        for (std::uint32_t v : {20u, 20u, 0u, method})
            Put16(directory, v);
        for (std::uint32_t v : {0u, crc, std::uint32_t(data.size()), std::uint32_t(m.content.size())})
            Put32(directory, v);
        // Name length, then no extra field, no comment, disk 0 and no internal attributes.
        for (std::uint32_t v : {std::uint32_t(m.name.size()), 0u, 0u, 0u, 0u})
            Put16(directory, v);
        Put32(directory, 0);
        Put32(directory, offset);
        directory += m.name;
    }
    // The directory starts where the last member ends; the end record needs this position.
    const auto directory_offset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    Put32(archive, 0x06054B50);
    // Two disk numbers, then the entry count for this disk and in total; 16 bits hold at most
    // 65535 members.
    for (std::uint32_t v : {0u, 0u, std::uint32_t(members.size()), std::uint32_t(members.size())})
        Put16(archive, v);
    Put32(archive, static_cast<std::uint32_t>(directory.size()));
    Put32(archive, directory_offset);
    Put16(archive, 0);
    return archive;
}

std::string Text(std::size_t size)
{
    std::string text;
    // The numbers run 0, 7919, 15838 and wrap at 100003, so that the lines differ but still pack
    // well; the last line is cut to the exact size.
    for (unsigned i = 0; text.size() < size; ++i)
        text += "resource line " + std::to_string(i * 7919u % 100003u) + " with a value of some length\r\n";
    text.resize(size);
    return text;
}

// The file reads from the string's own bytes, so the caller must keep the string alive and
// unchanged while the file is in use.
KiFile* MemoryFileOver(std::string& bytes)
{
    auto* file = new KcMemoryFile;
    file->Open(bytes.data(), KiFile::mode_read, static_cast<unsigned>(bytes.size()), false);
    return file;
}

void ZipReadDeflatedMember(benchmark::State& state)
{
    const std::string content = Text(static_cast<std::size_t>(state.range(0)));
    std::string archive = MakeArchive({{"member.txt", content}}, true);
    KcZipFile zip(MemoryFileOver(archive));
    // Opened once outside the loop, so that this call is not timed.
    zip.OpenZip();
    for (auto _ : state) {
        KiFile* member = zip.CreateFile("member.txt");
        benchmark::DoNotOptimize(member);
        delete member;
    }
    // Counts unpacked bytes, as RawInflateMember does, so that the two rates compare directly.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(content.size()));
}
BENCHMARK(ZipReadDeflatedMember)->Arg(64 << 10)->Arg(1 << 20);

// The bare cost of unpacking the same member: one allocation and one raw
// inflate call, with the CRC the archive must check or without it.
void RawInflateMember(benchmark::State& state)
{
    const std::string content = Text(static_cast<std::size_t>(state.range(0)));
    std::string packed = RawDeflate(content);
    const bool check_crc = state.range(1) != 0;
    for (auto _ : state) {
        auto* out = static_cast<Bytef*>(std::malloc(content.size()));
        z_stream stream{};
        inflateInit2(&stream, -MAX_WBITS);
        stream.next_in = reinterpret_cast<Bytef*>(packed.data());
        stream.avail_in = static_cast<uInt>(packed.size());
        stream.next_out = out;
        stream.avail_out = static_cast<uInt>(content.size());
        benchmark::DoNotOptimize(inflate(&stream, Z_FINISH));
        inflateEnd(&stream);
        if (check_crc)
            benchmark::DoNotOptimize(crc32(0, out, static_cast<uInt>(content.size())));
        std::free(out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(content.size()));
}
BENCHMARK(RawInflateMember)->ArgsProduct({{64 << 10, 1 << 20}, {0, 1}});

std::vector<sMember> SmallMembers(unsigned count)
{
    std::vector<sMember> members;
    for (unsigned i = 0; i < count; ++i)
        members.push_back({"textures/set" + std::to_string(i % 10) + "/image" + std::to_string(i) + ".iff",
                           "content of member " + std::to_string(i)});
    return members;
}

// Looked up in an order unrelated to the directory's.
std::vector<KcString> Scrambled(const std::vector<sMember>& members)
{
    std::vector<KcString> names;
    // Steps of seven: with 1000 members the indexes run 0, 7, up to 994, then 1, 8. Each name
    // comes up once as long as the count is no multiple of 7.
    for (std::size_t i = 0; i < members.size(); ++i)
        names.emplace_back(members[i * 7 % members.size()].name.c_str());
    return names;
}

void FindAll(KcZipFile& zip, const std::vector<KcString>& names)
{
    zip.OpenZip();
    for (const KcString& name : names) {
        KiFile* member = zip.CreateFile(name);
        benchmark::DoNotOptimize(member);
        delete member;
    }
}

void ZipOpenAndFindInMemory(benchmark::State& state)
{
    const std::vector<sMember> members = SmallMembers(static_cast<unsigned>(state.range(0)));
    std::string archive = MakeArchive(members, false);
    const std::vector<KcString> names = Scrambled(members);
    for (auto _ : state) {
        // A new zip for each pass, so that opening is timed along with the lookups; the members
        // are stored undeflated, which keeps inflation out of the figure.
        KcZipFile zip(MemoryFileOver(archive));
        FindAll(zip, names);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ZipOpenAndFindInMemory)->Arg(1000);

void ZipOpenAndFindOnDisk(benchmark::State& state)
{
    const std::vector<sMember> members = SmallMembers(static_cast<unsigned>(state.range(0)));
    const std::string archive = MakeArchive(members, false);
    // The process id keeps simultaneous runs from sharing a file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("tarn-bench-" + std::to_string(getpid()) + ".zip")).string();
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(archive.data(), 1, archive.size(), out);
    std::fclose(out);
    const std::vector<KcString> names = Scrambled(members);
    for (auto _ : state) {
        auto* file = new KcDiskFile;
        file->Open(path.c_str(), KiFile::mode_read);
        KcZipFile zip(file);
        FindAll(zip, names);
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ZipOpenAndFindOnDisk)->Arg(1000);
}  // namespace
