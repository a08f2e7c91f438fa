// Reading an LZO file through KcLZOFile against liblzo2's own safe unpacker
// on the same packed bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <lzo/lzo1x.h>

#include "engine/resources/LZOFile.h"

namespace
{
// Resource-like text: lines that repeat in part, as templates and tables do.
std::string Content(std::size_t size)
{
    std::string text;
    for (unsigned i = 0; text.size() < size; ++i)
        text += "key_" + std::to_string(i * 7919 % 4093) + " = value " + std::to_string(i % 97) + ", 0.5\r\n";
    text.resize(size);
    return text;
}

// The LZO file form: length (little-endian) and one LZO1X-1 block.
std::vector<unsigned char> Packed(const std::string& content)
{
    lzo_init();
    const lzo_uint n = content.size();
    std::vector<unsigned char> packed(4 + n + n / 16 + 64 + 3);
    std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
    lzo_uint packed_size = 0;
    lzo1x_1_compress(reinterpret_cast<const unsigned char*>(content.data()), n, packed.data() + 4, &packed_size,
                     work.data());
    for (int i = 0; i < 4; ++i)
        packed[i] = static_cast<unsigned char>(n >> (8 * i));
    packed.resize(4 + packed_size);
    return packed;
}

void LZOFileRead(benchmark::State& state)
{
    const std::string content = Content(static_cast<std::size_t>(state.range(0)));
    std::vector<unsigned char> packed = Packed(content);
    std::vector<unsigned char> target(content.size());
    for (auto _ : state) {
        KcLZOFile file;
        file.Open(packed.data(), KiFile::mode_read, static_cast<unsigned>(packed.size()), false);
        file.Read(target.data(), file.Size());
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(state.iterations() * content.size());
}
BENCHMARK(LZOFileRead)->Arg(64 << 10)->Arg(1 << 20);

// The unpacked bytes land straight in the caller's buffer here, where the
// file unpacks into a buffer of its own and the caller then reads from it.
void RawDecompress(benchmark::State& state)
{
    const std::string content = Content(static_cast<std::size_t>(state.range(0)));
    std::vector<unsigned char> packed = Packed(content);
    std::vector<unsigned char> target(content.size());
    for (auto _ : state) {
        lzo_uint length = target.size();
        lzo1x_decompress_safe(packed.data() + 4, packed.size() - 4, target.data(), &length, nullptr);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(state.iterations() * content.size());
}
BENCHMARK(RawDecompress)->Arg(64 << 10)->Arg(1 << 20);

// As the file does it: a fresh buffer of the stated length per unpacking.
void RawDecompressFreshBuffer(benchmark::State& state)
{
    const std::string content = Content(static_cast<std::size_t>(state.range(0)));
    std::vector<unsigned char> packed = Packed(content);
    for (auto _ : state) {
        lzo_uint length = content.size();
        auto* target = static_cast<unsigned char*>(std::malloc(length));
        lzo1x_decompress_safe(packed.data() + 4, packed.size() - 4, target, &length, nullptr);
        benchmark::DoNotOptimize(target);
        std::free(target);
    }
    state.SetBytesProcessed(state.iterations() * content.size());
}
BENCHMARK(RawDecompressFreshBuffer)->Arg(64 << 10)->Arg(1 << 20);
}  // namespace
